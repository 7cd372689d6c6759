// Arbitrary text typed into a knob's value label of a live editor, and into
// each knob class's own text-to-value conversion. Every conversion gives a
// finite number (the knob's own value when the text names no position); the
// knob, the stored parameter and the label then show one value in 0 to 1.
#include "FuzzCheck.h"

#include "controls/AngleSlider.h"
#include "controls/FreqSlider.h"
#include "controls/GainSlider.h"
#include "controls/LabelWithSlider.h"
#include "controls/WidthSlider.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI framework;
    TrelvaneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<LabelWithSlider*> labels;
    std::vector<std::unique_ptr<juce::Slider>> looseKnobs;

    Fixture()
    {
        processor.prepareToPlay (48000.0, 256);
        editor.reset (processor.createEditor());
        findLabels (*editor);
        FUZZ_CHECK (labels.size() == 25, "the editor has %d value labels", (int) labels.size());

        looseKnobs.push_back (std::make_unique<GainSlider> ("gain"));
        looseKnobs.push_back (std::make_unique<FreqSlider> ("freq"));
        looseKnobs.push_back (std::make_unique<WidthSlider> ("width"));
        looseKnobs.push_back (std::make_unique<AngleSlider> ("angle"));
        for (auto& knob : looseKnobs)
            knob->setRange (0.0, 1.0, 0.0);
    }

    void findLabels (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* label = dynamic_cast<LabelWithSlider*> (child); label != nullptr && label->boundSlider != nullptr)
                labels.push_back (label);
            findLabels (*child);
        }
    }

    void deliverMessages()
    {
        for (int i = 0; i < 4; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
};

Fixture* fixture = nullptr;

bool inRange (double v) { return std::isfinite (v) && v >= 0.0 && v <= 1.0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const auto* textBytes = reinterpret_cast<const char*> (data + 1);
    // A text field only ever holds valid text.
    if (! juce::CharPointer_UTF8::isValidString (textBytes, (int) size - 1))
        return 0;
    const auto text = juce::String::fromUTF8 (textBytes, (int) size - 1);

    if (fixture == nullptr)
        fixture = new Fixture();   // kept for the whole run, as an editor stays open

    // Each knob class on its own, from where the first byte puts it.
    const double start = data[0] / 255.0;
    for (auto& knob : fixture->looseKnobs)
    {
        knob->setValue (start, juce::dontSendNotification);
        const double parsed = knob->getValueFromText (text);
        FUZZ_CHECK (std::isfinite (parsed), "%s knob reads \"%s\" as %g", knob->getName().toRawUTF8(), text.toRawUTF8(), parsed);
        knob->setValue (parsed, juce::dontSendNotification);
        FUZZ_CHECK (inRange (knob->getValue()), "%s knob at %g", knob->getName().toRawUTF8(), knob->getValue());
        FUZZ_CHECK (knob->getTextFromValue (knob->getValue()).isNotEmpty(), "no text for %g", knob->getValue());
    }

    // Typed into one of the editor's labels, as the user does.
    auto* label = fixture->labels[(size_t) data[0] % fixture->labels.size()];
    auto* knob = label->boundSlider;
    const int index = fixture->processor.findParameterIndex (knob->getProperties()["parameter"].toString());
    label->setText (text, juce::sendNotificationSync);
    fixture->deliverMessages();

    const double shown = knob->getValue();
    FUZZ_CHECK (inRange (shown), "%s at %g after \"%s\"", knob->getName().toRawUTF8(), shown, text.toRawUTF8());
    const float stored = fixture->processor.getParameter (index);
    FUZZ_CHECK (inRange (stored) && stored == (float) shown, "%s shows %g, parameter %d holds %g",
                knob->getName().toRawUTF8(), shown, index, (double) stored);
    FUZZ_CHECK (label->getText() == knob->getTextFromValue (shown), "label shows \"%s\" for %g",
                label->getText().toRawUTF8(), shown);
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
