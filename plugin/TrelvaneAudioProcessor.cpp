#include "plugin/TrelvaneAudioProcessor.h"

#include "editor/TrelvaneAudioProcessorEditor.h"
#include "plugin/DeferredChangeMessages.h"
#include "plugin/HostParameter.h"
#include "state/ParameterText.h"
#include "state/StateBlock.h"

#include <cmath>
#include <cstring>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// Room for a whole announced block, even, and never empty.
size_t dryCapacityFor (int samplesPerBlock)
{
    return (size_t) ((juce::jmax (samplesPerBlock, 512) + 1) / 2 * 2);
}

BandParameters bandParametersOf (const ProgramBank::Snapshot& snapshot, int band)
{
    return ParameterTable::bandParameters (band, [&] (int index) { return snapshot.values[(size_t) index]; });
}

// Bit for bit, so that a value written again unchanged costs no redesign and
// a NaN compares equal to itself.
bool sameBits (const BandParameters& a, const BandParameters& b)
{
    return std::memcmp (&a, &b, sizeof (BandParameters)) == 0;
}
} // namespace

TrelvaneAudioProcessor::TrelvaneAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    upsamplerLeft = std::make_unique<PolyphaseHalfBand>();
    upsamplerRight = std::make_unique<PolyphaseHalfBand>();
    downsamplerLeft = std::make_unique<PolyphaseHalfBand>();
    downsamplerRight = std::make_unique<PolyphaseHalfBand>();

    dryLeft.resize (dryCapacityFor (0));
    dryRight.resize (dryCapacityFor (0));

    // Before the first prepareToPlay the bands already hold the settings the
    // defaults give, at a harmless rate.
    applyParameterSnapshot (Change::jump);

    deferredChangeMessages = std::make_unique<DeferredChangeMessages> (*this);

    // The forty as parameter objects, so that hosts get the text of any value
    // and can have typed text read (see HostParameter), with the ids each
    // wrapper derived from the index-based interface before: the LV2's URIs
    // end in the name, the VST3's and CLAP's ids are the hash of the index
    // as text. Not grouped: groups would give the VST3's parameters units
    // and the LV2's description groups that they never had.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        addParameter (new HostParameter (*this, i, wrapperType == wrapperType_LV2 ? ParameterStore::getName (i).toString()
                                                                                  : juce::String (i)));

    // With parameter objects the VST3 wrapper would number the bypass switch
    // it adds 'byps' instead of 40 (the number of parameters), the number it
    // gave it with the index-based interface; automation of the switch in
    // saved sessions names 40. A switch the processor supplies is numbered by
    // the hash of its id, and the one-character text "(" (character 40)
    // hashes to 40. It is supplied only while the wrapper sets up its
    // parameters, which it does on creating the processor, before its first
    // other call (setPlayHead): from then on the wrapper treats the switch as
    // its own, as before. It keeps the switch's value in its record after
    // the processor's saved block (a processor's own switch would be left out
    // of it, so hosts would lose the bypass on reopening) and calls
    // processBlockBypassed while it is on.
    // This leans on the order of calls inside this version of the framework's
    // VST3 wrapper; another version must be checked again (the hosted VST3
    // tests of the bypass and the parameter numbers show it).
    static_assert (JUCE_VERSION == 0x070005, "check the VST3 bypass hand-over against this framework version");
    if (wrapperType == wrapperType_VST3)
    {
        vst3Bypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID (juce::String::charToString ((juce::juce_wchar) 40)),
                                                                 "Bypass", false);
        offeringVst3Bypass.store (true);
    }
}

juce::AudioProcessorParameter* TrelvaneAudioProcessor::getBypassParameter() const
{
    return offeringVst3Bypass.load() ? vst3Bypass.get() : nullptr;
}

void TrelvaneAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    offeringVst3Bypass.store (false);
    juce::AudioProcessor::setPlayHead (newPlayHead);
}

TrelvaneAudioProcessor::~TrelvaneAudioProcessor()
{
    DeferredChangeMessages::dispose (std::move (deferredChangeMessages));
}

//==============================================================================
void TrelvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A new rate redesigns every band at the next snapshot; the values stay
    // exactly as they are.
    oversampledRate.store ((float) (sampleRate * 2.0));

    const int samplesPerBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);
    dryLeft.assign (dryCapacityFor (samplesPerBlock), 0.0f);
    dryRight.assign (dryCapacityFor (samplesPerBlock), 0.0f);
    hostBypassFade.prepare (sampleRate);
    for (auto* sampler : { upsamplerLeft.get(), upsamplerRight.get(), downsamplerLeft.get(), downsamplerRight.get() })
        sampler->blockSize = samplesPerBlock;

    applyParameterSnapshot (Change::jump);
    settleAtNextBlock.store (true, std::memory_order_release);
    announceValuesToLv2Host();
}

void TrelvaneAudioProcessor::reset()
{
    settleAtNextBlock.store (true, std::memory_order_release);
}

void TrelvaneAudioProcessor::releaseResources() {}

void TrelvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, bypassedByHost.load (std::memory_order_relaxed));
}

void TrelvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void TrelvaneAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const int n = buffer.getNumSamples();

    if (n != upsamplerLeft->blockSize)
        for (auto* sampler : { upsamplerLeft.get(), upsamplerRight.get(), downsamplerLeft.get(), downsamplerRight.get() })
            sampler->blockSize = n;

    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    // Changes glide, except in the first block after prepareToPlay or reset:
    // a state restored before any audio applies from the first sample, and
    // the host's bypass too.
    const bool settle = settleAtNextBlock.exchange (false, std::memory_order_acq_rel);
    applyParameterSnapshot (settle ? Change::jump : Change::glide);
    recordPendingDesigns (n);
    if (settle)
        hostBypassFade.jumpTo (! hostBypassed);
    else
        hostBypassFade.setTarget (! hostBypassed);

    const auto path = requestedVectorPath.load (std::memory_order_relaxed);
    if (path != bands.getVectorPath())
        bands.useVectorPath (path);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // The analyser's copy: a plain copy into the ring, nothing else here.
    const auto tap = analyserTap.load (std::memory_order_relaxed);
    if (tap == AnalyserTap::input)
        analyserRing.write (left, right, (size_t) n);

    // Upsampling, the bands and downsampling in one pass over the block, both
    // channels side by side; the oversampled frames never reach memory. Any
    // filter or sampler memory that came out non-finite is zero afterwards.
    auto run = [this] (float* l, float* r, int count)
    {
        BandChain::addAntiDenormalOffset (l, count);
        BandChain::addAntiDenormalOffset (r, count);
        bands.processHostBlock (l, r, count, *upsamplerLeft, *upsamplerRight, *downsamplerLeft, *downsamplerRight);
    };

    if (hostBypassFade.isSteadyWet())
    {
        run (left, right, n);
    }
    else
    {
        // In parts of an even length, so that the offset falls where it falls
        // for the whole block.
        const int capacity = (int) dryLeft.size();
        for (int start = 0; start < n; start += capacity)
        {
            const int count = juce::jmin (capacity, n - start);
            std::copy (left + start, left + start + count, dryLeft.data());
            std::copy (right + start, right + start + count, dryRight.data());
            run (left + start, right + start, count);
            hostBypassFade.mix (dryLeft.data(), dryRight.data(), left + start, right + start, count);
        }
    }

    if (tap == AnalyserTap::output)
        analyserRing.write (left, right, (size_t) n);
}

void TrelvaneAudioProcessor::setAuditionedBand (int band) noexcept
{
    auditionedBand.store (band >= 0 && band < BandChain::numBands ? band : -1, std::memory_order_relaxed);
}

bool TrelvaneAudioProcessor::useVectorPath (BandChain::VectorPath path)
{
    if (! BandChain::supports (path))
        return false;
    requestedVectorPath.store (path, std::memory_order_relaxed);
    return true;
}

void TrelvaneAudioProcessor::applyParameterSnapshot (Change change)
{
    const double rate = (double) oversampledRate.load (std::memory_order_acquire);
    const bool rateChanged = rate != appliedRate;
    appliedRate = rate;

    // Without a new whole snapshot (nothing written, or a restore being
    // published right now) the last whole one stays the target.
    const bool taken = programs.tryTakeChangedSnapshot (audioSnapshot, audioWritesSeen);
    // The audition is read once per block, so a block never plays half of it.
    const int audition = auditionedBand.load (std::memory_order_relaxed);
    const bool auditionChanged = audition != appliedAudition;
    appliedAudition = audition;
    if (! taken && ! rateChanged && ! auditionChanged && change == Change::glide)
        return;

    BandChain::Targets targets;
    for (int band = 0; band < BandChain::numBands; ++band)
    {
        const auto parameters = taken ? bandParametersOf (audioSnapshot, band) : appliedBandParameters[(size_t) band];
        if (rateChanged || ! sameBits (parameters, appliedBandParameters[(size_t) band]))
        {
            appliedBandParameters[(size_t) band] = parameters;
            designCheckPending[(size_t) band] = true;
        }

        using namespace ParameterTable;
        targets[(size_t) band].parameters = parameters;
        targets[(size_t) band].bypass = taken ? BandSettings::bypassFlag (audioSnapshot.values[(size_t) indexOf (band, bypass)])
                                     : bands.targetOf (band).bypass;
        if (taken)
            storedSoloFlags[(size_t) band] = BandSettings::soloFlag (audioSnapshot.values[(size_t) indexOf (band, solo)]);
        // An audition solos its band alone through the bands' own solo
        // switch, so it fades in and out like a solo; the stored flags stay.
        targets[(size_t) band].solo = audition >= 0 ? band == audition : storedSoloFlags[(size_t) band];
    }

    // A new rate designs everything anew at once; so does the first block
    // after prepareToPlay or reset, so that a session starts at its settings.
    if (change == Change::glide && ! rateChanged)
        bands.setTargets (targets, rate);
    else
    {
        bands.jumpToTargets (targets, rate);
        samplesSinceDesignCheck = designCheckInterval; // the record follows at once
        recordPendingDesigns (0);
    }
}

void TrelvaneAudioProcessor::recordPendingDesigns (int numSamples) noexcept
{
    // A trial design costs about as much as a band's design; the record is
    // for the editor, which reads it a few dozen times a second, so values
    // that change every block (automation, a knob) are tried at most once
    // per interval, the latest values always.
    samplesSinceDesignCheck = std::min (samplesSinceDesignCheck + numSamples, designCheckInterval);
    if (samplesSinceDesignCheck < designCheckInterval)
        return;
    int tried = 0, bandOf[BandChain::numBands];
    BandParameters values[BandChain::numBands];
    for (int band = 0; band < BandChain::numBands; ++band)
    {
        if (! designCheckPending[(size_t) band])
            continue;
        designCheckPending[(size_t) band] = false;
        bandOf[tried] = band;
        values[tried++] = appliedBandParameters[(size_t) band];
    }
    if (tried == 0)
        return;
    bool gives[BandChain::numBands];
    BandChain::givesDesigns (values, tried, appliedRate, gives);
    for (int i = 0; i < tried; ++i)
        if (gives[i])
            recordDesign (bandOf[i], values[i]);
    samplesSinceDesignCheck = 0;
}

void TrelvaneAudioProcessor::recordDesign (int band, const BandParameters& p) noexcept
{
    auto& record = lastDesigns[(size_t) band];
    const double values[6] = { p.gain, p.freq, p.width, p.angle, p.level, p.type };
    const auto sequence = record.sequence.load (std::memory_order_relaxed);
    record.sequence.store (sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    for (size_t i = 0; i < 6; ++i)
        record.values[i].store (values[i], std::memory_order_relaxed);
    record.sequence.store (sequence + 2, std::memory_order_release);
}

BandParameters TrelvaneAudioProcessor::getLastDesignedParameters (int band) const
{
    const auto& record = lastDesigns[(size_t) band];
    double values[6];
    for (;;)
    {
        const auto before = record.sequence.load (std::memory_order_acquire);
        if ((before & 1) == 0)
        {
            for (size_t i = 0; i < 6; ++i)
                values[i] = record.values[i].load (std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_acquire);
            if (record.sequence.load (std::memory_order_relaxed) == before)
                break;
        }
        std::this_thread::yield();
    }

    // The record holds the six values in field order, as band 1's are stored.
    return ParameterTable::bandParameters (0, [&] (int field) { return values[field]; });
}

//==============================================================================
int TrelvaneAudioProcessor::getNumParameters()
{
    return ParameterStore::size();
}

float TrelvaneAudioProcessor::getParameter (int index)
{
    return ParameterTable::isValidIndex (index) ? (float) programs.getValue (index) : 0.0f;
}

void TrelvaneAudioProcessor::setParameter (int index, float value)
{
    // An index beyond the list changes nothing: the store keeps its forty
    // entries. Nor does a value that is not a finite number: it has no
    // meaning for any parameter, and a saved state holding one could not be
    // read back, so the whole project would reopen at its defaults.
    if (ParameterTable::isValidIndex (index) && std::isfinite (value))
        storeParameter (index, limitedToRange (value));
}

void TrelvaneAudioProcessor::setParameterNotifyingHost (int index, float value)
{
    if (! ParameterTable::isValidIndex (index) || ! std::isfinite (value))
        return;
    forgetEditsIfSettingsReplaced();
    const double before = programs.getValue (index);
    juce::AudioProcessor::setParameterNotifyingHost (index, (float) limitedToRange (value));
    editHistory.noteChange (index, before, programs.getValue (index));
}

//==============================================================================
void TrelvaneAudioProcessor::beginParameterChangeGesture (int index)
{
    if (! ParameterTable::isValidIndex (index))
        return;
    forgetEditsIfSettingsReplaced();
    openEditStep();
    openEditorGestures.set ((size_t) index);
    juce::AudioProcessor::beginParameterChangeGesture (index);
}

void TrelvaneAudioProcessor::endParameterChangeGesture (int index)
{
    if (! ParameterTable::isValidIndex (index))
        return;
    forgetEditsIfSettingsReplaced();
    juce::AudioProcessor::endParameterChangeGesture (index);
    openEditorGestures.reset ((size_t) index);
    closeEditStepIfDone();
}

void TrelvaneAudioProcessor::openEditStep()
{
    // Undo and redo replay a step; they are not steps themselves.
    if (! replayingHistory)
        editHistory.beginStep();
}

void TrelvaneAudioProcessor::closeEditStepIfDone()
{
    if (openEditorGestures.none() && ownWritesUnderway == 0 && editHistory.isStepOpen())
    {
        editHistory.endStep();
        // The editor's undo and redo buttons follow.
        sendOrDeferChangeMessage();
    }
}

void TrelvaneAudioProcessor::storeFromEditor (int index, double value)
{
    const double before = programs.getValue (index);
    storeParameter (index, juce::jlimit (0.0, 1.0, value));
    sendParamChangeMessageToListeners (index, (float) programs.getValue (index));
    editHistory.noteChange (index, before, programs.getValue (index));
}

void TrelvaneAudioProcessor::writeAsOneGesture (const std::vector<std::pair<int, double>>& writes)
{
    ++ownWritesUnderway;
    openEditStep();
    for (const auto& write : writes)
        beginParameterChangeGesture (write.first);
    for (const auto& [index, value] : writes)
        storeFromEditor (index, value);
    for (const auto& write : writes)
        endParameterChangeGesture (write.first);
    --ownWritesUnderway;
    closeEditStepIfDone();
}

PresetFile::Values TrelvaneAudioProcessor::getValuesInEffect() const
{
    PresetFile::Values values {};
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        values[(size_t) i] = programs.getValue (i);
    return values;
}

void TrelvaneAudioProcessor::putValuesInEffect (const PresetFile::Values& values)
{
    forgetEditsIfSettingsReplaced();
    std::vector<std::pair<int, double>> writes;
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        if (programs.getValue (i) != values[(size_t) i])
            writes.emplace_back (i, values[(size_t) i]);
    writeAsOneGesture (writes);
}

void TrelvaneAudioProcessor::switchComparison()
{
    forgetEditsIfSettingsReplaced();
    if (openEditorGestures.any())
        return;
    ++ownWritesUnderway;
    openEditStep();
    const auto before = comparison.getState();
    const auto next = comparison.switchOver (getValuesInEffect());
    editHistory.noteComparison (before, comparison.getState());
    putValuesInEffect (next);
    --ownWritesUnderway;
    closeEditStepIfDone();
}

void TrelvaneAudioProcessor::copyComparisonToOther()
{
    forgetEditsIfSettingsReplaced();
    if (openEditorGestures.any())
        return;
    ++ownWritesUnderway;
    openEditStep();
    const auto before = comparison.getState();
    comparison.copyToOther (getValuesInEffect());
    editHistory.noteComparison (before, comparison.getState());
    --ownWritesUnderway;
    closeEditStepIfDone();
}

const ABComparison& TrelvaneAudioProcessor::getComparison()
{
    forgetEditsIfSettingsReplaced();
    return comparison;
}

bool TrelvaneAudioProcessor::canUndoEdit()
{
    forgetEditsIfSettingsReplaced();
    return editHistory.canUndo();
}

bool TrelvaneAudioProcessor::canRedoEdit()
{
    forgetEditsIfSettingsReplaced();
    return editHistory.canRedo();
}

bool TrelvaneAudioProcessor::undoEdit()
{
    forgetEditsIfSettingsReplaced();
    if (openEditorGestures.any())
        return false;
    const auto* step = editHistory.takeUndo();
    if (step == nullptr)
        return false;
    replay (*step, true);
    return true;
}

bool TrelvaneAudioProcessor::redoEdit()
{
    forgetEditsIfSettingsReplaced();
    if (openEditorGestures.any())
        return false;
    const auto* step = editHistory.takeRedo();
    if (step == nullptr)
        return false;
    replay (*step, false);
    return true;
}

void TrelvaneAudioProcessor::replay (const EditHistory::Step& step, bool undo)
{
    // The host's changes win: a parameter changes back only while it holds
    // what the step left there. Compared as the 32-bit values hosts hand
    // over, so a host that echoes the editor's own change does not count as
    // changing it.
    std::vector<std::pair<int, double>> writes;
    for (const auto& change : step.changes)
    {
        const double expected = undo ? change.after : change.before;
        if ((float) programs.getValue (change.index) == (float) expected)
            writes.emplace_back (change.index, undo ? change.before : change.after);
    }
    if (const auto& state = undo ? step.comparisonBefore : step.comparisonAfter)
        comparison.setState (*state);

    const juce::ScopedValueSetter<bool> replaying (replayingHistory, true);
    writeAsOneGesture (writes);
    sendOrDeferChangeMessage();
}

void TrelvaneAudioProcessor::forgetEditsIfSettingsReplaced()
{
    // Never inside the processor's own writes: a step being replayed is part
    // of the history. The next entry from the editor catches up.
    if (ownWritesUnderway > 0)
        return;
    const auto replaced = settingsReplaced.load (std::memory_order_acquire);
    if (replaced == settingsReplacedSeen)
        return;
    settingsReplacedSeen = replaced;

    // Every step and both of A and B were made from the settings in effect
    // before; every program starts at the same defaults, so a step or the
    // setting aside would fit the new settings wherever a value coincides.
    // A and B both become the settings now in effect (A lit; B starts as a
    // copy of them at the next switch).
    const bool stepOpen = editHistory.isStepOpen();
    editHistory.clear();
    comparison.setState ({});
    // A drag held through the change goes on in the new settings: the rest
    // of it is the first step of the new history.
    if (stepOpen)
        editHistory.beginStep();
}

double TrelvaneAudioProcessor::limitedToRange (float value)
{
    // Every value means something only from 0 to 1, and the saved state and
    // the renderer limit to that range. Unlimited, an LV2 host's level1 = 3
    // played at +99.8 dB and then came back from the saved state as 1.
    return juce::jlimit (0.0, 1.0, (double) value);
}

void TrelvaneAudioProcessor::storeParameter (int index, double value)
{
    // The current program holds the value in effect, so the value and the
    // program's memory of it are one entry.
    programs.setValue (index, value);
    sendOrDeferChangeMessage();
}

void TrelvaneAudioProcessor::sendOrDeferChangeMessage()
{
    if (deferredChangeMessages != nullptr) // not while being made or destroyed
        deferredChangeMessages->sendOrDefer();
}

// What hosts show: "Band 1 Gain", "-12.0 dB", "1.20 kHz", "Q 0.50", "Peak".
// Hosts keep parameters by their ids (VST3 numbers, LV2 URIs, CLAP ids), not
// by these names, so saved sessions and automation are unaffected.
const juce::String TrelvaneAudioProcessor::getParameterName (int index)
{
    return ParameterText::name (index);
}

juce::String TrelvaneAudioProcessor::getParameterID (int index)
{
    // The framework's default (the index as text) cannot name an LV2
    // parameter: the wrapper turns a leading digit into '_', which gives the
    // forty parameters only eleven distinct URIs. Under LV2 each is named by
    // its id instead (https://quav.audio/plugins/trelvane:gain1, ...); the
    // parameter objects carry the same ids (see the constructor).
    if (wrapperType == wrapperType_LV2 && ParameterTable::isValidIndex (index))
        return ParameterStore::getName (index).toString();
    return juce::AudioProcessor::getParameterID (index);
}

const juce::String TrelvaneAudioProcessor::getParameterText (int index)
{
    return ParameterTable::isValidIndex (index) ? ParameterText::valueText (index, programs.getValue (index)) : juce::String();
}

float TrelvaneAudioProcessor::getParameterDefaultValue (int index)
{
    return ParameterTable::isValidIndex (index) ? (float) defaultParameterValues.getValue (index) : 0.0f;
}

double TrelvaneAudioProcessor::getStoredParameterValue (int index) const
{
    return ParameterTable::isValidIndex (index) ? programs.getValue (index) : 0.0;
}

bool TrelvaneAudioProcessor::isBandBypassSet (int band) const
{
    return BandSettings::bypassFlag (programs.getValue (ParameterTable::indexOf (band, ParameterTable::bypass)));
}

bool TrelvaneAudioProcessor::isBandSoloSet (int band) const
{
    return BandSettings::soloFlag (programs.getValue (ParameterTable::indexOf (band, ParameterTable::solo)));
}

int TrelvaneAudioProcessor::findParameterIndex (const juce::String& id) const
{
    return ParameterStore::indexOf (id);
}

float TrelvaneAudioProcessor::getParameterValue (const juce::String& id) const
{
    const int index = findParameterIndex (id);
    return index < 0 ? 0.0f : (float) programs.getValue (index);
}

//==============================================================================
int TrelvaneAudioProcessor::getCurrentProgram()
{
    return programs.getCurrentProgram();
}

void TrelvaneAudioProcessor::setCurrentProgram (int index)
{
    if ((unsigned) index >= (unsigned) numPrograms)
        return;

    const bool changesProgram = index != programs.getCurrentProgram();
    // The engine follows at its next block, so what plays is what the
    // program shows and what a save records.
    programs.selectProgram (index);
    if (changesProgram)
        settingsReplaced.fetch_add (1, std::memory_order_release);
    sendOrDeferChangeMessage();
    announceValuesToLv2Host();
}

const juce::String TrelvaneAudioProcessor::getProgramName (int index)
{
    if ((unsigned) index >= (unsigned) numPrograms)
        return {};
    return programs.getDisplayName (index);
}

void TrelvaneAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    programs.setName (index, newName);
}

//==============================================================================
void TrelvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    ProgramBank::Contents contents;
    programs.takeContents (contents);
    StateBlock::write (contents, destData);
}

void TrelvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool TrelvaneAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto contents = StateBlock::read (data, sizeInBytes);
    if (! contents)
        return false;

    // Every value keeps its full 64-bit form, so that saving again gives the
    // identical block; the audio thread takes them all at once. A block with
    // the ten programs replaces all ten, names included. A block from before
    // they were saved holds only the values in effect: it changes those as it
    // always did and leaves the other nine programs as they are (in a new
    // instance, at their defaults), since it says nothing about them.
    programs.publish (contents->currentProgram, contents->values,
                      contents->programs ? &*contents->programs : nullptr);
    settingsReplaced.fetch_add (1, std::memory_order_release);
    sendOrDeferChangeMessage();
    announceValuesToLv2Host();
    return true;
}

void TrelvaneAudioProcessor::announceValuesToLv2Host()
{
    // An LV2 host knows a parameter's value only from what it sent itself or
    // from the plug-in's messages: without these, Ardour shows every value it
    // has not set as 0, also after reopening a session whose state the
    // plug-in restored. The wrapper turns each notice into a message at its
    // next block. Other formats ask the plug-in for values instead; their
    // hosts would take these notices for user edits.
    if (wrapperType != wrapperType_LV2)
        return;
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        sendParamChangeMessageToListeners (i, getParameter (i));
}

//==============================================================================
juce::AudioProcessorEditor* TrelvaneAudioProcessor::createEditor()
{
    return new TrelvaneAudioProcessorEditor (*this);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrelvaneAudioProcessor();
}

// The audio thread reads the tap and the audition with plain atomic loads.
static_assert (std::atomic<TrelvaneAudioProcessor::AnalyserTap>::is_always_lock_free);
static_assert (std::atomic<int>::is_always_lock_free);
