/*
 * Finds the knob strips and the background built into the plug-in's binary data, by knob and pixel
 * density, and decodes them through the framework's image cache. stripBlock and backgroundBlock
 * map a request to raw bytes and give an empty block when it is out of range. fromCache turns a
 * block into an image, so repeated lookups are served from the cache. drawBackground picks a
 * density from the graphics context's scale, and it falls back to the single-density image when no
 * sharper one can be drawn.
 */
#include "KnobImages.h"
#include "TrelvaneBinaryData.h"

namespace
{
// Each macro pairs a resource's PNG bytes with their size; the 2X form names the double-density
// resource.
#define TRELVANE_BLOCK(name) KnobImages::Block { TrelvaneBinaryData::name##_png, TrelvaneBinaryData::name##_pngSize }
#define TRELVANE_BLOCK_2X(name) KnobImages::Block { TrelvaneBinaryData::name##_2x_png, TrelvaneBinaryData::name##_2x_pngSize }

// By density (1, 2), then knob index 1 to 25.
const KnobImages::Block strips[2][25] = {
    {
        TRELVANE_BLOCK (gainStrip1),  TRELVANE_BLOCK (gainStrip2),  TRELVANE_BLOCK (gainStrip3),
        TRELVANE_BLOCK (gainStrip4),  TRELVANE_BLOCK (gainStrip5),
        TRELVANE_BLOCK (freqStrip1),  TRELVANE_BLOCK (freqStrip2),  TRELVANE_BLOCK (freqStrip3),
        TRELVANE_BLOCK (freqStrip4),  TRELVANE_BLOCK (freqStrip5),
        TRELVANE_BLOCK (widthStrip1), TRELVANE_BLOCK (widthStrip2), TRELVANE_BLOCK (widthStrip3),
        TRELVANE_BLOCK (widthStrip4), TRELVANE_BLOCK (widthStrip5),
        TRELVANE_BLOCK (angleStrip1), TRELVANE_BLOCK (angleStrip2), TRELVANE_BLOCK (angleStrip3),
        TRELVANE_BLOCK (angleStrip4), TRELVANE_BLOCK (angleStrip5),
        TRELVANE_BLOCK (levelStrip1), TRELVANE_BLOCK (levelStrip2), TRELVANE_BLOCK (levelStrip3),
        TRELVANE_BLOCK (levelStrip4), TRELVANE_BLOCK (levelStrip5),
    },
    {
        TRELVANE_BLOCK_2X (gainStrip1),  TRELVANE_BLOCK_2X (gainStrip2),  TRELVANE_BLOCK_2X (gainStrip3),
        TRELVANE_BLOCK_2X (gainStrip4),  TRELVANE_BLOCK_2X (gainStrip5),
        TRELVANE_BLOCK_2X (freqStrip1),  TRELVANE_BLOCK_2X (freqStrip2),  TRELVANE_BLOCK_2X (freqStrip3),
        TRELVANE_BLOCK_2X (freqStrip4),  TRELVANE_BLOCK_2X (freqStrip5),
        TRELVANE_BLOCK_2X (widthStrip1), TRELVANE_BLOCK_2X (widthStrip2), TRELVANE_BLOCK_2X (widthStrip3),
        TRELVANE_BLOCK_2X (widthStrip4), TRELVANE_BLOCK_2X (widthStrip5),
        TRELVANE_BLOCK_2X (angleStrip1), TRELVANE_BLOCK_2X (angleStrip2), TRELVANE_BLOCK_2X (angleStrip3),
        TRELVANE_BLOCK_2X (angleStrip4), TRELVANE_BLOCK_2X (angleStrip5),
        TRELVANE_BLOCK_2X (levelStrip1), TRELVANE_BLOCK_2X (levelStrip2), TRELVANE_BLOCK_2X (levelStrip3),
        TRELVANE_BLOCK_2X (levelStrip4), TRELVANE_BLOCK_2X (levelStrip5),
    },
};

// Background images by density, indexed like the first level of strips.
const KnobImages::Block backgrounds[2] = { TRELVANE_BLOCK (backgroundImage), TRELVANE_BLOCK_2X (backgroundImage) };

#undef TRELVANE_BLOCK
#undef TRELVANE_BLOCK_2X

// Only densities 1 and 2 have images, so the lookups below refuse any other density.
bool isDensity (int density) noexcept
{
    return density == 1 || density == 2;
}
} // namespace

KnobImages::Block KnobImages::stripBlock (int knobIndex, int density) noexcept
{
    // Indexes are one-based: knob 6 at density 2 is strips[1][5], the first frequency strip at
    // double density.
    if (knobIndex < 1 || knobIndex > 25 || ! isDensity (density))
        return {};
    return strips[density - 1][knobIndex - 1];
}

KnobImages::Block KnobImages::backgroundBlock (int density) noexcept
{
    if (! isDensity (density))
        return {};
    return backgrounds[density - 1];
}

juce::Image KnobImages::fromCache (const Block& block)
{
    // An empty block gives a null image without a cache lookup.
    if (block.isEmpty())
        return {};
    return juce::ImageCache::getFromMemory (block.data, block.size);
}

juce::Image KnobImages::getStrip (int knobIndex, int density)
{
    return fromCache (stripBlock (knobIndex, density));
}

juce::Image KnobImages::getBackground (int density)
{
    return fromCache (backgroundBlock (density));
}

// A scale such as 1.25 or 2 chooses the double-density images, while 1.001 stays at density 1.
int KnobImages::densityForScale (float physicalPixelScale) noexcept
{
    // Composed transforms can leave a scale a hair above 1, which is no
    // enlargement; the software renderer likewise treats a transform within
    // 0.002 of a pure translation as one and copies pixels.
    return physicalPixelScale > 1.002f ? 2 : 1;
}

int KnobImages::densityFor (juce::Graphics& g)
{
    // The context's current scale is read on each call, so every paint chooses its own density.
    return densityForScale (g.getInternalContext().getPhysicalPixelScaleFactor());
}

void KnobImages::drawBackground (juce::Graphics& g)
{
    const int density = densityFor (g);
    if (density > 1)
    {
        const auto sharp = getBackground (density);
        if (sharp.isValid())
        {
            // Scaling by 1/density draws the sharp image at the same logical size as the plain one
            // and uses the extra physical pixels for detail.
            g.drawImageTransformed (sharp, juce::AffineTransform::scale (1.0f / (float) density));
            return;
        }
    }
    // This is reached at density 1 or when the sharp image could not be decoded; the plain
    // background is drawn unscaled at the origin.
    g.drawImageAt (getBackground(), 0, 0);
}
