#include "Renderer.h"

#include "PendingFile.h"
#include "PrintableText.h"
#include "ResolvedPath.h"
#include "SampleSize.h"
#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterStore.h"
#include "state/StateBlock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_USE_FLAC
 #include <FLAC/stream_decoder.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr double progressThresholdSeconds = 5.0;

// A path as it appears in a message: on one line, whatever characters it holds.
juce::String pathOf (const juce::String& path)
{
    return PrintableText::of (path);
}

juce::String reasonFor (int errorNumber)
{
    return std::strerror (errorNumber);
}

// Every file the command line names, resolved before anything is read or
// written.
struct ResolvedFiles
{
    ResolvedPath input, output;
    std::optional<ResolvedPath> stateToLoad, stateToSave;
};

// A file the tool writes, or one it reads, with how a message names it.
struct NamedFile
{
    const char* role;     // in "the ... and the ... are the same file"
    const char* fileName; // in "cannot write ..."
    const juce::String* given;
    const ResolvedPath* resolved;
};

// Returns a one-line problem when a file to read is not there or not a
// plain file.
juce::String checkFileToRead (const NamedFile& file, const char* whatItShouldBe)
{
    const auto& resolved = *file.resolved;
    const int folderError = resolved.folderError();
    if (folderError != 0 && folderError != ENOENT && folderError != ENOTDIR)
        return juce::String ("cannot open ") + file.fileName + " " + pathOf (*file.given) + ": " + reasonFor (folderError);
    if (folderError != 0 || ! resolved.exists())
        return juce::String (file.fileName) + " not found: " + pathOf (*file.given);
    if (! resolved.isRegularFile())
        return juce::String (file.role) + " is " + resolved.kindOfFile() + ", not " + whatItShouldBe + ": " + pathOf (*file.given);
    if (resolved.isReachedOnlyThroughTheSystem())
        return juce::String (file.role) + " is an open file that has no name to open it by (a link in /proc or /dev/fd): "
             + pathOf (*file.given);
    return {};
}

// Returns a one-line problem when a file to write cannot be put where the
// path leads: a folder that cannot be found, a folder or a special file
// there (renaming onto a FIFO or a device replaces the special file, and
// writing into one is not what a render is for: a FIFO would block until
// read), or a file with other hard links, which replacing would leave with
// the old content.
juce::String checkFileToWrite (const NamedFile& file)
{
    const auto& resolved = *file.resolved;
    const auto cannotWrite = juce::String ("cannot write ") + file.fileName + " " + pathOf (*file.given) + ": ";
    if (resolved.folderError() != 0)
        return cannotWrite + "its folder cannot be found: " + reasonFor (resolved.folderError());
    if (resolved.isDirectory())
        return juce::String (file.role) + " is a folder: " + pathOf (*file.given);
    if (resolved.exists() && ! resolved.isRegularFile())
        return juce::String (file.role) + " is " + resolved.kindOfFile() + ", not a plain file; the tool writes only plain files: "
             + pathOf (*file.given);
    if (resolved.isReachedOnlyThroughTheSystem())
        return cannotWrite + "it is an open file that has no name to replace (a link in /proc or /dev/fd)";
    if (resolved.exists() && resolved.existingStatus()->st_nlink > 1)
        return juce::String (file.role) + " has " + juce::String ((juce::int64) resolved.existingStatus()->st_nlink)
             + " names (hard links); replaced, the other names would keep the old content, so the tool does not write it: "
             + pathOf (*file.given);
    return {};
}

// Resolves the files and returns a one-line problem when a file to read is
// not a plain file, when a file to write is also one to read or the other
// file to write (through a link, a hard link or another spelling): the
// render would replace the recording or the state it reads, or write the
// audio and the state over each other; or when a file to write cannot be
// written where it leads (see checkFileToWrite).
juce::String resolveFiles (const RenderOptions& options, std::optional<ResolvedFiles>& files)
{
    juce::String problem;
    const auto input = ResolvedPath::of (options.input, problem);
    if (! input)
        return problem;
    const auto output = ResolvedPath::of (options.output, problem);
    if (! output)
        return problem;

    const auto resolveIfGiven = [&problem] (const std::optional<juce::String>& given, std::optional<ResolvedPath>& resolved)
    {
        if (given)
            resolved = ResolvedPath::of (*given, problem);
        return ! given || resolved;
    };
    std::optional<ResolvedPath> stateToLoad, stateToSave;
    if (! resolveIfGiven (options.stateToLoad, stateToLoad) || ! resolveIfGiven (options.stateToSave, stateToSave))
        return problem;

    files = ResolvedFiles { *input, *output, stateToLoad, stateToSave };

    std::vector<NamedFile> read { { "input", "input file", &options.input, &files->input } };
    if (files->stateToLoad)
        read.push_back ({ "--state file", "state file", &*options.stateToLoad, &*files->stateToLoad });
    std::vector<NamedFile> written { { "output", "output file", &options.output, &files->output } };
    if (files->stateToSave)
        written.push_back ({ "--save-state file", "state file", &*options.stateToSave, &*files->stateToSave });

    if (auto inputProblem = checkFileToRead (read.front(), "an audio file"); inputProblem.isNotEmpty())
        return inputProblem;
    // A state file not there is reported when it is read, with the others.
    if (files->stateToLoad && files->stateToLoad->exists())
        if (auto stateProblem = checkFileToRead (read.back(), "a saved state"); stateProblem.isNotEmpty())
            return stateProblem;

    // Saving over the state file read is an update, not an alias: the state
    // is read whole before anything is written.
    const auto isStateUpdate = [&options] (const NamedFile& write, const NamedFile& other)
    {
        return options.stateToSave && options.stateToLoad
            && write.given == &*options.stateToSave && other.given == &*options.stateToLoad;
    };
    for (size_t w = 0; w < written.size(); ++w)
    {
        auto others = read;
        others.insert (others.end(), written.begin(), written.begin() + (std::ptrdiff_t) w);
        for (const auto& other : others)
            if (written[w].resolved->isSameFileAs (*other.resolved) && ! isStateUpdate (written[w], other))
                return juce::String ("the ") + written[w].role + " and the " + other.role
                     + " are the same file, which the render would replace: " + pathOf (*written[w].given);
    }

    for (const auto& file : written)
        if (auto writeProblem = checkFileToWrite (file); writeProblem.isNotEmpty())
            return writeProblem;
    return {};
}

// Resolves the files again once the render is done, just before they are
// replaced: a render can take minutes, and meanwhile a link may have been
// made or retargeted, or another file put in the place of one to write. The
// files are written only if they still lead where they led at the start,
// and still pass every check.
juce::String checkNothingMoved (const RenderOptions& options, const ResolvedFiles& atStart)
{
    const juce::String nothingWritten = "; nothing was written";
    std::optional<ResolvedFiles> now;
    if (auto problem = resolveFiles (options, now); problem.isNotEmpty())
        return "after the render: " + problem + nothingWritten;

    const auto moved = [&] (const char* fileName, const juce::String& given)
    {
        return juce::String ("the ") + fileName + " changed during the render (a link made, removed or retargeted, or another "
             + "file put in its place)" + nothingWritten + ": " + pathOf (given);
    };
    if (! now->output.leadsToTheSameAs (atStart.output))
        return moved ("output file", options.output);
    if (atStart.stateToSave && ! now->stateToSave->leadsToTheSameAs (*atStart.stateToSave))
        return moved ("state file", *options.stateToSave);
    return {};
}

juce::String applySettings (TrelvaneAudioProcessor& processor, const RenderOptions& options, const ResolvedFiles& files)
{
    if (options.stateToLoad)
    {
        juce::MemoryBlock block;
        const auto& stateFile = files.stateToLoad->file();
        if (files.stateToLoad->folderError() != 0 || ! stateFile.existsAsFile() || ! stateFile.loadFileAsData (block))
            return "cannot read state file " + pathOf (*options.stateToLoad);
        const auto contents = StateBlock::read (block.getData(), (int) block.getSize());
        if (! contents)
            return "not a saved Trelvane state: " + pathOf (*options.stateToLoad);
        // The note main() prints for a value on the command line, naming
        // the file: a value limited silently sounds unlike what was asked.
        for (const auto& value : contents->limited)
        {
            juce::String where = "in ";
            if (value.program)
            {
                where << "program " << *value.program;
                if (contents->programs && (*contents->programs)[(size_t) *value.program].name.isNotEmpty())
                    where << " \"" << PrintableText::of ((*contents->programs)[(size_t) *value.program].name) << "\"";
                where << " of ";
            }
            std::cerr << "trelvane-render: note: "
                      << RenderOptions::limitNote (ParameterStore::getName (value.index).toString(), value.text, value.used)
                      << " (" << where << pathOf (*options.stateToLoad) << ")" << std::endl;
        }
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    if (options.program)
        processor.setCurrentProgram (*options.program);

    for (const auto& [index, value] : options.parameterValues)
        processor.setParameter (index, value);

    return {};
}

// The readers take an input's length from its header and read silence
// wherever the file holds less, so a damaged header or a cut-off download
// would render as much silence as the header claims: gigabytes of it for a
// data size of 0xFFFFFFFF. These find what the file really holds.

#if JUCE_USE_FLAC
// Samples per channel a FLAC stream holds, counted no further than
// `claimed`. The header's count cannot be checked against the size of the
// file, as one compressed frame can stand for thousands of samples. So the
// decoder seeks to the last sample claimed, which reads a few frames, and
// only if it fails is the whole stream decoded to count what it holds.
juce::int64 flacLength (const juce::File& file, juce::int64 claimed)
{
    struct Decoding
    {
        juce::int64 sought = -1, samples = 0;
        bool foundSought = false;

        static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const[], void* context)
        {
            auto& decoding = *static_cast<Decoding*> (context);
            const auto first = (juce::int64) frame->header.number.sample_number;
            decoding.samples += frame->header.blocksize;
            decoding.foundSought = decoding.foundSought
                                || (first <= decoding.sought && decoding.sought < first + frame->header.blocksize);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        // Required by the decoder. A frame cut off by the end of the file
        // never reaches write(), so the count stops short of the claim.
        static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

        void run (const juce::File& f, const std::function<void (FLAC__StreamDecoder*)>& work)
        {
            std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                                  &FLAC__stream_decoder_delete);
            if (decoder != nullptr
                && FLAC__stream_decoder_init_file (decoder.get(), f.getFullPathName().toRawUTF8(), write, nullptr, error, this)
                       == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            {
                work (decoder.get());
                FLAC__stream_decoder_finish (decoder.get());
            }
        }
    };

    Decoding seeking;
    seeking.sought = claimed - 1;
    seeking.run (file, [&] (FLAC__StreamDecoder* decoder)
    {
        FLAC__stream_decoder_process_until_end_of_metadata (decoder);
        FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) seeking.sought);
    });
    if (seeking.foundSought)
        return claimed;

    Decoding counting;
    counting.run (file, [] (FLAC__StreamDecoder* decoder) { FLAC__stream_decoder_process_until_end_of_stream (decoder); });
    return counting.samples;
}
#endif

// Whole samples per channel stored in an uncompressed file, or nothing if the
// format cannot tell where its samples start. A mapping into memory covers
// no more than the file holds, whatever the header claims, and the reader's
// mapped section is the part of the audio inside it.
std::optional<juce::int64> storedLength (juce::AudioFormat& format, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr || ! mapped->mapEntireFile())
        return std::nullopt;
    return mapped->getMappedSection().getEnd();
}

// The framework's WAV and AIFF readers allocate a buffer of the size a
// metadata chunk claims before reading it, so a few damaged bytes ("inst"
// claiming 4 GB) make them allocate gigabytes. This walks the chunk list of a
// RIFF or FORM file and returns a one-line problem for
// a chunk that claims more bytes than the file holds, before the audio chunk
// and after it (the framework reads the chunks after it too). The audio
// chunk's own size is left to the length check below, which says how much
// audio is missing (and RF64's is a placeholder by design); when it runs past
// the end of the file, no chunk can follow it.
// The walk ends where the container does, as the framework's readers do:
// bytes after it are not chunks (an ID3 tag of 128 bytes, "TAG...", often
// follows a downloaded WAV, and its text read as a chunk size claims
// gigabytes). A container size beyond the file, or RF64's placeholder, ends
// it at the end of the file.
juce::String checkChunkSizes (const juce::File& input, const juce::String& shownAs)
{
    juce::FileInputStream in (input);
    if (! in.openedOk())
        return {};

    char magic[4] = {};
    if (in.read (magic, 4) != 4)
        return {};
    const bool riff = std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0;
    const bool form = std::memcmp (magic, "FORM", 4) == 0;
    if (! riff && ! form)
        return {};

    const juce::int64 fileSize = in.getTotalLength();
    const auto containerSize = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
    const bool sizeIsPlaceholder = std::memcmp (magic, "RF64", 4) == 0;
    const juce::int64 containerEnd = sizeIsPlaceholder ? fileSize : juce::jmin (fileSize, 8 + containerSize);
    juce::int64 position = 12;
    // A chunk that starts inside the container is read whole, as the
    // framework reads it, even where it runs past the container's end.
    while (position < containerEnd && position + 8 <= fileSize)
    {
        char id[4] = {};
        in.setPosition (position);
        if (in.read (id, 4) != 4)
            return {};
        const auto size = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
        const juce::String name (id, 4);
        const bool audioChunk = name == "data" || name == "SSND";
        if (audioChunk && (position + 8 + size > fileSize || std::memcmp (magic, "RF64", 4) == 0))
            return {};
        if (! audioChunk && position + 8 + size > fileSize)
            return "input is damaged: its \"" + PrintableText::of (name) + "\" chunk claims " + juce::String (size)
                 + " bytes, the file holds " + juce::String (fileSize - position - 8) + " after it: " + pathOf (shownAs);
        position += 8 + size + (size & 1);
    }
    return {};
}

// Returns a one-line problem if the input's samples are of a size the
// readers cannot decode or it holds less audio than its header claims. A
// file cut short by a single sample is refused too: rendering it
// would add silence the recording never had.
juce::String checkLengthAgainstFile (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                     const juce::File& input, const juce::String& shownAs)
{
    const juce::String damaged = "input is cut short or its header is damaged: ";
    const juce::int64 claimed = reader.lengthInSamples;
    if (claimed < 0)
        return damaged + "the header claims a negative length: " + pathOf (shownAs);

    juce::AudioFormat* format = nullptr;
    for (auto* f : formats)
        if (f->getFormatName() == reader.getFormatName())
            format = f;
    const bool uncompressed = format != nullptr && ! format->isCompressed();

    // Checked before the length, which the readers report as 0 for some
    // sizes: none of them renders as an empty file. (0 bits also made the
    // mapped reader below divide by zero.)
    if (uncompressed && ! SampleSize::isDecodable (reader.bitsPerSample))
        return SampleSize::problem (reader.bitsPerSample) + ": " + pathOf (shownAs);
    if (claimed == 0)
        return {};

    std::optional<juce::int64> held;
#if JUCE_USE_FLAC
    if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
    {
        held = flacLength (input, claimed);
    }
    else
#endif
    if (uncompressed)
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;

        held = storedLength (*format, input);

        // Without the start of the samples, the whole file counts as samples:
        // that still catches a claim beyond the size of the file.
        if (! held)
            held = input.getSize() / bytesPerFrame;
    }

    if (! held || *held >= claimed)
        return {};

    const auto seconds = [&] (juce::int64 samples)
    { return " (" + juce::String ((double) samples / reader.sampleRate, 3) + " s)"; };
    return damaged + "the header claims " + juce::String (claimed) + " samples per channel" + seconds (claimed)
         + ", the file holds " + juce::String (*held) + seconds (*held) + ": " + pathOf (shownAs);
}

#if ! JUCE_USE_FLAC
bool isFlacStream (const juce::File& input)
{
    juce::FileInputStream in (input);
    char magic[4] = {};
    return in.openedOk() && in.read (magic, 4) == 4 && std::memcmp (magic, "fLaC", 4) == 0;
}
#endif

} // namespace

juce::String Renderer::run()
{
    // Before anything is read or written.
    std::optional<ResolvedFiles> files;
    if (auto problem = resolveFiles (options, files); problem.isNotEmpty())
        return problem;
    // Every file is opened where its path leads, not where its text suggests.
    const auto& input = files->input.file();
#if JUCE_WINDOWS
    const auto inputName = options.input.replaceCharacter ('/', '\\').fromLastOccurrenceOf ("\\", false, false);
#else
    const auto inputName = options.input.fromLastOccurrenceOf ("/", false, false);
#endif

    if (auto problem = checkChunkSizes (input, options.input); problem.isNotEmpty())
        return problem;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
    if (reader == nullptr)
    {
#if ! JUCE_USE_FLAC
        // The Windows build has no FLAC library (see scripts/build-windows.sh).
        if (isFlacStream (options.input))
            return "cannot read FLAC: this build of trelvane-render has no FLAC decoder (it was built without libFLAC); "
                   "convert the input to WAV or AIFF: " + pathOf (options.input);
#endif
        return "cannot read audio from " + pathOf (options.input) + " (WAV, AIFF or FLAC expected)";
    }

    const int channels = (int) reader->numChannels;
    const double rate = reader->sampleRate;
    const juce::int64 length = reader->lengthInSamples;
    if (channels < 1 || ! (rate > 0))
        return "input has no usable audio: " + pathOf (options.input);
    // The output's header holds the rate and the bytes per second as 32-bit
    // integers; the framework's writer overflows them (undefined behaviour, a
    // damaged header) for rates beyond that, which a damaged AIFF or WAV
    // header can claim.
    if (rate * 4.0 * channels > (double) std::numeric_limits<int>::max())
        return "input's sample rate of " + juce::String (rate, 0) + " Hz is beyond what a WAV file can hold: "
             + pathOf (options.input);
    if (channels > 2)
        return "input has " + juce::String (channels) + " channels; Trelvane processes mono or stereo: "
             + pathOf (options.input);
    if (auto problem = checkLengthAgainstFile (formats, *reader, input, options.input); problem.isNotEmpty())
        return problem;

    // Each change at its sample, checked before anything is written.
    std::vector<juce::int64> changeSamples;
    for (const auto& change : options.changes)
    {
        const double sample = std::round (change.seconds * rate); // half a sample rounds up, as round() does
        if (! (sample < (double) length))
            return "--change \"" + PrintableText::of (change.argument) + "\" is at or past the end of the input ("
                 + juce::String (length) + " samples, " + juce::String ((double) length / rate, 3) + " s): "
                 + pathOf (options.input);
        changeSamples.push_back ((juce::int64) sample);
    }

    TrelvaneAudioProcessor processor;
    if (auto problem = applySettings (processor, options, *files); problem.isNotEmpty())
        return problem;

    // The state file is written next to its destination now, so an unwritable
    // place is found before rendering, and moved into place with the audio.
    std::optional<PendingFile> pendingState;
    if (options.stateToSave)
    {
        const auto cannotWriteState = "cannot write state file " + pathOf (*options.stateToSave) + ": ";
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        pendingState.emplace (*files->stateToSave);
        if (! pendingState->wasCreated())
            return cannotWriteState + pendingState->problem();
        // Written straight into the pending file: replaceWithData() would add
        // a temporary file of its own, which nothing removes on an interrupt.
        const auto stream = pendingState->openStream();
        const bool written = stream->openedOk() && stream->write (block.getData(), block.getSize());
        stream->flush();
        if (! written || stream->getStatus().failed())
            return cannotWriteState + stream->getStatus().getErrorMessage();
    }

    const auto cannotWriteOutput = "cannot write output file " + pathOf (options.output) + ": ";
    PendingFile pending (files->output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    PendingFile::Stream* outputStream = nullptr; // owned by the writer, asked why a write failed
    {
        if (! pending.wasCreated())
            return cannotWriteOutput + pending.problem();
        auto stream = pending.openStream();
        if (! stream->openedOk())
            return cannotWriteOutput + stream->getStatus().getErrorMessage();
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
        if (writer == nullptr)
            return "cannot write a 32-bit float WAV with " + juce::String (channels) + " channels at " + juce::String (rate) + " Hz";
        outputStream = stream.release(); // now owned by the writer
    }
    const auto writeError = [&] { return "write error on " + pathOf (options.output) + ": " + outputStream->getStatus().getErrorMessage(); };

    // The layout a host would choose for this file: mono in and out, or stereo.
    // A block longer than the whole file is the whole file in one block.
    const int blockSize = (int) juce::jlimit ((juce::int64) 1, juce::jmax ((juce::int64) 1, length), (juce::int64) options.blockSize);
    processor.setPlayConfigDetails (channels, channels, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // On a terminal one line counts up; into a file or pipe, a line per tenth.
    const bool showProgress = (double) length / rate > progressThresholdSeconds;
    const bool onTerminal = isatty (STDERR_FILENO) != 0;
    const int percentStep = onTerminal ? 1 : 10;
    int lastPercent = 0;

    // Blocks of blockSize samples, split where a change falls inside one:
    // the processor takes new values at a block's start, so each change
    // reaches it at its own sample whatever the block size (and its glide
    // then starts at the next update point, as in a host). The blocks after
    // a split keep their places, as a host's cycles do around automation.
    size_t nextChange = 0;
    for (juce::int64 position = 0, n = 0; position < length; position += n)
    {
        for (; nextChange < changeSamples.size() && changeSamples[nextChange] == position; ++nextChange)
            processor.setParameter (options.changes[nextChange].index, options.changes[nextChange].value);
        juce::int64 end = juce::jmin ((position / blockSize + 1) * blockSize, length);
        if (nextChange < changeSamples.size())
            end = juce::jmin (end, changeSamples[nextChange]);
        n = end - position;

        buffer.setSize (channels, (int) n, false, false, true);
        if (! reader->read (&buffer, 0, (int) n, position, true, true))
            return "read error in " + pathOf (options.input);
        processor.processBlock (buffer, midi);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, (int) n))
            return writeError();

        if (showProgress)
        {
            const int percent = (int) (100 * (position + n) / length);
            if (percent >= lastPercent + percentStep)
            {
                lastPercent = percent - percent % percentStep;
                if (onTerminal)
                    std::cerr << "\rrendering " << PrintableText::of (inputName) << ": " << lastPercent << "%" << std::flush;
                else
                    std::cerr << "rendering " << PrintableText::of (inputName) << ": " << lastPercent << "%\n";
            }
        }
    }

    if (showProgress && onTerminal)
        std::cerr << "\n";

    if (! writer->flush() || outputStream->getStatus().failed())
        return writeError();
    writer.reset(); // completes the header; the stream is closed with it
    outputStream = nullptr;

    // Both files complete and on disk first; then the two renames, back to
    // back, so that a failure leaves nothing replaced wherever it can.
    if (pendingState && ! pendingState->finish())
        return "cannot write state file " + pathOf (*options.stateToSave) + ": " + pendingState->problem();
    if (! pending.finish())
        return cannotWriteOutput + pending.problem();
    if (auto problem = checkNothingMoved (options, *files); problem.isNotEmpty())
        return problem;

    if (! pending.commit())
        return "cannot replace the output file " + pathOf (options.output) + ": " + pending.problem() + "; nothing was written";
    if (pendingState && ! pendingState->commit())
        return "the output file " + pathOf (options.output) + " was written, but the state file " + pathOf (*options.stateToSave)
             + " could not be replaced: " + pendingState->problem() + "; the state file is as it was";
    return {};
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
