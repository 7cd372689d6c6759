// Renders the editor's pictures: the background and the 25 knob film strips,
// quantised to palette PNGs, plus a preview sheet that shows the finished
// panel with every knob at its lowest, middle and highest frame.
//
// Every picture comes twice: at the design size in <resources>, and at twice
// the width and height in <resources>/2x with the suffix "_2x" (the embedded
// symbols are named after the files, so the names must differ), for screens
// and window sizes that show more than one pixel per design pixel.
//
//   trelvane-imagegen --resources <dir> --work <dir> [--fonts <dir>] [--no-quantise]

#include "KnobRenderer.h"
#include "PanelRenderer.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <stdexcept>

using namespace imagegen;

namespace
{
void writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because a FileOutputStream opened on an existing file writes after its old
    // content.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        throw std::runtime_error (("cannot write " + file.getFullPathName()).toStdString());
}

juce::Image readPng (const juce::File& file)
{
    auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid())
        throw std::runtime_error (("cannot decode " + file.getFullPathName()).toStdString());
    // Converted to ARGB so that callers get the same pixel format whatever format the file decodes
    // to.
    return image.convertedToFormat (juce::Image::ARGB);
}

// Palette quantisation with Debian's pngquant: 256 colours with alpha,
// Floyd-Steinberg dithering, no metadata; the output depends only on the input.
void quantise (const juce::File& in, const juce::File& out)
{
    // Deleted first so that the existence check after the run shows pngquant itself wrote the
    // file.
    out.deleteFile();
    // "--" ends the options, so the input path cannot be read as one.
    juce::StringArray args { "pngquant", "--force", "--strip", "--speed", "1", "--output",
                             out.getFullPathName(), "256", "--", in.getFullPathName() };
    juce::ChildProcess process;
    if (! process.start (args) )
        throw std::runtime_error ("cannot start pngquant");
    // Waits for pngquant to finish and keeps its output for the error message.
    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0 || ! out.existsAsFile())
        throw std::runtime_error (("pngquant failed on " + in.getFullPathName() + ": " + output).toStdString());
}

// Maps a normalised value to label text: gain 0.75 gives "10.00 dB", and freq 0.5 gives 16 *
// sqrt(1375), about 593, so "593 Hz", while 1.0 gives "22.0 kHz"; width meets at 0.5 from both
// sides as Q 0.5 and rises to 6.5; angle spans -45 to +45 deg.
juce::String valueText (Row row, double v)
{
    switch (row)
    {
        case Row::gain:
        case Row::level: return juce::String ((v - 0.5) * 40.0, 2) + " dB";
        case Row::freq:
        {
            const float f = (float) (16.0 * std::pow (22000.0 / 16.0, v));
            return f < 10000.0f ? juce::String ((int) (f + 0.5)) + " Hz" : juce::String (f / 1000.0f, 1) + " kHz";
        }
        case Row::width: return "Q: " + juce::String (v < 0.5 ? v * 0.8 + 0.1 : 6.4 * std::pow (v, 4.0) + 0.1, 3);
        case Row::angle: return juce::String ((v - 0.5) * 90.0, 1) + " deg";
    }
    return {};
}

// The panel as the editor shows it with every knob at one frame, from the
// pictures of one density, at that density.
juce::Image composePanel (const juce::Image& background, const juce::Image* strips, int frame, const juce::Font& labelFont,
                          int density = 1)
{
    juce::Image panel (juce::Image::ARGB, panelWidth * density, panelHeight * density, true);
    juce::Graphics g (panel);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (background, 0, 0);
    // The background is already at the density's pixel size, so the scale is added after it;
    // everything after this is laid out in design pixels.
    g.addTransform (juce::AffineTransform::scale ((float) density));

    const char* types[] = { "LP", "Peak", "LowShelf", "Notch", "HighShelf" };
    for (int band = 0; band < 5; ++band)
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (labelFont).withHeight (12.0f));
        g.drawText (types[band], typeMenuX[band] + 1, typeMenuY + 1, typeMenuWidth - 2, typeMenuHeight - 2, juce::Justification::centred);
        for (int b = 0; b < 2; ++b)
        {
            const int x = b == 0 ? bypassButtonX[band] : soloButtonX[band];
            // Lights bypass on bands 0 and 3 and solo on band 2, so the sheet shows both button
            // states.
            const bool on = (band + b) % 3 == 0;
            g.setColour (on ? juce::Colours::orange : juce::Colours::lightgrey);
            g.fillRoundedRectangle ((float) x, (float) buttonY, (float) buttonSize, (float) buttonSize, 3.0f);
            g.setColour (juce::Colours::black);
            g.drawText (b == 0 ? "X" : "S", x, buttonY, buttonSize, buttonSize, juce::Justification::centred);
        }
    }

    for (int i = 0; i < 25; ++i)
    {
        const auto& k = knobPlacements[i];
        // The source rectangle is in strip pixels at the density and picks one frame; the
        // destination is in design pixels and is scaled back up by the transform.
        g.drawImage (strips[i], k.x, k.y, k.frameWidth, k.frameHeight,
                     0, frame * k.frameHeight * density, k.frameWidth * density, k.frameHeight * density);
        g.saveState();
        // The clip keeps each value label within its knob's frame; the final true argument
        // shortens text that does not fit with an ellipsis.
        g.reduceClipRegion (k.x, k.y, k.frameWidth, k.frameHeight);
        g.setColour (juce::Colours::white);
        g.setFont (labelFont);
        // frame / 68 turns frames 0 to 68 into values 0 to 1.
        g.drawText (valueText (k.row, frame / 68.0), k.x + k.labelDx, k.y + k.labelDy, valueLabelWidth, valueLabelHeight,
                    juce::Justification::centred, true);
        g.restoreState();
    }
    g.setColour (juce::Colours::grey);
    g.setFont (juce::Font (labelFont).withHeight (11.0f));
    g.drawText ("v1.0.8", 3, 528, 60, 12, juce::Justification::centred);
    return panel;
}

juce::File argValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const int i = args.indexOf (name);
    // The value is resolved against the working directory; a flag given last, with nothing after
    // it, is treated as missing.
    if (i >= 0 && i + 1 < args.size())
        return juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
    // An empty fallback marks the option as required.
    if (fallback.isEmpty())
        throw std::runtime_error (("missing " + name).toStdString());
    return juce::File (fallback);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    try
    {
        const auto resources = argValue (args, "--resources", {});
        const auto work = argValue (args, "--work", {});
        const auto fonts = argValue (args, "--fonts", "/usr/share/fonts/truetype/dejavu");
        const bool quantised = ! args.contains ("--no-quantise");
        const auto raw = work.getChildFile ("raw");
        raw.createDirectory();
        resources.createDirectory();

        // density 1 writes <resources>/<name>.png, density 2 <resources>/2x/<name>_2x.png.
        auto ship = [&] (const juce::Image& image, const juce::String& name, int density)
        {
            // Density 2 turns "name" into "2x/name_2x.png".
            const auto fileName = density == 1 ? name + ".png" : name + "_" + juce::String (density) + "x.png";
            const auto folder = density == 1 ? juce::String() : juce::String (density) + "x/";
            const auto rawFile = raw.getChildFile (folder + fileName);
            const auto outFile = resources.getChildFile (folder + fileName);
            writePng (image, rawFile);
            outFile.getParentDirectory().createDirectory();
            // With --no-quantise the raw PNG is shipped unchanged.
            if (quantised) quantise (rawFile, outFile);
            else rawFile.copyFileTo (outFile);
            std::cout << folder << fileName << " " << outFile.getSize() << " bytes" << std::endl;
            // Read back from the shipped file, so the previews show the quantised pixels that will
            // actually be embedded.
            return readPng (outFile);
        };

        PanelRenderer panel (fonts);
        const auto background = ship (panel.renderBackground(), "backgroundImage", 1);

        juce::Image strips[25];
        for (int i = 0; i < 25; ++i)
            strips[i] = ship (KnobRenderer::renderStrip (knobPlacements[i]), knobPlacements[i].stripName, 1);

        const auto background2x = ship (panel.renderBackground (2), "backgroundImage", 2);
        juce::Image strips2x[25];
        for (int i = 0; i < 25; ++i)
            strips2x[i] = ship (KnobRenderer::renderStrip (knobPlacements[i], 2), knobPlacements[i].stripName, 2);

        // Preview sheet: frames 0, 34 and 68 one below the other.
        juce::MemoryBlock labelFontData;
        fonts.getChildFile ("DejaVuSans.ttf").loadFileAsData (labelFontData);
        const auto face = juce::Typeface::createSystemTypefaceFor (labelFontData.getData(), labelFontData.getSize());
        const juce::Font labelFont = juce::Font (face).withHeight (15.0f);
        const int frames[] = { 0, 34, 68 };
        // Three panels with two 10-pixel gaps, matching the offsets i * (panelHeight + 10).
        juce::Image sheet (juce::Image::ARGB, panelWidth, panelHeight * 3 + 20, true);
        {
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff303030));
            for (int i = 0; i < 3; ++i)
            {
                const auto p = composePanel (background, strips, frames[i], labelFont);
                writePng (p, work.getChildFile ("preview-frame" + juce::String (frames[i]) + ".png"));
                g.drawImageAt (p, 0, i * (panelHeight + 10));
            }
        }
        writePng (sheet, work.getChildFile ("preview.png"));

        // Close-ups for judging detail: two corners of the middle-frame panel at 3x.
        const auto middle = composePanel (background, strips, 34, labelFont);
        const juce::Rectangle<int> crops[] = { { 0, 0, 330, 250 }, { 320, 250, 330, 293 } };
        for (int i = 0; i < 2; ++i)
        {
            const auto& c = crops[i];
            juce::Image zoom (juce::Image::ARGB, c.getWidth() * 3, c.getHeight() * 3, true);
            juce::Graphics g (zoom);
            // Low resampling quality keeps each enlarged pixel a sharp block for judging detail.
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (middle, 0, 0, zoom.getWidth(), zoom.getHeight(), c.getX(), c.getY(), c.getWidth(), c.getHeight());
            writePng (zoom, work.getChildFile ("preview-zoom" + juce::String (i + 1) + ".png"));
        }
        // The middle-frame panel again from the 2x pictures, at 1300 x 1086.
        writePng (composePanel (background2x, strips2x, 34, labelFont, 2), work.getChildFile ("preview-2x.png"));
        std::cout << "preview sheet: " << work.getChildFile ("preview.png").getFullPathName() << std::endl;
    }
    catch (const std::exception& e)
    {
        std::cerr << "trelvane-imagegen: " << e.what() << std::endl;
        // Any std::exception, such as a failed write, decode, pngquant run or missing option, ends
        // the run with status 1.
        return 1;
    }
    return 0;
}
