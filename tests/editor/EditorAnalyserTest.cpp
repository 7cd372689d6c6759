// The stereo analyser on the map, and the map's two modifier gestures:
// Shift-click to bring the nearest band to a point, Ctrl-hold to hear a band
// alone while the mouse is held.
#include "EditorTestSupport.h"

#include "dsp/BandSettings.h"
#include "state/ParameterTable.h"
#include "support/PannedSignals.h"

#include <algorithm>
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>
#include <cstdlib>

using namespace editortest;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using Tap = TrelvaneAudioProcessor::AnalyserTap;

struct AnalyserEditor : public OpenMapEditor
{
    double stored (const juce::String& id) { return processor.getStoredParameterValue (processor.findParameterIndex (id)); }

    juce::Point<float> handleOf (int band)
    {
        return { map().xOfFrequency (BandSettings::designFrequency (stored ("freq" + juce::String (band)))),
                 map().yOfDirection (BandSettings::angleRadians (stored ("angle" + juce::String (band)))) };
    }

    // Plays a signal through the processor in blocks, as a host would while
    // the editor is open, and lets the map's analyser read it.
    void play (const StereoSignal& s)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (size_t start = 0; start + 512 <= s.size(); start += 512)
        {
            buffer.copyFrom (0, 0, s.left.data() + start, 512);
            buffer.copyFrom (1, 0, s.right.data() + start, 512);
            processor.processBlock (buffer, midi);
            if ((start / 512) % 8 == 0)
                map().refreshAnalyser();
        }
        map().refreshAnalyser();
    }

    // Brightness (0 to 1) of the map as drawn around a point of the plot
    // (the brightest pixel within two pixels of it).
    float brightnessAt (juce::Point<float> p)
    {
        const auto picture = map().createComponentSnapshot (map().getLocalBounds());
        if (const char* dir = std::getenv ("TRELVANE_ANALYSER_CAPTURE"))
        {
            juce::FileOutputStream out { juce::File (juce::String (dir)) };
            out.setPosition (0); out.truncate();
            juce::PNGImageFormat().writeImageToStream (picture, out);
        }
        float brightest = 0.0f;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                brightest = std::max (brightest, picture.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy).getBrightness());
        return brightest;
    }

    juce::Point<float> pointOf (double hz, double mapDegrees)
    {
        return { map().xOfFrequency (hz), map().yOfDirection (phiOfMapDegrees (mapDegrees)) };
    }

    // Band 1 soloed, boosting a 1 kHz tone in the left channel by 12 dB (a
    // peak on the left axis); the other bands flat, as by default. Bands 1
    // to 3 have their axes on the left channel, so that a soloed band passes
    // all of the tone (a soloed band drops what lies across its axis).
    void soloBand1BoostingTheTone()
    {
        processor.setParameter (processor.findParameterIndex ("gain1"), 0.8f);
        processor.setParameter (processor.findParameterIndex ("freq1"), (float) (std::log (toneHz / 16.0) / std::log (1375.0)));
        for (const auto* angle : { "angle1", "angle2", "angle3" })
            processor.setParameter (processor.findParameterIndex (angle), 0.0f);
        processor.setParameterNotifyingHost (processor.findParameterIndex ("solo1"), 1.0f);
        deliverPendingMessages();
        map().refreshIfStale();
        host.clear();
    }

    // What a listener hears of that tone (0.1 in the left channel only), in
    // dB against the input, after a quarter of a second for any crossfade.
    double toneLevelDb()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double in = 0.0, out = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, (float) (0.1 * std::sin (2.0 * M_PI * toneHz * (double) toneSample++ / 48000.0)));
                buffer.setSample (1, i, 0.0f);
            }
            const bool measured = block >= 24;
            if (measured)
                in += buffer.getRMSLevel (0, 0, 512) * buffer.getRMSLevel (0, 0, 512);
            processor.processBlock (buffer, midi);
            if (measured)
                for (int channel = 0; channel < 2; ++channel)
                    out += buffer.getRMSLevel (channel, 0, 512) * buffer.getRMSLevel (channel, 0, 512);
        }
        return 10.0 * std::log10 (out / in);
    }

    void ctrlPress (juce::Point<float> at)
    {
        map().mouseDown (mouseEvent (map(), at, at, ctrlHeld));
    }

    bool anySoloWasTold() const
    {
        for (const auto& event : host.events)
            if (ParameterTable::fieldOf (event.index) == ParameterTable::solo)
                return true;
        return false;
    }

    static constexpr double toneHz = 1000.0;
    const juce::ModifierKeys ctrlHeld { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier };
    juce::int64 toneSample = 0;
};

// The switch chooses what the audio thread copies; closing the map or the
// editor stops it, reopening the map takes up the chosen source again.
TEST_F (AnalyserEditor, SwitchTapsOnlyWhileTheMapIsOpen)
{
    EXPECT_EQ (processor.getAnalyserTap(), Tap::off) << "off until switched on";

    find<juce::Button> ("analyserInput").triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (processor.getAnalyserTap(), Tap::input);
    find<juce::Button> ("analyserOutput").triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (processor.getAnalyserTap(), Tap::output);
    EXPECT_FALSE (find<juce::Button> ("analyserInput").getToggleState());

    editor->setMapOpen (false);
    EXPECT_EQ (processor.getAnalyserTap(), Tap::off) << "map closed: nothing copied, nothing analysed";
    EXPECT_FALSE (map().getAnalyserLayer().isRunning());
    editor->setMapOpen (true);
    EXPECT_EQ (processor.getAnalyserTap(), Tap::output);

    find<juce::Button> ("analyserOff").triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (processor.getAnalyserTap(), Tap::off);

    find<juce::Button> ("analyserInput").triggerClick();
    deliverPendingMessages();
    editor.reset();
    EXPECT_EQ (processor.getAnalyserTap(), Tap::off) << "editor closed";
    EXPECT_EQ (processor.editorAnalyserSource, Tap::input) << "the choice is kept for the next editor";
}

// Audio played while the map is open shows where it was panned: a 1 kHz
// tone at -25 deg is brightest there on the map, and its energy is found
// there by the layer's analysis.
TEST_F (AnalyserEditor, PlayedToneShowsAtItsFrequencyAndDirection)
{
    map().setAnalyserSource (Tap::input);
    const size_t length = 48000;
    StereoSignal s (length);
    s.addPanned (sineWave (length, 1000.0, 48000.0, 0.3), phiOfMapDegrees (-25.0));
    play (s);

    const auto* analysis = map().getAnalyserLayer().getAnalyser();
    ASSERT_NE (analysis, nullptr);
    int bestF = 0, bestRow = 0;
    for (int f = 0; f < analysis->numFrequencies(); ++f)
        for (int row = 0; row < DirectionAnalyser::numRows; ++row)
            if (analysis->averagePower (f, row) > analysis->averagePower (bestF, bestRow))
                bestF = f, bestRow = row;
    EXPECT_EQ (bestF, analysis->cellOfFrequency (1000.0));
    EXPECT_EQ (DirectionAnalyser::directionDegrees (bestRow), -25.0);

    // Drawn: brighter at the tone than at the same frequency elsewhere or at
    // another frequency in the same direction.
    const float atTone = brightnessAt (pointOf (1000.0, -25.0));
    // (Points clear of the grid lines.)
    EXPECT_GT (atTone, brightnessAt (pointOf (1000.0, 25.0)) + 0.2f);
    EXPECT_GT (atTone, brightnessAt (pointOf (150.0, -25.0)) + 0.2f);

    // The output tap with band 1 cutting the left side hard at 1 kHz: the
    // tone moves toward the right on the map.
    processor.setParameter (processor.findParameterIndex ("type1"), 1.0f / 7.0f);
    processor.setParameter (processor.findParameterIndex ("gain1"), 0.0f);
    processor.setParameter (processor.findParameterIndex ("freq1"), (float) (std::log (1000.0 / 16.0) / std::log (1375.0)));
    processor.setParameter (processor.findParameterIndex ("angle1"), 0.0f);
    map().setAnalyserSource (Tap::output);
    play (s);
    bestF = bestRow = 0;
    for (int f = 0; f < analysis->numFrequencies(); ++f)
        for (int row = 0; row < DirectionAnalyser::numRows; ++row)
            if (analysis->averagePower (f, row) > analysis->averagePower (bestF, bestRow))
                bestF = f, bestRow = row;
    // Left cut by 20 dB: tan phi grows tenfold, from tan 20 deg to about 74.6 deg (+29.6).
    EXPECT_NEAR (DirectionAnalyser::directionDegrees (bestRow), 29.6, 1.5);
}

// Shift-click on empty map: the band whose handle is nearest comes to the
// point, frequency and angle each inside one gesture, written once.
TEST_F (AnalyserEditor, ShiftClickBringsTheNearestBandThere)
{
    map().refreshIfStale();
    // Near band 2's handle, but off it.
    const auto target = handleOf (2) + juce::Point<float> (30.0f, 25.0f);
    int nearest = 1;
    for (int band = 1; band <= 5; ++band)
        if (handleOf (band).getDistanceFrom (target) < handleOf (nearest).getDistanceFrom (target))
            nearest = band;
    ASSERT_EQ (nearest, 2) << "the point chosen is nearest band 2";

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    map().mouseDown (mouseEvent (map(), target, target, shift));
    map().mouseUp (mouseEvent (map(), target, target, shift));
    deliverPendingMessages();
    map().refreshIfStale();

    EXPECT_NEAR (handleOf (2).x, target.x, 0.5f);
    EXPECT_NEAR (handleOf (2).y, target.y, 0.5f);
    const int freq2 = processor.findParameterIndex ("freq2"), angle2 = processor.findParameterIndex ("angle2");
    EXPECT_EQ (host.gestureBegins, (std::vector<int> { freq2, angle2 }));
    EXPECT_EQ (host.gestureEnds, (std::vector<int> { freq2, angle2 }));
    ASSERT_EQ (host.events.size(), 6u);
    EXPECT_EQ (host.events[2].kind, HostRecorder::Event::change);
    EXPECT_EQ (host.events[3].kind, HostRecorder::Event::change);

    // Without Shift, a click away from the handles changes nothing.
    host.clear();
    const auto elsewhere = handleOf (4) + juce::Point<float> (-30.0f, 20.0f);
    map().mouseDown (mouseEvent (map(), elsewhere, elsewhere));
    map().mouseUp (mouseEvent (map(), elsewhere, elsewhere));
    EXPECT_TRUE (host.changes.empty());
}

// Ctrl-hold a handle: only that band is heard while the mouse is held, and
// the handle still drags; on release what plays is what the solo parameters
// say, which the hold never wrote (here band 1 was soloed before, and the
// host soloes band 2 during the hold). The host hears only the drag.
TEST_F (AnalyserEditor, CtrlHoldLetsTheBandAloneBeHeardAndWritesNoSolo)
{
    soloBand1BoostingTheTone();
    EXPECT_NEAR (toneLevelDb(), 12.0, 1.0) << "band 1 soloed";

    const auto at = handleOf (3);
    ctrlPress (at);
    EXPECT_NEAR (toneLevelDb(), 0.0, 1.0) << "held: band 3 alone, flat at 1 kHz";
    for (int band = 1; band <= 5; ++band)
        EXPECT_EQ (processor.isBandSoloSet (band - 1), band == 1) << "held, stored solo of band " << band;

    // The handle drags while held; the audition goes on.
    const auto dragged = at + juce::Point<float> (20.0f, 0.0f);
    const double freq3Before = stored ("freq3");
    map().mouseDrag (mouseEvent (map(), dragged, at, ctrlHeld));
    EXPECT_GT (stored ("freq3"), freq3Before);
    EXPECT_NEAR (toneLevelDb(), 0.0, 1.0) << "dragged while held";

    processor.setParameter (processor.findParameterIndex ("solo2"), 1.0f);
    map().mouseUp (mouseEvent (map(), dragged, at, ctrlHeld));
    EXPECT_EQ (processor.getAuditionedBand(), -1);
    EXPECT_NEAR (toneLevelDb(), 12.0, 1.0) << "released: bands 1 and 2 soloed, band 1 boosts";
    for (int band = 1; band <= 5; ++band)
        EXPECT_EQ (processor.isBandSoloSet (band - 1), band == 1 || band == 2) << "released, band " << band;

    EXPECT_FALSE (anySoloWasTold());
    const int freq3 = processor.findParameterIndex ("freq3");
    EXPECT_EQ (host.gestureBegins, (std::vector<int> { freq3 }));
    EXPECT_EQ (host.gestureEnds, (std::vector<int> { freq3 }));
}

// A session saved while a band is auditioned is the one saved before: no
// solo of the audition in it.
TEST_F (AnalyserEditor, SessionSavedWhileAuditioningHoldsNoSolo)
{
    soloBand1BoostingTheTone();
    juce::MemoryBlock before, held;
    processor.getStateInformation (before);

    ctrlPress (handleOf (3));
    EXPECT_NEAR (toneLevelDb(), 0.0, 1.0) << "held: band 3 alone";
    processor.getStateInformation (held);
    EXPECT_EQ (held, before);

    TrelvaneAudioProcessor reopened;
    reopened.setStateInformation (held.getData(), (int) held.getSize());
    for (int band = 1; band <= 5; ++band)
        EXPECT_EQ (reopened.isBandSoloSet (band - 1), band == 1) << "reopened, band " << band;
    EXPECT_EQ (reopened.getAuditionedBand(), -1);
}

// Closing the map or the editor while the mouse is held (the release never
// arrives) ends the audition: what plays is the stored solos again.
TEST_F (AnalyserEditor, ClosingTheMapOrEditorEndsTheAudition)
{
    soloBand1BoostingTheTone();
    const std::pair<const char*, std::function<void()>> closings[] = {
        { "map closed", [this] { editor->setMapOpen (false); } },
        { "editor closed", [this] { editor.reset(); } },
    };
    for (const auto& [what, closeNow] : closings)
    {
        editor->setMapOpen (true);
        map().refreshIfStale();
        ctrlPress (handleOf (3));
        EXPECT_NEAR (toneLevelDb(), 0.0, 1.0) << what << ": held, band 3 alone";

        closeNow();
        EXPECT_EQ (processor.getAuditionedBand(), -1) << what;
        EXPECT_NEAR (toneLevelDb(), 12.0, 1.0) << what;
    }
    EXPECT_FALSE (anySoloWasTold());
}

// A Ctrl-hold audition is a momentary listen, not an edit. After
// it, undo must not bring back a solo the user never set (nor should the
// audition have become undo steps at all).
TEST_F (AnalyserEditor, AuditionLeavesNothingToUndo)
{
    processor.setParameterNotifyingHost (processor.findParameterIndex ("solo1"), 1.0f);
    deliverPendingMessages();
    map().refreshIfStale();
    const bool couldUndoBefore = processor.canUndoEdit();

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
    const auto at = handleOf (3);
    map().mouseDown (mouseEvent (map(), at, at, ctrl));
    map().mouseUp (mouseEvent (map(), at, at, ctrl));
    deliverPendingMessages();

    EXPECT_EQ (processor.canUndoEdit(), couldUndoBefore) << "the audition added undo steps";
    processor.undoEdit();
    for (int band = 1; band <= 5; ++band)
        EXPECT_EQ (processor.isBandSoloSet (band - 1), band == 1) << "after one undo, band " << band;
}

// In a real window on an X display, with audio playing at the pace of real
// time: the map repaints for the analyser, but no more than thirty times a
// second. (Skipped without a display; run the binary under xvfb-run.)
TEST (AnalyserWindow, LiveMapRepaintsAtMostThirtyTimesASecond)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    // Without a window manager some atoms are missing and property requests
    // on them fail harmlessly; Xlib's default handler would end the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    TrelvaneAudioProcessor processor;
    processor.prepareToPlay (48000, 512);
    TrelvaneAudioProcessorEditor editor (processor);
    editor.setMapOpen (true);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& map = *editor.getMapPanel();
    map.setAnalyserSource (Tap::input);

    // A tone whose direction sweeps across the field, in real time.
    std::atomic<bool> playing { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto due = std::chrono::steady_clock::now();
        for (long position = 0; playing.load(); position += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const double t = (double) (position + i) / 48000.0;
                const double phi = 0.785 + 0.78 * std::sin (t * 2.0);
                const double x = 0.3 * std::sin (2.0 * M_PI * 2000.0 * t);
                buffer.setSample (0, i, (float) (std::cos (phi) * x));
                buffer.setSample (1, i, (float) (std::sin (phi) * x));
            }
            processor.processBlock (buffer, midi);
            due += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (due);
        }
    });

    deliverPendingMessages (500);
    const int framesBefore = map.getFramesPainted();
    const auto cpuBefore = std::clock();
    const auto start = std::chrono::steady_clock::now();
    deliverPendingMessages (4000);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const double cpuPercent = 100.0 * (double) (std::clock() - cpuBefore) / CLOCKS_PER_SEC / seconds;
    const double framesPerSecond = (map.getFramesPainted() - framesBefore) / seconds;
    playing = false;
    audio.join();
    editor.removeFromDesktop();

    std::printf ("map with the analyser on, in a window: %.1f frames per second, %.1f %% of one core (this process, audio included)\n",
                 framesPerSecond, cpuPercent);
    EXPECT_LE (framesPerSecond, 30.5);
    EXPECT_GE (framesPerSecond, 10.0) << "the picture follows the sound";
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
