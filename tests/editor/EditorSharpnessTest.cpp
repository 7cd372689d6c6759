// The editor drawn above scale 1 (a high-density display, a host's content
// scale, the window enlarged by the user): the background and the knobs come
// from the pictures at twice the size, drawn into the same design rectangles,
// so that their edges stay sharp. At scale 1 the editor is what it always was.
//
// The figures are the mean absolute difference per channel of the
// premultiplied pixels (0 to 255) and the PSNR, against the 2x pictures and
// against the 1x pictures stretched to the same scale.

#include "EditorTestSupport.h"
#include "controls/KnobImages.h"
#include "controls/PictureCompare.h"

using namespace editortest;
using namespace picturetest;

namespace
{
constexpr int designWidth = TrelvaneAudioProcessorEditor::designWidth;
constexpr int designHeight = TrelvaneAudioProcessorEditor::designHeight;

// The design rectangle as the editor shows it with nothing on top: the panel
// over black, drawn at a scale from the pictures of one density.
juce::Image panelAt (float scale, int density)
{
    auto image = juce::Image (juce::Image::RGB, juce::roundToInt (designWidth * scale),
                              juce::roundToInt (designHeight * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.drawImage (KnobImages::getBackground (density), { 0.0f, 0.0f, (float) designWidth, (float) designHeight },
                 juce::RectanglePlacement::stretchToFit);
    return image;
}

struct SharpEditor : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    TrelvaneAudioProcessorEditor editor { processor };

    // The editor's own painting (no controls), at a scale.
    juce::Image paintedAt (float scale)
    {
        auto image = juce::Image (juce::Image::RGB, juce::roundToInt (designWidth * scale),
                                  juce::roundToInt (designHeight * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paint (g);
        return image;
    }
};

TEST_F (SharpEditor, TheBackgroundComesFromTheSetOfTheDrawingScale)
{
    ASSERT_EQ (editor.getWidth(), designWidth);

    EXPECT_EQ (difference (paintedAt (1.0f), panelAt (1.0f, 1)).meanAbsolute, 0.0);

    struct Case { float scale; double stretchedAtLeast; };
    for (const auto& c : { Case { 2.0f, 1.0 }, Case { 1.5f, 0.8 } })
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        const auto painted = paintedAt (c.scale);
        const auto f = measure (painted, painted.getBounds(), panelAt (c.scale, 2), panelAt (c.scale, 1));
        logFigures ("editor background at scale " + juce::String (c.scale), f);
        EXPECT_EQ (f.toSharp.meanAbsolute, 0.0);
        EXPECT_GT (f.toStretched.meanAbsolute, c.stretchedAtLeast);
    }
}

TEST_F (SharpEditor, KnobsAtScaleTwoAreTheTwiceSizeFrames)
{
    // Two ways to put two device pixels on each design pixel: the display (or
    // the host) draws the design-size window at scale 2, or the user enlarges
    // the window to 200 % and it is drawn at scale 1. Either way the whole
    // snapshot (controls included) shows the design at twice its size.
    struct Case { const char* what; int windowWidth, windowHeight; float snapshotScale; };
    const Case cases[] = {
        { "display at scale 2", designWidth, designHeight, 2.0f },
        { "window enlarged to 200 %", 2 * designWidth, 2 * designHeight, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor.setSize (c.windowWidth, c.windowHeight);
        const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, c.snapshotScale);
        ASSERT_EQ (snapshot.getWidth(), 2 * designWidth);

        // The left column, with the row captions and the screws, has no
        // controls on it: there the snapshot is the background alone.
        const juce::Rectangle<int> column (0, 0, 40, 500);
        const auto background = measure (snapshot, column * 2, panelAt (2.0f, 2), panelAt (2.0f, 1));
        logFigures (juce::String (c.what) + ", left column", background);
        EXPECT_EQ (background.toSharp.meanAbsolute, 0.0);
        EXPECT_GT (background.toStretched.meanAbsolute, 1.5);

        // Every knob of the top and bottom rows, above its value label, where
        // only the background and the knob's frame show.
        auto& content = *editor.getChildComponent (0);
        for (const char* row : { "gain", "level" })
            for (int band = 1; band <= 5; ++band)
            {
                const auto name = juce::String (row) + "Slider" + juce::String (band);
                SCOPED_TRACE (name);
                auto& knob = control<juce::Slider> (editor, name);
                const auto& label = control<juce::Label> (editor, juce::String (row) + "Label" + juce::String (band));
                const int clearHeight = label.getY() - knob.getY();
                ASSERT_GT (clearHeight, knob.getHeight() / 2);

                const int index = knob.getProperties()["index"];
                const int frame = TrelvaneLookAndFeel::frameForPosition ((float) knob.valueToProportionOfLength (knob.getValue()));
                const auto origin = content.getLocalPoint (&knob, juce::Point<int>());
                const juce::Rectangle<int> design (origin.x, origin.y, knob.getWidth(), clearHeight);

                // The panel with the frame over it, from each set, at scale 2.
                auto withFrame = [&] (int density)
                {
                    auto image = panelAt (2.0f, density);
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (2.0f));
                    g.drawImage (frameOf (KnobImages::getStrip (index, density), frame),
                                 design.withHeight (knob.getHeight()).toFloat(), juce::RectanglePlacement::stretchToFit);
                    return image;
                };

                const auto f = measure (snapshot, design * 2, withFrame (2), withFrame (1));
                logFigures (juce::String (c.what) + ", " + name, f);
                EXPECT_EQ (f.toSharp.meanAbsolute, 0.0);
                EXPECT_GT (f.toStretched.meanAbsolute, 1.5);
                EXPECT_GT (f.edgeContrast, 1.15 * f.stretchedEdgeContrast);
            }
    }
}
} // namespace
