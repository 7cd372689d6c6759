/*
 * Runs one analysis from the command line and returns an empty string on success or a message
 * naming the failure. It resolves and checks the input and output paths, decodes the stereo WAV
 * input in blocks, optionally passes each block through a processor set up from a saved state, a
 * program and parameter values, and accumulates the direction analysis over the whole file. The
 * result is drawn by the editor's stereo map panel into a PNG and, if asked, tabulated as CSV.
 * Both are staged as pending files and committed only after each has been written.
 */
#include "FileAnalysis.h"

#include "dsp/DirectionAnalyser.h"
#include "editor/StereoMapPanel.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/StateBlock.h"
#include "PendingFile.h"
#include "PrintableText.h"
#include "ResolvedPath.h"
#include "SampleSize.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Deprecation warnings are silenced from here to the matching end macro at the bottom of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// Every path quoted in an error message goes through PrintableText.
juce::String pathOf (const juce::String& path)
{
    return PrintableText::of (path);
}

// The picture at twice the map's size, so that its labels read well.
constexpr float pictureScale = 2.0f;

// One line per frequency and per direction row after the header, so 3 frequencies give 3 × numRows
// lines; frequencies carry one decimal and levels two.
juce::String csvOf (const DirectionAnalyser& analysis)
{
    juce::MemoryOutputStream text;
    text << "frequency_hz,direction_deg,level_db\n";
    for (int f = 0; f < analysis.numFrequencies(); ++f)
    {
        const auto hz = juce::String (analysis.cellCentreHz (f), 1);
        for (int row = 0; row < DirectionAnalyser::numRows; ++row)
        {
            // The anti-phase row has no angle and is written as the word anti.
            const auto direction = row == DirectionAnalyser::antiPhaseRow ? juce::String ("anti")
                                                                          : juce::String ((int) DirectionAnalyser::directionDegrees (row));
            text << hz << "," << direction << "," << juce::String (DirectionAnalyser::decibels (analysis.averagePower (f, row)), 2) << "\n";
        }
    }
    return text.toString();
}
} // namespace

juce::String FileAnalysis::run()
{
    // Every path resolved and checked before anything is read or written.
    struct Output
    {
        const char* what;
        juce::String given;
        std::optional<ResolvedPath> resolved;
    };
    juce::String error;
    // Every return before the reader is created leaves nothing read or written.
    const auto input = ResolvedPath::of (*options.analyseInput, error);
    if (! input)
        return error + ": " + pathOf (*options.analyseInput);
    // A folder error is reported as a missing input.
    if (input->folderError() != 0 || ! input->exists())
        return "input file not found: " + pathOf (*options.analyseInput);
    if (! input->isRegularFile())
        return "input is " + input->kindOfFile() + ", not a WAV file: " + pathOf (*options.analyseInput);

    std::vector<Output> outputs;
    // The picture is always requested and always first, which the write loop relies on to tell the
    // PNG from the table.
    outputs.push_back ({ "picture", options.pngOutput, std::nullopt });
    if (options.csvOutput)
        outputs.push_back ({ "table", *options.csvOutput, std::nullopt });
    for (auto& output : outputs)
    {
        output.resolved = ResolvedPath::of (output.given, error);
        if (! output.resolved)
            return error + ": " + pathOf (output.given);
        const auto& r = *output.resolved;
        if (r.folderError() != 0)
            return juce::String ("cannot write the ") + output.what + " " + pathOf (output.given) + ": its folder cannot be found";
        if (r.exists() && ! r.isRegularFile())
            return juce::String ("the ") + output.what + " file is " + r.kindOfFile() + ", not a plain file: " + pathOf (output.given);
        // An output resolving to the input is refused, so the file being analysed is never
        // overwritten.
        if (r.isSameFileAs (*input))
            return juce::String ("the ") + output.what + " file is the input file: " + pathOf (output.given);
    }
    // With two outputs, the picture and the table must also differ from each other.
    if (outputs.size() == 2 && outputs[0].resolved->isSameFileAs (*outputs[1].resolved))
        return "the picture and the table are the same file: " + pathOf (outputs[1].given);

    // WAV only: the analysis is of the file as it is, read by one reader.
    juce::WavAudioFormat wav;
    // The true argument hands the stream to the format, which deletes it if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (input->file().createInputStream().release(), true));
    if (reader == nullptr)
        return "not a WAV file: " + pathOf (*options.analyseInput);
    const int channels = (int) reader->numChannels;
    const double rate = reader->sampleRate;
    const juce::int64 length = reader->lengthInSamples;
    // Mono gets its own message before the general channel check.
    if (channels == 1)
        return "input is mono: a single channel has no direction to show: " + pathOf (*options.analyseInput);
    // Writing !(rate > 0) rather than rate <= 0 also rejects a NaN rate.
    if (channels != 2 || ! (rate > 0))
        return "input has " + juce::String (channels) + " channels; the analysis needs a stereo file: " + pathOf (*options.analyseInput);
    if (! SampleSize::isDecodable (reader->bitsPerSample))
        return SampleSize::problem (reader->bitsPerSample) + ": " + pathOf (*options.analyseInput);
    if (length <= 0)
        return "input holds no audio: " + pathOf (*options.analyseInput);

    // The processor: it gives the map its response (the settings' picture)
    // and, with --after, the sound analysed.
    TrelvaneAudioProcessor processor;
    // The state must pass StateBlock::read before the processor sees it; state, then program, then
    // single parameters are applied, so each later step overrides the earlier.
    if (options.stateToLoad)
    {
        juce::MemoryBlock block;
        if (! juce::File (*options.stateToLoad).loadFileAsData (block) || ! StateBlock::read (block.getData(), (int) block.getSize()))
            return "not a saved Trelvane state: " + pathOf (*options.stateToLoad);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    if (options.program)
        processor.setCurrentProgram (*options.program);
    for (const auto& [index, value] : options.parameterValues)
        processor.setParameter (index, value);

    const int blockSize = options.blockSize;
    // The bus layout and rate are set before prepareToPlay, both at the file's own rate and the
    // chosen block size.
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    DirectionAnalyser analysis (rate, DirectionAnalyser::Accumulation::wholeSignal);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        // The last block is usually shorter: length 1000 with blockSize 512 gives blocks of 512
        // and 488; setSize's avoidReallocating keeps the allocation when shrinking.
        const int n = (int) juce::jmin ((juce::int64) blockSize, length - position);
        buffer.setSize (2, n, false, false, true);
        if (! reader->read (&buffer, 0, n, position, true, true))
            return "read error in " + pathOf (*options.analyseInput);
        // Without --after the analyser sees the file's samples unchanged; with it, the processor's
        // output.
        if (options.analyseAfter)
            processor.processBlock (buffer, midi);
        analysis.addSamples (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
    }
    // finish completes the whole-signal accumulation before the panel reads it.
    analysis.finish();

    // The map as the editor draws it, with this energy over it.
    StereoMapPanel map (processor);
    // With pictureScale 2 the snapshot comes out 1300 pixels wide.
    map.setBounds (0, 0, 650, StereoMapPanel::panelHeight);
    map.setVisible (true);
    map.showStillAnalysis (analysis);
    const auto picture = map.createComponentSnapshot (map.getLocalBounds(), true, pictureScale);
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (picture, png))
        return "cannot make the picture";
    // The table text is built only when a CSV output was asked for.
    const auto csv = options.csvOutput ? csvOf (analysis) : juce::String();

    // Both written beside their places, then both moved there.
    std::vector<std::unique_ptr<PendingFile>> pending;
    for (auto& output : outputs)
    {
        pending.push_back (std::make_unique<PendingFile> (*output.resolved));
        auto& file = *pending.back();
        const auto cannotWrite = juce::String ("cannot write the ") + output.what + " " + pathOf (output.given) + ": ";
        if (! file.wasCreated())
            return cannotWrite + file.problem();
        bool written = false;
        {
            // The stream lives in its own scope so it is closed before file.finish().
            juce::FileOutputStream stream (file.file());
            written = stream.openedOk()
                   && (output.what == outputs[0].what ? stream.write (png.getData(), png.getDataSize())
                                                      : stream.writeText (csv, false, false, "\n"));
            stream.flush();
            // A failure during the flush shows in the stream's status, so it is checked after
            // flushing.
            written = written && ! stream.getStatus().failed();
        }
        if (! written || ! file.finish())
            return cannotWrite + (file.problem().isNotEmpty() ? file.problem() : juce::String ("write error"));
    }
    // Committing starts only after every output was written and finished, so a failure while
    // writing leaves no output committed.
    for (size_t i = 0; i < pending.size(); ++i)
        if (! pending[i]->commit())
            return juce::String ("cannot write the ") + outputs[i].what + " " + pathOf (outputs[i].given) + ": " + pending[i]->problem();
    return {};
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
