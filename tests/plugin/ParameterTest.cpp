#include "plugin/DeferredChangeMessages.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

// The parameter objects the VST3 and LV2 wrappers make for a processor with
// the index-based interface: the very class, so that its path is tested.
#include <juce_audio_processors/format_types/juce_LegacyAudioParameter.cpp>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
TEST (Parameters, FortyReadableNamesInBandOrder)
{
    TrelvaneAudioProcessor p;
    ASSERT_EQ (p.getNumParameters(), 40);

    const char* fields[] = { "Gain", "Frequency", "Q", "Angle", "Output", "Type", "Bypass", "Solo" };
    for (int band = 1; band <= 5; ++band)
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ (p.getParameterName ((band - 1) * 8 + f), "Band " + juce::String (band) + " " + fields[f]);

    // The ids, by which state and LV2 sessions keep the values, stay.
    EXPECT_EQ (p.findParameterIndex ("level1"), 4);
    EXPECT_EQ (p.findParameterIndex ("solo5"), 39);
}

TEST (Parameters, Defaults)
{
    TrelvaneAudioProcessor p;
    const double freqs[] = { 0.1, 0.3, 0.5, 0.7, 0.9 };
    for (int band = 0; band < 5; ++band)
    {
        const int base = band * 8;
        EXPECT_EQ (p.getParameterDefaultValue (base + 0), 0.5f);
        EXPECT_EQ (p.getParameterDefaultValue (base + 1), (float) freqs[band]);
        EXPECT_EQ (p.getParameterDefaultValue (base + 2), 0.5f);
        EXPECT_EQ (p.getParameterDefaultValue (base + 3), (float) freqs[band]) << "angle defaults follow the same numbers";
        EXPECT_EQ (p.getParameterDefaultValue (base + 4), 0.5f);
        EXPECT_EQ (p.getParameterDefaultValue (base + 5), (float) (1.0 / 7.0));
        EXPECT_EQ (p.getParameterDefaultValue (base + 6), 0.0f);
        EXPECT_EQ (p.getParameterDefaultValue (base + 7), 0.0f);
        EXPECT_EQ (p.getParameter (base + 1), (float) freqs[band]);
    }
    EXPECT_EQ (p.getParameterValue ("type3"), (float) (1.0 / 7.0));
}

// What a host shows a user: the value in the parameter's own units.
TEST (Parameters, TextsAsTheHostSeesThem)
{
    TrelvaneAudioProcessor p;
    struct Case { int index; float value; const char* text; };
    const Case cases[] = {
        { 0, 0.2f, "-12.0 dB" }, { 0, 0.5f, "0.0 dB" }, { 4, 1.0f, "20.0 dB" },
        { 1, 0.1f, "33 Hz" }, { 9, 0.3f, "140 Hz" }, { 25, 0.7f, "2.52 kHz" }, { 33, 0.9f, "10.7 kHz" },
        { 2, 0.5f, "Q 0.50" }, { 2, 0.0f, "Q 0.10" }, { 2, 1.0f, "Q 6.50" },
        { 3, 0.1f, "-36.0 deg" }, { 3, 1.0f, "45.0 deg" },
        { 5, 1.0f / 7.0f, "Peak" }, { 5, 1.0f, "Low-pass" }, { 5, 1.0f / 6.0f, "All-pass" }, { 5, 0.05f, "Off" },
        { 6, 1.0f, "On" }, { 6, 0.0f, "Off" }, { 7, 1.0f, "On" }, { 7, 0.5f, "Off" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " at " + juce::String (c.value));
        p.setParameter (c.index, c.value);
        EXPECT_EQ (p.getParameterText (c.index), c.text);
    }

    TrelvaneAudioProcessor fresh;
    EXPECT_EQ (fresh.getParameterText (6), "Off") << "an untouched bypass";
    EXPECT_EQ (fresh.getParameterText (13), "Peak");
}

// A host asking for the current value's text gets what plays, even where
// the value's 32-bit view would read differently: a state may hold a bypass
// of 1e-50, which switches the band off but rounds to 0.
TEST (Parameters, TheHostsCurrentTextFollowsTheStoredValue)
{
    TrelvaneAudioProcessor p;
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS bypass1=\"1e-50\" current_program=\"0\"/>");
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) text.getNumBytesAsUTF8());
    block << text;
    block.writeByte (0);
    p.setStateInformation (block.getData(), (int) block.getDataSize());

    constexpr int bypass1 = 6;
    ASSERT_TRUE (p.isBandBypassSet (0));
    auto* hostParameter = p.getParameters()[bypass1];
    ASSERT_NE (hostParameter, nullptr);
    EXPECT_EQ (hostParameter->getCurrentValueAsText(), "On");
    EXPECT_EQ (hostParameter->getText (1.0f, 16), "On");
    EXPECT_EQ (hostParameter->getText (0.0f, 16), "Off");
}

TEST (Parameters, WritesStoreTheThirtyTwoBitValue)
{
    TrelvaneAudioProcessor p;
    p.setParameter (2, 0.75f);
    EXPECT_EQ (p.getParameter (2), 0.75f);
    EXPECT_EQ (p.getParameterDefaultValue (2), 0.5f);

    p.setParameter (9, 0.3f);
    EXPECT_EQ (p.getStoredParameterValue (9), (double) 0.3f);

    p.setParameter (10, 1.7f);
    EXPECT_EQ (p.getParameter (10), 1.0f) << "limited to the range, as a saved state reads it back";
}

TEST (Parameters, OutOfRangeQueries)
{
    TrelvaneAudioProcessor p;
    for (int index : { -1, 40, 1000 })
    {
        EXPECT_EQ (p.getParameter (index), 0.0f);
        EXPECT_EQ (p.getParameterName (index), "");
        EXPECT_EQ (p.getParameterText (index), "");
        EXPECT_EQ (p.getParameterDefaultValue (index), 0.0f);
        p.setParameter (index, 0.9f);
    }
    EXPECT_EQ (p.getNumParameters(), 40);
    EXPECT_EQ (p.getParameter (0), 0.5f) << "an out-of-range write touches nothing";
}

TEST (Parameters, LookupById)
{
    TrelvaneAudioProcessor p;
    EXPECT_EQ (p.findParameterIndex ("level1"), 4);
    EXPECT_EQ (p.findParameterIndex ("solo5"), 39);
    EXPECT_EQ (p.findParameterIndex ("Level1"), -1);
    EXPECT_EQ (p.findParameterIndex (""), -1);
    EXPECT_EQ (p.getParameterValue ("nope"), 0.0f);
}

TEST (Parameters, StoredTypeReadsBackAsTypeNumber)
{
    TrelvaneAudioProcessor p;
    p.setParameter (5, 1.0f / 3.0f);
    const double v = p.getParameterValue ("type1");
    EXPECT_EQ ((int) (1.0 / (v - 0.001)), 3);
}

// A write from the message thread reaches change listeners asynchronously.
TEST (Parameters, WritesSendChangeMessages)
{
    struct Counter : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter;

    TrelvaneAudioProcessor p;
    p.addChangeListener (&counter);
    p.setParameter (3, 0.2f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GE (counter.count, 1);

    // A write from another thread (automation on the audio thread) is
    // delivered too, without that thread touching the message queue.
    counter.count = 0;
    std::thread automation ([&] { p.setParameter (3, 0.4f); });
    automation.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_GE (counter.count, 1);
    p.removeChangeListener (&counter);
}

// A host may unload the plug-in on a thread of its own while the message
// thread runs the timer that delivers deferred change messages; the
// framework calls a timer without its own lock, so deleting the timer there
// could pull it away under a running callback. The processor goes at once;
// what delivered its messages is deleted on the message thread, and nothing
// is left behind. (This checks where the timer is deleted; that no callback
// reaches a processor once it is going rests on the timer's own lock.)
TEST (Parameters, AProcessorDestroyedOffTheMessageThreadHandsItsTimerToTheMessageThread)
{
    auto* const messageManager = juce::MessageManager::getInstance();
    const auto live = [] { return DeferredChangeMessages::live(); };
    // Dispatches until `count` timers are left, for at most two seconds.
    const auto dispatchUntil = [&] (int count)
    {
        for (int i = 0; i < 200 && live() != count; ++i)
            messageManager->runDispatchLoopUntil (10);
        return live();
    };
    const int before = dispatchUntil (0);
    {
        auto p = std::make_unique<TrelvaneAudioProcessor>();
        std::thread ([&] { p->setParameter (3, 0.3f); p.reset(); }).join();
        EXPECT_EQ (live(), before + 1) << "not deleted on the host's thread";
        EXPECT_EQ (dispatchUntil (before), before) << "deleted on the message thread";
    }

    // Destroyed while the message thread is dispatching, its timers firing.
    for (int round = 0; round < 20; ++round)
    {
        auto p = std::make_unique<TrelvaneAudioProcessor>();
        std::thread host ([&]
        {
            p->setParameter (3, 0.1f * (float) (round % 10));
            std::this_thread::sleep_for (std::chrono::milliseconds (round % 5 * 5));
            p.reset();
        });
        messageManager->runDispatchLoopUntil (30);
        host.join();
    }
    EXPECT_EQ (dispatchUntil (before), before);

    // Destroyed on the message thread: at once.
    {
        auto p = std::make_unique<TrelvaneAudioProcessor>();
        EXPECT_EQ (live(), before + 1);
    }
    EXPECT_EQ (live(), before);
}

// Level in dB of everything that comes out for a stereo tone at `hz` (left
// at full and right at half amplitude, so that the tone has a component on
// every band's axis but one), measured after the filters have settled.
double toneLevelDb (TrelvaneAudioProcessor& p, double hz)
{
    const double rate = 48000.0;
    const int blockSize = 480, settleBlocks = 20, measureBlocks = 20;
    p.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double in = 0.0, out = 0.0;
    for (int b = 0; b < settleBlocks + measureBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float s = 0.1f * (float) std::sin (2.0 * M_PI * hz * (b * blockSize + i) / rate);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.5f * s);
        }
        if (b >= settleBlocks)
            for (int i = 0; i < blockSize; ++i)
                in += juce::square ((double) buffer.getSample (0, i)) + juce::square ((double) buffer.getSample (1, i));
        p.processBlock (buffer, midi);
        if (b >= settleBlocks)
            for (int i = 0; i < blockSize; ++i)
                out += juce::square ((double) buffer.getSample (0, i)) + juce::square ((double) buffer.getSample (1, i));
    }
    return 10.0 * std::log10 (out / in);
}

// A value outside 0 to 1 is stored limited to 0 or 1, whichever way it comes
// in: the stored value, what the host reads back, what the saved state
// records and what plays are those of the limited value. Unlimited, an LV2
// host's level1 = 3 played +99.8 dB louder, and the saved state then read
// back 1, so the reopened session played 40 dB quieter.
TEST (Parameters, ValuesOutsideTheRangeAreLimitedOnEveryPathIn)
{
    // The framework's parameter object tells its listeners the value it was
    // given, whatever was stored; the wrappers call it only with the host's
    // own value (the LV2 wrapper ignoring the notice), so only the
    // processor's own notice is checked.
    struct Path
    {
        const char* name;
        std::function<void (TrelvaneAudioProcessor&, int, float)> write;
        size_t notices;
        bool listenersHearTheStoredValue;
    };
    const Path paths[] = {
        { "setParameter", [] (TrelvaneAudioProcessor& p, int i, float v) { p.setParameter (i, v); }, 0, true },
        { "setParameterNotifyingHost", [] (TrelvaneAudioProcessor& p, int i, float v) { p.setParameterNotifyingHost (i, v); }, 1, true },
        { "parameter object setValue", [] (TrelvaneAudioProcessor& p, int i, float v) { juce::LegacyAudioParameter (p, i).setValue (v); }, 0, true },
        { "parameter object setValueNotifyingHost",
          [] (TrelvaneAudioProcessor& p, int i, float v) { juce::LegacyAudioParameter (p, i).setValueNotifyingHost (v); }, 1, false },
    };
    const float given[] = { -1.0f, 1.5f, 3.0f, 1e30f };
    constexpr double toleranceDb = 0.01;

    struct Heard : juce::AudioProcessorListener
    {
        std::vector<float> values;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float v) override { values.push_back (v); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    for (int index = 0; index < 40; ++index)
        for (const float value : given)
            for (const auto& path : paths)
            {
                const auto id = ParameterStore::getName (index).toString();
                const double limited = value < 0.0f ? 0.0 : 1.0;
                SCOPED_TRACE (id + " = " + juce::String (value) + " through " + path.name);

                // Each band boosts at its frequency, so that its other values
                // change what plays at the tone's frequency.
                const int band = ParameterTable::bandOf (index);
                const double toneHz = BandSettings::designFrequency (ParameterTable::defaultValue (ParameterTable::indexOf (band, ParameterTable::freq)));
                TrelvaneAudioProcessor written, reference;
                for (auto* p : { &written, &reference })
                    p->setParameter (ParameterTable::indexOf (band, ParameterTable::gain), 0.8f);

                Heard heard;
                written.addListener (&heard);
                path.write (written, index, value);
                written.removeListener (&heard);
                reference.setParameter (index, (float) limited);

                EXPECT_EQ (written.getStoredParameterValue (index), limited);
                EXPECT_EQ (written.getParameter (index), (float) limited);
                EXPECT_EQ (heard.values.size(), path.notices);
                if (path.listenersHearTheStoredValue)
                {
                    for (const float v : heard.values)
                        EXPECT_EQ (v, (float) limited) << "what the listeners heard";
                }

                juce::MemoryBlock saved;
                written.getStateInformation (saved);
                const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9));
                ASSERT_NE (xml, nullptr);
                EXPECT_EQ (xml->getStringAttribute (ParameterStore::getName (index)).getDoubleValue(), limited) << "in the saved state";

                const double writtenDb = toneLevelDb (written, toneHz);
                const double referenceDb = toneLevelDb (reference, toneHz);
                EXPECT_NEAR (writtenDb, referenceDb, toleranceDb) << "tone at " << toneHz << " Hz";
            }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
