// Damaged and mutated audio files through the whole render tool: a fresh
// temporary folder per input, the file as input, the render run as main()
// runs it. Either the output is a whole WAV of the input's length, or the
// refusal is one line and the folder holds nothing but the input.
#include "FuzzCheck.h"

#include "PendingFile.h"
#include "Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace
{
juce::String extensionFor (const uint8_t* data, size_t size)
{
    const auto startsWith = [&] (const char* magic)
    { return size >= 4 && std::memcmp (data, magic, 4) == 0; };
    if (startsWith ("FORM"))
        return ".aiff";
    if (startsWith ("fLaC"))
        return ".flac";
    return ".wav";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;

    // Started as main() starts it, and never shut down: the run ends by exit().
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    static const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("trelvane-fuzz-render-" + juce::String ((int) getpid()));
    root.deleteRecursively();
    FUZZ_CHECK (root.createDirectory(), "cannot make %s", root.getFullPathName().toRawUTF8());

    const auto input = root.getChildFile ("in" + extensionFor (data, size));
    {
        juce::FileOutputStream stream (input);
        FUZZ_CHECK (stream.openedOk() && stream.write (data, size), "cannot write the input");
    }

    RenderOptions options;
    options.input = input.getFullPathName();
    options.output = root.getChildFile ("out.wav").getFullPathName();
    options.stateToSave = root.getChildFile ("out.state").getFullPathName();
    // Block sizes from the size of the input: odd, tiny and large ones too.
    static const int blockSizes[] = { 512, 1, 7, 64, 4096 };
    options.blockSize = blockSizes[size % 5];

    const auto problem = Renderer (options).run();

    juce::Array<juce::File> left;
    root.findChildFiles (left, juce::File::findFilesAndDirectories, false);
    if (problem.isNotEmpty())
    {
        FUZZ_CHECK (! problem.containsAnyOf ("\r\n"), "a message of more than one line: \"%s\"", problem.toRawUTF8());
        FUZZ_CHECK (left.size() == 1 && left[0] == input, "a refused render left %d files behind (\"%s\")", left.size() - 1,
                    problem.toRawUTF8());
        return 0;
    }

    FUZZ_CHECK (left.size() == 3, "a render left %d files", left.size());
    // The output holds as many frames as the input claims, and all finite.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> in (formats.createReaderFor (input));
    std::unique_ptr<juce::AudioFormatReader> out (formats.createReaderFor (options.output));
    FUZZ_CHECK (in != nullptr && out != nullptr, "the input or the output cannot be read again");
    FUZZ_CHECK (out->lengthInSamples == in->lengthInSamples && out->numChannels == in->numChannels,
                "output %lld frames x %u, input %lld x %u", (long long) out->lengthInSamples, out->numChannels,
                (long long) in->lengthInSamples, in->numChannels);
    // Finite output is owed for audio in a sane range: a float file may hold
    // samples of 1e38 (or not-a-number), which no equaliser keeps finite.
    const int frames = (int) juce::jmin ((juce::int64) 1 << 20, out->lengthInSamples);
    juce::AudioBuffer<float> buffer ((int) in->numChannels, frames);
    in->read (&buffer, 0, frames, 0, true, true);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
            if (! (std::abs (buffer.getSample (c, i)) <= 1000.0f))
                return 0;

    out->read (&buffer, 0, frames, 0, true, true);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            FUZZ_CHECK (std::isfinite (buffer.getSample (c, i)), "output sample %d of channel %d is not finite", i, c);
    return 0;
}
