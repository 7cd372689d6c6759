// Drawing above scale 1 (high-density screens, host content scales, enlarged
// windows): knobs and background come from the pictures at twice the size and
// land sharp on the device pixels. At scale 1 and below nothing changes.
//
// Sharpness is measured against two references of the same area at the same
// scale: the 2x picture drawn there, and the 1x picture stretched there (what
// the editor drew before it had the 2x pictures). The measure is the mean
// absolute difference per channel of the premultiplied pixels (0 to 255),
// with the PSNR alongside; both go into the log.

#include "controls/EmbeddedPictures.h"
#include "controls/KnobImages.h"
#include "controls/PictureCompare.h"
#include "controls/TrelvaneLookAndFeel.h"

#include <gtest/gtest.h>

using namespace picturetest;

namespace
{
// A knob as the editor builds it: normalised range, rotary, no text box.
struct Knob : juce::Slider
{
    Knob (juce::LookAndFeel& lf, int index, int w, int h)
    {
        setLookAndFeel (&lf);
        setRange (0.0, 1.0, 0.0);
        setSliderStyle (juce::Slider::RotaryVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        getProperties().set ("index", index);
        setBounds (0, 0, w, h);
        setValue (0.5, juce::dontSendNotification);   // frame 34
    }
    ~Knob() override { setLookAndFeel (nullptr); }
};

// The three ways a knob ends up drawn at a scale: a Graphics that carries the
// scale (a host's content scale, the display's scale), a transform on a
// parent component (the window's enlargement), and a snapshot taken at a scale.
enum class Route { graphics, componentTransform, snapshot };

juce::Image drawKnob (Knob& knob, Route route, float scale)
{
    const int w = juce::roundToInt (scale * (float) knob.getWidth());
    const int h = juce::roundToInt (scale * (float) knob.getHeight());
    switch (route)
    {
        case Route::graphics:
        {
            auto image = blankImage (w, h);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            knob.paintEntireComponent (g, false);
            return image;
        }
        case Route::componentTransform:
        {
            juce::Component parent;
            parent.setSize (w, h);
            parent.addAndMakeVisible (knob);
            knob.setTransform (juce::AffineTransform::scale (scale));
            auto image = blankImage (w, h);
            {
                juce::Graphics g (image);
                parent.paintEntireComponent (g, false);
            }
            knob.setTransform ({});
            parent.removeChildComponent (&knob);
            return image;
        }
        case Route::snapshot:
            return knob.createComponentSnapshot (knob.getLocalBounds(), true, scale);
    }
    return {};
}

// A picture drawn over (0, 0, w, h) in design units at a scale, stretched or
// squeezed from whatever its own size is.
juce::Image drawnAtScale (const juce::Image& picture, int w, int h, float scale)
{
    auto image = blankImage (juce::roundToInt (scale * (float) w), juce::roundToInt (scale * (float) h));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), juce::RectanglePlacement::stretchToFit);
    return image;
}

class SharpDrawing : public ::testing::Test
{
protected:
    TrelvaneLookAndFeel lookAndFeel;

    // freqStrip5: knob index 10, 60 x 68 frames.
    static constexpr int index = 10, width = 60, height = 68, frame = 34;
    const juce::Image frame1x = frameOf (decodeResource (resourceName ("freqStrip5", 1)), frame);
    const juce::Image frame2x = frameOf (decodeResource (resourceName ("freqStrip5", 2)), frame);
};
} // namespace

TEST (PictureDensity, ScalesAboveOneDrawFromTheTwiceSizeSet)
{
    struct Case { float scale; int density; };
    const Case cases[] = {
        { 0.25f, 1 }, { 0.5f, 1 }, { 0.999f, 1 }, { 1.0f, 1 }, { 1.001f, 1 },
        { 1.01f, 2 }, { 1.25f, 2 }, { 1.5f, 2 }, { 1.75f, 2 }, { 2.0f, 2 }, { 3.0f, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KnobImages::densityForScale (c.scale), c.density) << "scale " << c.scale;
}

TEST (PictureDensity, EveryTransformOfTheContextCounts)
{
    struct Case { const char* what; juce::AffineTransform transform; int density; };
    const Case cases[] = {
        { "untransformed", {}, 1 },
        { "moved", juce::AffineTransform::translation (3.0f, 7.0f), 1 },
        { "rotated", juce::AffineTransform::rotation (0.3f), 1 },
        { "halved", juce::AffineTransform::scale (0.5f), 1 },
        { "doubled then halved", juce::AffineTransform::scale (2.0f).scaled (0.5f), 1 },
        { "doubled", juce::AffineTransform::scale (2.0f), 2 },
        { "a display at 125 %", juce::AffineTransform::scale (1.25f), 2 },
        { "doubled and moved", juce::AffineTransform::scale (2.0f).translated (5.0f, 1.0f), 2 },
    };
    for (const auto& c : cases)
    {
        auto image = blankImage (8, 8);
        juce::Graphics g (image);
        g.addTransform (c.transform);
        EXPECT_EQ (KnobImages::densityFor (g), c.density) << c.what;
    }
}

TEST_F (SharpDrawing, AKnobAboveScaleOneIsTheTwiceSizeFrame)
{
    ASSERT_EQ (frame2x.getWidth(), 2 * width);
    ASSERT_EQ (frame2x.getHeight(), 2 * height);

    struct Case { const char* what; Route route; float scale; };
    const Case cases[] = {
        { "scale 2 in the context", Route::graphics, 2.0f },
        { "scale 2 on the parent component", Route::componentTransform, 2.0f },
        { "snapshot at scale 2", Route::snapshot, 2.0f },
        { "scale 1.5 in the context", Route::graphics, 1.5f },
        { "scale 1.5 on the parent component", Route::componentTransform, 1.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Knob knob (lookAndFeel, index, width, height);
        const auto drawn = drawKnob (knob, c.route, c.scale);
        const auto sharp = drawnAtScale (frame2x, width, height, c.scale);
        const auto stretched = drawnAtScale (frame1x, width, height, c.scale);
        ASSERT_EQ (drawn.getBounds(), sharp.getBounds());

        const auto f = measure (drawn, drawn.getBounds(), sharp, stretched);
        logFigures (c.what, f);

        // Drawn from the 2x frame into the same logical rectangle: at a scale
        // of exactly 2 a pixel-for-pixel copy, otherwise the same resampling,
        EXPECT_LT (f.toSharp.meanAbsolute, 0.05);
        EXPECT_GT (f.toSharp.psnr, 50.0);
        // far from the stretched 1x frame, and with crisper edges than it.
        EXPECT_GT (f.toStretched.meanAbsolute, 1.5);
        EXPECT_LT (f.toStretched.psnr, 35.0);
        EXPECT_GT (f.edgeContrast, 1.15 * f.stretchedEdgeContrast);
    }

    // At exactly 2 the reference is the decoded frame itself, no drawing.
    Knob knob (lookAndFeel, index, width, height);
    EXPECT_EQ (difference (drawKnob (knob, Route::graphics, 2.0f), frame2x).meanAbsolute, 0.0);
}

TEST_F (SharpDrawing, AtScaleOneAndBelowTheKnobIsDrawnFromTheDesignSizeFrame)
{
    struct Case { const char* what; Route route; float scale; };
    const Case cases[] = {
        { "scale 1 in the context", Route::graphics, 1.0f },
        { "scale 1 on the parent component", Route::componentTransform, 1.0f },
        { "snapshot at scale 1", Route::snapshot, 1.0f },
        { "scale 0.5 in the context", Route::graphics, 0.5f },
        { "scale 0.75 on the parent component", Route::componentTransform, 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Knob knob (lookAndFeel, index, width, height);
        const auto drawn = drawKnob (knob, c.route, c.scale);
        EXPECT_EQ (difference (drawn, drawnAtScale (frame1x, width, height, c.scale)).meanAbsolute, 0.0);
        if (c.scale == 1.0f)
        {
            EXPECT_EQ (difference (drawn, frame1x).meanAbsolute, 0.0) << "a copy of the frame, pixel for pixel";
        }
    }
}

TEST (SharpDrawingFallback, AKnobWhoseTwiceSizeStripIsMissingShowsTheDesignSizeFrame)
{
    struct NoSharpStrips : TrelvaneLookAndFeel
    {
        juce::Image findKnobStrip2x (int) override { return {}; }
    } lookAndFeel;
    Knob knob (lookAndFeel, 10, 60, 68);
    const auto frame1x = frameOf (decodeResource (resourceName ("freqStrip5", 1)), 34);
    EXPECT_EQ (difference (drawKnob (knob, Route::graphics, 2.0f), drawnAtScale (frame1x, 60, 68, 2.0f)).meanAbsolute, 0.0);
}

TEST (SharpBackground, TheBackgroundComesFromTheSetOfTheDrawingScale)
{
    const auto background1x = decodeResource (resourceName ("backgroundImage", 1));
    const auto background2x = decodeResource (resourceName ("backgroundImage", 2));
    ASSERT_EQ (background1x.getBounds(), juce::Rectangle<int> (0, 0, 650, 543));
    ASSERT_EQ (background2x.getBounds(), juce::Rectangle<int> (0, 0, 1300, 1086));

    auto draw = [] (float scale)
    {
        auto image = blankImage (juce::roundToInt (650.0f * scale), juce::roundToInt (543.0f * scale));
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        KnobImages::drawBackground (g);
        return image;
    };

    EXPECT_EQ (difference (draw (1.0f), background1x).meanAbsolute, 0.0);
    EXPECT_EQ (difference (draw (0.5f), drawnAtScale (background1x, 650, 543, 0.5f)).meanAbsolute, 0.0);

    const auto drawn = draw (2.0f);
    const auto f = measure (drawn, drawn.getBounds(), background2x, drawnAtScale (background1x, 650, 543, 2.0f));
    logFigures ("background at scale 2", f);
    EXPECT_EQ (f.toSharp.meanAbsolute, 0.0);
    EXPECT_GT (f.toStretched.meanAbsolute, 1.0);
    EXPECT_GT (f.edgeContrast, 1.15 * f.stretchedEdgeContrast);
}
