/*
 * Paints the editor's fixed background and returns it as a bitmap. renderBackground draws in
 * design pixels under a scale transform, at three times the requested density, then downsamples.
 * It does this twice: first the bare metal plate, which is then brushed, then an overlay with the
 * knob scales, value windows, menu wells, logo and side columns, which is laid over it unbrushed.
 * Last, the border of the final image is made partly transparent. Lettering uses three typefaces
 * loaded from files in the constructor, and knob positions come from the shared placement table.
 */
#include "PanelRenderer.h"
#include "KnobRenderer.h"
#include "Supersampler.h"

#include <cmath>
#include <stdexcept>

namespace imagegen
{
namespace
{
// Each design pixel is painted as oversampling × density device pixels and then reduced by
// oversampling, which smooths thin lines and small text.
constexpr int oversampling = 3;
constexpr float pi = juce::MathConstants<float>::pi;
// Width in design pixels of each black side column; the plate lies between the two.
constexpr float columnWidth = 42.0f;

// Throws if the file cannot be read, so a PanelRenderer is never built with a missing font.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        throw std::runtime_error (("cannot read font " + file.getFullPathName()).toStdString());
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// The angle is in radians from straight up, growing clockwise, the same convention
// juce::Path::addCentredArc uses; for example angle pi/2 with radius 10 gives (cx + 10, cy).
juce::Point<float> polar (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// pivotOf gives the rotation centre relative to the placement's top-left corner, so adding k.x and
// k.y yields panel coordinates.
juce::Point<float> knobCentre (const KnobPlacement& k)
{
    const auto p = pivotOf (k);
    return { (float) k.x + p.cx, (float) k.y + p.cy };
}

// Mean vertical centre of all knobs in the given row, used to centre each side caption on its row.
float rowCentreY (Row row)
{
    float sum = 0.0f;
    int n = 0;
    for (const auto& k : knobPlacements)
        if (k.row == row) { sum += knobCentre (k).y; ++n; }
    return sum / (float) n;
}

// Text that looks printed into the metal: a light edge below a dark face.
void engrave (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification just,
              juce::Colour ink, float lightAlpha)
{
    // The light copy goes first and 0.8 px lower, so the dark face drawn over it leaves only a
    // thin bright rim along its lower edge.
    g.setColour (juce::Colours::white.withAlpha (lightAlpha));
    g.drawText (text, area.translated (0.0f, 0.8f), just, false);
    g.setColour (ink);
    g.drawText (text, area, just, false);
}
} // namespace

// Each font file is read and turned into a typeface here; an unreadable file throws out of the
// constructor.
PanelRenderer::PanelRenderer (const juce::File& fontFolder)
    : sansBold (loadTypeface (fontFolder.getChildFile ("DejaVuSans-Bold.ttf"))),
      sansCondensedBold (loadTypeface (fontFolder.getChildFile ("DejaVuSansCondensed-Bold.ttf"))),
      serifBoldItalic (loadTypeface (fontFolder.getChildFile ("DejaVuSerif-BoldItalic.ttf")))
{
}

juce::Font PanelRenderer::font (const juce::Typeface::Ptr& face, float height) const
{
    return juce::Font (face).withHeight (height);
}

void PanelRenderer::paintPanel (juce::Graphics& g) const
{
    const float w = (float) panelWidth, h = (float) panelHeight;
    // Vertical gradient from the top to the bottom of the plate, with three intermediate stops at
    // 30, 62 and 85 percent of the height.
    juce::ColourGradient base (juce::Colour (0xff9c9fa4), 0.0f, 0.0f, juce::Colour (0xffd08a2c), 0.0f, h, false);
    base.addColour (0.30, juce::Colour (0xffa4a5a6));
    base.addColour (0.62, juce::Colour (0xffb59c78));
    base.addColour (0.85, juce::Colour (0xffcb9448));
    g.setGradientFill (base);
    g.fillRect (0.0f, 0.0f, w, h);

    // a broad soft reflection across the upper half of the plate
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.16f), w * 0.35f, h * 0.05f,
                                juce::Colours::white.withAlpha (0.0f), w * 0.35f, h * 0.55f, true);
    // The sheen is radial (last argument true): brightest at 35 % across and 5 % down, fading to
    // nothing at a radius of half the panel height.
    g.setGradientFill (sheen);
    g.fillRect (0.0f, 0.0f, w, h);

    // separating grooves: above the type menus and above the buttons / logo
    auto groove = [&g] (float y, float x0, float x1)
    {
        // A one-pixel dark line with a one-pixel light line right under it reads as a cut in the
        // metal.
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.fillRect (x0, y, x1 - x0, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.30f));
        g.fillRect (x0, y + 1.0f, x1 - x0, 1.0f);
    };
    // The groove runs only between the two side columns.
    groove (480.0f, columnWidth, w - columnWidth);
}

void PanelRenderer::paintColumns (juce::Graphics& g) const
{
    const float w = (float) panelWidth, h = (float) panelHeight;
    for (int side = 0; side < 2; ++side)
    {
        // side 0 is the left column, side 1 the right one.
        const float x0 = side == 0 ? 0.0f : w - columnWidth;
        juce::ColourGradient black (juce::Colour (0xff1b1c1e), x0, 0.0f, juce::Colour (0xff070708), x0 + columnWidth, 0.0f, false);
        // The right column's gradient is mirrored, so both columns are lightest at the image's
        // outer edge and darkest where they meet the plate.
        if (side == 1)
            black = juce::ColourGradient (juce::Colour (0xff070708), x0, 0.0f, juce::Colour (0xff1b1c1e), x0 + columnWidth, 0.0f, false);
        g.setGradientFill (black);
        g.fillRect (x0, 0.0f, columnWidth, h);

        // the panel's edge against the column: a shadow and a bright lip
        const float edge = side == 0 ? columnWidth : x0;
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (side == 0 ? edge : edge - 2.0f, 0.0f, 2.0f, h);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRect (side == 0 ? edge + 2.0f : edge - 3.0f, 0.0f, 1.0f, h);

        // row captions, written upwards
        g.setFont (font (sansBold, 13.0f).withExtraKerningFactor (0.06f));
        // Indexed by the row number cast to Row, so the order must follow the Row enumeration and
        // hold exactly five entries.
        const char* captions[] = { "gain", "freq.", "Q", "angle", "output" };
        for (int row = 0; row < 5; ++row)
        {
            const float cy = rowCentreY ((Row) row);
            const float cx = x0 + columnWidth * 0.5f;
            // Rotating by minus a quarter turn about the caption's centre makes the text run
            // bottom to top; saveState and restoreState keep the rotation from reaching the next
            // caption or the screws.
            g.saveState();
            g.addTransform (juce::AffineTransform::rotation (-pi * 0.5f, cx, cy));
            const juce::Rectangle<float> area (cx - 40.0f, cy - 9.0f, 80.0f, 18.0f);
            g.setColour (KnobRenderer::capColour ((Row) row).brighter (0.6f).withAlpha (0.9f));
            // In the rotated frame this short bar in the row's cap colour sits just under the
            // caption text.
            g.fillRect (cx - 12.0f, cy + 8.5f, 24.0f, 1.4f);
            g.setColour (juce::Colour (0xffe6e6e6));
            g.drawText (captions[row], area, juce::Justification::centred, false);
            g.restoreState();
        }

        // One screw near the top and one near the bottom of each column; the four slot angles come
        // out as 0.4, 1.4, 1.3 and 2.0 radians.
        paintScrew (g, x0 + columnWidth * 0.5f, 12.0f, 0.4f + (float) side);
        paintScrew (g, x0 + columnWidth * 0.5f, 505.0f, 1.3f + (float) side * 0.7f);
    }
}

void PanelRenderer::paintScrew (juce::Graphics& g, float cx, float cy, float angle) const
{
    const float r = 5.0f;
    juce::ColourGradient head (juce::Colour (0xffd7d9dc), cx - r, cy - r, juce::Colour (0xff4b4d51), cx + r, cy + r, false);
    // A dark disc half a pixel larger in radius and one pixel lower shows as a shadow round the
    // head once the gradient head covers its middle.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (cx - r - 0.5f, cy - r + 0.5f, 2.0f * r + 1.0f, 2.0f * r + 1.0f);
    g.setGradientFill (head);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    juce::Path slot;
    // The slot is built round the origin so the rotation turns it about its own middle before the
    // translation moves it onto the screw.
    slot.addRectangle (-r * 0.8f, -0.7f, r * 1.6f, 1.4f);
    g.setColour (juce::Colour (0xff2a2b2d));
    g.fillPath (slot, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

void PanelRenderer::paintScale (juce::Graphics& g, const KnobPlacement& knob) const
{
    const auto pivot = pivotOf (knob);
    const auto c = knobCentre (knob);
    const float R = pivot.radius;
    // Half the knob's travel, converted from degrees to radians; the scale runs symmetrically from
    // -half to +half about straight up.
    const float half = halfSweepDegrees (knob.row) * pi / 180.0f;
    // The angle row gets a coarser scale: 8 divisions with a major tick every 4 (three majors),
    // against 20 divisions with a major every 2 (eleven majors) for the other rows.
    const bool shortArc = knob.row == Row::angle;
    const int steps = shortArc ? 8 : 20;            // minor divisions
    const int majorEvery = shortArc ? 4 : 2;
    const float arcRadius = R + 5.0f;
    const juce::Colour ink (0xff17181a);

    // arc
    juce::Path arc;
    // addCentredArc measures from 12 o'clock clockwise, as polar does, so the arc and the ticks
    // line up.
    arc.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, -half, half, true);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.strokePath (arc, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (ink.withAlpha (0.85f));
    g.strokePath (arc, juce::PathStrokeType (1.0f));

    for (int i = 0; i <= steps; ++i)
    {
        // Ticks are spaced evenly over the full travel; if half were 135 degrees with 20 steps, i
        // = 5 would sit at -67.5 degrees.
        const float a = -half + 2.0f * half * (float) i / (float) steps;
        const bool major = i % majorEvery == 0;
        // Both end ticks are drawn darker than the ticks between them.
        const bool end = i == 0 || i == steps;
        // Major ticks reach 5.5 px beyond the arc, minor ones 3 px.
        const float outer = arcRadius + (major ? 5.5f : 3.0f);
        const auto p0 = polar (c.x, c.y, arcRadius, a), p1 = polar (c.x, c.y, outer, a);
        g.setColour (juce::Colours::white.withAlpha (0.30f));
        g.drawLine ({ p0.translated (0.0f, 0.8f), p1.translated (0.0f, 0.8f) }, major ? 1.2f : 0.9f);
        g.setColour (ink.withAlpha (end ? 0.95f : 0.8f));
        g.drawLine ({ p0, p1 }, major ? 1.3f : 0.9f);
    }

    // the middle of the travel marked in the row's colour
    const auto mid = polar (c.x, c.y, arcRadius + 9.0f, 0.0f);
    // A slightly larger dark disc, shifted 0.2 px down, rims the coloured dot.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (mid.x - 2.2f, mid.y - 2.0f, 4.4f, 4.4f);
    g.setColour (KnobRenderer::capColour (knob.row).brighter (0.2f));
    g.fillEllipse (mid.x - 1.8f, mid.y - 1.8f, 3.6f, 3.6f);
}

void PanelRenderer::paintLabelWindow (juce::Graphics& g, const KnobPlacement& knob) const
{
    // A dark window behind the knob's value text, cut to the knob's frame
    // because the text is clipped there too.
    const juce::Rectangle<float> frame ((float) knob.x, (float) knob.y, (float) knob.frameWidth, (float) knob.frameHeight);
    const juce::Rectangle<float> label ((float) (knob.x + knob.labelDx), (float) (knob.y + knob.labelDy),
                                        (float) valueLabelWidth, (float) valueLabelHeight);
    // The window is the visible part of the label, inset 1 px at the sides and 2.5 px at top and
    // bottom.
    const auto window = label.getIntersection (frame).reduced (1.0f, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // A light copy one pixel lower, drawn first, leaves a bright lip under the dark window.
    g.fillRoundedRectangle (window.translated (0.0f, 1.0f), 4.0f);
    juce::ColourGradient fill (juce::Colour (0xff101113).withAlpha (0.86f), 0.0f, window.getY(),
                               juce::Colour (0xff2a2b2e).withAlpha (0.80f), 0.0f, window.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (window, 4.0f);
}

void PanelRenderer::paintWells (juce::Graphics& g) const
{
    for (int band = 0; band < 5; ++band)
    {
        // typeMenuX holds each band's left edge; all five wells share typeMenuY and one size.
        const juce::Rectangle<float> r ((float) typeMenuX[band], (float) typeMenuY, (float) typeMenuWidth, (float) typeMenuHeight);
        // a light edge below and right, the recess itself, and its inner shadow
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillRoundedRectangle (r.expanded (1.0f).translated (0.5f, 0.8f), 3.5f);
        g.setColour (juce::Colour (0xff3a3027).withAlpha (0.75f));
        g.fillRoundedRectangle (r.expanded (1.0f), 3.5f);
        juce::ColourGradient well (juce::Colour (0xffcfc8b8), 0.0f, r.getY(), juce::Colour (0xfff6f1e4), 0.0f, r.getBottom(), false);
        g.setGradientFill (well);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        // A 1.2 px dark band along the top edge, inset 2 px at each end, forms the inner shadow.
        g.fillRect (r.getX() + 2.0f, r.getY(), r.getWidth() - 4.0f, 1.2f);
    }

    // caption of the row of menus, in the side columns
    g.setFont (font (sansCondensedBold, 10.0f));
    g.setColour (juce::Colour (0xffb8b8b8));
    // The same caption is centred in both side columns, level with the menus.
    g.drawText ("type", juce::Rectangle<float> (0.0f, (float) typeMenuY, columnWidth, (float) typeMenuHeight), juce::Justification::centred, false);
    g.drawText ("type", juce::Rectangle<float> ((float) panelWidth - columnWidth, (float) typeMenuY, columnWidth, (float) typeMenuHeight), juce::Justification::centred, false);
}

void PanelRenderer::paintLogo (juce::Graphics& g) const
{
    // The area spans between the columns from y 482, just under the groove at 480, to the bottom
    // of the 543-pixel-high panel.
    const juce::Rectangle<float> area (columnWidth, 482.0f, (float) panelWidth - 2.0f * columnWidth, 61.0f);
    g.setFont (font (serifBoldItalic, 34.0f).withExtraKerningFactor (0.04f));
    // The name uses the top 47 px of the area, moved 4 px down; the tagline below takes y 525 to
    // 537.
    const auto text = area.withTrimmedBottom (14.0f).translated (0.0f, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.drawText ("Trelvane", text.translated (0.0f, 1.2f), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xff2a1c0c).withAlpha (0.88f));
    g.drawText ("Trelvane", text, juce::Justification::centred, false);

    g.setFont (font (sansCondensedBold, 9.0f).withExtraKerningFactor (0.35f));
    engrave (g, "FIVE-BAND STEREO ANGLE EQUALISER", area.withTrimmedTop (43.0f).withHeight (12.0f),
             juce::Justification::centred, juce::Colour (0xff3b2810).withAlpha (0.8f), 0.35f);
}

void PanelRenderer::brushTexture (juce::Image& image, int density)
{
    // Horizontal brushing: each line gets a slowly varying brightness and a
    // fine grain, from a fixed seed so the picture is the same every run.
    // The brushing belongs to the metal, not to the pixel grid: it is laid out
    // in design pixels and every density shows the same strokes, each design
    // line covering density rows, sampled linearly along the stroke.
    juce::Random random (0x7e1a5e);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Design size is image size divided by density; at density 2 a 1300-wide image gives a line of
    // 650 values, one per design column.
    const int designWidth = image.getWidth() / density, designHeight = image.getHeight() / density;
    std::vector<float> line ((size_t) designWidth);

    // At density 1 the design value is used directly; otherwise the pixel centre is mapped back to
    // design coordinates and interpolated. Example, density 2, x = 3: pos = 3.5 / 2 - 0.5 = 1.25,
    // giving line[1] plus a quarter of the step to line[2]; x = 0 gives -0.25, clamped to 0.
    auto strokeAt = [&line, density, designWidth] (int x)
    {
        if (density == 1)
            return line[(size_t) x];
        const float pos = juce::jlimit (0.0f, (float) (designWidth - 1), ((float) x + 0.5f) / (float) density - 0.5f);
        const auto i = (size_t) pos;
        const float frac = pos - (float) i;
        // The last design column has no right neighbour and keeps its own value.
        return i + 1 < line.size() ? line[i] + (line[i + 1] - line[i]) * frac : line[i];
    };

    // Random numbers are drawn per design pixel, never per device pixel, so the sequence and the
    // strokes are the same at every density.
    for (int y = 0; y < designHeight; ++y)
    {
        // rowShift, within ±2.5, moves a whole line's brightness; smooth is one-pole low-passed
        // noise, each step adding at most 0.18 × 7 = 1.26, so neighbouring columns change
        // gradually.
        const float rowShift = (random.nextFloat() - 0.5f) * 5.0f;
        float smooth = 0.0f;
        for (auto& v : line)
        {
            smooth = 0.82f * smooth + 0.18f * (random.nextFloat() - 0.5f) * 14.0f;
            v = rowShift + smooth;
        }
        // Each design line fills density device rows with the same stroke values.
        for (int row = y * density; row < (y + 1) * density; ++row)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, row));
                const float k = strokeAt (x);
                auto adjust = [k] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((float) c + k)); };
                // Only fully opaque pixels change; there premultiplied and plain channels
                // coincide, so adding k shifts the colour itself, clamped to 0 to 255.
                if (p->getAlpha() == 255)
                    p->setARGB (255, adjust (p->getRed()), adjust (p->getGreen()), adjust (p->getBlue()));
            }
        }
    }
}

void PanelRenderer::softenOuterEdge (juce::Image& image, int density)
{
    // The outermost design pixel is slightly see-through, so the panel's edge
    // blends with whatever the host draws around the window.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // d is one design pixel measured in device pixels.
    const int w = image.getWidth(), h = image.getHeight(), d = density;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // edge is the outer ring d pixels wide; corner is a 2d by 2d square at each of the
            // four corners, which also takes in pixels inside the ring.
            const bool edge = x < d || y < d || x >= w - d || y >= h - d;
            const bool corner = (x < 2 * d || x >= w - 2 * d) && (y < 2 * d || y >= h - 2 * d);
            if (! edge && ! corner)
                continue;
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            auto c = p->getUnpremultiplied();
            // Corner pixels get alpha 150, other ring pixels 210; unpremultiplying first and
            // premultiplying again rescales the colour to the new alpha.
            c.setAlpha ((juce::uint8) (corner ? 150 : 210));
            c.premultiply();
            *p = c;
        }
}

juce::Image PanelRenderer::renderBackground (int density) const
{
    // Example: density 2 gives factor 6, so the canvas is 3900 × 3258 and the downsampled image
    // 1300 × 1086.
    const int factor = oversampling * density;
    juce::Image big (juce::Image::ARGB, panelWidth * factor, panelHeight * factor, true, juce::SoftwareImageType());
    {
        juce::Graphics g (big);
        // The scale lets every paint method work in design pixels whatever the density.
        g.addTransform (juce::AffineTransform::scale ((float) factor));
        paintPanel (g);
    }
    // Reducing by oversampling alone leaves density pixels per design pixel.
    auto image = Supersampler::downsample (big, oversampling);
    big = {};   // about 50 MB at density 2, not needed beside the overlay
    // Brushing comes before the overlay is composited, so only the bare plate carries the grain;
    // scales, windows, text and columns stay smooth.
    brushTexture (image, density);

    // The overlay starts cleared to transparent, so only what is painted into it covers the plate.
    juce::Image overlay (juce::Image::ARGB, panelWidth * factor, panelHeight * factor, true, juce::SoftwareImageType());
    {
        juce::Graphics g (overlay);
        g.addTransform (juce::AffineTransform::scale ((float) factor));
        // Order matters: every scale before any label window, so windows cover ticks reaching
        // under them, and the columns last, so they cover anything extending into them.
        for (const auto& k : knobPlacements)
            paintScale (g, k);
        for (const auto& k : knobPlacements)
            paintLabelWindow (g, k);
        paintWells (g);
        paintLogo (g);
        paintColumns (g);
        // The editor's version label (x 1 to 42, y 528 to 540) sits in the
        // left column, clear of the footer: a dark plate keeps its grey text
        // on black.
        g.setColour (juce::Colour (0xff0c0c0d));
        // Drawn after the columns so it lies on top of the left one.
        g.fillRoundedRectangle ({ 0.5f, 526.0f, 42.0f, 16.0f }, 3.0f);
        // band numbers above the top row
        g.setFont (font (sansBold, 10.0f));
        // knobPlacements must hold at least five entries; the first five give the horizontal
        // positions of the numbers, which sit at y 2.
        for (int band = 0; band < 5; ++band)
        {
            const auto c = knobCentre (knobPlacements[band]);
            engrave (g, juce::String (band + 1), { c.x - 8.0f, 2.0f, 16.0f, 12.0f }, juce::Justification::centred,
                     juce::Colour (0xff202124).withAlpha (0.8f), 0.35f);
        }
    }
    {
        juce::Graphics g (image);
        // Both canvases had the same size and were reduced by the same factor, so the overlay
        // matches the image pixel for pixel at the origin.
        g.drawImageAt (Supersampler::downsample (overlay, oversampling), 0, 0);
    }
    // Softened last so the translucent border applies to the composited picture, overlay included.
    softenOuterEdge (image, density);
    return image;
}
} // namespace imagegen
