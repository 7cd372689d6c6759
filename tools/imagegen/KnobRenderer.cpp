/*
 * Renders a knob's film strip. renderStrip stacks one renderFrame result per frame. renderFrame
 * paints the knob through paintKnob in design coordinates on a canvas enlarged by oversampling
 * times density, reduces it by the oversampling factor through Supersampler, and draws the result
 * over the blurred shadow from renderShadow. The knurl, the ridge lines and the pointer all turn
 * with the frame's pointerAngle, while the gradients and sheen stay fixed, so the light does not
 * move with the knob.
 */
#include "KnobRenderer.h"
#include "Supersampler.h"

#include <cmath>

namespace imagegen
{
namespace
{
// Each frame is painted at 4 times its output size and reduced by this factor, so the body ends up
// at exactly the density-sized shadow mask it is drawn onto.
constexpr int oversampling = 4;
// Shared by the outline and both sets of ridge lines, so the drawn ridges line up with the bumps
// in the outline.
constexpr int knurlRidges = 36;
constexpr float pi = juce::MathConstants<float>::pi;

// In y-down screen coordinates angle 0 gives (cx, cy - radius), the top, and pi/2 gives (cx +
// radius, cy), the right: clockwise.
juce::Point<float> polar (float cx, float cy, float radius, float angle)
{
    // angle clockwise from twelve o'clock
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// Outline of the knurled ring: a circle with small rounded ridges.
juce::Path knurledOutline (float cx, float cy, float radius, float angle)
{
    juce::Path p;
    // Eight points per ridge, 288 in all; the loop includes i == steps, whose point falls on the
    // first one again.
    const int steps = knurlRidges * 8;
    for (int i = 0; i <= steps; ++i)
    {
        const float a = angle + 2.0f * pi * (float) i / (float) steps;
        // ridge is 1 at each ridge centre and 0 halfway between, so the radius dips by 0.75 design
        // pixels between ridges; being measured from angle, the ridges rotate with the pointer.
        const float ridge = 0.5f + 0.5f * std::cos ((float) knurlRidges * (a - angle));
        const auto pt = polar (cx, cy, radius - 0.75f * (1.0f - ridge), a);
        if (i == 0) p.startNewSubPath (pt);
        else p.lineTo (pt);
    }
    p.closeSubPath();
    return p;
}

juce::Path circle (float cx, float cy, float r)
{
    juce::Path p;
    p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    return p;
}

juce::Path wedge (float cx, float cy, float r, float from, float to)
{
    juce::Path p;
    // Angles in radians clockwise from twelve o'clock; an inner proportion of 0 makes a solid
    // wedge reaching the centre.
    p.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, from, to, 0.0f);
    return p;
}
} // namespace

juce::Colour KnobRenderer::capColour (Row row)
{
    switch (row)
    {
        case Row::gain:  return juce::Colour (0xff2f6cd0);
        case Row::freq:  return juce::Colour (0xffee7d1c);
        case Row::width: return juce::Colour (0xffe0508e);
        case Row::angle: return juce::Colour (0xff2fa24e);
        case Row::level: return juce::Colour (0xff7d838b);
    }
    // Reached only for a value outside the five listed rows.
    return juce::Colours::grey;
}

float KnobRenderer::pointerAngle (Row row, int frame)
{
    const float half = halfSweepDegrees (row) * pi / 180.0f;
    // Frame 0 gives -half and frame framesPerStrip - 1 gives +half; for a 69-frame strip frame 34
    // gives -half + 2 * half * 34 / 68 = 0, straight up.
    return -half + 2.0f * half * (float) frame / (float) (framesPerStrip - 1);
}

juce::Image KnobRenderer::renderShadow (const KnobPlacement& knob, int density)
{
    const auto pivot = pivotOf (knob);
    // The same fraction of the radius as the knob's visible side in paintKnob, so the shadow drops
    // below the side as well as the top.
    const float depth = 0.16f * pivot.radius;
    const float s = (float) density;
    // Only density-sized, not oversampled, and cleared to transparent before the ellipse is
    // filled.
    juce::Image mask (juce::Image::ARGB, knob.frameWidth * density, knob.frameHeight * density, true,
                      juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::black.withAlpha (0.62f));
        // Shifted 2.2 design pixels left and depth plus 2 down, then scaled by the density, so it
        // falls to the lower left.
        g.fillEllipse ((pivot.cx - pivot.radius - 2.2f) * s, (pivot.cy - pivot.radius + depth + 2.0f) * s,
                       2.0f * pivot.radius * s, 2.0f * pivot.radius * s);
    }
    // The blur is measured in design pixels, so its kernel grows with the
    // density: 9 taps of radius 2.6 at the design size.
    juce::ImageConvolutionKernel blur (8 * density + 1);
    blur.createGaussianBlur (2.6f * s);
    // Blurs the mask in place, using it as both source and destination; at density 2 the kernel
    // has 17 taps of radius 5.2.
    blur.applyToImage (mask, mask, mask.getBounds());
    return mask;
}

void KnobRenderer::paintKnob (juce::Graphics& g, const KnobPivot& pv, float angle, juce::Colour cap)
{
    const float cx = pv.cx, cy = pv.cy, R = pv.radius;
    const float depth = 0.16f * R;   // visible side of the knob, seen slightly from above

    // Side of the cylinder below the top face.
    {
        juce::Path side;
        // The rectangle spans from the centre line down by depth, and the ring outline shifted
        // down by depth gives the side its ridged lower edge.
        side.addRectangle (cx - R, cy, 2.0f * R, depth);
        side.addPath (knurledOutline (cx, cy + depth, R, angle));
        // Non-zero winding fills the union of the rectangle and the outline instead of leaving
        // their overlap empty.
        side.setUsingNonZeroWinding (true);
        // Both y coordinates are 0, so the shading runs only across the width, with the bright
        // stop left of centre.
        juce::ColourGradient shade (juce::Colour (0xff2a2b2e), cx - R, 0.0f, juce::Colour (0xff26272a), cx + R, 0.0f, false);
        shade.addColour (0.30, juce::Colour (0xff77797e));
        shade.addColour (0.55, juce::Colour (0xff4a4c50));
        g.setGradientFill (shade);
        g.fillPath (side);

        // ridges running down the side
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        for (int i = 0; i < knurlRidges; ++i)
        {
            const float a = angle + 2.0f * pi * ((float) i + 0.5f) / (float) knurlRidges;
            const auto top = polar (cx, cy, R - 0.4f, a);
            // Ridges whose top lies above the centre line are behind the top face, so only the
            // front half is drawn.
            if (top.y < cy)
                continue;
            g.drawLine (top.x, top.y, top.x, top.y + depth, 0.45f);
        }
    }

    // Top face of the knurled ring: brushed metal lit from the upper left.
    const auto ring = knurledOutline (cx, cy, R, angle);
    {
        // Fixed in frame coordinates, light at the upper left and dark at the lower right,
        // whatever the angle.
        juce::ColourGradient metal (juce::Colour (0xffeef0f2), cx - 0.7f * R, cy - 0.8f * R,
                                    juce::Colour (0xff5c5f64), cx + 0.6f * R, cy + 0.9f * R, false);
        metal.addColour (0.45, juce::Colour (0xffb4b7bc));
        g.setGradientFill (metal);
        g.fillPath (ring);

        // machined sheen: the highlights stay with the light, not with the knob
        g.saveState();
        // The clip keeps the full-radius wedges inside the ring outline; restoreState drops the
        // clip again before the ridges are drawn.
        g.reduceClipRegion (ring);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillPath (wedge (cx, cy, R, -0.95f, -0.35f));
        g.fillPath (wedge (cx, cy, R, 2.25f, 2.70f));
        g.setColour (juce::Colours::black.withAlpha (0.10f));
        g.fillPath (wedge (cx, cy, R, 0.75f, 1.45f));
        g.restoreState();

        // knurl ridges across the ring, shaded by where they face the light
        for (int i = 0; i < knurlRidges; ++i)
        {
            const float a = angle + 2.0f * pi * ((float) i + 0.5f) / (float) knurlRidges;
            const float facing = std::cos (a + 0.75f);   // +1 towards the upper left
            // The lines start at 0.77 R, just outside the collar's 0.76 R, so the collar covers
            // their inner ends.
            const auto inner = polar (cx, cy, 0.77f * R, a);
            const auto outer = polar (cx, cy, R - 0.5f, a);
            // Facing +1 gives a dark-line alpha of 0.16 and a light-line alpha of 0.28; facing -1
            // gives 0.40 and 0.10.
            g.setColour (juce::Colours::black.withAlpha (0.16f + 0.12f * (1.0f - facing)));
            g.drawLine ({ inner, outer }, 0.55f);
            // Half a ridge period on, so each highlight line sits between two dark lines.
            const float b = a + pi / (float) knurlRidges;
            const auto inner2 = polar (cx, cy, 0.77f * R, b);
            const auto outer2 = polar (cx, cy, R - 0.6f, b);
            g.setColour (juce::Colours::white.withAlpha (0.10f + 0.18f * (1.0f + facing) * 0.5f));
            g.drawLine ({ inner2, outer2 }, 0.45f);
        }

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (ring, juce::PathStrokeType (0.5f));
    }

    // Bevelled collar between the ring and the cap.
    {
        const float r = 0.76f * R;
        juce::ColourGradient collar (juce::Colour (0xff54575c), cx - r, cy - r, juce::Colour (0xffdfe2e6), cx + r, cy + r, false);
        g.setGradientFill (collar);
        g.fillPath (circle (cx, cy, r));
        // Its gradient runs opposite to the collar's, so the 1.1-pixel rim left uncovered reads as
        // a bevel.
        juce::ColourGradient face (juce::Colour (0xffd5d8dc), cx - r, cy - r, juce::Colour (0xff7a7d82), cx + r, cy + r, false);
        g.setGradientFill (face);
        g.fillPath (circle (cx, cy, r - 1.1f));
    }

    // Flat coloured cap with a white rim.
    {
        const float r = 0.60f * R;
        juce::ColourGradient capFill (cap.brighter (0.45f), cx - 0.5f * r, cy - r,
                                      cap.darker (0.35f), cx + 0.4f * r, cy + r, false);
        capFill.addColour (0.5, cap);
        g.setGradientFill (capFill);
        g.fillPath (circle (cx, cy, r));

        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillEllipse (cx - 0.75f * r, cy - 0.9f * r, 1.5f * r, 0.95f * r);

        g.setColour (juce::Colours::white);
        // A stroke 1.4 wide centred 0.7 inside the cap's edge keeps the white rim's outer edge
        // exactly on the cap's edge.
        g.strokePath (circle (cx, cy, r - 0.7f), juce::PathStrokeType (1.4f));

        // pointer: a small white triangle pointing out towards the scale
        juce::Path tri;
        // Built pointing up around the origin, from 0.30 r to 0.82 r; rotation then translation
        // turns it clockwise by angle, matching the convention of polar.
        tri.addTriangle (0.0f, -0.82f * r, -0.24f * r, -0.30f * r, 0.24f * r, -0.30f * r);
        const auto place = juce::AffineTransform::rotation (angle).translated (cx, cy);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // A dark copy offset 0.4 design pixels left and 0.6 down, towards the lower left like the
        // knob's shadow.
        g.fillPath (tri, place.translated (-0.4f, 0.6f));
        g.setColour (juce::Colours::white);
        g.fillPath (tri, place);
    }
}

juce::Image KnobRenderer::renderFrame (const KnobPlacement& knob, int frame, int density)
{
    const auto pivot = pivotOf (knob);
    // At density 2 the knob is painted 8 times the design size.
    const int factor = oversampling * density;
    juce::Image big (juce::Image::ARGB, knob.frameWidth * factor, knob.frameHeight * factor, true,
                     juce::SoftwareImageType());
    {
        juce::Graphics g (big);
        // With this scale, paintKnob and the pivot work in design pixels at every density.
        g.addTransform (juce::AffineTransform::scale ((float) factor));
        paintKnob (g, pivot, pointerAngle (knob.row, frame), capColour (knob.row));
    }
    const auto body = Supersampler::downsample (big, oversampling);

    // The shadow is the base image, so the downsampled body lands on top of it at the same origin.
    auto result = renderShadow (knob, density);
    juce::Graphics g (result);
    g.drawImageAt (body, 0, 0);
    return result;
}

juce::Image KnobRenderer::renderStrip (const KnobPlacement& knob, int density)
{
    const int frameHeight = knob.frameHeight * density;
    juce::Image strip (juce::Image::ARGB, knob.frameWidth * density, frameHeight * framesPerStrip, true,
                       juce::SoftwareImageType());
    juce::Graphics g (strip);
    for (int f = 0; f < framesPerStrip; ++f)
        g.drawImageAt (renderFrame (knob, f, density), 0, f * frameHeight);
    return strip;
}
} // namespace imagegen
