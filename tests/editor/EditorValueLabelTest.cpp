// Every character of every knob's value shows. Each of the 25 value labels is
// set to the widest text its knob can show; the text as the look-and-feel lays
// it out (the label's font, border and justification) must lie inside the area
// where the label is really painted: its own bounds cut by every ancestor's,
// with nothing painted above it there. At 100 % and 200 %, map closed or open.

#include "EditorTestSupport.h"

#include "controls/EmbeddedTypeface.h"

#include <cstdlib>
#include <vector>

using namespace editortest;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// The glyphs a label's text is drawn with, in the label's own coordinates,
// laid out exactly as the look-and-feel's drawLabel lays them out, with the
// embedded typeface every text of the editor is drawn in.
juce::GlyphArrangement drawnGlyphs (juce::Label& label)
{
    auto& lookAndFeel = label.getLookAndFeel();
    const auto labelFont = lookAndFeel.getLabelFont (label);
    const auto font = juce::Font (EmbeddedTypeface::faceFor (labelFont))
                          .withHeight (labelFont.getHeight())
                          .withHorizontalScale (labelFont.getHorizontalScale());
    const auto area = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          label.getJustificationType(),
                          juce::jmax (1, (int) (area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    return glyphs;
}

juce::String charactersOf (juce::GlyphArrangement& glyphs)
{
    juce::String text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        text += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return text;
}

// Why a rectangle of the top-level component (in its coordinates) is not
// fully painted by `c`: a clipping ancestor or a component painted above it.
// Empty when nothing hides any part of it.
juce::String whatHides (juce::Component& top, juce::Component& c, juce::Rectangle<float> area)
{
    auto boundsOf = [&top] (juce::Component& x) { return top.getLocalArea (&x, x.getLocalBounds().toFloat()); };

    if (! boundsOf (c).contains (area))
        return "its own bounds";

    for (auto* child = &c; child != &top; child = child->getParentComponent())
    {
        auto* parent = child->getParentComponent();
        if (parent == nullptr)
            return "not inside the window";

        if (! boundsOf (*parent).contains (area))
            return "the bounds of " + (parent->getName().isEmpty() ? juce::String ("its parent") : parent->getName());

        // Children later in the list (always-on-top ones last) paint above.
        for (int i = parent->getIndexOfChildComponent (child) + 1; i < parent->getNumChildComponents(); ++i)
        {
            auto& sibling = *parent->getChildComponent (i);
            if (sibling.isVisible() && boundsOf (sibling).intersects (area))
                return sibling.getName() + " painted above it";
        }
    }
    return {};
}

struct ValueLabels : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    std::unique_ptr<TrelvaneAudioProcessorEditor> editor;

    // The stored value (as the parameter interface keeps it, a float) whose
    // text on this knob is widest with the label's font, found by scanning
    // the whole travel; the first of equally wide ones.
    static float widestValue (juce::Slider& knob, juce::Label& label)
    {
        const auto labelFont = label.getLookAndFeel().getLabelFont (label);
        const auto font = juce::Font (EmbeddedTypeface::faceFor (labelFont)).withHeight (labelFont.getHeight());
        constexpr int steps = 8000;
        float widest = 0.0f;
        float widestWidth = -1.0f;

        for (int i = 0; i <= steps; ++i)
        {
            const float value = (float) i / (float) steps;
            const float width = font.getStringWidthFloat (knob.getTextFromValue (value));
            if (width > widestWidth)
            {
                widest = value;
                widestWidth = width;
            }
        }
        return widest;
    }

    // With TRELVANE_EDITOR_CAPTURES naming a folder, the window as drawn is
    // left there as a PNG for a person to look at.
    void writeCaptureFor (const juce::String& what)
    {
        const auto* folder = std::getenv ("TRELVANE_EDITOR_CAPTURES");
        if (folder == nullptr)
            return;

        const auto file = juce::File (folder).getChildFile ("widest-values " + what.replace ("%", "percent") + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        const auto capture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (capture, out));
    }
};

TEST_F (ValueLabels, EveryCharacterOfTheWidestValueShowsAtEveryScale)
{
    // Every band's gain knob live, so no label is drawn dimmed (it would
    // still be drawn in full, but the case should look as a user sees it).
    for (int band = 1; band <= 5; ++band)
        processor.setParameter (processor.findParameterIndex ("type" + juce::String (band)), 1.0f / 7.0f);

    editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor);

    // Each label's widest text, set through the processor as a host would.
    struct Shown
    {
        juce::String labelName, text;
    };
    std::vector<Shown> shown;
    for (auto row : rowWords)
        for (int band = 1; band <= 5; ++band)
        {
            const auto b = juce::String (band);
            auto& knob = control<juce::Slider> (*editor, juce::String (row) + "Slider" + b);
            auto& label = control<juce::Label> (*editor, juce::String (row) + "Label" + b);
            const float value = widestValue (knob, label);
            processor.setParameter (processor.findParameterIndex (row + b), value);
            shown.push_back ({ label.getName(), knob.getTextFromValue (value) });
        }
    deliverPendingMessages();
    ASSERT_EQ (shown.size(), 25u);

    // The widest texts of each kind, as a person reads them.
    EXPECT_EQ (shown[0].text, "-20.00 dB");
    EXPECT_EQ (shown[5].text, "10.0 kHz");
    EXPECT_EQ (shown[10].text, "Q: 0.100");
    EXPECT_EQ (shown[15].text, "-45.0 deg");
    EXPECT_EQ (shown[20].text, "-20.00 dB");

    struct Case
    {
        const char* what;
        bool mapOpen;
        int width, height;
    };
    const int openHeight = TrelvaneAudioProcessorEditor::designHeight + StereoMapPanel::panelHeight;
    const Case cases[] = {
        { "100 %", false, 650, 543 },
        { "200 %", false, 1300, 1086 },
        { "200 % with the map open", true, 1300, 2 * openHeight },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor->setMapOpen (c.mapOpen);
        editor->setSize (c.width, c.height);
        ASSERT_EQ (editor->getWidth(), c.width);
        writeCaptureFor (c.what);

        for (const auto& s : shown)
        {
            SCOPED_TRACE (s.labelName);
            auto& label = control<juce::Label> (*editor, s.labelName);
            ASSERT_EQ (label.getText(), s.text) << "the editor shows the value set";

            auto glyphs = drawnGlyphs (label);
            EXPECT_EQ (charactersOf (glyphs), s.text)
                << "every character is drawn, none replaced by an ellipsis";

            const auto drawn = glyphs.getBoundingBox (0, -1, false);
            const auto drawnInWindow = editor->getLocalArea (&label, drawn);
            EXPECT_EQ (whatHides (*editor, label, drawnInWindow).toStdString(), "")
                << "text " << s.text << " drawn over " << drawnInWindow.toString() << " (window coordinates)";
        }
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
