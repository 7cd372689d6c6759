#include "plugin/TrelvaneAudioProcessor.h"
#include "state/ParameterStore.h"
#include "state/StateBlock.h"
#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
juce::MemoryBlock stateOf (TrelvaneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock blockWithText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return block;
}

TEST (SavedState, BlockLayoutOfAFreshProcessor)
{
    TrelvaneAudioProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.5\" freq1=\"0.1\" width1=\"0.5\" "));
    EXPECT_TRUE (text.contains (" current_program=\"0\"><PROGRAM name=\"\" gain1=\"0.5\" "));
    EXPECT_TRUE (text.endsWith (" solo5=\"0.0\"/></MYPLUGINSETTINGS>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 41);
    EXPECT_EQ (xml->getAttributeName (4), "level1");
    EXPECT_EQ (xml->getAttributeName (5), "type1");
    EXPECT_EQ (xml->getAttributeValue (6), "0.0");

    // The ten programs, in order, each with its name and the forty values.
    ASSERT_EQ (xml->getNumChildElements(), 10);
    for (const auto* program : xml->getChildIterator())
    {
        EXPECT_EQ (program->getTagName(), "PROGRAM");
        ASSERT_EQ (program->getNumAttributes(), 41);
        EXPECT_EQ (program->getAttributeName (0), "name");
        for (int i = 0; i < 40; ++i)
        {
            EXPECT_EQ (program->getAttributeName (i + 1), xml->getAttributeName (i));
            EXPECT_EQ (program->getAttributeValue (i + 1), xml->getAttributeValue (i));
        }
    }
}

TEST (SavedState, ReflectsWritesAndProgram)
{
    TrelvaneAudioProcessor p;
    p.setParameter (6, 1.0f);
    p.setCurrentProgram (3);
    const auto xml = juce::parseXML (textOf (stateOf (p)));
    EXPECT_EQ (xml->getStringAttribute ("bypass1"), "0.0") << "slot 3 holds the default";
    EXPECT_EQ (xml->getAttributeName (40), "current_program");
    EXPECT_EQ (xml->getAttributeValue (40), "3");

    p.setParameter (6, 1.0f);
    EXPECT_EQ (juce::parseXML (textOf (stateOf (p)))->getStringAttribute ("bypass1"), "1.0");
    EXPECT_EQ (stateOf (p), stateOf (p));
}

TEST (SavedState, DestinationIsReplacedNotAppended)
{
    TrelvaneAudioProcessor p;
    juce::MemoryBlock block (5000, true);
    p.getStateInformation (block);
    EXPECT_EQ (block, stateOf (p));
}

// Save, restore into a new processor, save again: the same block, and the
// same audio from the same input.
TEST (SavedState, RoundTripRestoresValuesProgramAndSound)
{
    TrelvaneAudioProcessor original;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    original.setCurrentProgram (4);
    for (int i = 0; i < 40; ++i)
        if (i % 8 < 6)
            original.setParameter (i, dist (random));
    original.setParameter (5, 1.0f / 8.0f);
    original.setParameter (22, 1.0f);  // bypass3
    const auto saved = stateOf (original);

    TrelvaneAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (restored), saved);
    EXPECT_EQ (restored.getCurrentProgram(), 4);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (restored.getParameter (i), original.getParameter (i)) << i;

    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            a.setSample (ch, i, dist (random) - 0.5f);
    b.makeCopyOf (a);
    juce::MidiBuffer midi;
    original.prepareToPlay (44100, 256);
    restored.prepareToPlay (44100, 256);
    original.processBlock (a, midi);
    restored.processBlock (b, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << ":" << i;
}

TEST (SavedState, RestoreKeepsMissingAndSkipsUnknownAttributes)
{
    TrelvaneAudioProcessor p;
    p.setParameter (1, 0.6f);
    const auto block = blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS future=\"abc\" gain1=\"0.25\" current_program=\"2\"/>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.getParameter (0), 0.25f);
    EXPECT_EQ (p.getParameter (1), 0.6f) << "missing attribute keeps its value";
    EXPECT_EQ (p.getCurrentProgram(), 2);

    p.setCurrentProgram (2);
    EXPECT_EQ (p.getParameter (0), 0.25f) << "the restored value was recorded in the restored program";
}

TEST (SavedState, DamagedBlocksChangeNothing)
{
    TrelvaneAudioProcessor source;
    source.setParameter (3, 0.9f);
    const auto good = stateOf (source);
    const auto goodText = textOf (good);

    struct Case { const char* what; juce::MemoryBlock block; };
    std::vector<Case> cases;

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;
    cases.push_back ({ "wrong magic", wrongMagic });

    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    cases.push_back ({ "truncated", truncated });

    auto longLength = good;
    const auto length = (juce::uint32) good.getSize();
    std::memcpy (static_cast<char*> (longLength.getData()) + 4, &length, 4);
    cases.push_back ({ "length field beyond the data", longLength });

    cases.push_back ({ "header only", juce::MemoryBlock (good.getData(), 8) });
    cases.push_back ({ "empty", juce::MemoryBlock() });
    cases.push_back ({ "not XML", blockWithText ("gain1=0.3 freq1=0.2") });
    cases.push_back ({ "other tag", blockWithText (goodText.replace ("MYPLUGINSETTINGS", "OTHERSETTINGS")) });
    cases.push_back ({ "value not a number", blockWithText (goodText.replace ("gain1=\"0.5\"", "gain1=\"loud\"")) });
    cases.push_back ({ "value with trailing junk", blockWithText (goodText.replace ("gain1=\"0.5\"", "gain1=\"0.5x\"")) });
    cases.push_back ({ "value infinite", blockWithText (goodText.replace ("gain1=\"0.5\"", "gain1=\"inf\"")) });
    cases.push_back ({ "value NaN", blockWithText (goodText.replace ("gain1=\"0.5\"", "gain1=\"nan\"")) });
    cases.push_back ({ "value overflowing", blockWithText (goodText.replace ("gain1=\"0.5\"", "gain1=\"1e999\"")) });
    cases.push_back ({ "program too high", blockWithText (goodText.replace ("current_program=\"0\"", "current_program=\"10\"")) });
    cases.push_back ({ "program negative", blockWithText (goodText.replace ("current_program=\"0\"", "current_program=\"-1\"")) });
    cases.push_back ({ "program not an integer", blockWithText (goodText.replace ("current_program=\"0\"", "current_program=\"1.5\"")) });

    // Text that is not UTF-8 made the framework's parser read past the end
    // of the block; a block with it is not ours.
    const auto withBytes = [] (const char* head, const char* tail)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        const auto textLength = std::strlen (head) + std::strlen (tail);
        out.writeInt (0x21324356);
        out.writeInt ((int) textLength);
        out.write (head, std::strlen (head));
        out.write (tail, std::strlen (tail));
        out.writeByte (0);
        return block;
    };
    const char* shortBlock = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\"/>";
    cases.push_back ({ "UTF-8 sequence cut off at the end", withBytes (shortBlock, "\xe2\x82") });
    cases.push_back ({ "UTF-8 lead byte at the end", withBytes (shortBlock, "\xf0") });
    cases.push_back ({ "stray continuation byte", withBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\" x=\"\x9f\"/>", "") });
    // Forms the framework's own check lets through, which its strings
    // measure by character and copy by byte.
    cases.push_back ({ "overlong form", withBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\" x=\"\xc1\x81\"/>", "") });
    cases.push_back ({ "surrogate half", withBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\" x=\"\xed\xa0\x80\"/>", "") });

    for (const auto& c : cases)
    {
        TrelvaneAudioProcessor p;
        p.setParameter (0, 0.7f);
        p.setCurrentProgram (0);
        const auto before = stateOf (p);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (stateOf (p), before) << c.what;
    }

    // The damaged variants really were the only difference: the intact
    // block does restore.
    TrelvaneAudioProcessor p;
    p.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (p.getParameter (3), 0.9f);
}
// A value saved is the value restored, to the last bit. The framework writes
// at most 16 significant digits, which turned (double) 0.1f, the default of
// angle1, into its neighbour and a 17-digit value from a block into another.
TEST (SavedState, ValuesComeBackBitForBit)
{
    const double values[] = { (double) 0.1f, (double) 0.7f, (double) (1.0f / 3.0f), 0.012345678901234567,
                              std::nextafter (1.0, 0.0), 0.30000000000000004, 1e-7, 0.5 };

    juce::String attributes;
    for (int i = 0; i < (int) std::size (values); ++i)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%.17g", values[i]);
        attributes << ParameterStore::getName (i).toString() << "=\"" << text << "\" ";
    }
    const auto given = blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS "
                                      + attributes + "current_program=\"0\"/>");

    TrelvaneAudioProcessor first;
    first.setStateInformation (given.getData(), (int) given.getSize());
    const auto saved = stateOf (first);
    const auto xml = juce::parseXML (textOf (saved));
    ASSERT_NE (xml, nullptr);

    TrelvaneAudioProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    for (int i = 0; i < (int) std::size (values); ++i)
    {
        const auto text = xml->getStringAttribute (ParameterStore::getName (i));
        EXPECT_EQ (std::strtod (text.toRawUTF8(), nullptr), values[i]) << "saved as " << text;
        EXPECT_EQ (second.getStoredParameterValue (i), values[i]) << ParameterStore::getName (i).toString();
    }
    EXPECT_EQ (stateOf (second), saved) << "saving again gives the same block";

    // The default angle1 too, straight from a fresh processor.
    TrelvaneAudioProcessor fresh, restored;
    const auto defaults = stateOf (fresh);
    restored.setStateInformation (defaults.getData(), (int) defaults.getSize());
    for (int i = 0; i < ParameterStore::size(); ++i)
        EXPECT_EQ (restored.getStoredParameterValue (i), fresh.getStoredParameterValue (i)) << ParameterStore::getName (i).toString();
}

// A host running in a locale with a decimal comma (Qt and GTK hosts switch to
// the user's) saves and restores exactly what it does in the "C" locale.
TEST (SavedState, SameBlockAndValuesUnderACommaDecimalLocale)
{
    TrelvaneAudioProcessor source;
    source.setParameter (0, 0.8f);
    source.setParameter (9, 0.123456789f);
    source.setCurrentProgram (0);
    const auto savedInC = stateOf (source);

    CommaDecimalLocale german;
    ASSERT_TRUE (german.isActive()) << "no comma-decimal locale could be made";

    EXPECT_EQ (stateOf (source), savedInC) << "numbers are written with a point";

    TrelvaneAudioProcessor restored;
    restored.setStateInformation (savedInC.getData(), (int) savedInC.getSize());
    EXPECT_EQ (restored.getParameter (0), 0.8f);
    EXPECT_EQ (restored.getParameter (9), 0.123456789f);
    EXPECT_EQ (stateOf (restored), savedInC);
}

// Hosts hand values from 0 to 1; a block with values beyond that (edited by
// hand, or written by another tool) is read the way a host would pass them:
// limited to 0 or 1. Unlimited, a negative Q or a huge level made the output
// run to infinity.
TEST (SavedState, ValuesOutsideTheRangeAreLimitedAndTheAudioStaysFinite)
{
    struct Case { const char* attribute; int index; float expected; };
    const Case cases[] = {
        { "width1=\"-0.2\"", 2, 0.0f },
        { "level1=\"40\"", 4, 1.0f },
        { "gain2=\"1e300\"", 8, 1.0f },
        { "freq3=\"-7.5\"", 17, 0.0f },
        { "angle4=\"1.0000001\"", 27, 1.0f },
        { "bypass5=\"-1\"", 38, 0.0f },
    };

    for (const auto& c : cases)
    {
        TrelvaneAudioProcessor p;
        p.prepareToPlay (48000, 512);
        const auto block = blockWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS ")
                                          + c.attribute + " current_program=\"0\"/>");
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.getParameter (c.index), c.expected) << c.attribute;

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::mt19937 random (9);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        float peak = 0.0f;
        for (int b = 0; b < 100; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, dist (random));
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << c.attribute;
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
        EXPECT_LT (peak, 100.0f) << c.attribute;
    }
}

// Preparing to play designs the bands again for the new rate; the values,
// and so the saved block, stay exactly as they were.
TEST (SavedState, PrepareLeavesTheSavedValuesAlone)
{
    TrelvaneAudioProcessor p;
    const auto block = blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.1\" gain5=\"0.7\" current_program=\"0\"/>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    const auto before = stateOf (p);
    EXPECT_TRUE (textOf (before).contains ("gain1=\"0.1\""));

    p.prepareToPlay (44100, 256);
    p.prepareToPlay (96000, 64);
    EXPECT_EQ (textOf (stateOf (p)), textOf (before));
}
// A project file can carry any block. Elements nested a few hundred thousand
// levels deep made the framework's recursive XML parser overflow the stack and
// take the host down, and a processing instruction in an element's text made
// it loop for ever; such blocks, and blocks far larger than ours, are refused
// before parsing and change nothing.
TEST (SavedState, HostileBlocksAreRefusedBeforeParsing)
{
    const juce::String head ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\" current_program=\"1\">");
    const juce::String tail ("</MYPLUGINSETTINGS>");
    const auto repeated = [] (const char* piece, int times) { return juce::String::repeatedString (piece, times); };

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "300000 nested elements", head + repeated ("<a>", 300000) + repeated ("</a>", 300000) + tail },
        { "unclosed nesting", head + repeated ("<a>", 300000) },
        { "many sibling elements", head + repeated ("<a/>", 100) + tail },
        { "an entity that refers to itself",
          "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&a;\">]><MYPLUGINSETTINGS gain1=\"&a;\" current_program=\"0\"/>" },
        { "an entity declaration in lower case",
          "<?xml version=\"1.0\"?><!doctype x [<!ENTITY a \"0.3\">]><MYPLUGINSETTINGS gain1=\"&a;\" current_program=\"0\"/>" },
        { "a hundred thousand attributes",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\"" + repeated (" a=\"\"", 100000) + "/>" },
        { "two megabytes of attributes",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS gain1=\"0.25\" junk=\""
              + repeated ("x", 2 << 20) + "\"/>" },
        // The parser went round for ever on a processing instruction followed
        // by text inside an element.
        { "a processing instruction before text in the element", head + "<?x?>text" + tail },
        { "a second XML declaration inside the element", head + " <?xml version=\"1.0\"?> 1" + tail },
    };

    for (const auto& c : cases)
    {
        TrelvaneAudioProcessor p;
        p.setParameter (0, 0.7f);
        const auto before = stateOf (p);
        const auto block = blockWithText (c.text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (p), before) << c.what;
    }

    // A few tags more than ours (a comment, one child) still restore.
    TrelvaneAudioProcessor p;
    const auto friendly = blockWithText (head + "<!-- saved by hand --><extra/>" + tail);
    p.setStateInformation (friendly.getData(), (int) friendly.getSize());
    EXPECT_EQ (p.getParameter (0), 0.25f);
    EXPECT_EQ (p.getCurrentProgram(), 1);
}
// A host that sends a value that is not a number changes nothing: stored, it
// would be saved as "nan", and that block could never be read back, so the
// whole project would reopen at its defaults.
TEST (SavedState, NonFiniteWritesAreIgnoredSoTheProjectStillLoads)
{
    TrelvaneAudioProcessor p;
    p.setCurrentProgram (4);
    p.setParameter (2, 0.2f);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        p.setParameter (1, bad);
        p.setParameter (2, bad);
    }
    EXPECT_EQ (p.getParameter (1), 0.1f);
    EXPECT_EQ (p.getParameter (2), 0.2f);

    const auto saved = stateOf (p);
    TrelvaneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reopened.getCurrentProgram(), 4);
    EXPECT_EQ (reopened.getParameter (2), 0.2f);
    EXPECT_EQ (stateOf (reopened), saved);
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    juce::File (TRELVANE_TEST_FIXTURES).getChildFile (name).loadFileAsData (block);
    return block;
}

// The same noise through each processor: bit-equal output means the same sound.
void expectSameSound (TrelvaneAudioProcessor& a, TrelvaneAudioProcessor& b, const char* what)
{
    juce::AudioBuffer<float> x (2, 1024), y (2, 1024);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            x.setSample (ch, i, random.nextFloat() - 0.5f);
    y.makeCopyOf (x);
    juce::MidiBuffer midi;
    a.prepareToPlay (48000, 1024);
    b.prepareToPlay (48000, 1024);
    a.processBlock (x, midi);
    b.processBlock (y, midi);
    int differences = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1024; ++i)
            differences += x.getSample (ch, i) != y.getSample (ch, i) ? 1 : 0;
    EXPECT_EQ (differences, 0) << what;
}

// A session keeps all ten programs. The user edits program 3 and names it,
// moves on to program 5, changes that and saves: the reopened session plays
// program 5 as before, and program 3 is there as it was left.
TEST (SavedState, AllTenProgramsWithTheirNamesComeBack)
{
    TrelvaneAudioProcessor original;
    original.setCurrentProgram (2);
    original.setParameter (0, 0.9f);          // gain1
    original.setParameter (13, 1.0f / 3.0f);  // type2
    original.setParameter (20, 0.25f);        // level3
    original.setParameter (30, 1.0f);         // bypass4
    original.changeProgramName (2, "Wide vocal");
    original.setCurrentProgram (4);
    original.setParameter (9, 0.65f);         // freq2
    original.changeProgramName (7, "Drums <&> \"room\"");
    const auto saved = stateOf (original);

    TrelvaneAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), 4);
    EXPECT_EQ (restored.getParameter (9), 0.65f);
    EXPECT_EQ (stateOf (restored), saved);
    expectSameSound (original, restored, "program 5");

    EXPECT_EQ (restored.getProgramName (2), "Wide vocal");
    EXPECT_EQ (restored.getProgramName (7), "Drums <&> \"room\"");
    EXPECT_EQ (restored.getProgramName (3), "Program 4");

    restored.setCurrentProgram (2);
    EXPECT_EQ (restored.getParameter (0), 0.9f);
    EXPECT_EQ (restored.getParameter (13), 1.0f / 3.0f);
    EXPECT_EQ (restored.getParameter (20), 0.25f);
    EXPECT_EQ (restored.getParameter (30), 1.0f);
    EXPECT_EQ (restored.getParameter (9), 0.3f) << "program 3 never had freq2 changed";
    original.setCurrentProgram (2);
    expectSameSound (original, restored, "program 3");

    for (int program = 0; program < 10; ++program)
    {
        original.setCurrentProgram (program);
        restored.setCurrentProgram (program);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (restored.getStoredParameterValue (i), original.getStoredParameterValue (i)) << program << ":" << i;
    }
}

// A block saved by a build that kept only the current program (this one is
// trelvane-render's, from that build, with program 3 current and six values
// set) loads as it did then: its values in effect, in program 3, which is
// current. It says nothing about the other nine, so they stay as they are:
// at their defaults in a new instance, untouched in one already in use.
TEST (SavedState, ABlockWithOnlyTheCurrentProgramLoadsAsBefore)
{
    const auto old = fixture ("block-with-the-current-program-only.bin");
    ASSERT_GT (old.getSize(), 9u);
    const auto oldText = textOf (old);
    const auto oldXml = juce::parseXML (oldText);
    ASSERT_NE (oldXml, nullptr);
    ASSERT_EQ (oldXml->getNumChildElements(), 0);

    TrelvaneAudioProcessor fresh, defaults;
    fresh.setStateInformation (old.getData(), (int) old.getSize());
    EXPECT_EQ (fresh.getCurrentProgram(), 2);
    for (int i = 0; i < 40; ++i)
    {
        const auto name = ParameterStore::getName (i);
        EXPECT_EQ (fresh.getStoredParameterValue (i), std::strtod (oldXml->getStringAttribute (name).toRawUTF8(), nullptr)) << name.toString();
    }
    EXPECT_EQ (fresh.getParameter (0), 0.8f);
    EXPECT_EQ (fresh.getParameter (13), 0.25f);
    EXPECT_EQ (fresh.getParameter (30), 1.0f);
    EXPECT_EQ (fresh.getParameter (36), 0.3f);

    // Saved again, the element's own attributes are the old block's to the
    // character, so that build reads it back the same.
    EXPECT_TRUE (textOf (stateOf (fresh)).startsWith (oldText.upToLastOccurrenceOf ("/>", false, false) + "><PROGRAM "));

    for (int program = 0; program < 10; ++program)
    {
        if (program == 2)
            continue;
        fresh.setCurrentProgram (program);
        EXPECT_EQ (fresh.getProgramName (program), "Program " + juce::String (program + 1));
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (fresh.getStoredParameterValue (i), defaults.getStoredParameterValue (i)) << program << ":" << i;
    }

    TrelvaneAudioProcessor inUse;
    inUse.setCurrentProgram (7);
    inUse.setParameter (1, 0.75f);
    inUse.changeProgramName (7, "Kept");
    inUse.setCurrentProgram (0);
    inUse.setStateInformation (old.getData(), (int) old.getSize());
    EXPECT_EQ (inUse.getCurrentProgram(), 2);
    EXPECT_EQ (inUse.getParameter (0), 0.8f);
    EXPECT_EQ (inUse.getProgramName (7), "Kept");
    inUse.setCurrentProgram (7);
    EXPECT_EQ (inUse.getParameter (1), 0.75f);
}

// A program element that is damaged, or one too few or too many, refuses the
// whole block: no program, name or value changes, rather than some programs
// being replaced and others not.
TEST (SavedState, DamagedProgramsRefuseTheWholeBlock)
{
    TrelvaneAudioProcessor source;
    for (int program = 0; program < 10; ++program)
    {
        source.setCurrentProgram (program);
        source.setParameter (program, 0.25f);
        source.changeProgramName (program, "Saved " + juce::String (program));
    }
    source.setCurrentProgram (3);
    const auto goodText = textOf (stateOf (source));

    // Replaces the first `from` inside program element `program`.
    const auto inProgram = [&] (int program, const juce::String& from, const juce::String& to)
    {
        int start = -1;
        for (int k = 0; k <= program; ++k)
            start = goodText.indexOf (start + 1, "<PROGRAM ");
        const int at = goodText.indexOf (start, from);
        EXPECT_GT (at, start) << from;
        return goodText.replaceSection (at, from.length(), to);
    };
    const int lastProgram = goodText.lastIndexOf ("<PROGRAM ");
    const int end = goodText.lastIndexOf ("</MYPLUGINSETTINGS>");
    const auto lastElement = goodText.substring (lastProgram, end);

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "a value that is not a number", inProgram (6, "width1=\"0.5\"", "width1=\"wide\"") },
        { "a value with trailing junk", inProgram (6, "width1=\"0.5\"", "width1=\"0.5x\"") },
        { "a value NaN", inProgram (9, "width1=\"0.5\"", "width1=\"nan\"") },
        { "a value overflowing", inProgram (0, "width1=\"0.5\"", "width1=\"1e999\"") },
        { "a value missing", inProgram (6, "width1=\"0.5\" ", "") },
        { "nine programs", goodText.replaceSection (lastProgram, lastElement.length(), {}) },
        { "eleven programs", goodText.replaceSection (end, 0, lastElement) },
        { "a program element cut off", goodText.substring (0, lastProgram + 40) },
    };

    for (const auto& c : cases)
    {
        TrelvaneAudioProcessor p;
        p.setCurrentProgram (5);
        p.setParameter (2, 0.7f);
        p.changeProgramName (5, "Before");
        p.setCurrentProgram (1);
        const auto before = stateOf (p);
        const auto block = blockWithText (c.text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (p), before) << c.what;
        EXPECT_EQ (p.getCurrentProgram(), 1) << c.what;
    }

    // Intact, the same text replaces all ten.
    TrelvaneAudioProcessor p;
    const auto good = blockWithText (goodText);
    p.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (p.getProgramName (9), "Saved 9");
    EXPECT_EQ (textOf (stateOf (p)), goodText);
}

// Values outside 0 to 1 are listed for a caller that tells the user, in the
// element itself and in each program, with the program they are in. Before,
// those of the programs were limited without a word.
TEST (SavedState, LimitedValuesAreListedWithTheirProgram)
{
    TrelvaneAudioProcessor source;
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("level2", "40");
    xml->getChildElement (0)->setAttribute ("gain1", "-3");
    xml->getChildElement (9)->setAttribute ("width5", "1.5");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    const auto contents = StateBlock::read (block.getData(), (int) block.getSize());
    ASSERT_TRUE (contents);
    ASSERT_EQ (contents->limited.size(), 3u);
    struct Expected { const char* id; const char* text; double used; std::optional<int> program; };
    const Expected expected[] = { { "level2", "40", 1.0, std::nullopt }, { "gain1", "-3", 0.0, 0 }, { "width5", "1.5", 1.0, 9 } };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& found = contents->limited[i];
        EXPECT_EQ (ParameterStore::getName (found.index).toString(), expected[i].id);
        EXPECT_EQ (found.text, expected[i].text);
        EXPECT_EQ (found.used, expected[i].used);
        EXPECT_EQ (found.program, expected[i].program) << expected[i].id;
    }
    EXPECT_EQ ((*contents->programs)[9].values[(size_t) ParameterStore::indexOf ("width5")], 1.0);
}

// Ten names of the greatest length, in characters the block must escape or
// write in four bytes, with values that take the most digits: the block stays
// far within what the reader takes (here and in builds before the ten
// programs were saved, which refuse text over 64 kB), and loads whole.
TEST (SavedState, TenLongNamesAndLongValuesStillLoad)
{
    const juce::String names[] = { juce::String::repeatedString ("\"", 200),
                                   juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\x9b"), 200),
                                   juce::String::repeatedString ("<&>'\t", 50) };
    for (const auto& name : names)
    {
        TrelvaneAudioProcessor p;
        for (int program = 0; program < 10; ++program)
        {
            p.setCurrentProgram (program);
            p.changeProgramName (program, name);
            for (int i = 0; i < 40; ++i)
                p.setParameter (i, (float) ((i + program + 1) * 1.234567e-32));
        }
        const auto saved = stateOf (p);
        EXPECT_LT (saved.getSize(), 32u * 1024u);

        TrelvaneAudioProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (restored), saved);
        for (int program = 0; program < 10; ++program)
        {
            EXPECT_EQ (restored.getProgramName (program), name.substring (0, 128));
            restored.setCurrentProgram (program);
            EXPECT_EQ (restored.getParameter (39), (float) ((39 + program + 1) * 1.234567e-32));
        }
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
