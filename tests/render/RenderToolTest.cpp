// trelvane-render as a user meets it: the built executable run as a separate
// process on files in a scratch folder.
#include "plugin/TrelvaneAudioProcessor.h"
#include "support/PannedSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
const juce::File renderTool { TRELVANE_RENDER_PATH };
const juce::File demoSignalTool { TRELVANE_DEMO_SIGNAL_PATH };

struct ToolResult
{
    int exitCode = -1;
    juce::String out, err;
};

std::string quoted (const juce::String& argument)
{
    return "'" + argument.replace ("'", "'\\''").toStdString() + "'";
}

// Runs a tool with the given arguments; the working folder is `folder`. With
// a time limit, a tool still running then is killed (a non-zero exit). A
// prefix is shell text put before the tool: "cat in.wav |", "setpriv ...".
ToolResult runTool (const juce::File& tool, const juce::File& folder, const juce::StringArray& arguments,
                    int timeLimitSeconds = 0, const std::string& prefix = {})
{
    const auto outFile = folder.getParentDirectory().getChildFile (folder.getFileName() + ".stdout");
    const auto errFile = folder.getParentDirectory().getChildFile (folder.getFileName() + ".stderr");
    std::string command = "cd " + quoted (folder.getFullPathName()) + " && "
                        + prefix + (prefix.empty() ? "" : " ")
                        + (timeLimitSeconds > 0 ? "timeout -s KILL " + std::to_string (timeLimitSeconds) + " " : std::string())
                        + quoted (tool.getFullPathName());
    for (const auto& a : arguments)
        command += " " + quoted (a);
    command += " >" + quoted (outFile.getFullPathName()) + " 2>" + quoted (errFile.getFullPathName());

    const int status = std::system (command.c_str());
    ToolResult result;
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.out = outFile.loadFileAsString();
    result.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

ToolResult render (const juce::File& folder, const juce::StringArray& arguments, int timeLimitSeconds = 0,
                   const std::string& prefix = {})
{
    return runTool (renderTool, folder, arguments, timeLimitSeconds, prefix);
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::String formatName;
};

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return audio;
    }
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.rate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    audio.isFloat = reader->usesFloatingPointData;
    audio.formatName = reader->getFormatName();
    return audio;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto ext = file.getFileExtension();
    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::FlacAudioFormat>();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// Different music on the two sides: tones and noise, with a quiet passage so
// that the smallest values occur too.
juce::AudioBuffer<float> testSignal (int channels, int length, double rate, int seed = 7)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double tone = c == 0 ? 0.4 * std::sin (2 * M_PI * 97 * t) + 0.1 * std::sin (2 * M_PI * 1500 * t)
                                       : 0.3 * std::sin (2 * M_PI * 5200 * t + 1.0) + 0.2 * std::sin (2 * M_PI * 310 * t);
            const double fade = (i > length / 2 && i < length / 2 + 2000) ? 1e-4 : 1.0;
            buffer.setSample (c, i, (float) (fade * (tone + 0.1 * (random.nextFloat() * 2 - 1))));
        }
    return buffer;
}

// The processor run in this process the way the tool is meant to run it.
juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double rate, int blockSize,
                                          const std::function<void (TrelvaneAudioProcessor&)>& configure = {})
{
    TrelvaneAudioProcessor processor;
    if (configure)
        configure (processor);
    const int channels = input.getNumChannels();
    processor.setPlayConfigDetails (channels, channels, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (view, midi);
    }
    return output;
}

std::function<void (TrelvaneAudioProcessor&)> setting (std::vector<std::pair<juce::String, float>> values)
{
    return [values] (TrelvaneAudioProcessor& p)
    {
        for (const auto& [id, value] : values)
            p.setParameter (p.findParameterIndex (id), value);
    };
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return i;
    return -1;
}

#define EXPECT_SAME_AUDIO(a, b)                                                                      \
    do                                                                                               \
    {                                                                                                \
        ASSERT_EQ ((a).getNumChannels(), (b).getNumChannels());                                      \
        ASSERT_EQ ((a).getNumSamples(), (b).getNumSamples());                                        \
        EXPECT_EQ (firstDifference ((a), (b)), -1) << "the two renders differ from this sample on"; \
    } while (false)

// Amplitude of the component at `frequency` in samples [start, start + rate),
// a window of one second, in which every whole-hertz tone fits whole periods.
double amplitudeAt (const juce::AudioBuffer<float>& audio, int channel, double frequency, double rate, int start)
{
    const int n = (int) rate;
    double s = 0, c = 0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = 2 * M_PI * frequency * (start + i) / rate;
        s += audio.getSample (channel, start + i) * std::sin (phase);
        c += audio.getSample (channel, start + i) * std::cos (phase);
    }
    return 2.0 / n * std::sqrt (s * s + c * c);
}

double dB (double ratio) { return 20 * std::log10 (ratio); }

juce::MemoryBlock loadBlock (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOfState (const juce::File& f)
{
    const auto block = loadBlock (f);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (renderTool.existsAsFile()) << renderTool.getFullPathName();
        // A random name rather than the first free one: test processes run in
        // parallel, and two of them could otherwise pick the same folder.
        std::random_device random;
        const auto name = juce::String::toHexString ((juce::int64) (((juce::uint64) random() << 32) | random()));
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("trelvane-render-test-" + name);
        ASSERT_FALSE (folder.exists()) << folder.getFullPathName();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::StringArray folderListing() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            names.add (f.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    // A stereo float WAV of the test signal; returns its samples.
    juce::AudioBuffer<float> makeInput (const juce::String& name, double rate = 48000, int length = 72000, int channels = 2)
    {
        auto signal = testSignal (channels, length, rate);
        writeAudio (file (name), signal, rate, 32);
        return signal;
    }

    juce::File folder;
};

//==============================================================================
// The output is the processor's own output for the decoded input, for every
// input format, written as 32-bit float at the input's rate and channel count.
struct FormatCase
{
    const char* fileName;
    int bits;
    double rate;
    int channels;
};

class RenderFormats : public RenderTool, public testing::WithParamInterface<FormatCase> {};

TEST_P (RenderFormats, OutputIsTheProcessorsOutputAsFloatWav)
{
    const auto c = GetParam();
    writeAudio (file (c.fileName), testSignal (c.channels, 30000, c.rate), c.rate, c.bits);
    const auto decoded = readAudio (file (c.fileName));

    // Absolute paths here; the other tests name files relative to the working folder.
    const auto result = render (folder, { file (c.fileName).getFullPathName(), file ("out.wav").getFullPathName(), "--set", "freq2=0.62", "--set", "type2=0.5",
                                          "--set", "angle2=0.05", "--set", "gain4=0.8", "--set", "width4=0.7",
                                          "--set", "level1=0.3", "--set", "bypass5=1" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "") << "no progress for a short file";

    const auto output = readAudio (file ("out.wav"));
    EXPECT_EQ (output.formatName, "WAV file");
    EXPECT_EQ (output.bitsPerSample, 32);
    EXPECT_TRUE (output.isFloat);
    EXPECT_EQ (output.rate, c.rate);

    const auto expected = processDirectly (decoded.samples, c.rate, 512,
                                           setting ({ { "freq2", 0.62f }, { "type2", 0.5f }, { "angle2", 0.05f }, { "gain4", 0.8f },
                                                      { "width4", 0.7f }, { "level1", 0.3f }, { "bypass5", 1.0f } }));
    EXPECT_SAME_AUDIO (output.samples, expected);
    EXPECT_NE (firstDifference (output.samples, decoded.samples), -1) << "the settings changed nothing";
}

INSTANTIATE_TEST_SUITE_P (Inputs, RenderFormats,
                          testing::Values (FormatCase { "float.wav", 32, 48000, 2 },
                                           FormatCase { "pcm16.wav", 16, 44100, 2 },
                                           FormatCase { "pcm24.aiff", 24, 96000, 2 },
                                           FormatCase { "pcm24.flac", 24, 48000, 2 },
                                           FormatCase { "pcm16.flac", 16, 22050, 2 }));

// Mono passes through unchanged, whatever the settings, and stays mono.
TEST_F (RenderTool, MonoInputPassesThroughUnchanged)
{
    for (const auto& [name, bits] : { std::pair<const char*, int> { "mono.wav", 32 }, { "mono.flac", 16 } })
    {
        SCOPED_TRACE (name);
        writeAudio (file (name), testSignal (1, 20000, 44100), 44100, bits);
        const auto input = readAudio (file (name));
        const auto result = render (folder, { name, "mono-out.wav", "--set", "level1=0.9", "--set", "type3=1" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto output = readAudio (file ("mono-out.wav"));
        EXPECT_EQ (output.samples.getNumChannels(), 1);
        EXPECT_EQ (output.rate, 44100);
        EXPECT_TRUE (output.isFloat);
        EXPECT_SAME_AUDIO (output.samples, input.samples);
    }
}

// What the settings mean, measured: a high-pass aimed at the left channel
// (angle 0) at 16 * 1375^0.45 Hz = 413 Hz, Q 0.5, takes a 110 Hz tone on the
// left down by 20 log10 of r^2 / sqrt((1 - r^2)^2 + (r / Q)^2), r = 110 / 413:
// -23.6 dB. It leaves the right channel alone: the remaining bands are at
// 0 dB and the oversampling keeps every amplitude.
TEST_F (RenderTool, HighPassAimedLeftCutsOnlyTheLeftBass)
{
    constexpr double rate = 48000;
    juce::AudioBuffer<float> input (2, 3 * (int) rate);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const double t = i / rate;
        input.setSample (0, i, (float) (0.4 * std::sin (2 * M_PI * 110 * t) + 0.2 * std::sin (2 * M_PI * 3000 * t)));
        input.setSample (1, i, (float) (0.3 * std::sin (2 * M_PI * 110 * t + 0.5) + 0.1 * std::sin (2 * M_PI * 3000 * t)));
    }
    writeAudio (file ("tones.wav"), input, rate, 32);

    const auto result = render (folder, { "tones.wav", "hp.wav", "--set", "angle1=0", "--set", "type1=0.5", "--set", "freq1=0.45" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto output = readAudio (file ("hp.wav"));
    const int start = (int) rate; // after a second of settling

    EXPECT_NEAR (dB (amplitudeAt (output.samples, 0, 110, rate, start) / 0.4), -23.6, 0.5);
    EXPECT_NEAR (dB (amplitudeAt (output.samples, 0, 3000, rate, start) / 0.2), -0.17, 0.1);
    EXPECT_NEAR (dB (amplitudeAt (output.samples, 1, 110, rate, start) / 0.3), 0.0, 0.02);
    EXPECT_NEAR (dB (amplitudeAt (output.samples, 1, 3000, rate, start) / 0.1), 0.0, 0.02);
}

//==============================================================================
// Settings apply as --state, then --program, then each --set, wherever they
// stand on the command line.
TEST_F (RenderTool, StateProgramAndSetApplyInThatOrder)
{
    const auto input = makeInput ("in.wav");

    // A state with band 3 moved, saved by the tool.
    auto r = render (folder, { "in.wav", "custom.wav", "--set", "freq3=0.8", "--set", "gain3=0.9", "--set", "type3=0.125",
                               "--save-state", "custom.state" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    const auto xml = xmlOfState (file ("custom.state"));
    ASSERT_NE (xml, nullptr) << "the saved state is a state block";
    EXPECT_EQ (xml->getTagName(), "MYPLUGINSETTINGS");
    // The framework writes 16 significant digits: the float that was set, to
    // within the last digit.
    EXPECT_EQ ((float) xml->getDoubleAttribute ("freq3"), 0.8f);
    EXPECT_NEAR (xml->getDoubleAttribute ("freq3"), (double) 0.8f, 1e-15);
    EXPECT_EQ ((float) xml->getDoubleAttribute ("gain3"), 0.9f);
    EXPECT_EQ (xml->getDoubleAttribute ("freq2"), 0.3) << "untouched values keep their defaults";
    EXPECT_EQ (xml->getStringAttribute ("current_program"), "0");

    ASSERT_EQ (render (folder, { "in.wav", "defaults.wav" }).exitCode, 0);
    ASSERT_EQ (render (folder, { "in.wav", "gain3.wav", "--set", "gain3=0.2" }).exitCode, 0);
    const auto custom = readAudio (file ("custom.wav")).samples;
    const auto defaults = readAudio (file ("defaults.wav")).samples;
    const auto gain3Only = readAudio (file ("gain3.wav")).samples;
    ASSERT_NE (firstDifference (custom, defaults), -1);

    // Restoring the state gives the sound it was saved with.
    ASSERT_EQ (render (folder, { "in.wav", "restored.wav", "--state", "custom.state" }).exitCode, 0);
    EXPECT_SAME_AUDIO (readAudio (file ("restored.wav")).samples, custom);

    // The restore wrote into program 0; program 1 still holds the defaults,
    // and selecting it after the restore replaces the restored values.
    ASSERT_EQ (render (folder, { "in.wav", "p0.wav", "--state", "custom.state", "--program", "0" }).exitCode, 0);
    ASSERT_EQ (render (folder, { "in.wav", "p1.wav", "--program", "1", "--state", "custom.state" }).exitCode, 0);
    EXPECT_SAME_AUDIO (readAudio (file ("p0.wav")).samples, custom);
    EXPECT_SAME_AUDIO (readAudio (file ("p1.wav")).samples, defaults);

    // --set comes last even when written first.
    r = render (folder, { "in.wav", "last.wav", "--set", "gain3=0.2", "--program", "1", "--state", "custom.state",
                          "--save-state", "last.state" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_SAME_AUDIO (readAudio (file ("last.wav")).samples, gain3Only);
    const auto lastXml = xmlOfState (file ("last.state"));
    ASSERT_NE (lastXml, nullptr);
    EXPECT_EQ ((float) lastXml->getDoubleAttribute ("gain3"), 0.2f);
    EXPECT_NEAR (lastXml->getDoubleAttribute ("gain3"), (double) 0.2f, 1e-15);
    EXPECT_EQ (lastXml->getDoubleAttribute ("freq3"), 0.5);
    EXPECT_EQ (lastXml->getStringAttribute ("current_program"), "1");

    // And the same sequence on a processor in this process sounds the same.
    const auto direct = processDirectly (input, 48000, 512, [&] (TrelvaneAudioProcessor& p)
    {
        const auto block = loadBlock (file ("custom.state"));
        p.setStateInformation (block.getData(), (int) block.getSize());
        p.setCurrentProgram (1);
        p.setParameter (p.findParameterIndex ("gain3"), 0.2f);
    });
    EXPECT_SAME_AUDIO (readAudio (file ("last.wav")).samples, direct);
}

// Values beyond 0 to 1, typed on the command line or found in a state file,
// are limited to 0 or 1 the way a host hands values over, with the same note
// for each; unlimited, a negative Q made the output run to infinity. A number
// beyond a float's range is such a value too, not "not a number".
TEST_F (RenderTool, ValuesOutsideTheRangeAreLimitedBothWays)
{
    struct OutOfRange
    {
        const char* id;
        const char* given;
        const char* limit;
    };
    const OutOfRange values[] = { { "width1", "-0.2", "0" }, { "level2", "40", "1" }, { "gain3", "1.5", "1" },
                                  { "type1", "1e39", "1" }, { "freq4", "-1e39", "0" }, { "angle5", "1.0000001", "1" } };

    makeInput ("in.wav");
    juce::StringArray wildArguments { "in.wav", "wild.wav" }, limitArguments { "in.wav", "limits.wav" };
    juce::String attributes;
    for (const auto& v : values)
    {
        wildArguments.addArray ({ "--set", juce::String (v.id) + "=" + v.given });
        limitArguments.addArray ({ "--set", juce::String (v.id) + "=" + v.limit });
        attributes << v.id << "=\"" << v.given << "\" ";
    }

    // The same values in a state file.
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS " + attributes + "current_program=\"0\"/>");
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) text.getNumBytesAsUTF8());
    block << text;
    block.writeByte (0);
    ASSERT_TRUE (file ("wild.state").replaceWithData (block.getData(), block.getDataSize()));

    const auto fromCommandLine = render (folder, wildArguments);
    ASSERT_EQ (fromCommandLine.exitCode, 0) << fromCommandLine.err;
    const auto fromState = render (folder, { "in.wav", "state.wav", "--state", "wild.state" });
    ASSERT_EQ (fromState.exitCode, 0) << fromState.err;
    const auto limits = render (folder, limitArguments);
    ASSERT_EQ (limits.exitCode, 0) << limits.err;
    EXPECT_EQ (limits.err, "") << "no note for values within the range";

    for (const auto& v : values)
    {
        const auto note = juce::String (v.id) + "=" + v.given + " is outside 0 to 1; using " + v.limit;
        EXPECT_TRUE (fromCommandLine.err.contains ("note: " + note)) << note << " in: " << fromCommandLine.err;
        EXPECT_TRUE (fromState.err.contains ("note: " + note)) << note << " in: " << fromState.err;
    }
    EXPECT_EQ (juce::StringArray::fromLines (fromCommandLine.err.trimEnd()).size(), (int) std::size (values))
        << "one note a value: " << fromCommandLine.err;
    EXPECT_EQ (juce::StringArray::fromLines (fromState.err.trimEnd()).size(), (int) std::size (values))
        << "one note a value: " << fromState.err;

    const auto wild = readAudio (file ("wild.wav")).samples;
    EXPECT_SAME_AUDIO (wild, readAudio (file ("limits.wav")).samples);
    EXPECT_SAME_AUDIO (readAudio (file ("state.wav")).samples, readAudio (file ("limits.wav")).samples);
    for (int ch = 0; ch < wild.getNumChannels(); ++ch)
        for (int i = 0; i < wild.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (wild.getSample (ch, i)));
}

// A value outside 0 to 1 inside one of the ten saved programs gets the same
// note as a value in effect, naming the program and the file; before, it
// was limited silently.
TEST_F (RenderTool, ValuesOutsideTheRangeInASavedProgramAreNoted)
{
    makeInput ("in.wav", 48000, 2000);
    TrelvaneAudioProcessor source;
    source.changeProgramName (3, "Bright");
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 10);
    xml->getChildElement (3)->setAttribute ("gain1", "2");
    xml->getChildElement (5)->setAttribute ("width2", "-0.5");
    juce::MemoryBlock wild;
    juce::AudioProcessor::copyXmlToBinary (*xml, wild);
    ASSERT_TRUE (file ("wild.state").replaceWithData (wild.getData(), wild.getSize()));

    const auto result = render (folder, { "in.wav", "out.wav", "--state", "wild.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto where = " of " + file ("wild.state").getFullPathName() + ")";
    EXPECT_TRUE (result.err.contains ("note: gain1=2 is outside 0 to 1; using 1 (in program 3 \"Bright\"" + where)) << result.err;
    EXPECT_TRUE (result.err.contains ("note: width2=-0.5 is outside 0 to 1; using 0 (in program 5")) << result.err;
    EXPECT_EQ (juce::StringArray::fromLines (result.err.trimEnd()).size(), 2) << "one note a value: " << result.err;
}

// A state saved, restored and saved again is the same block, and repeated
// --set of one id keeps the last value.
TEST_F (RenderTool, SavedStateRoundTrips)
{
    makeInput ("in.wav", 48000, 4000);
    ASSERT_EQ (render (folder, { "in.wav", "a.wav", "--program", "4", "--set", "angle2=0.9", "--set", "bypass3=1",
                                 "--set", "level5=0.1", "--set", "level5=0.35",
                                 // 0.2 as a float needs 17 digits; the block keeps 16.
                                 "--set", "freq4=0.2", "--set", "width1=0.2", "--save-state", "a.state" }).exitCode, 0);
    ASSERT_EQ (render (folder, { "in.wav", "b.wav", "--state", "a.state", "--save-state", "b.state" }).exitCode, 0);

    EXPECT_EQ (loadBlock (file ("a.state")), loadBlock (file ("b.state")));
    EXPECT_SAME_AUDIO (readAudio (file ("a.wav")).samples, readAudio (file ("b.wav")).samples);

    const auto xml = xmlOfState (file ("b.state"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ ((float) xml->getDoubleAttribute ("level5"), 0.35f);
    EXPECT_EQ ((float) xml->getDoubleAttribute ("angle2"), 0.9f);
    EXPECT_EQ (xml->getStringAttribute ("bypass3"), "1.0");
    EXPECT_EQ (xml->getStringAttribute ("current_program"), "4");
}

//==============================================================================
// The tool hands the processor blocks of --block samples (the last one
// shorter). The engine adds its anti-denormal offset on the odd samples of
// each block, so any even block size gives the same output, sample for sample;
// an odd size moves the offsets onto other samples. The offset is far below a
// 32-bit step at these levels, so that changes at most the rounding of the
// last bit here and there: a few 1e-8 at full scale.
TEST_F (RenderTool, BlockSizes)
{
    const auto input = makeInput ("in.wav", 48000, 30001);
    const auto settings = setting ({ { "type2", 1.0f }, { "freq2", 0.55f }, { "angle4", 0.8f }, { "gain4", 0.1f } });
    const juce::StringArray sets { "--set", "type2=1", "--set", "freq2=0.55", "--set", "angle4=0.8", "--set", "gain4=0.1" };

    auto args = juce::StringArray { "in.wav", "default.wav" };
    args.addArray (sets);
    ASSERT_EQ (render (folder, args).exitCode, 0);
    const auto reference = readAudio (file ("default.wav")).samples;
    EXPECT_SAME_AUDIO (reference, processDirectly (input, 48000, 512, settings));

    for (const int block : { 1, 2, 7, 64, 511, 4096, 1000000 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        const auto name = "block" + juce::String (block) + ".wav";
        args = juce::StringArray { "in.wav" };
        args.add (name);
        args.add ("--block");
        args.add (juce::String (block));
        args.addArray (sets);
        const auto result = render (folder, args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto output = readAudio (file (name)).samples;

        EXPECT_SAME_AUDIO (output, processDirectly (input, 48000, std::min (block, input.getNumSamples()), settings));

        if (block % 2 == 0)
        {
            EXPECT_SAME_AUDIO (output, reference);
        }
        else
        {
            float largest = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (output.getSample (c, i) - reference.getSample (c, i)));
            EXPECT_LT (largest, 1e-7f);
        }
    }
}

//==============================================================================
// --change: values delivered during the render, each at its own sample.

// Noise no quieter than 0.01 on either side: the engine's anti-denormal
// offset (1e-10 on a block's odd samples) leaves such samples as they are,
// so the block size itself changes no bit and any difference between block
// sizes is where a change landed.
juce::AudioBuffer<float> loudNoise (int length, int seed)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (random.nextBool() ? 1.0f : -1.0f) * (0.01f + 0.49f * random.nextFloat()));
    return buffer;
}

struct DeliveredChange
{
    int sample;
    const char* id;
    float value;
};

// The processor in this process, one sample per block, each change handed
// over just before its sample.
juce::AudioBuffer<float> processWithChanges (const juce::AudioBuffer<float>& input, double rate,
                                             const std::function<void (TrelvaneAudioProcessor&)>& configure,
                                             const std::vector<DeliveredChange>& changes)
{
    TrelvaneAudioProcessor processor;
    configure (processor);
    processor.setPlayConfigDetails (2, 2, rate, 1);
    processor.prepareToPlay (rate, 1);
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        for (const auto& change : changes)
            if (change.sample == i)
                processor.setParameter (processor.findParameterIndex (change.id), change.value);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, i, 1);
        processor.processBlock (view, midi);
    }
    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// Each change lands on the sample round(SECONDS * rate), whatever --block
// is: the tool splits the block there. Changes apply in time order; two that
// fall on the same sample apply in that order (the later value stays), and
// on the same time in the order given. Not one bit depends on the block size.
TEST_F (RenderTool, ChangesLandOnTheirSampleForAnyBlockSize)
{
    constexpr double rate = 48000;
    const auto input = loudNoise (24000, 3);
    writeAudio (file ("noise.wav"), input, rate, 32);
    const juce::StringArray sets { "--set", "gain1=0.8", "--set", "freq1=0.35", "--set", "type4=0.2" };
    const juce::StringArray changes {
        "--change", "0.2103:freq1=0.7",   // sample 10094.4 -> 10094, inside every block size tried
        "--change", "0.15001:width4=0.9", // 7200.48 -> 7200, after the one below on the same sample
        "--change", "0.15:width4=0.1",
        "--change", "0.3:gain1=0.2",      // 14400, on the same time: the later one stays
        "--change", "0.3:gain1=0.65",
        "--change", "0.40001:type1=0.5",  // 19200.48 -> 19200: a type switch crossfades
    };

    const auto expected = processWithChanges (input, rate, setting ({ { "gain1", 0.8f }, { "freq1", 0.35f }, { "type4", 0.2f } }),
                                              { { 7200, "width4", 0.1f }, { 7200, "width4", 0.9f }, { 10094, "freq1", 0.7f },
                                                { 14400, "gain1", 0.2f }, { 14400, "gain1", 0.65f }, { 19200, "type1", 0.5f } });
    const auto unchanged = processDirectly (input, rate, 512, setting ({ { "gain1", 0.8f }, { "freq1", 0.35f }, { "type4", 0.2f } }));
    // A change starts to glide at the first design point (every 64 samples) from its sample.
    ASSERT_GE (firstDifference (expected, unchanged), 7200);
    ASSERT_LT (firstDifference (expected, unchanged), 7200 + 64 + 8);

    for (const int block : { 1, 7, 64, 512 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        auto args = juce::StringArray { "noise.wav", "changed.wav", "--block", juce::String (block) };
        args.addArray (sets);
        args.addArray (changes);
        const auto result = render (folder, args);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");
        EXPECT_SAME_AUDIO (readAudio (file ("changed.wav")).samples, expected);
    }
}

// After the glide the band plays exactly the design that --set gives the new
// value: the render with the change converges on the one set to the new value
// from the start, the difference left being the filter's memory of the glide,
// which rings out. Before the change it is the render of the old value.
TEST_F (RenderTool, ChangeEndsOnTheSoundOfTheNewValue)
{
    constexpr double rate = 48000;
    writeAudio (file ("noise.wav"), loudNoise (48000, 11), rate, 32);
    ASSERT_EQ (render (folder, { "noise.wav", "old.wav", "--set", "gain1=0.8", "--set", "freq1=0.35" }).exitCode, 0);
    ASSERT_EQ (render (folder, { "noise.wav", "new.wav", "--set", "gain1=0.8", "--set", "freq1=0.7" }).exitCode, 0);
    const auto result = render (folder, { "noise.wav", "changed.wav", "--set", "gain1=0.8", "--set", "freq1=0.35",
                                          "--change", "0.25:freq1=0.7" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto oldSetting = readAudio (file ("old.wav")).samples;
    const auto newSetting = readAudio (file ("new.wav")).samples;
    const auto changed = readAudio (file ("changed.wav")).samples;

    // 20 ms (15 design intervals of 64 samples at 48 kHz) and the one the
    // curve takes to come to rest, from the design point at most 64 samples on.
    constexpr int at = 12000, glideEnd = at + 64 + 16 * 64;
    // Before the change, the old setting; the glide starts at the first design point from there.
    EXPECT_GE (firstDifference (changed, oldSetting), at);
    EXPECT_LT (firstDifference (changed, oldSetting), at + 64 + 8);
    EXPECT_GT (largestDifference (changed, newSetting, 0, at), 0.1f) << "the two settings sound apart";
    EXPECT_GT (largestDifference (changed, newSetting, glideEnd - 240, glideEnd), 1e-3f) << "still gliding";
    const float afterGlide = largestDifference (changed, newSetting, glideEnd, glideEnd + 960);
    const float tail = largestDifference (changed, newSetting, glideEnd + 2400, changed.getNumSamples());
    std::printf ("[ change ] largest difference from --set of the new value: %.3g in the 20 ms after the glide, %.3g from 50 ms on\n",
                 (double) afterGlide, (double) tail);
    EXPECT_LT (afterGlide, 1e-4f);
    EXPECT_LT (tail, 1e-6f) << "the same design, only the filter's memory of the glide left";
}

//==============================================================================
// Every bad input: a non-zero exit, one line on stderr naming the problem,
// nothing on stdout, and no file left behind.
struct BadInput
{
    const char* name;
    std::vector<const char*> arguments;
    const char* mentions;
};

class RenderRefuses : public RenderTool, public testing::WithParamInterface<BadInput> {};

void expectRefusal (const ToolResult& result, const juce::String& mentions)
{
    EXPECT_NE (result.exitCode, 0);
    EXPECT_EQ (result.out, "");
    EXPECT_TRUE (result.err.endsWithChar ('\n')) << result.err;
    EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << result.err;
    EXPECT_GT (result.err.trim().length(), 20) << result.err;
    EXPECT_TRUE (result.err.contains (mentions)) << "expected mention of " << mentions << " in: " << result.err;
}

TEST_P (RenderRefuses, WithOneLineAndNoOutput)
{
    const auto& c = GetParam();
    makeInput ("in.wav", 48000, 2000);
    writeAudio (file ("six.wav"), testSignal (6, 2000, 48000), 48000, 16);
    file ("garbage.wav").replaceWithText ("this is not audio\n");
    file ("empty.flac").create();
    file ("dir.wav").createDirectory();
    ASSERT_EQ (render (folder, { "in.wav", "x.wav", "--save-state", "good.state" }).exitCode, 0);
    file ("x.wav").deleteFile();
    const auto good = loadBlock (file ("good.state"));
    file ("truncated.state").replaceWithData (good.getData(), good.getSize() - 20);
    file ("text.state").replaceWithText ("<MYPLUGINSETTINGS gain1=\"0.5\"/>");

    const auto before = folderListing();
    juce::StringArray arguments;
    for (auto* a : c.arguments)
        arguments.add (a);
    const auto result = render (folder, arguments);

    expectRefusal (result, c.mentions);
    EXPECT_EQ (folderListing(), before) << "a file was left behind";
    EXPECT_FALSE (file ("out.wav").exists());
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderRefuses,
    testing::Values (
        BadInput { "MissingInput", { "nothing.wav", "out.wav" }, "nothing.wav" },
        BadInput { "InputIsText", { "garbage.wav", "out.wav" }, "garbage.wav" },
        BadInput { "InputIsEmpty", { "empty.flac", "out.wav" }, "empty.flac" },
        BadInput { "InputIsAFolder", { "dir.wav", "out.wav" }, "dir.wav" },
        BadInput { "SixChannels", { "six.wav", "out.wav" }, "6 channels" },
        BadInput { "UnknownId", { "in.wav", "out.wav", "--set", "frq2=0.3" }, "frq2" },
        BadInput { "IdIsCaseSensitive", { "in.wav", "out.wav", "--set", "Freq2=0.3" }, "Freq2" },
        BadInput { "EmptyId", { "in.wav", "out.wav", "--set", "=0.3" }, "unknown parameter id" },
        BadInput { "ValueIsAWord", { "in.wav", "out.wav", "--set", "freq2=abc" }, "abc" },
        BadInput { "ValueIsEmpty", { "in.wav", "out.wav", "--set", "freq2=" }, "freq2" },
        BadInput { "ValueHasAUnit", { "in.wav", "out.wav", "--set", "freq2=0.3dB" }, "0.3dB" },
        BadInput { "ValueIsNaN", { "in.wav", "out.wav", "--set", "freq2=nan" }, "freq2" },
        BadInput { "ValueIsInfinite", { "in.wav", "out.wav", "--set", "freq2=inf" }, "freq2" },
        BadInput { "SetWithoutEquals", { "in.wav", "out.wav", "--set", "freq2" }, "freq2" },
        BadInput { "SetWithoutArgument", { "in.wav", "out.wav", "--set" }, "--set" },
        BadInput { "BlockZero", { "in.wav", "out.wav", "--block", "0" }, "block" },
        BadInput { "BlockNegative", { "in.wav", "out.wav", "--block", "-4" }, "block" },
        BadInput { "BlockFraction", { "in.wav", "out.wav", "--block", "2.5" }, "block" },
        BadInput { "BlockWord", { "in.wav", "out.wav", "--block", "big" }, "block" },
        BadInput { "ChangeWithoutArgument", { "in.wav", "out.wav", "--change" }, "--change needs a value" },
        BadInput { "ChangeWithoutTime", { "in.wav", "out.wav", "--change", "freq1=0.2" }, "--change \"freq1=0.2\"" },
        BadInput { "ChangeTimeEmpty", { "in.wav", "out.wav", "--change", ":freq1=0.2" }, "time" },
        BadInput { "ChangeTimeNegative", { "in.wav", "out.wav", "--change", "-0.01:freq1=0.2" }, "-0.01:freq1=0.2" },
        BadInput { "ChangeTimeIsAWord", { "in.wav", "out.wav", "--change", "soon:freq1=0.2" }, "soon" },
        BadInput { "ChangeTimeHasAUnit", { "in.wav", "out.wav", "--change", "10ms:freq1=0.2" }, "10ms" },
        BadInput { "ChangeTimeIsNaN", { "in.wav", "out.wav", "--change", "nan:freq1=0.2" }, "nan:freq1" },
        BadInput { "ChangeTimeIsInfinite", { "in.wav", "out.wav", "--change", "inf:freq1=0.2" }, "inf:freq1" },
        BadInput { "ChangeUnknownId", { "in.wav", "out.wav", "--change", "0.01:frq1=0.2" }, "frq1" },
        BadInput { "ChangeWithoutEquals", { "in.wav", "out.wav", "--change", "0.01:freq1" }, "0.01:freq1" },
        BadInput { "ChangeValueIsAWord", { "in.wav", "out.wav", "--change", "0.01:freq1=high" }, "high" },
        BadInput { "ChangeValueIsNaN", { "in.wav", "out.wav", "--change", "0.01:freq1=nan" }, "0.01:freq1=nan" },
        BadInput { "ChangeValueIsInfinite", { "in.wav", "out.wav", "--change", "0.01:freq1=-inf" }, "0.01:freq1=-inf" },
        // The input holds 2000 samples: 0.0416667 s is sample 2000.
        BadInput { "ChangeAtTheEnd", { "in.wav", "out.wav", "--change", "0.0416667:freq1=0.2" }, "past the end" },
        BadInput { "ChangePastTheEnd", { "in.wav", "out.wav", "--change", "0.01:freq1=0.2", "--change", "3:gain2=1" }, "3:gain2=1" },
        BadInput { "ChangeFarPastTheEnd", { "in.wav", "out.wav", "--change", "1e300:freq1=0.2" }, "past the end" },
        BadInput { "ProgramOutOfRange", { "in.wav", "out.wav", "--program", "10" }, "program" },
        BadInput { "ProgramNegative", { "in.wav", "out.wav", "--program", "-1" }, "program" },
        BadInput { "MissingStateFile", { "in.wav", "out.wav", "--state", "none.state" }, "none.state" },
        BadInput { "TruncatedState", { "in.wav", "out.wav", "--state", "truncated.state" }, "truncated.state" },
        BadInput { "StateWithoutHeader", { "in.wav", "out.wav", "--state", "text.state" }, "text.state" },
        BadInput { "StateIsAudio", { "in.wav", "out.wav", "--state", "in.wav" }, "in.wav" },
        BadInput { "OutputInMissingFolder", { "in.wav", "no/such/out.wav" }, "out.wav" },
        BadInput { "OutputIsAFolder", { "in.wav", "dir.wav" }, "dir.wav" },
        BadInput { "SaveStateInMissingFolder", { "in.wav", "out.wav", "--save-state", "no/such/s.state" }, "s.state" },
        BadInput { "UnknownOption", { "in.wav", "out.wav", "--gain", "3" }, "--gain" },
        BadInput { "NoOutput", { "in.wav" }, "output" },
        BadInput { "ThreeFiles", { "in.wav", "out.wav", "more.wav" }, "too many" },
        // What the user typed is quoted on the same line, control characters as escapes.
        BadInput { "LineBreakInAnOption", { "in.wav", "out.wav", "--gain\nx" }, "--gain\\nx" },
        BadInput { "LineBreakInAValue", { "in.wav", "out.wav", "--set", "freq2=0.3\nx" }, "0.3\\nx" },
        BadInput { "LineBreakInAMissingInput", { "no\nthing.wav", "out.wav" }, "no\\nthing.wav" },
        BadInput { "EscapeSequenceInAnId", { "in.wav", "out.wav", "--set", "\x1b[2Jfreq2=0.3" }, "\\x1b[2Jfreq2" }),
    [] (const testing::TestParamInfo<BadInput>& param) { return std::string (param.param.name); });

// An input (or a state to read) that is not a file is named for what it is.
// Before, a pipe given as /dev/stdin was "input is , not an audio file": its
// link names no file, and the kind was left empty.
TEST_F (RenderTool, InputThatIsNotAFileIsNamedForWhatItIs)
{
    makeInput ("in.wav", 48000, 2000);
    ASSERT_EQ (::mkfifo (file ("fifo.wav").getFullPathName().toRawUTF8(), 0644), 0);
    const int listening = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (listening, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto socketPath = file ("socket.wav").getFullPathName().toStdString();
    ASSERT_LT (socketPath.size(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.c_str());
    ASSERT_EQ (::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (listening);

    struct Case
    {
        const char* prefix;
        juce::StringArray arguments;
        const char* mentions;
    };
    const Case cases[] = {
        { "cat in.wav |", { "/dev/stdin", "out.wav" }, "input is a pipe" },
        { "cat in.wav |", { "in.wav", "out.wav", "--state", "/dev/stdin" }, "--state file is a pipe" },
        { "", { "fifo.wav", "out.wav" }, "input is a pipe (FIFO)" },
        { "", { "socket.wav", "out.wav" }, "input is a socket" },
        { "", { "/dev/null", "out.wav" }, "input is a character device" },
        { "", { "gone.wav", "out.wav" }, "input file not found" },
        { "", { "gone/in.wav", "out.wav" }, "input file not found" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        // A tool that opened the FIFO to read would wait for a writer for ever.
        expectRefusal (render (folder, c.arguments, 60, c.prefix), c.mentions);
        EXPECT_FALSE (file ("out.wav").exists());
    }
    // The framework's recursive delete leaves a socket, and with it the folder.
    EXPECT_EQ (::unlink (socketPath.c_str()), 0);
}

// File names on Linux are bytes; one that is not UTF-8 (Latin-1, say) cannot
// be held by the framework's strings, which then wrote past their ends. Nor
// can forms its own check let through (overlong, five bytes long), which its
// strings measure by their characters but copy by their bytes.
struct BadText
{
    const char* name;
    const char* printfBytes; // the second argument, as printf's octal escapes
};

void PrintTo (const BadText& c, std::ostream* os) { *os << c.name; }

class RenderRefusesText : public RenderTool, public testing::WithParamInterface<BadText> {};

TEST_P (RenderRefusesText, ThatIsNotUtf8)
{
    makeInput ("in.wav", 48000, 2000);
    const auto before = folderListing();
    const auto errFile = folder.getSiblingFile (folder.getFileName() + ".bad-text.stderr");
    const std::string command = "cd " + quoted (folder.getFullPathName()) + " && " + quoted (renderTool.getFullPathName())
                              + " in.wav \"$(printf '" + GetParam().printfBytes + "')\" 2>" + quoted (errFile.getFullPathName());
    const int status = std::system (command.c_str());

    ToolResult result;
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.err = errFile.loadFileAsString();
    errFile.deleteFile();
    expectRefusal (result, "argument 2 is not valid UTF-8");
    EXPECT_EQ (folderListing(), before) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderRefusesText,
    testing::Values (BadText { "Latin1", "caf\\351.wav" },
                     BadText { "CutOffCharacter", "caf\\303" },
                     BadText { "OverlongSlash", "a\\300\\257b.wav" },
                     BadText { "OverlongThreeBytes", "a\\340\\201\\201.wav" },
                     BadText { "FiveBytes", "a\\370\\210\\200\\200\\200.wav" },
                     BadText { "SurrogateHalf", "a\\355\\240\\200.wav" },
                     BadText { "BeyondTheLastCharacter", "a\\364\\220\\200\\200.wav" }),
    [] (const auto& param) { return std::string (param.param.name); });

// Relative paths lead from the working folder, which the tool reads itself:
// a name that is not UTF-8 overran the framework's string, and a folder
// removed meanwhile made "out.wav" lead from "/" (written there, as root).
TEST_F (RenderTool, WorkingFolderThatCannotBeReadIsSaidSo)
{
    makeInput ("in.wav", 48000, 2000);
    const auto input = file ("in.wav").getFullPathName();
    ASSERT_FALSE (juce::File ("/out.wav").exists()) << "in the way of this test";
    const struct
    {
        const char* name;
        const char* folderName; // printf's octal escapes
        bool removed;
        const char* mentions;
    } cases[] = {
        { "name not UTF-8", "w\\301\\201", false, "working folder's name is not valid UTF-8" },
        { "removed", "gone", true, "cannot find the working folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto errFile = folder.getSiblingFile (folder.getFileName() + ".cwd.stderr");
        // The folder is made and removed by the shell: the framework's own
        // listing of a name that is not UTF-8 would overrun its memory here.
        const std::string name = "\"$(printf '" + std::string (c.folderName) + "')\"";
        const std::string command = "cd " + quoted (folder.getFullPathName()) + " && mkdir " + name + " && cd " + name
                                  + (c.removed ? " && rmdir ../" + name : std::string())
                                  + " && { " + quoted (renderTool.getFullPathName()) + " " + quoted (input) + " out.wav 2>"
                                  + quoted (errFile.getFullPathName()) + "; status=$?; cd " + quoted (folder.getFullPathName())
                                  + "; rmdir " + name + " 2>/dev/null; exit $status; }";
        const int status = std::system (command.c_str());

        ToolResult result;
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        result.err = errFile.loadFileAsString();
        errFile.deleteFile();
        expectRefusal (result, c.mentions);
        EXPECT_TRUE (result.err.contains ("out.wav")) << result.err;
        EXPECT_EQ (folderListing().joinIntoString (" "), "in.wav") << "a file was left behind";
    }
    EXPECT_FALSE (juce::File ("/out.wav").exists()) << "written from the root";
    juce::File ("/out.wav").deleteFile();
}

// The well-formed characters of every length are kept, four-byte ones too.
TEST_F (RenderTool, OutputNamedInAnyScriptIsWritten)
{
    makeInput ("in.wav", 48000, 2000);
    const auto name = juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5.wav");
    const auto result = render (folder, { "in.wav", name });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (file (name).existsAsFile());
}

//==============================================================================
// The readers make up silence for whatever a file lacks of the length its
// header claims, so a damaged header or a cut-off download would render as
// hundreds of megabytes of silence, or gigabytes; the tool refuses such a
// file. Each file below starts as a good second of 16-bit stereo at 48 kHz.
using Change = std::function<void (juce::MemoryBlock&)>;

// Where a chunk starts in a RIFF (little-endian) or AIFF (big-endian) file.
size_t findChunk (const juce::MemoryBlock& bytes, const char* id, bool bigEndian)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    for (size_t position = 12; position + 8 <= bytes.getSize();)
    {
        if (std::memcmp (data + position, id, 4) == 0)
            return position;
        const auto size = bigEndian ? juce::ByteOrder::bigEndianInt (data + position + 4)
                                    : juce::ByteOrder::littleEndianInt (data + position + 4);
        position += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

void put32 (juce::MemoryBlock& bytes, size_t position, juce::uint32 value, bool bigEndian)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[position + i] = (char) (juce::uint8) (value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

Change setWavDataSize (juce::uint32 size)
{
    return [=] (juce::MemoryBlock& bytes) { put32 (bytes, findChunk (bytes, "data", false) + 4, size, false); };
}

// The frame count sits after the chunk's id, size and channel count.
Change setAiffLength (juce::uint32 frames, juce::uint32 soundChunkSize)
{
    return [=] (juce::MemoryBlock& bytes)
    {
        put32 (bytes, findChunk (bytes, "COMM", true) + 10, frames, true);
        put32 (bytes, findChunk (bytes, "SSND", true) + 4, soundChunkSize, true);
    };
}

// The first metadata block is the stream information; its sample count is
// the low 36 bits of its bytes 10 to 17.
Change setFlacLength (juce::uint64 samples)
{
    return [=] (juce::MemoryBlock& bytes)
    {
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        ASSERT_EQ (std::memcmp (data, "fLaC", 4), 0);
        ASSERT_EQ (data[4] & 0x7f, 0) << "stream information first";
        auto* field = data + 8 + 10;
        field[3] = (juce::uint8) ((field[3] & 0xf0) | ((samples >> 32) & 0x0f));
        for (int i = 0; i < 4; ++i)
            field[4 + i] = (juce::uint8) (samples >> (24 - 8 * i));
    };
}

// A metadata chunk in front of the audio that claims far more bytes than it
// holds: the framework's readers allocated the claimed size (4 GB) first.
Change insertChunkClaiming (const char* id, juce::uint32 claimed, const char* audioChunk, bool bigEndian)
{
    return [=] (juce::MemoryBlock& bytes)
    {
        const auto position = findChunk (bytes, audioChunk, bigEndian);
        juce::MemoryBlock chunk (16, true);
        std::memcpy (chunk.getData(), id, 4);
        put32 (chunk, 4, claimed, bigEndian);
        bytes.insert (chunk.getData(), chunk.getSize(), position);
    };
}

// A chunk after the audio, claiming `claimed` bytes; the container's own
// size grows by the eight bytes added, as a writer's would.
Change appendChunkClaiming (const char* id, juce::uint32 claimed, bool bigEndian)
{
    return [=] (juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock chunk (8, true);
        std::memcpy (chunk.getData(), id, 4);
        put32 (chunk, 4, claimed, bigEndian);
        bytes.append (chunk.getData(), chunk.getSize());
        put32 (bytes, 4, (juce::uint32) bytes.getSize() - 8, bigEndian);
    };
}

Change cutOff (size_t bytes)
{
    return [=] (juce::MemoryBlock& block) { block.setSize (block.getSize() - bytes); };
}

Change cutInHalf()
{
    return [] (juce::MemoryBlock& block) { block.setSize (block.getSize() / 2); };
}

struct AlteredInput
{
    const char* name;
    const char* fileName; // its extension gives the format
    Change change;
};

void PrintTo (const AlteredInput& c, std::ostream* os) { *os << c.name; }

class AlteredInputs : public RenderTool, public testing::WithParamInterface<AlteredInput>
{
protected:
    // A good second of audio, changed.
    void makeAlteredInput (const AlteredInput& c)
    {
        writeAudio (file (c.fileName), testSignal (2, 48000, 48000), 48000, 16);
        auto bytes = loadBlock (file (c.fileName));
        ASSERT_NO_FATAL_FAILURE (c.change (bytes));
        ASSERT_TRUE (file (c.fileName).replaceWithData (bytes.getData(), bytes.getSize()));
    }
};

std::string alteredInputName (const testing::TestParamInfo<AlteredInput>& param)
{
    return param.param.name;
}

class RenderRefusesDamagedInput : public AlteredInputs {};

TEST_P (RenderRefusesDamagedInput, ThatClaimsMoreAudioThanItHolds)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (makeAlteredInput (c));
    const auto before = folderListing();

    const auto result = render (folder, { c.fileName, "out.wav", "--save-state", "out.state" });
    expectRefusal (result, c.fileName);
    EXPECT_TRUE (result.err.contains ("damaged")) << result.err;
    EXPECT_EQ (folderListing().joinIntoString (" "), before.joinIntoString (" ")) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderRefusesDamagedInput,
    testing::Values (
        AlteredInput { "WavClaims600Seconds", "in.wav", setWavDataSize (600 * 48000 * 4) },
        AlteredInput { "WavClaimsTheLargestSize", "in.wav", setWavDataSize (0xffffffff) },
        AlteredInput { "WavCutInHalf", "in.wav", cutInHalf() },
        AlteredInput { "WavCutInItsLastSample", "in.wav", cutOff (3) },
        AlteredInput { "AiffClaims600Seconds", "in.aiff", setAiffLength (600 * 48000, 600 * 48000 * 4 + 8) },
        AlteredInput { "AiffClaimsTheLargestSignedLength", "in.aiff", setAiffLength (0x7fffffff, 0xffffffff) },
        AlteredInput { "AiffClaimsTheLargestLength", "in.aiff", setAiffLength (0xffffffff, 0xffffffff) },
        AlteredInput { "AiffCutInHalf", "in.aiff", cutInHalf() },
        AlteredInput { "AiffCutInItsLastSample", "in.aiff", cutOff (3) },
        AlteredInput { "FlacClaims600Seconds", "in.flac", setFlacLength (600 * 48000) },
        AlteredInput { "FlacClaimsTheLargestLength", "in.flac", setFlacLength ((1ull << 36) - 1) },
        AlteredInput { "FlacCutInHalf", "in.flac", cutInHalf() },
        AlteredInput { "FlacCutInItsLastFrame", "in.flac", cutOff (3) },
        AlteredInput { "WavInstChunkClaims4GB", "in.wav", insertChunkClaiming ("inst", 0xffffffff, "data", false) },
        AlteredInput { "AiffMarkerChunkClaims4GB", "in.aiff", insertChunkClaiming ("MARK", 0xfffffff0, "SSND", true) },
        AlteredInput { "WavChunkAfterTheAudioClaims4GB", "in.wav", appendChunkClaiming ("inst", 0xffffffff, false) },
        AlteredInput { "AiffChunkAfterTheAudioClaims4GB", "in.aiff", appendChunkClaiming ("INST", 0xffffffff, true) }),
    alteredInputName);

// The readers decode 8, 16, 24 and 32 bits per sample only. An AIFF header
// can give any 16-bit number, and any other size read garbage (12 bits), or
// nothing at all, forever: a frame larger than the readers' scratch buffer
// (24000 bits) made them read zero frames per pass. The frame count is set
// to what the file holds at that size, so only the sample size is wrong.
struct SampleSizeCase
{
    const char* name;
    juce::uint16 bitsPerSample;
    juce::uint32 frames;
};

void PrintTo (const SampleSizeCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusesSampleSize : public RenderTool, public testing::WithParamInterface<SampleSizeCase> {};

TEST_P (RenderRefusesSampleSize, ThatTheReadersCannotDecode)
{
    const auto& c = GetParam();
    writeAudio (file ("in.aiff"), testSignal (2, 48000, 48000), 48000, 16);
    auto bytes = loadBlock (file ("in.aiff"));
    const auto comm = findChunk (bytes, "COMM", true);
    put32 (bytes, comm + 10, c.frames, true);
    bytes[comm + 14] = (char) (c.bitsPerSample >> 8);
    bytes[comm + 15] = (char) (c.bitsPerSample & 0xff);
    ASSERT_TRUE (file ("in.aiff").replaceWithData (bytes.getData(), bytes.getSize()));
    const auto before = folderListing();

    // A time limit: before, two of these never ended.
    const auto result = render (folder, { "in.aiff", "out.wav", "--save-state", "out.state" }, 60);
    expectRefusal (result, "in.aiff");
    EXPECT_TRUE (result.err.contains (juce::String (c.bitsPerSample == 0xfff0 ? 4294967280u : (unsigned) c.bitsPerSample)
                                      + " bits per sample"))
        << result.err;
    EXPECT_EQ (folderListing().joinIntoString (" "), before.joinIntoString (" ")) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderRefusesSampleSize,
                          testing::Values (SampleSizeCase { "NoBits", 0, 48000 },
                                           SampleSizeCase { "TwelveBits", 12, 48000 },
                                           SampleSizeCase { "FrameBeyondTheReadersBuffer", 24000, 8 },
                                           SampleSizeCase { "NegativeFieldReadAsHuge", 0xfff0, 1 }),
                          [] (const auto& param) { return std::string (param.param.name); });

// Unusual files that hold all the audio their headers claim render as the
// plain file does.
class RenderAcceptsUnusualInput : public AlteredInputs {};

TEST_P (RenderAcceptsUnusualInput, AsThePlainFile)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (makeAlteredInput (c));
    const auto plain = "plain" + file (c.fileName).getFileExtension();
    writeAudio (file (plain), testSignal (2, 48000, 48000), 48000, 16);

    auto result = render (folder, { c.fileName, "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    result = render (folder, { plain, "plain-out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto output = readAudio (file ("out.wav")).samples;
    EXPECT_EQ (output.getNumSamples(), 48000);
    EXPECT_SAME_AUDIO (output, readAudio (file ("plain-out.wav")).samples);
}

// An empty list of text information after the audio.
void appendChunk (juce::MemoryBlock& bytes)
{
    bytes.append ("LIST\x04\0\0\0INFO", 12);
    put32 (bytes, 4, (juce::uint32) bytes.getSize() - 8, false);
}

// The audio ends in half a sample frame, which the readers leave out.
void appendHalfASample (juce::MemoryBlock& bytes)
{
    const auto data = findChunk (bytes, "data", false);
    const auto size = juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + data + 4);
    ASSERT_EQ (data + 8 + size, bytes.getSize()) << "the audio comes last";
    bytes.append ("\x12\x34", 2);
    put32 (bytes, data + 4, size + 2, false);
    put32 (bytes, 4, (juce::uint32) bytes.getSize() - 8, false);
}

// An ID3v1 tag after the container, as many downloaded files have: 128
// bytes from "TAG", outside the size the container's header gives. Read as a
// chunk, its title would claim hundreds of megabytes.
void appendId3Tag (juce::MemoryBlock& bytes)
{
    char tag[128] = {};
    const auto put = [&tag] (size_t position, const char* text) { std::memcpy (tag + position, text, std::strlen (text)); };
    put (0, "TAG");
    put (3, "Song of the sea");
    put (33, "Some band");
    put (63, "An album");
    put (93, "1999");
    put (97, "ripped");
    tag[127] = 17; // genre
    bytes.append (tag, sizeof (tag));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderAcceptsUnusualInput,
    testing::Values (
        AlteredInput { "WavWithAChunkAfterTheAudio", "in.wav", appendChunk },
        AlteredInput { "WavWithAnId3TagAfterTheContainer", "in.wav", appendId3Tag },
        AlteredInput { "AiffWithAnId3TagAfterTheContainer", "in.aiff", appendId3Tag },
        AlteredInput { "WavEndingInHalfASample", "in.wav", appendHalfASample },
        AlteredInput { "FlacWithoutItsLength", "in.flac", setFlacLength (0) }),
    alteredInputName);

// A failed render keeps what was at OUT before; a good one replaces it.
TEST_F (RenderTool, FailureKeepsAnEarlierOutput)
{
    makeInput ("in.wav", 48000, 2000);
    file ("out.wav").replaceWithText ("earlier");
    EXPECT_NE (render (folder, { "in.wav", "out.wav", "--state", "none.state" }).exitCode, 0);
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "earlier");

    ASSERT_EQ (render (folder, { "in.wav", "out.wav" }).exitCode, 0);
    EXPECT_EQ (readAudio (file ("out.wav")).samples.getNumSamples(), 2000);
    EXPECT_EQ (folderListing(), juce::StringArray ({ "in.wav", "out.wav" }));
}

//==============================================================================
// Every entry of a folder as the file system holds it: kind, mode, inode,
// link target, bytes. A file replaced by one with the same bytes differs in
// its inode; a special file's bytes are not read.
struct EntryState
{
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t device = 0;
    juce::String linkTarget;
    juce::MemoryBlock bytes;

    bool operator== (const EntryState& o) const
    {
        return mode == o.mode && inode == o.inode && device == o.device && linkTarget == o.linkTarget && bytes == o.bytes;
    }
};

std::map<juce::String, EntryState> snapshotOf (const juce::File& folder)
{
    std::map<juce::String, EntryState> entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        struct stat status {};
        EXPECT_EQ (::lstat (f.getFullPathName().toRawUTF8(), &status), 0) << f.getFullPathName();
        EntryState entry { status.st_mode, status.st_ino, status.st_rdev, {}, {} };
        if (S_ISLNK (status.st_mode))
            entry.linkTarget = f.getNativeLinkedTarget();
        else if (S_ISREG (status.st_mode))
            f.loadFileAsData (entry.bytes);
        entries[f.getRelativePathFrom (folder)] = entry;
    }
    return entries;
}

void expectSameEntries (const std::map<juce::String, EntryState>& before, const std::map<juce::String, EntryState>& after)
{
    for (const auto& [name, entry] : after)
        EXPECT_TRUE (before.count (name) != 0) << name << " appeared";
    for (const auto& [name, entry] : before)
    {
        const auto now = after.find (name);
        if (now == after.end())
            ADD_FAILURE() << name << " is gone";
        else
            EXPECT_TRUE (now->second == entry) << name << " changed: mode " << std::oct << entry.mode << " -> " << now->second.mode
                                               << std::dec << ", inode " << entry.inode << " -> " << now->second.inode << ", "
                                               << entry.bytes.getSize() << " -> " << now->second.bytes.getSize() << " bytes";
    }
}

// A file to write that is also a file read, or the other file to write,
// however it is named: the tool refuses before touching anything. Before,
// "--save-state IN" replaced the recording with a state block, and OUT naming
// the state file replaced the state with audio.
struct AliasCase
{
    const char* name;
    std::vector<const char*> arguments;
};

void PrintTo (const AliasCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusesAliases : public RenderTool, public testing::WithParamInterface<AliasCase> {};

TEST_P (RenderRefusesAliases, TouchingNothing)
{
    makeInput ("in.wav", 48000, 2000);
    ASSERT_EQ (render (folder, { "in.wav", "x.wav", "--save-state", "good.state" }).exitCode, 0);
    file ("x.wav").deleteFile();
    file ("earlier.wav").replaceWithText ("an earlier output");
    ASSERT_TRUE (file ("earlier.wav").setExecutePermission (true)) << "a mode that a new file would not get";
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link-to-in.wav"), false));
    ASSERT_TRUE (file ("good.state").createSymbolicLink (file ("link-to-state"), false));
    ASSERT_EQ (::symlink ("new.wav", file ("link-to-new.wav").getFullPathName().toRawUTF8()), 0) << "a link to nothing yet";
    ASSERT_EQ (::symlink (".", file ("here").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::link (file ("in.wav").getFullPathName().toRawUTF8(), file ("hard-in.wav").getFullPathName().toRawUTF8()), 0);
    // "lnk/../take.wav" is real/take.wav to the system, which goes up from
    // where the link leads; by the text it is the unrelated ./take.wav.
    ASSERT_TRUE (file ("real/sub").createDirectory());
    ASSERT_TRUE (file ("in.wav").copyFileTo (file ("real/take.wav")));
    ASSERT_EQ (::symlink ("real/sub", file ("lnk").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (file ("take.wav").replaceWithText ("notes"));

    const auto before = snapshotOf (folder);
    juce::StringArray arguments;
    for (const juce::String a : GetParam().arguments)
        arguments.add (a.startsWith ("@/") ? folder.getFullPathName() + a.substring (1) : a); // "@": the folder
    const auto result = render (folder, arguments);

    expectRefusal (result, "same file");
    expectSameEntries (before, snapshotOf (folder));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderRefusesAliases,
    testing::Values (
        AliasCase { "OutputIsTheInput", { "in.wav", "in.wav" } },
        AliasCase { "OutputIsTheInputSpelledWithADot", { "in.wav", "./in.wav" } },
        AliasCase { "OutputIsTheInputThroughALinkedFolder", { "in.wav", "here/in.wav" } },
        AliasCase { "OutputIsALinkToTheInput", { "in.wav", "link-to-in.wav" } },
        AliasCase { "InputIsALinkToTheOutput", { "link-to-in.wav", "in.wav" } },
        AliasCase { "OutputIsAHardLinkOfTheInput", { "in.wav", "hard-in.wav" } },
        AliasCase { "SaveStateIsTheInput", { "in.wav", "earlier.wav", "--save-state", "in.wav" } },
        AliasCase { "SaveStateIsAHardLinkOfTheInput", { "in.wav", "earlier.wav", "--save-state", "./hard-in.wav" } },
        AliasCase { "SaveStateIsTheOutput", { "in.wav", "earlier.wav", "--save-state", "./earlier.wav" } },
        AliasCase { "SaveStateIsTheOutputNotThereYet", { "in.wav", "new.wav", "--save-state", "here/new.wav" } },
        AliasCase { "SaveStateIsALinkToTheOutputNotThereYet", { "in.wav", "new.wav", "--save-state", "link-to-new.wav" } },
        AliasCase { "OutputIsTheStateFile", { "in.wav", "good.state", "--state", "good.state" } },
        AliasCase { "OutputIsALinkToTheStateFile", { "in.wav", "link-to-state", "--state", "good.state" } },
        AliasCase { "OutputIsTheInputUpFromALinkedFolder", { "real/take.wav", "lnk/../take.wav" } },
        AliasCase { "AbsoluteOutputIsTheInputUpFromALinkedFolder", { "real/take.wav", "@/lnk/../take.wav" } },
        AliasCase { "InputUpFromALinkedFolderIsTheOutput", { "lnk/../take.wav", "@/real/take.wav" } },
        AliasCase { "SaveStateIsTheInputUpFromALinkedFolder", { "real/take.wav", "earlier.wav", "--save-state", "lnk/../take.wav" } }),
    [] (const testing::TestParamInfo<AliasCase>& param) { return std::string (param.param.name); });

// Reading a state and saving the changed settings over the same file is an
// update, not an alias: the file is read whole before anything is written.
TEST_F (RenderTool, ASavedStateCanBeUpdatedInPlace)
{
    makeInput ("in.wav", 48000, 2000);
    ASSERT_EQ (render (folder, { "in.wav", "a.wav", "--set", "gain1=0.8", "--save-state", "s.state" }).exitCode, 0);
    const auto update = render (folder, { "in.wav", "b.wav", "--state", "s.state", "--set", "freq2=0.2", "--save-state", "./s.state" });
    ASSERT_EQ (update.exitCode, 0) << update.err;

    ASSERT_EQ (render (folder, { "in.wav", "from-state.wav", "--state", "s.state" }).exitCode, 0);
    ASSERT_EQ (render (folder, { "in.wav", "direct.wav", "--set", "gain1=0.8", "--set", "freq2=0.2" }).exitCode, 0);
    EXPECT_TRUE (file ("from-state.wav").hasIdenticalContentTo (file ("direct.wav")))
        << "the updated state holds the earlier value and the new one";
}

//==============================================================================
// What is at OUT (or at the state file to save) before the render decides
// what happens to it: a symbolic link stays a link and its target gets the
// audio; a FIFO or a device is refused and left as it was (before, each was
// replaced by a plain file, /dev/null too when run as root); a file keeps its
// mode; any name the system allows works (before, names from 238 bytes on
// were refused, as the temporary name was longer).
struct OutputPlace
{
    const char* name;
    // Makes what is at the output; false if that cannot be made here.
    std::function<bool (const juce::File& folder)> prepare;
    std::vector<const char*> arguments; // after the input
    const char* refusalMentions;        // nullptr: the render succeeds
    std::function<void (const juce::File& folder, const juce::AudioBuffer<float>& expectedAudio)> check;
};

void PrintTo (const OutputPlace& c, std::ostream* os) { *os << c.name; }

class RenderOutputPlaces : public RenderTool, public testing::WithParamInterface<OutputPlace> {};

TEST_P (RenderOutputPlaces, AreWrittenOrRefusedWhole)
{
    const auto& c = GetParam();
    const auto input = makeInput ("in.wav", 48000, 3000);
    if (! c.prepare (folder))
        GTEST_SKIP() << "cannot make this kind of file here (a device node needs root)";

    const auto before = snapshotOf (folder);
    juce::StringArray arguments { "in.wav" };
    for (auto* a : c.arguments)
        arguments.add (a);
    // A tool that opened a FIFO to write would wait for a reader for ever.
    const auto result = render (folder, arguments, 60);

    if (c.refusalMentions != nullptr)
    {
        expectRefusal (result, c.refusalMentions);
        expectSameEntries (before, snapshotOf (folder));
        return;
    }
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");
    c.check (folder, processDirectly (input, 48000, 512));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, ".*", juce::File::FollowSymlinks::no).size(), 0)
        << "a temporary file was left";
}

mode_t modeOf (const juce::File& f)
{
    struct stat status {};
    EXPECT_EQ (::lstat (f.getFullPathName().toRawUTF8(), &status), 0) << f.getFullPathName();
    return status.st_mode;
}

bool makeLink (const juce::File& folder, const char* name, const char* target)
{
    return ::symlink (target, folder.getChildFile (name).getFullPathName().toRawUTF8()) == 0;
}

bool makeFile (const juce::File& folder, const char* name, mode_t mode)
{
    const auto f = folder.getChildFile (name);
    return f.replaceWithText ("an earlier version") && ::chmod (f.getFullPathName().toRawUTF8(), mode) == 0;
}

void expectAudioIn (const juce::File& f, const juce::AudioBuffer<float>& expected)
{
    EXPECT_TRUE (S_ISREG (modeOf (f))) << f.getFullPathName();
    EXPECT_SAME_AUDIO (readAudio (f).samples, expected);
}

void expectLink (const juce::File& link, const char* target)
{
    EXPECT_TRUE (S_ISLNK (modeOf (link))) << link.getFullPathName() << " is no longer a link";
    EXPECT_EQ (link.getNativeLinkedTarget(), juce::String (target));
}

bool makeFifo (const juce::File& folder)
{
    return ::mkfifo (folder.getChildFile ("out.fifo").getFullPathName().toRawUTF8(), 0644) == 0;
}

// The system's null device, made in the scratch folder.
bool makeNullDevice (const juce::File& folder)
{
    return ::geteuid() == 0
        && ::mknod (folder.getChildFile ("null").getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
}

const std::string longName = std::string (246, 'n') + ".wav"; // 250 bytes
const std::string longestStateName = std::string (255, 's');

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderOutputPlaces,
    testing::Values (
        OutputPlace { "LinkToAFile",
                      [] (const juce::File& f) { return makeFile (f, "target.wav", 0644) && makeLink (f, "out.wav", "target.wav"); },
                      { "out.wav" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectLink (f.getChildFile ("out.wav"), "target.wav");
                          expectAudioIn (f.getChildFile ("target.wav"), audio);
                      } },
        OutputPlace { "LinkInAnotherFolderToAFileNotThereYet",
                      [] (const juce::File& f)
                      { return f.getChildFile ("links").createDirectory() && f.getChildFile ("songs").createDirectory()
                            && makeLink (f, "links/out.wav", "../songs/new.wav"); },
                      { "links/out.wav" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectLink (f.getChildFile ("links/out.wav"), "../songs/new.wav");
                          expectAudioIn (f.getChildFile ("songs/new.wav"), audio);
                      } },
        OutputPlace { "LinkToALinkToAFile",
                      [] (const juce::File& f)
                      { return makeFile (f, "target.wav", 0644) && makeLink (f, "middle.wav", "target.wav")
                            && makeLink (f, "out.wav", "middle.wav"); },
                      { "out.wav" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectLink (f.getChildFile ("out.wav"), "middle.wav");
                          expectLink (f.getChildFile ("middle.wav"), "target.wav");
                          expectAudioIn (f.getChildFile ("target.wav"), audio);
                      } },
        OutputPlace { "StateFileThroughALink",
                      [] (const juce::File& f) { return makeFile (f, "kept.state", 0644) && makeLink (f, "s.state", "kept.state"); },
                      { "out.wav", "--save-state", "s.state" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectAudioIn (f.getChildFile ("out.wav"), audio);
                          expectLink (f.getChildFile ("s.state"), "kept.state");
                          EXPECT_NE (xmlOfState (f.getChildFile ("kept.state")), nullptr) << "the target holds the state";
                      } },
        OutputPlace { "Fifo", makeFifo, { "out.fifo" }, "FIFO", {} },
        OutputPlace { "LinkToAFifo", [] (const juce::File& f) { return makeFifo (f) && makeLink (f, "out.wav", "out.fifo"); },
                      { "out.wav" }, "FIFO", {} },
        OutputPlace { "StateFileIsAFifo", makeFifo, { "out.wav", "--save-state", "out.fifo" }, "FIFO", {} },
        OutputPlace { "NullDevice", makeNullDevice, { "null" }, "device", {} },
        OutputPlace { "StateFileIsTheNullDevice", makeNullDevice, { "out.wav", "--save-state", "null" }, "device", {} },
        OutputPlace { "FileWithMode0600", [] (const juce::File& f) { return makeFile (f, "out.wav", 0600); },
                      { "out.wav" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectAudioIn (f.getChildFile ("out.wav"), audio);
                          EXPECT_EQ (modeOf (f.getChildFile ("out.wav")) & 07777, 0600u);
                      } },
        OutputPlace { "StateFileWithMode0640", [] (const juce::File& f) { return makeFile (f, "s.state", 0640); },
                      { "out.wav", "--save-state", "s.state" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>&)
                      {
                          EXPECT_NE (xmlOfState (f.getChildFile ("s.state")), nullptr);
                          EXPECT_EQ (modeOf (f.getChildFile ("s.state")) & 07777, 0640u);
                      } },
        // Written, and the state read, where the system finds them: up from
        // where the link leads. Before, "lnk/.." was taken out by the text,
        // and the files at the top were written and read instead.
        OutputPlace { "UpFromALinkedFolder",
                      [] (const juce::File& f)
                      {
                          juce::MemoryBlock state;
                          TrelvaneAudioProcessor().getStateInformation (state);
                          return f.getChildFile ("real/sub").createDirectory() && makeLink (f, "lnk", "real/sub")
                              && f.getChildFile ("real/saved.state").replaceWithData (state.getData(), state.getSize())
                              && f.getChildFile ("saved.state").replaceWithText ("not a state");
                      },
                      { "lnk/../out.wav", "--state", "lnk/../saved.state", "--save-state", "lnk/../new.state" }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectAudioIn (f.getChildFile ("real/out.wav"), audio);
                          EXPECT_NE (xmlOfState (f.getChildFile ("real/new.state")), nullptr);
                          EXPECT_FALSE (f.getChildFile ("out.wav").exists());
                          EXPECT_FALSE (f.getChildFile ("new.state").exists());
                      } },
        // Replacing a file by rename gives the name a new file; its other
        // names would keep the old content, so such a file is refused.
        OutputPlace { "FileWithAHardLink",
                      [] (const juce::File& f)
                      { return makeFile (f, "out.wav", 0644)
                            && ::link (f.getChildFile ("out.wav").getFullPathName().toRawUTF8(),
                                       f.getChildFile ("other-name.wav").getFullPathName().toRawUTF8()) == 0; },
                      { "out.wav" }, "hard link", {} },
        OutputPlace { "StateFileWithAHardLink",
                      [] (const juce::File& f)
                      { return makeFile (f, "s.state", 0644)
                            && ::link (f.getChildFile ("s.state").getFullPathName().toRawUTF8(),
                                       f.getChildFile ("backup.state").getFullPathName().toRawUTF8()) == 0; },
                      { "out.wav", "--save-state", "s.state" }, "hard link", {} },
        OutputPlace { "NameOf250Bytes", [] (const juce::File&) { return true; },
                      { longName.c_str(), "--save-state", longestStateName.c_str() }, nullptr,
                      [] (const juce::File& f, const juce::AudioBuffer<float>& audio)
                      {
                          expectAudioIn (f.getChildFile (longName), audio);
                          EXPECT_NE (xmlOfState (f.getChildFile (longestStateName)), nullptr);
                      } }),
    [] (const testing::TestParamInfo<OutputPlace>& param) { return std::string (param.param.name); });

//==============================================================================
// Permissions as a user meets them: the superuser may write any file, so run
// as root the tool runs as "nobody", in a scratch folder given to that user.
class RenderUnprivileged : public RenderTool
{
protected:
    void SetUp() override
    {
        RenderTool::SetUp();
        if (HasFatalFailure())
            return;
        if (::geteuid() == 0)
        {
            if (! juce::File ("/usr/bin/setpriv").existsAsFile())
                GTEST_SKIP() << "run as root, this needs setpriv to run the tool as another user";
            prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
            user = 65534;
            group = 65534;
        }
        giveToUser (folder);
    }

    void giveToUser (const juce::File& f) const
    {
        EXPECT_EQ (::chown (f.getFullPathName().toRawUTF8(), user, group), 0) << f.getFullPathName();
    }

    ToolResult renderAsUser (const juce::StringArray& arguments) const { return render (folder, arguments, 60, prefix); }

    std::string prefix;
    uid_t user = ::geteuid();
    gid_t group = ::getegid();
};

// A read-only file is replaced, as an editor replaces it, and stays
// read-only. Before, its mode was given to the temporary file before the
// audio was written into it, and writing failed ("cannot write output file",
// with no reason).
TEST_F (RenderUnprivileged, ReadOnlyFilesAreReplacedAndStayReadOnly)
{
    const auto input = makeInput ("in.wav", 48000, 3000);
    for (const char* name : { "out.wav", "s.state" })
    {
        ASSERT_TRUE (makeFile (folder, name, 0444));
        giveToUser (file (name));
    }

    const auto result = renderAsUser ({ "in.wav", "out.wav", "--save-state", "s.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    expectAudioIn (file ("out.wav"), processDirectly (input, 48000, 512));
    EXPECT_NE (xmlOfState (file ("s.state")), nullptr);
    EXPECT_EQ (modeOf (file ("out.wav")) & 07777, 0444u);
    EXPECT_EQ (modeOf (file ("s.state")) & 07777, 0444u);
    EXPECT_EQ (folderListing(), juce::StringArray ({ "in.wav", "out.wav", "s.state" }));
}

// A file that cannot be written is refused with the system's reason, and
// with the folder when that is what the user may not write.
TEST_F (RenderUnprivileged, WriteFailuresSayWhy)
{
    makeInput ("in.wav", 48000, 2000);
    ASSERT_TRUE (file ("locked").createDirectory());
    giveToUser (file ("locked"));
    ASSERT_EQ (::chmod (file ("locked").getFullPathName().toRawUTF8(), 0555), 0);

    for (const auto& arguments : { juce::StringArray { "in.wav", "locked/out.wav" },
                                   juce::StringArray { "in.wav", "out.wav", "--save-state", "locked/s.state" } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = renderAsUser (arguments);
        expectRefusal (result, "Permission denied");
        EXPECT_TRUE (result.err.contains ("the folder " + file ("locked").getFullPathName() + " is not writable")) << result.err;
        EXPECT_EQ (folderListing(), juce::StringArray ({ "in.wav", "locked" }));
    }
}

// The audio and the state are both written in full before either replaces
// its file, and the two renames follow back to back. When the second still
// fails (here: a state file of another user in a folder where only owners
// may replace files, as in /tmp), the message says which file was replaced
// and which was not. Before, it said only "cannot write state file", with
// the output already replaced.
TEST_F (RenderUnprivileged, ASecondReplacementThatFailsIsReportedExactly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user: run as root";
    const auto input = makeInput ("in.wav", 48000, 3000);
    ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 0, 0), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 01777), 0);
    ASSERT_TRUE (makeFile (folder, "s.state", 0666)); // root's, writable by all

    const auto result = renderAsUser ({ "in.wav", "out.wav", "--save-state", "s.state" });
    expectRefusal (result, "the output file " + file ("out.wav").getFullPathName() + " was written, but the state file "
                               + file ("s.state").getFullPathName() + " could not be replaced: Operation not permitted");
    EXPECT_TRUE (result.err.contains ("the state file is as it was")) << result.err;
    expectAudioIn (file ("out.wav"), processDirectly (input, 48000, 512));
    EXPECT_EQ (file ("s.state").loadFileAsString(), "an earlier version");
    EXPECT_EQ (folderListing(), juce::StringArray ({ "in.wav", "out.wav", "s.state" }));
}

//==============================================================================
// The tool as a process of its own, to send signals to. Its standard error
// goes to a file beside the scratch folder.
class RunningTool
{
public:
    RunningTool (const std::vector<std::string>& commandLine, const juce::File& errorFileToUse)
        : errorFile (errorFileToUse)
    {
        std::vector<std::string> arguments (commandLine);
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The signals under test start at their default actions and unblocked,
        // whatever the test runner ignores or blocks.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults, noneBlocked;
        sigemptyset (&defaults);
        for (const int s : { SIGHUP, SIGINT, SIGPIPE, SIGTERM })
            sigaddset (&defaults, s);
        sigemptyset (&noneBlocked);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setsigmask (&attributes, &noneBlocked);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        started = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningTool()
    {
        if (started && ! status)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        errorFile.deleteFile();
    }

    bool hasStarted() const { return started; }

    bool send (int signalNumber) const { return ::kill (pid, signalNumber) == 0; }

    // The wait status once the process has ended, waiting at most `timeoutMs`.
    std::optional<int> waitForExit (double timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (started && ! status)
        {
            int s = 0;
            if (::waitpid (pid, &s, WNOHANG) == pid)
                status = s;
            else if (juce::Time::getMillisecondCounterHiRes() > deadline)
                break;
            else
                juce::Thread::sleep (5);
        }
        return status;
    }

    juce::String errors() const { return errorFile.loadFileAsString(); }

private:
    juce::File errorFile;
    pid_t pid = -1;
    bool started = false;
    std::optional<int> status;
};

std::string describeWaitStatus (int status)
{
    if (WIFSIGNALED (status))
        return "killed by signal " + std::to_string (WTERMSIG (status));
    return "exited with " + std::to_string (WEXITSTATUS (status));
}

// A render long enough to stop in the middle: two minutes of audio in blocks
// of one sample take many seconds, and the tests stop it as soon as audio
// reaches its temporary file.
class LongRender : public RenderTool
{
protected:
    void SetUp() override
    {
        RenderTool::SetUp();
        if (HasFatalFailure())
            return;

        // One second of the test signal over and over, so as not to hold two
        // minutes of it in memory.
        const auto second = testSignal (2, 48000, 48000);
        auto stream = std::make_unique<juce::FileOutputStream> (file ("long.wav"));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        for (int i = 0; i < seconds; ++i)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples()));
    }

    int seconds = 120; // of audio in long.wav

    std::unique_ptr<RunningTool> startRender (std::vector<std::string> commandPrefix = {})
    {
        auto commandLine = std::move (commandPrefix);
        for (const auto& a : { renderTool.getFullPathName(), file ("long.wav").getFullPathName(), file ("out.wav").getFullPathName(),
                               juce::String ("--save-state"), file ("out.state").getFullPathName(), juce::String ("--block"),
                               juce::String ("1") })
            commandLine.push_back (a.toStdString());
        return std::make_unique<RunningTool> (commandLine, folder.getSiblingFile (folder.getFileName() + ".stderr"));
    }

    juce::Array<juce::File> temporaryFiles() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, ".trelvane-*.partial", juce::File::FollowSymlinks::no);
    }

    // Waits until audio has reached the output's temporary file; false if
    // the render ended or did not get there within a minute.
    bool waitUntilRendering (RunningTool& tool)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000;
        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            // The audio's temporary file is the one holding a WAV header.
            for (const auto& f : temporaryFiles())
            {
                juce::FileInputStream in (f);
                char magic[4] = {};
                if (in.openedOk() && in.read (magic, 4) == 4 && std::memcmp (magic, "RIFF", 4) == 0)
                    return true;
            }
            if (tool.waitForExit (5))
                return false;
        }
        return false;
    }

    void expectKilledBy (RunningTool& tool, int signalNumber)
    {
        const auto status = tool.waitForExit (60000);
        ASSERT_TRUE (status) << "still running a minute after the signal";
        EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == signalNumber)
            << describeWaitStatus (*status) << ", not by signal " << signalNumber << "; " << tool.errors();
    }
};

// Stopped by a signal mid-render, the tool removes the temporary files of the
// audio and of the state it was to save, and ends as killed by that signal.
struct Interruption
{
    const char* name;
    int signalNumber;
};

void PrintTo (const Interruption& c, std::ostream* os) { *os << c.name; }

class RenderInterrupted : public LongRender, public testing::WithParamInterface<Interruption> {};

TEST_P (RenderInterrupted, LeavesNoTemporaryFiles)
{
    const auto tool = startRender();
    ASSERT_TRUE (tool->hasStarted());
    ASSERT_TRUE (waitUntilRendering (*tool)) << tool->errors();
    EXPECT_EQ (temporaryFiles().size(), 2) << "the audio's and the state's";

    ASSERT_TRUE (tool->send (GetParam().signalNumber));
    expectKilledBy (*tool, GetParam().signalNumber);
    EXPECT_EQ (folderListing().joinIntoString (" "), juce::String ("long.wav"));
}

INSTANTIATE_TEST_SUITE_P (Signals, RenderInterrupted,
                          testing::Values (Interruption { "Interrupt", SIGINT }, Interruption { "Terminate", SIGTERM },
                                           Interruption { "HangUp", SIGHUP }, Interruption { "BrokenPipe", SIGPIPE }),
                          [] (const testing::TestParamInfo<Interruption>& param) { return std::string (param.param.name); });

// Started with hang-ups ignored, as nohup starts it, the render goes on after
// a hang-up; another signal still stops it and removes its files.
TEST_F (LongRender, IgnoredHangUpStaysIgnored)
{
    const auto tool = startRender ({ "nohup" });
    ASSERT_TRUE (tool->hasStarted());
    ASSERT_TRUE (waitUntilRendering (*tool)) << tool->errors();

    ASSERT_TRUE (tool->send (SIGHUP));
    EXPECT_FALSE (tool->waitForExit (500)) << "ended by the hang-up";

    ASSERT_TRUE (tool->send (SIGTERM));
    expectKilledBy (*tool, SIGTERM);
    EXPECT_EQ (folderListing().joinIntoString (" "), juce::String ("long.wav"));
}

// The files to write are resolved again when the render is done, just before
// they are replaced: a render may take minutes. If meanwhile a link was made
// or retargeted, another file put in the place of one, or a file to write
// became one read, nothing is written and the temporary files go. Before,
// the files found at the start were replaced whatever the paths had come to
// lead to.
struct ChangeDuringRender
{
    const char* name;
    std::function<bool (const juce::File& folder)> atStart, meanwhile;
    const char* mentions;
};

void PrintTo (const ChangeDuringRender& c, std::ostream* os) { *os << c.name; }

class RenderChangedMeanwhile : public LongRender, public testing::WithParamInterface<ChangeDuringRender>
{
protected:
    RenderChangedMeanwhile() { seconds = 20; }
};

TEST_P (RenderChangedMeanwhile, WritesNothing)
{
    const auto& c = GetParam();
    ASSERT_TRUE (c.atStart (folder));
    const auto tool = startRender();
    ASSERT_TRUE (tool->hasStarted());
    ASSERT_TRUE (waitUntilRendering (*tool)) << tool->errors();
    ASSERT_TRUE (c.meanwhile (folder));
    auto expected = snapshotOf (folder);
    for (auto entry = expected.begin(); entry != expected.end();)
        entry = entry->first.startsWith (".trelvane-") ? expected.erase (entry) : std::next (entry);

    const auto status = tool->waitForExit (120000);
    ASSERT_TRUE (status) << "still running after two minutes";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 1) << describeWaitStatus (*status);
    EXPECT_TRUE (tool->errors().contains (c.mentions)) << tool->errors();
    expectSameEntries (expected, snapshotOf (folder));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderChangedMeanwhile,
    testing::Values (
        ChangeDuringRender { "LinkMadeAtTheOutput", [] (const juce::File&) { return true; },
                             [] (const juce::File& f) { return makeLink (f, "out.wav", "elsewhere.wav"); },
                             "the output file changed during the render" },
        ChangeDuringRender { "OutputLinkRetargeted",
                             [] (const juce::File& f)
                             { return makeFile (f, "a.wav", 0644) && makeFile (f, "b.wav", 0644) && makeLink (f, "out.wav", "a.wav"); },
                             [] (const juce::File& f) { return f.getChildFile ("out.wav").deleteFile() && makeLink (f, "out.wav", "b.wav"); },
                             "the output file changed during the render" },
        ChangeDuringRender { "AnotherFilePutAtTheOutput", [] (const juce::File& f) { return makeFile (f, "out.wav", 0644); },
                             [] (const juce::File& f)
                             { return makeFile (f, "newer.wav", 0644) && f.getChildFile ("newer.wav").moveFileTo (f.getChildFile ("out.wav")); },
                             "the output file changed during the render" },
        ChangeDuringRender { "StateFileMadeALinkToTheInput", [] (const juce::File&) { return true; },
                             [] (const juce::File& f) { return makeLink (f, "out.state", "long.wav"); }, "are the same file" }),
    [] (const testing::TestParamInfo<ChangeDuringRender>& param) { return std::string (param.param.name); });

//==============================================================================
TEST_F (RenderTool, HelpShowsUsageAndTheOrderOfSettings)
{
    for (const char* flag : { "--help", "-h" })
    {
        const auto result = render (folder, { flag });
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_EQ (result.err, "");
        EXPECT_TRUE (result.out.startsWith ("usage: trelvane-render IN OUT")) << result.out;
        for (const char* option : { "--set ID=VALUE", "--program N", "--state FILE", "--save-state FILE", "--block N" })
            EXPECT_TRUE (result.out.contains (option)) << option;
        EXPECT_TRUE (result.out.replace ("\n", " ").contains ("--state, then --program, then every --set")) << result.out;
    }
    EXPECT_EQ (folderListing(), juce::StringArray());
}

// Progress on stderr for a long file, silence for a short one.
TEST_F (RenderTool, ProgressOnlyForLongFiles)
{
    writeAudio (file ("long.wav"), testSignal (2, 8 * 48000, 48000), 48000, 16);
    auto result = render (folder, { "long.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.err.contains ("100%")) << result.err;
    EXPECT_EQ (result.out, "");

    writeAudio (file ("short.wav"), testSignal (2, 2 * 48000, 48000), 48000, 16);
    result = render (folder, { "short.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.err, "");
}

// The demo goes to the path exactly as given, whatever its bytes: the
// framework's strings overran their memory on a name with overlong forms.
TEST_F (RenderTool, DemoSignalGoesToAnyFileName)
{
    std::string name = "demo";
    for (int i = 0; i < 100; ++i) // within the 255 bytes a name may hold
        name += "\xc1\x81";
    name += ".wav";
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    const std::string command = "cd " + quoted (folder.getFullPathName()) + " && " + quoted (demoSignalTool.getFullPathName())
                              + " \"$(printf 'demo')$(for i in $(seq 100); do printf '\\301\\201'; done)$(printf '.wav')\"";
    const int status = std::system (command.c_str());
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    struct stat written {};
    EXPECT_EQ (::stat (path.c_str(), &written), 0) << "no file at the name given";
    EXPECT_GT (written.st_size, 48000 * 6 * 2 * 3);
    ::unlink (path.c_str()); // before the fixture's framework listing meets it
}

//==============================================================================
// The demo signal has different music on its two sides, and the setting that
// the set-up script renders it with (band 1: high-pass at 593 Hz aimed 9
// degrees off the left channel; band 5: high shelf +12 dB from 2.5 kHz aimed 9
// degrees off the right channel) changes the two sides in opposite ways. The
// same filters aimed at the middle would treat both sides alike.
TEST_F (RenderTool, DemoSignalAndTheSetUpScriptsSetting)
{
    ASSERT_TRUE (demoSignalTool.existsAsFile());
    ASSERT_EQ (runTool (demoSignalTool, folder, { "demo.wav" }).exitCode, 0);
    const auto demo = readAudio (file ("demo.wav"));
    ASSERT_EQ (demo.samples.getNumChannels(), 2);
    EXPECT_EQ (demo.rate, 48000);
    EXPECT_GE (demo.samples.getNumSamples(), 3 * 48000);
    EXPECT_LE (demo.samples.getNumSamples(), 10 * 48000);

    const int start = 48000;
    const auto level = [&] (const juce::AudioBuffer<float>& audio, int channel, double frequency)
    { return amplitudeAt (audio, channel, frequency, 48000, start); };
    const double leftBass = level (demo.samples, 0, 110), rightChime = level (demo.samples, 1, 2637);
    EXPECT_GT (leftBass, 0.1);
    EXPECT_LT (level (demo.samples, 1, 110), 0.01 * leftBass) << "the sides differ";
    EXPECT_GT (rightChime, 0.05);
    EXPECT_LT (level (demo.samples, 0, 2637), 0.01 * rightChime) << "the sides differ";

    const auto renderWithAngles = [&] (const char* out, const char* angle1, const char* angle5)
    {
        const auto result = render (folder, { "demo.wav", out, "--set", "type1=0.5", "--set", "freq1=0.5", "--set", angle1,
                                              "--set", "type5=0.1111111", "--set", "freq5=0.7", "--set", "gain5=0.8", "--set", angle5 });
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readAudio (file (out)).samples;
    };

    const auto sides = renderWithAngles ("sides.wav", "angle1=0.1", "angle5=0.9");
    EXPECT_LT (dB (level (sides, 0, 110) / leftBass), -20) << "the left loses its bass";
    EXPECT_GT (dB (level (sides, 1, 2637) / rightChime), 3) << "the right's chimes come forward";
    EXPECT_LT (dB (level (sides, 1, 2637) / rightChime), 12);

    // Aimed at the middle, each filter sees half of each side: the left keeps
    // the half of its bass that lies across the axis (-6 dB), and the right's
    // chimes get a smaller lift than on the right-leaning axis.
    const auto middle = renderWithAngles ("middle.wav", "angle1=0.5", "angle5=0.5");
    EXPECT_NEAR (dB (level (middle, 0, 110) / leftBass), -6.0, 1.0);
    EXPECT_LT (level (middle, 1, 2637), level (sides, 1, 2637));
}

//==============================================================================
// --analyse: the whole file's energy by frequency and direction, as a picture
// and as a table.
struct AnalysedCell
{
    double hz = 0;
    juce::String direction; // degrees, or "anti"
    double levelDb = -1000;
};

class RenderAnalyses : public RenderTool
{
protected:
    // A stereo float WAV of the given signal.
    void writeSignal (const juce::String& name, const StereoSignal& s, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, (int) s.size());
        buffer.copyFrom (0, 0, s.left.data(), (int) s.size());
        if (channels > 1)
            buffer.copyFrom (1, 0, s.right.data(), (int) s.size());
        writeAudio (file (name), buffer, 48000, 32);
    }

    std::vector<AnalysedCell> readTable (const juce::String& name)
    {
        const auto lines = juce::StringArray::fromLines (file (name).loadFileAsString().trimEnd());
        EXPECT_EQ (lines[0], "frequency_hz,direction_deg,level_db");
        std::vector<AnalysedCell> cells;
        for (int i = 1; i < lines.size(); ++i)
        {
            const auto fields = juce::StringArray::fromTokens (lines[i], ",", "");
            EXPECT_EQ (fields.size(), 3) << lines[i];
            cells.push_back ({ fields[0].getDoubleValue(), fields[1], fields[2].getDoubleValue() });
        }
        return cells;
    }

    static AnalysedCell strongest (const std::vector<AnalysedCell>& cells, double fromHz, double toHz)
    {
        AnalysedCell best;
        for (const auto& c : cells)
            if (c.hz >= fromHz && c.hz < toHz && c.levelDb > best.levelDb)
                best = c;
        return best;
    }

    // The test file: a 1 kHz tone at -25 deg and 4-8 kHz noise at +20 deg.
    void writeToneAndNoise (const juce::String& name)
    {
        const size_t length = 96000;
        StereoSignal s (length);
        s.addPanned (sineWave (length, 1000.0, 48000.0, 0.25), phiOfMapDegrees (-25.0));
        s.addPanned (bandNoise (length, 4000.0, 8000.0, 48000.0, 0.1), phiOfMapDegrees (20.0));
        writeSignal (name, s);
    }
};

TEST_F (RenderAnalyses, ToneAndNoiseLieWhereTheyWerePlacedInTableAndPicture)
{
    writeToneAndNoise ("mix.wav");
    const auto result = render (folder, { "--analyse", "mix.wav", "--png", "mix.png", "--csv", "mix.csv" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto picture = juce::ImageFileFormat::loadFrom (file ("mix.png"));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1300) << "the map at twice its size";

    const auto cells = readTable ("mix.csv");
    int anti = 0;
    for (const auto& c : cells)
        anti += c.direction == "anti";
    ASSERT_GT (anti, 100);
    EXPECT_EQ ((int) cells.size(), anti * 92) << "91 directions and the anti-phase row per frequency";
    EXPECT_EQ (cells[0].direction, "-45");
    EXPECT_EQ (cells[90].direction, "45");

    // Within one cell (1/12 octave) in frequency and 2 deg in direction.
    const auto tone = strongest (cells, 0.0, 2000.0);
    EXPECT_LE (std::abs (12.0 * std::log2 (tone.hz / 1000.0)), 1.5) << tone.hz;
    EXPECT_LE (std::abs (tone.direction.getDoubleValue() + 25.0), 2.0) << tone.direction;
    const auto noise = strongest (cells, 2000.0, 30000.0);
    EXPECT_GE (noise.hz, 4000.0 * std::pow (2.0, -1.0 / 24));
    EXPECT_LE (noise.hz, 8000.0 * std::pow (2.0, 1.0 / 24));
    EXPECT_LE (std::abs (noise.direction.getDoubleValue() - 20.0), 2.0) << noise.direction;
    std::printf ("tone: strongest cell %.1f Hz at %s deg, %.1f dB; noise: %.1f Hz at %s deg, %.1f dB\n", tone.hz,
                 tone.direction.toRawUTF8(), tone.levelDb, noise.hz, noise.direction.toRawUTF8(), noise.levelDb);

    // The level is relative to a full-scale sine: a sine of peak 0.25 sums
    // to -12 dB over its cells.
    double toneSum = 0.0;
    for (const auto& c : cells)
        if (c.hz > 800.0 && c.hz < 1250.0 && c.direction != "anti")
            toneSum += std::pow (10.0, c.levelDb / 10.0);
    EXPECT_NEAR (10.0 * std::log10 (toneSum), -12.04, 0.3);

    // The picture: brightest at the tone's point of the map (x: 1 kHz on the
    // map's axis, y: -25 deg), far brighter than the same frequency at +25.
    auto brightness = [&] (double hz, double degrees)
    {
        const juce::Rectangle<int> plot (74, 8, 518, 192); // the map's plot, at twice the size below
        const double x = plot.getX() + std::log (hz / 16.0) / std::log (22000.0 / 16.0) * plot.getWidth();
        const double y = plot.getY() + (degrees + 45.0) / 90.0 * plot.getHeight();
        float best = 0.0f;
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -4; dy <= 4; ++dy)
                best = std::max (best, picture.getPixelAt ((int) (2.0 * x) + dx, (int) (2.0 * y) + dy).getBrightness());
        return best;
    };
    EXPECT_GT (brightness (1000.0, -25.0), brightness (1000.0, 25.0) + 0.2f);
    EXPECT_GT (brightness (5600.0, 20.0), brightness (5600.0, -20.0) + 0.2f);
}

// With --after, the output the settings give: band 1 cutting the left side
// by 20 dB at 1 kHz (narrow, Q 6.5) moves the tone to about +29.6 deg (tan phi ten times
// tan 20 deg); the noise, far from the band, stays.
TEST_F (RenderAnalyses, AfterAnalysesTheOutputOfTheSettings)
{
    writeToneAndNoise ("mix.wav");
    const auto freq1 = juce::String (std::log (1000.0 / 16.0) / std::log (1375.0), 6);
    const auto result = render (folder, { "--analyse", "mix.wav", "--png", "after.png", "--csv", "after.csv", "--after",
                                          "--set", "type1=0.142857", "--set", "gain1=0", "--set", "freq1=" + freq1, "--set", "angle1=0",
                                          "--set", "width1=1" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto cells = readTable ("after.csv");
    EXPECT_NEAR (strongest (cells, 0.0, 2000.0).direction.getDoubleValue(), 29.6, 2.0);
    EXPECT_NEAR (strongest (cells, 2000.0, 30000.0).direction.getDoubleValue(), 20.0, 2.0);

    // Without --after the same settings change nothing analysed.
    ASSERT_EQ (render (folder, { "--analyse", "mix.wav", "--png", "before.png", "--csv", "before.csv", "--set", "gain1=0" }).exitCode, 0);
    EXPECT_NEAR (strongest (readTable ("before.csv"), 0.0, 2000.0).direction.getDoubleValue(), -25.0, 2.0);
}

// Anti-phase noise is in the anti rows only; silence leaves every cell empty.
TEST_F (RenderAnalyses, AntiPhaseShowsOnlyAsAntiAndSilenceAsNothing)
{
    const size_t length = 48000;
    StereoSignal anti (length);
    anti.addPanned (bandNoise (length, 300.0, 9000.0, 48000.0, 0.1), phiOfMapDegrees (0.0), true);
    writeSignal ("anti.wav", anti);
    writeSignal ("silence.wav", StereoSignal (length));
    ASSERT_EQ (render (folder, { "--analyse", "anti.wav", "--png", "anti.png", "--csv", "anti.csv" }).exitCode, 0);
    ASSERT_EQ (render (folder, { "--analyse", "silence.wav", "--png", "silence.png", "--csv", "silence.csv" }).exitCode, 0);

    double loudestAnti = -1000, loudestElsewhere = -1000;
    for (const auto& c : readTable ("anti.csv"))
        (c.direction == "anti" ? loudestAnti : loudestElsewhere) = std::max (c.direction == "anti" ? loudestAnti : loudestElsewhere, c.levelDb);
    EXPECT_GT (loudestAnti, -60.0);
    EXPECT_EQ (loudestElsewhere, -200.0) << "nothing on the direction axis";

    for (const auto& c : readTable ("silence.csv"))
        ASSERT_EQ (c.levelDb, -200.0) << c.hz << " Hz, " << c.direction;
}

struct BadAnalysis
{
    const char* name;
    std::vector<const char*> arguments;
    const char* mentions;
};

class RenderAnalysisRefuses : public RenderAnalyses, public testing::WithParamInterface<BadAnalysis> {};

TEST_P (RenderAnalysisRefuses, WithOneLineAndNoOutput)
{
    StereoSignal s (4800);
    s.addPanned (sineWave (4800, 440.0, 48000.0, 0.5), 0.3);
    writeSignal ("in.wav", s);
    writeSignal ("mono.wav", s, 1);
    writeSignal ("empty.wav", StereoSignal (0));
    writeAudio (file ("in.flac"), testSignal (2, 4800, 48000), 48000, 16);
    file ("garbage.wav").replaceWithText ("this is not audio\n");
    // A sample size the reader does not decode: it left the buffer as it was.
    {
        auto bytes = loadBlock (file ("in.wav"));
        const auto format = findChunk (bytes, "fmt ", false) + 8;
        bytes[format + 14] = 12;
        bytes[format + 15] = 0;
        ASSERT_TRUE (file ("twelve-bits.wav").replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto before = folderListing();
    juce::StringArray arguments;
    for (auto* a : GetParam().arguments)
        arguments.add (a);
    expectRefusal (render (folder, arguments), GetParam().mentions);
    EXPECT_EQ (folderListing(), before) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderAnalysisRefuses,
    testing::Values (
        BadAnalysis { "NoFile", { "--analyse", "nothing.wav", "--png", "out.png", "--csv", "out.csv" }, "not found" },
        BadAnalysis { "SampleSizeNotDecoded", { "--analyse", "twelve-bits.wav", "--png", "out.png", "--csv", "out.csv" }, "12 bits per sample" },
        BadAnalysis { "NotAWav", { "--analyse", "garbage.wav", "--png", "out.png", "--csv", "out.csv" }, "not a WAV" },
        BadAnalysis { "Flac", { "--analyse", "in.flac", "--png", "out.png" }, "not a WAV" },
        BadAnalysis { "Mono", { "--analyse", "mono.wav", "--png", "out.png", "--csv", "out.csv" }, "mono" },
        BadAnalysis { "Empty", { "--analyse", "empty.wav", "--png", "out.png", "--csv", "out.csv" }, "no audio" },
        BadAnalysis { "NoPicture", { "--analyse", "in.wav", "--csv", "out.csv" }, "--png" },
        BadAnalysis { "PictureOverInput", { "--analyse", "in.wav", "--png", "in.wav" }, "input" },
        BadAnalysis { "PngWithoutAnalyse", { "in.wav", "out.wav", "--png", "out.png" }, "--analyse" }),
    [] (const testing::TestParamInfo<BadAnalysis>& info) { return std::string (info.param.name); });

} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
