// Every text of the window is drawn in the embedded typeface, never in the
// machine's default font (which differs between machines: Liberation Sans on
// many desktops, DejaVu Sans on a bare system).
#include "EditorTestSupport.h"

#include "controls/EmbeddedTypeface.h"

using namespace editortest;

namespace
{
const juce::Typeface* embeddedRegular() { return EmbeddedTypeface::plain (12.0f).getTypefacePtr().get(); }
const juce::Typeface* embeddedBold() { return EmbeddedTypeface::bold (12.0f).getTypefacePtr().get(); }

void collectLabels (juce::Component& root, std::vector<juce::Label*>& labels)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            labels.push_back (label);
        collectLabels (*child, labels);
    }
}

TEST (EditorText, TheEmbeddedFacesAreTheRegularAndBoldCutsOfOneFamily)
{
    ASSERT_NE (embeddedRegular(), nullptr);
    ASSERT_NE (embeddedBold(), nullptr);
    EXPECT_NE (embeddedRegular(), embeddedBold());
    EXPECT_EQ (embeddedRegular()->getName(), "DejaVu Sans");
    EXPECT_EQ (embeddedBold()->getName(), "DejaVu Sans");
    EXPECT_EQ (embeddedBold()->getStyle(), "Bold");

    // The faces have real glyphs: a text has a width that grows with it.
    const auto font = EmbeddedTypeface::plain (13.0f);
    EXPECT_GT (font.getStringWidthFloat ("-20.00 dB"), font.getStringWidthFloat ("0 dB"));
}

TEST (EditorText, EveryLabelButtonAndMenuUsesTheEmbeddedTypeface)
{
    TrelvaneAudioProcessor processor;
    TrelvaneAudioProcessorEditor editor (processor);
    deliverPendingMessages();

    std::vector<juce::Label*> labels;
    collectLabels (editor, labels);
    // 25 value labels, 5 type menus' labels and the version plate at least.
    ASSERT_GE (labels.size(), 31u);
    for (auto* label : labels)
        EXPECT_EQ (label->getFont().getTypefacePtr().get(), embeddedRegular())
            << label->getName() << " \"" << label->getText() << "\"";

    auto& lookAndFeel = editor.getLookAndFeel();
    auto& bypass = control<juce::TextButton> (editor, "BP1");
    EXPECT_EQ (lookAndFeel.getTextButtonFont (bypass, bypass.getHeight()).getTypefacePtr().get(), embeddedRegular());
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr().get(), embeddedRegular());

    // Text the framework draws with its default font resolves to the same face.
    EXPECT_EQ (juce::Font (11.0f).getTypefacePtr().get(), embeddedRegular());
}
} // namespace
