#pragma once

#include "dsp/BandChain.h"
#include "dsp/DryWetFade.h"
#include "dsp/PolyphaseHalfBand.h"
#include "dsp/StereoSampleRing.h"
#include "state/ABComparison.h"
#include "state/EditHistory.h"
#include "state/ParameterStore.h"
#include "state/PresetFile.h"
#include "state/ProgramBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <vector>

class DeferredChangeMessages;

// The plug-in's processor: five rotated-axis bands at twice the host rate,
// forty parameters in the framework's index-based interface, ten programs and
// the saved state.
//
// Threads: setParameter may run on the audio thread (automation) and on the
// message thread (editor) while the audio thread processes and the host saves.
// Values live in atomic entries of the program bank. At the start of each
// block the audio thread takes a whole snapshot of them (never half of a
// program change or a restore) and hands it to the bands as their targets,
// which they glide to (see BandChain); it never waits.
class TrelvaneAudioProcessor : public juce::AudioProcessor,
                               public juce::ChangeBroadcaster
{
public:
    TrelvaneAudioProcessor();
    ~TrelvaneAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Ends every change in flight: the next block starts at the settings.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass (VST3 bypass parameter, LV2 "enabled" port; the
    // processor has no bypass parameter of its own, so the wrappers call
    // this while bypassed): crossfades to the input and back, with no
    // latency. The bands keep running, so that they are current when the
    // bypass ends.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;
    // The same bypass for a wrapper that has its own bypass switch and calls
    // processBlock whatever its state (the CLAP entry): processBlock then
    // fades as processBlockBypassed does. Any thread; taken at the next block.
    void setBypassedByHost (bool bypassed) noexcept { bypassedByHost.store (bypassed, std::memory_order_relaxed); }
    // The VST3's bypass switch, handed to the VST3 wrapper while it sets up
    // its parameters and null from then on (see the constructor); null in
    // the other formats, whose wrappers keep their own.
    juce::AudioProcessorParameter* getBypassParameter() const override;
    // The VST3 wrapper's first call after setting up its parameters.
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Trelvane"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    // The framework's index-based parameter interface.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    int getNumParameters() override;
    float getParameter (int index) override;
    // Stores value limited to 0 to 1 (a value that is not a finite number
    // is ignored), from any thread. Every way in (the framework's parameter
    // objects, the wrappers, the editor, programs and state) ends here or
    // in the state reader, which limits the same way.
    void setParameter (int index, float value) override;
    // Hides the framework's version, which is not virtual, so that listeners
    // (and through them the host) hear the value that was stored rather than
    // the one given, and hear nothing of a value that is ignored.
    void setParameterNotifyingHost (int index, float value);
    // Also hide the framework's versions, for the editor's history: every
    // editor write is inside a gesture, and the gestures open at once make
    // one undoable step (see EditHistory), from the first begin to the last
    // end. The host never calls these; its edits and automation arrive
    // through setParameter and are never steps.
    void beginParameterChangeGesture (int index);
    void endParameterChangeGesture (int index);
    // The readable name and value text (see ParameterText).
    const juce::String getParameterName (int index) override;
    // The LV2 wrapper makes each parameter's URI from this; the others keep
    // the framework's answer, so that the VST3 parameter ids never change.
    juce::String getParameterID (int index) override;
    const juce::String getParameterText (int index) override;
    float getParameterDefaultValue (int index) override;
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    int findParameterIndex (const juce::String& id) const;
    // Whether the stored bypass or solo value of band (0-based) switches the
    // band the way the engine reads it, from the full stored value.
    bool isBandBypassSet (int band) const;
    bool isBandSoloSet (int band) const;
    // The stored value at index in its full 64-bit form (0 for an index
    // outside the list), for views that must match the engine exactly.
    double getStoredParameterValue (int index) const;

    // The stored values of band (0-based) from which its filter last took a
    // design. A type value without a design, or values that give no stable
    // filter, leave the band playing that earlier design; a view of the sound
    // needs it to show what plays. Any thread; never waits on the audio thread.
    BandParameters getLastDesignedParameters (int band) const;

    // Editor settings kept for the life of this instance (not saved): whether
    // the map panel is open, and the user's enlargement of the window.
    bool editorMapOpen = false;
    double editorScale = 1.0;

    // The stereo analyser's feed. The audio thread copies each block's input
    // (before the bands) or output (after them and the host's bypass) into a
    // lock-free ring that the editor's map reads and analyses; with the tap
    // off it copies nothing. Set by the reader (any one thread), taken at the
    // next block.
    enum class AnalyserTap
    {
        off,
        input,
        output
    };
    void setAnalyserTap (AnalyserTap tap) noexcept { analyserTap.store (tap, std::memory_order_release); }
    AnalyserTap getAnalyserTap() const noexcept { return analyserTap.load (std::memory_order_acquire); }
    // The one reader's end of the ring (the writer is the audio thread).
    StereoSampleRing& getAnalyserRing() noexcept { return analyserRing; }
    // What the map's analyser switch shows (the editor's setting, kept for
    // the life of this instance like the map's; not saved).
    AnalyserTap editorAnalyserSource = AnalyserTap::off;

    // The map's Ctrl-hold audition: while a band (0-based) is auditioned,
    // the engine plays as if that band alone were soloed, with the usual solo
    // crossfade in and out; -1 (or any index outside the bands) ends it. A
    // listening override only: no parameter changes, so nothing is stored,
    // saved, automated, undone or told to the host, and a solo the host
    // changes meanwhile is what plays after it. Set by the editor (any one
    // thread), taken at the next block.
    void setAuditionedBand (int band) noexcept;
    int getAuditionedBand() const noexcept { return auditionedBand.load (std::memory_order_relaxed); }
    float getParameterValue (const juce::String& id) const;

    // The editor's undo and redo, A/B comparison and presets, kept for the
    // life of this instance (closing the editor keeps them). Message thread
    // only. Each change reaches the host as one change per parameter that
    // differs, inside one gesture; A/B and presets are steps of the history.
    // Undo and redo while a gesture is open do nothing. A program change or a
    // restored state starts a fresh history, and A/B afresh from the settings
    // then in effect: a step or the setting aside would otherwise be written
    // into other settings wherever a value merely coincides.
    bool undoEdit();
    bool redoEdit();
    bool canUndoEdit();
    bool canRedoEdit();
    // Makes the other of A and B the values in effect.
    void switchComparison();
    // The inactive one of A and B becomes a copy of the values in effect.
    void copyComparisonToOther();
    const ABComparison& getComparison();
    // The forty values in effect, and putting a whole set in effect (a preset).
    PresetFile::Values getValuesInEffect() const;
    void putValuesInEffect (const PresetFile::Values& values);

    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation, telling whether the block was taken: a block that
    // cannot be read changes nothing and returns false. For wrappers that can
    // report a failed restore to their host (CLAP).
    bool restoreState (const void* data, int sizeInBytes);

    static constexpr int numPrograms = 10;

    // The audio thread's view of the bands, for tests and tools that run the
    // processor synchronously. Reflects every parameter change once a block
    // has started (or prepareToPlay has run) after it.
    const BandChain& getBandChain() const { return bands; }
    float getOversampledRate() const { return oversampledRate.load(); }

    // Makes the engine run with the given vector width from its next block,
    // if the processor supports it (returns false otherwise). For tests and
    // the benchmark, which compare the paths; safe from any thread.
    bool useVectorPath (BandChain::VectorPath path);

private:
    static double limitedToRange (float value);
    void process (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void storeParameter (int index, double value);
    // The values the snapshot holds become the engine's targets: they glide
    // there, or jump at once (at start-up, after prepareToPlay or reset).
    enum class Change
    {
        glide,
        jump
    };
    void applyParameterSnapshot (Change change);
    void sendOrDeferChangeMessage();
    // Under LV2 only, and never on the audio thread: tells the host all forty
    // values (after the plug-in starts, a restore or a program change).
    void announceValuesToLv2Host();


    // The editor's history (message thread only). A step is open from the
    // first editor gesture (or own multi-parameter write) to the last end.
    void openEditStep();
    void closeEditStepIfDone();
    // Stores the full 64-bit value (unlike the 32-bit parameter interface,
    // so that undo and A/B give back exactly what was there), tells the
    // host, and notes the change in an open step.
    void storeFromEditor (int index, double value);
    // Writes every (index, value) inside one gesture, as one step.
    void writeAsOneGesture (const std::vector<std::pair<int, double>>& writes);
    void replay (const EditHistory::Step& step, bool undo);
    // Clears the history and A/B if the settings were replaced since the
    // last call. Each message-thread entry to them calls it first.
    void forgetEditsIfSettingsReplaced();
    EditHistory editHistory;
    ABComparison comparison;
    std::bitset<ParameterTable::numParameters> openEditorGestures;
    int ownWritesUnderway = 0;
    bool replayingHistory = false;
    // Counts program changes and restored states. Hosts call those from
    // threads of their choosing (some from the audio thread), so they only
    // count, without a lock or an allocation; the message thread clears the
    // history and A/B when it next touches them.
    std::atomic<juce::uint32> settingsReplaced { 0 };
    juce::uint32 settingsReplacedSeen = 0;

    // Audio thread only (and prepareToPlay, which never overlaps a block).
    BandChain bands;
    ProgramBank::Snapshot audioSnapshot;
    juce::uint32 audioWritesSeen = ProgramBank::noWritesSeen;
    std::array<BandParameters, BandChain::numBands> appliedBandParameters {};
    // The stored solo flags of the last whole snapshot, and the audition the
    // targets were last made with; the targets' solo flags are these unless
    // a band is auditioned.
    std::array<bool, BandChain::numBands> storedSoloFlags {};
    int appliedAudition = -1;
    double appliedRate = 0.0;
    DryWetFade hostBypassFade;
    // The input of the samples in hand while the host's bypass fades or
    // holds (sized in prepareToPlay; longer blocks go in parts).
    std::vector<float> dryLeft, dryRight;

    // A third of a second at 48 kHz (two and a half of the map's reads at
    // 192 kHz; the map reads thirty times a second). Small, so that the
    // audio thread's copy stays in cache: with 65536 frames the feeding
    // block cost about 2 % more than one without; at this size the two are
    // within the benchmark's noise.
    StereoSampleRing analyserRing { 1 << 14 };
    std::atomic<AnalyserTap> analyserTap { AnalyserTap::off };
    std::atomic<int> auditionedBand { -1 };

    std::atomic<float> oversampledRate { 88200.0f };
    std::atomic<bool> settleAtNextBlock { true };
    std::atomic<bool> bypassedByHost { false };
    std::atomic<BandChain::VectorPath> requestedVectorPath { BandChain::fastestPath() };

    // Written by the audio thread (and by prepareToPlay, which never runs
    // beside it), as a sequence lock per band: odd
    // while the six values are being replaced.
    struct DesignRecord
    {
        std::atomic<juce::uint32> sequence { 0 };
        std::array<std::atomic<double>, 6> values {};
    };
    std::array<DesignRecord, BandChain::numBands> lastDesigns;
    // Bands whose values changed since their last trial design, and the host
    // samples since the last trial (at most designCheckInterval).
    std::array<bool, BandChain::numBands> designCheckPending {};
    static constexpr int designCheckInterval = 512;
    int samplesSinceDesignCheck = designCheckInterval;
    void recordPendingDesigns (int numSamples) noexcept;
    void recordDesign (int band, const BandParameters& parameters) noexcept;

    std::unique_ptr<PolyphaseHalfBand> upsamplerLeft, upsamplerRight, downsamplerLeft, downsamplerRight;

    // The ten programs; the current one holds the values in effect.
    ProgramBank programs;
    const ParameterStore defaultParameterValues;

    std::unique_ptr<DeferredChangeMessages> deferredChangeMessages;

    // The VST3's bypass switch, owned here rather than by the wrapper (see
    // the constructor); the wrapper reads and writes it as its own.
    std::unique_ptr<juce::AudioParameterBool> vst3Bypass;
    std::atomic<bool> offeringVst3Bypass { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrelvaneAudioProcessor)
};
