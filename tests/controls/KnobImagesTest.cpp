// The embedded pictures, at the design size and at twice the size: which
// strip each knob index selects, the geometry of every strip, the form of the
// PNG files (palette with transparency), and that the two sizes show the same
// drawing.

#include "controls/EmbeddedPictures.h"
#include "controls/KnobImages.h"
#include "controls/PictureCompare.h"
#include "TrelvaneBinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One row of the strip table: the knob index, the base name of its embedded picture, and the
// design-size width, total height and height of one frame, in pixels. Each total height is 69
// frames, e.g. gainStrip1: 71 x 69 = 4899.
struct StripEntry { int index; const char* picture; int width, height, frameHeight; };

// The knob strip table at the design size: index = 5 x row + band, rows gain,
// freq, Q ("width"), angle, output ("level"). At density 2 every strip is
// twice as wide and each of its 69 frames twice as high.
const StripEntry stripTable[] = {
    {  1, "gainStrip1",  64, 4899, 71 }, {  2, "gainStrip2",  53, 4347, 63 },
    {  3, "gainStrip3",  54, 4416, 64 }, {  4, "gainStrip4",  57, 4692, 68 },
    {  5, "gainStrip5",  62, 4347, 63 }, {  6, "freqStrip1",  59, 4692, 68 },
    {  7, "freqStrip2",  52, 4485, 65 }, {  8, "freqStrip3",  53, 4554, 66 },
    {  9, "freqStrip4",  55, 4692, 68 }, { 10, "freqStrip5",  60, 4692, 68 },
    { 11, "widthStrip1", 59, 4692, 68 }, { 12, "widthStrip2", 55, 4761, 69 },
    { 13, "widthStrip3", 53, 4623, 67 }, { 14, "widthStrip4", 58, 4416, 64 },
    { 15, "widthStrip5", 64, 4692, 68 }, { 16, "angleStrip1", 62, 4899, 71 },
    { 17, "angleStrip2", 56, 5037, 73 }, { 18, "angleStrip3", 52, 5037, 73 },
    { 19, "angleStrip4", 58, 4761, 69 }, { 20, "angleStrip5", 61, 5037, 73 },
    { 21, "levelStrip1", 59, 5520, 80 }, { 22, "levelStrip2", 58, 5313, 77 },
    { 23, "levelStrip3", 57, 5313, 77 }, { 24, "levelStrip4", 61, 5382, 78 },
    { 25, "levelStrip5", 61, 5313, 77 },
};

// The two densities the embedded pictures come in: 1 is the design size, 2 is twice the size in
// each direction.
const int densities[] = { 1, 2 };

// Text with a leading space, so it can be appended directly to a failure message or trace.
juce::String densityText (int density)
{
    return " at density " + juce::String (density);
}

// Reads four bytes as one unsigned number, most significant byte first, which is how PNG stores
// chunk lengths and IHDR fields.
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// Walks the PNG chunks: colour type and interlace from IHDR, and whether a
// tRNS chunk is present.
struct PngForm { bool signatureOk = false; int colourType = -1, bitDepth = -1, interlace = -1; bool hasTransparency = false; };

// Returns a default PngForm with signatureOk false when the data is shorter than the 8-byte
// signature or does not start with it. The other fields then keep -1 and false.
PngForm readPngForm (const void* data, int size)
{
    PngForm form;
    // Raw bytes of the embedded file, read in place.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return form;
    form.signatureOk = true;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The loop goes on
    // while a whole length-and-type header still fits.
    for (int pos = 8; pos + 8 <= size;)
    {
        // Length of this chunk's data only, without the 12 header and CRC bytes.
        const auto length = (int) bigEndian32 (bytes + pos);
        const juce::String type (reinterpret_cast<const char*> (bytes + pos + 4), 4);
        if (type == "IHDR")
        {
            // IHDR data starts at pos + 8 with width (4 bytes) and height (4 bytes). So bit depth
            // is at pos + 16, colour type at pos + 17, and interlace at pos + 20, after the
            // compression and filter bytes.
            form.bitDepth = bytes[pos + 16];
            form.colourType = bytes[pos + 17];
            form.interlace = bytes[pos + 20];
        }
        // A tRNS chunk anywhere in the file counts; its contents are not read.
        if (type == "tRNS")
            form.hasTransparency = true;
        // Skips the length field, the type, the data and the CRC: 4 + 4 + length + 4.
        pos += 12 + length;
    }
    return form;
}

// Pixel counts by alpha class: fully clear (0), in between (1 to 254), and fully solid (255).
struct AlphaCounts { int transparent = 0, partial = 0, opaque = 0; };

// Visits every pixel of the image once, so the three counts add up to width x height.
AlphaCounts countAlpha (const juce::Image& image)
{
    AlphaCounts counts;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = data.getPixelColour (x, y).getAlpha();
            (a == 0 ? counts.transparent : a == 255 ? counts.opaque : counts.partial)++;
        }
    return counts;
}
} // namespace

// For every index and density, checks that the block points at the very bytes of the named
// embedded resource rather than a copy. It also checks the decoded strip size against the table.
// Example: index 1 at density 2 must be 128 x 9798 with frames of 142 rows.
TEST (KnobImages, EachIndexSelectsItsOwnStripWithTheTableGeometry)
{
    for (int density : densities)
        for (const auto& e : stripTable)
        {
            const auto resource = picturetest::resourceName (e.picture, density);
            SCOPED_TRACE (juce::String ("index ") + juce::String (e.index) + " " + resource);
            int expectedSize = 0;
            const char* expectedData = TrelvaneBinaryData::getNamedResource (resource.toRawUTF8(), expectedSize);
            // Stops this iteration if the resource is missing, since the comparisons below would
            // be meaningless.
            ASSERT_NE (expectedData, nullptr);

            const auto block = KnobImages::stripBlock (e.index, density);
            EXPECT_EQ (block.data, static_cast<const void*> (expectedData));
            EXPECT_EQ (block.size, expectedSize);

            const auto strip = KnobImages::getStrip (e.index, density);
            ASSERT_TRUE (strip.isValid());
            EXPECT_EQ (strip.getWidth(), e.width * density);
            EXPECT_EQ (strip.getHeight(), e.height * density);
            // The strip must split into whole frames of equal height.
            EXPECT_EQ (strip.getHeight() % stripFrameCount, 0);
            EXPECT_EQ (KnobImages::frameHeight (strip), e.frameHeight * density);
        }
}

// Pointer equality shows that leaving out the density gives the density-1 resource, and that the
// two densities are separate resources.
TEST (KnobImages, TheDesignSizeIsTheDefault)
{
    EXPECT_EQ (KnobImages::stripBlock (7).data, KnobImages::stripBlock (7, 1).data);
    EXPECT_EQ (KnobImages::backgroundBlock().data, KnobImages::backgroundBlock (1).data);
    EXPECT_NE (KnobImages::stripBlock (7, 1).data, KnobImages::stripBlock (7, 2).data);
    EXPECT_NE (KnobImages::backgroundBlock (1).data, KnobImages::backgroundBlock (2).data);
}

// Out-of-range indices give an empty block of size zero and an invalid image, at both densities,
// rather than some other strip.
TEST (KnobImages, IndicesOutsideOneToTwentyFiveSelectNothing)
{
    for (int density : densities)
        for (int index : { -1, 0, 26, 100 })
        {
            EXPECT_TRUE (KnobImages::stripBlock (index, density).isEmpty()) << index << densityText (density);
            EXPECT_EQ (KnobImages::stripBlock (index, density).size, 0) << index << densityText (density);
            EXPECT_FALSE (KnobImages::getStrip (index, density).isValid()) << index << densityText (density);
        }
}

// Any density other than 1 or 2, including zero and negatives, yields nothing for both strips and
// the background.
TEST (KnobImages, OnlyDensitiesOneAndTwoExist)
{
    for (int density : { -2, 0, 3, 4 })
    {
        EXPECT_TRUE (KnobImages::stripBlock (10, density).isEmpty()) << density;
        EXPECT_FALSE (KnobImages::getStrip (10, density).isValid()) << density;
        EXPECT_TRUE (KnobImages::backgroundBlock (density).isEmpty()) << density;
        EXPECT_FALSE (KnobImages::getBackground (density).isValid()) << density;
    }
}

// The background must be the named embedded resource itself and decode to 650 x 543 design pixels,
// doubled at density 2.
TEST (KnobImages, BackgroundIsTheFullDesignSize)
{
    for (int density : densities)
    {
        SCOPED_TRACE (densityText (density));
        int expectedSize = 0;
        const char* expectedData = TrelvaneBinaryData::getNamedResource (
            picturetest::resourceName ("backgroundImage", density).toRawUTF8(), expectedSize);
        ASSERT_NE (expectedData, nullptr);
        EXPECT_EQ (KnobImages::backgroundBlock (density).data, static_cast<const void*> (expectedData));
        EXPECT_EQ (KnobImages::backgroundBlock (density).size, expectedSize);

        const auto background = KnobImages::getBackground (density);
        ASSERT_TRUE (background.isValid());
        EXPECT_EQ (background.getWidth(), 650 * density);
        EXPECT_EQ (background.getHeight(), 543 * density);
    }
}

// Two calls giving the same pixel-data pointer show that the second call returns the already
// decoded image instead of decoding again.
TEST (KnobImages, DecodedPicturesComeFromTheSharedCache)
{
    // Measuring a knob and painting it must not decode its strip twice.
    for (int density : densities)
    {
        const auto first = KnobImages::getStrip (7, density);
        const auto second = KnobImages::getStrip (7, density);
        ASSERT_TRUE (first.isValid()) << densityText (density);
        EXPECT_EQ (first.getPixelData(), second.getPixelData()) << densityText (density);
        EXPECT_EQ (KnobImages::getBackground (density).getPixelData(), KnobImages::getBackground (density).getPixelData())
            << densityText (density);
    }
}

TEST (KnobImages, FilesArePalettePngsWithTransparency)
{
    for (int density : densities)
    {
        // The background comes first, then strips 1 to 25 in order, so position i in the vector is
        // strip index i.
        std::vector<KnobImages::Block> blocks { KnobImages::backgroundBlock (density) };
        for (int i = 1; i <= 25; ++i)
            blocks.push_back (KnobImages::stripBlock (i, density));

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            SCOPED_TRACE ((i == 0 ? juce::String ("background") : "strip " + juce::String ((int) i)) + densityText (density));
            const auto form = readPngForm (blocks[i].data, blocks[i].size);
            EXPECT_TRUE (form.signatureOk);
            // PNG colour type 3 is indexed colour; 8-bit depth and interlace 0 (none) are also
            // required.
            EXPECT_EQ (form.colourType, 3);   // palette
            EXPECT_EQ (form.bitDepth, 8);
            EXPECT_EQ (form.interlace, 0);
            // A palette PNG can only carry transparency through a tRNS chunk, which is why its
            // presence is checked.
            EXPECT_TRUE (form.hasTransparency);
        }
    }
}

// Every strip needs all three alpha classes: a clear surround, a soft shadow edge and a solid
// knob. The background must have no clear pixel at all.
TEST (KnobImages, StripsAreSeeThroughAroundTheKnobAndTheBackgroundIsNot)
{
    for (int density : densities)
    {
        for (int i = 1; i <= 25; ++i)
        {
            const auto counts = countAlpha (KnobImages::getStrip (i, density));
            EXPECT_GT (counts.transparent, 0) << "strip " << i << " has no clear surround" << densityText (density);
            EXPECT_GT (counts.partial, 0) << "strip " << i << " has no soft shadow" << densityText (density);
            EXPECT_GT (counts.opaque, 0) << "strip " << i << " has no solid knob" << densityText (density);
        }

        const auto background = countAlpha (KnobImages::getBackground (density));
        // Total background pixels. At density 1 that is 352950, so more than 317655 must be
        // opaque; at density 2 it is 1411800 and the bound is 1270620.
        const int pixels = 650 * 543 * density * density;
        EXPECT_EQ (background.transparent, 0) << densityText (density);
        EXPECT_GT (background.partial, 0) << densityText (density);
        EXPECT_GT (background.opaque, pixels * 9 / 10) << densityText (density);
    }
}

// Compares each frame with the next one row by row, stopping at the first row that differs.
TEST (KnobImages, NeighbouringFramesDiffer)
{
    // Every frame is a different position: no two neighbouring frames of a
    // strip are identical.
    for (int density : densities)
        for (int i = 1; i <= 25; ++i)
        {
            const auto strip = KnobImages::getStrip (i, density);
            const int h = KnobImages::frameHeight (strip);
            const juce::Image::BitmapData data (strip, juce::Image::BitmapData::readOnly);
            for (int f = 0; f + 1 < stripFrameCount; ++f)
            {
                bool differ = false;
                for (int y = 0; y < h && ! differ; ++y)
                    differ = std::memcmp (data.getLinePointer (f * h + y), data.getLinePointer ((f + 1) * h + y),
                                          (size_t) (data.pixelStride * strip.getWidth())) != 0;
                EXPECT_TRUE (differ) << "strip " << i << " frames " << f << " and " << f + 1 << densityText (density);
            }
        }
}

// Halves the 2x picture and compares it with the 1x picture, requiring both a small mean
// difference and a high PSNR.
TEST (KnobImages, TheTwiceSizePicturesShowTheSameDrawing)
{
    // Each 2 x 2 block of a 2x picture averaged down must give the design-size
    // picture back, up to the palette quantisation of both files: the same
    // knob at the same place and angle, the same scale marks and lettering.
    // A picture drawn off by one design pixel, turned by one frame or with its
    // shadow at the wrong size lies several times further off.
    const auto check = [] (const juce::String& what, const juce::Image& designSize, const juce::Image& twiceSize)
    {
        // The lambda both checks and returns the difference, so the caller can also collect
        // figures from it.
        const auto d = picturetest::difference (picturetest::halved (twiceSize), designSize);
        EXPECT_LT (d.meanAbsolute, 1.5) << what;
        EXPECT_GT (d.psnr, 35.0) << what;
        return d;
    };

    const auto background = check ("background", KnobImages::getBackground (1), KnobImages::getBackground (2));
    // Printed so the actual margins can be seen in the test log; printing does not affect the
    // outcome.
    std::cout << "[ figures  ] background, 2x halved to 1x: " << juce::String (background.meanAbsolute, 3)
              << " per channel, " << juce::String (background.psnr, 1) << " dB" << std::endl;

    double worst = 0.0;
    for (const auto& e : stripTable)
        for (int frame : { 0, 34, 68 })
        {
            const auto strip1x = KnobImages::getStrip (e.index, 1), strip2x = KnobImages::getStrip (e.index, 2);
            const auto d = check (juce::String (e.picture) + " frame " + juce::String (frame),
                                  picturetest::frameOf (strip1x, frame), picturetest::frameOf (strip2x, frame));
            // Keeps the largest mean difference over all strips and sampled frames. The yardsticks
            // below are measured against it.
            worst = juce::jmax (worst, d.meanAbsolute);
        }
    std::cout << "[ figures  ] strips, 2x halved to 1x: at most " << juce::String (worst, 3) << " per channel" << std::endl;

    // The yardsticks for "further off": the neighbouring frame of a strip, and
    // the same frame one design pixel to the side.
    const auto strip1x = KnobImages::getStrip (10, 1), strip2x = KnobImages::getStrip (10, 2);
    const auto halvedFrame = picturetest::halved (picturetest::frameOf (strip2x, 34));
    const auto frame1x = picturetest::frameOf (strip1x, 34);
    // The halved next frame against the 1x frame: the error of a picture turned by one frame.
    const auto turned = picturetest::difference (picturetest::halved (picturetest::frameOf (strip2x, 35)), frame1x);
    // The halved frame compared over its bounds trimmed by one column on the left: the yardstick
    // for a picture one design pixel to the side.
    const auto moved = picturetest::difference (halvedFrame, halvedFrame.getBounds().withTrimmedLeft (1), frame1x);
    std::cout << "[ figures  ] one frame turned: " << juce::String (turned.meanAbsolute, 3)
              << " per channel; one pixel moved: " << juce::String (moved.meanAbsolute, 3) << " per channel" << std::endl;
    // Both yardsticks must lie more than twice as far off as the worst real 2x/1x difference. Only
    // then can the tolerances in check tell a correct 2x picture from a misplaced or misturned
    // one.
    EXPECT_GT (turned.meanAbsolute, 2.0 * worst);
    EXPECT_GT (moved.meanAbsolute, 2.0 * worst);
}
