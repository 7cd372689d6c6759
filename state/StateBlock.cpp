#include "state/StateBlock.h"

#include "state/StrictNumber.h"
#include "state/WellFormedUtf8.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <charconv>
#include <cstring>

namespace StateBlock
{
namespace
{
const juce::Identifier tagName ("MYPLUGINSETTINGS");
const juce::Identifier programAttribute ("current_program");
const juce::Identifier programTag ("PROGRAM");
const juce::Identifier nameAttribute ("name");
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int numPrograms = 10;

// The block we write is about 7.4 kB, and under 32 kB with ten names of the
// greatest length in the most escaped characters: one declaration and one
// element with attributes holding ten elements with attributes. Text far
// larger, with many tags, with a document type declaration or with a
// processing instruction after the declaration is not ours, and is refused
// before parsing: the framework's parser recurses once per nested element and
// once per entity reference inside an entity, so such text can exhaust the
// stack, it reads attributes from a list, so a huge element costs quadratic
// time, and it never gets past a processing instruction followed by text
// inside an element.
constexpr int maximumTextBytes = 64 * 1024;
constexpr int maximumTags = 64;

bool looksLikeOurKindOfText (const char* text, int length)
{
    int tags = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        if (++tags > maximumTags)
            return false;
        // "<!DOCTYPE", in any case: entities are only defined there.
        if (i + 2 < length && text[i + 1] == '!' && (text[i + 2] == 'D' || text[i + 2] == 'd'))
            return false;
        // "<?" after the start: ours is only the XML declaration in front.
        // The parser loops for ever on a processing instruction followed by
        // text inside an element.
        if (tags > 1 && i + 1 < length && text[i + 1] == '?')
            return false;
    }
    return true;
}

std::optional<int> parseProgramIndex (const juce::String& text)
{
    const auto value = StrictNumber::parseInteger (text);
    if (! value || *value < 0 || *value >= numPrograms)
        return std::nullopt;
    return value;
}

// The framework writes a double with at most 16 significant digits, which
// does not always read back as the same double: (double) 0.1f is written
// "0.1000000014901161", and that reads as its neighbour. Such a value is
// written instead in the shortest form that reads back exactly, so a value
// saved is the value restored. Every value the framework's form already
// keeps exactly is written as before.
juce::String textOf (double value)
{
    const auto framework = juce::var (value).toString();
    if (StrictNumber::parseFinite (framework) == value)
        return framework;

    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}
} // namespace

void write (const ProgramBank::Contents& contents, juce::MemoryBlock& destination)
{
    // The element's own attributes are what every build reads: the values in
    // effect and the current program, exactly as before the ten programs
    // were saved. The ten follow as child elements, which older builds skip.
    juce::XmlElement xml (tagName);
    const auto& current = contents.programs[(size_t) contents.program];
    for (int i = 0; i < ProgramBank::numValues; ++i)
        xml.setAttribute (ParameterStore::getName (i), textOf (current.values[(size_t) i]));
    xml.setAttribute (programAttribute, contents.program);

    for (const auto& program : contents.programs)
    {
        auto* child = xml.createNewChildElement (programTag.toString());
        child->setAttribute (nameAttribute, program.name);
        for (int i = 0; i < ProgramBank::numValues; ++i)
            child->setAttribute (ParameterStore::getName (i), textOf (program.values[(size_t) i]));
    }
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

namespace
{
// One program element: all forty values must be there and be numbers.
// Values outside 0 to 1 are limited and added to `limited`.
std::optional<ProgramBank::StoredProgram> readProgram (const juce::XmlElement& element, int programNumber,
                                                       std::vector<Contents::LimitedValue>& limited)
{
    ProgramBank::StoredProgram program;
    program.name = element.getStringAttribute (nameAttribute).substring (0, ProgramBank::maximumNameLength);

    std::array<bool, ProgramBank::numValues> found {};
    for (int a = 0; a < element.getNumAttributes(); ++a)
    {
        const int index = ParameterStore::indexOf (element.getAttributeName (a));
        if (index < 0)
            continue;
        const auto valueText = element.getAttributeValue (a);
        const auto value = StrictNumber::parseFinite (valueText);
        if (! value)
            return std::nullopt;
        program.values[(size_t) index] = juce::jlimit (0.0, 1.0, *value);
        if (program.values[(size_t) index] != *value)
            limited.push_back ({ index, valueText, program.values[(size_t) index], programNumber });
        found[(size_t) index] = true;
    }
    for (bool f : found)
        if (! f)
            return std::nullopt;
    return program;
}

// The ten program elements, in order; none at all in a block from before
// they were saved. Anything between is damage, and refuses the block.
std::optional<std::optional<ProgramBank::StoredPrograms>> readPrograms (const juce::XmlElement& xml,
                                                                        std::vector<Contents::LimitedValue>& limited)
{
    ProgramBank::StoredPrograms programs;
    int count = 0;
    for (const auto* child : xml.getChildWithTagNameIterator (programTag.toString()))
    {
        if (count == ProgramBank::numPrograms)
            return std::nullopt;
        auto program = readProgram (*child, count, limited);
        if (! program)
            return std::nullopt;
        programs[(size_t) count++] = std::move (*program);
    }
    if (count == 0)
        return std::optional<ProgramBank::StoredPrograms>();
    if (count != ProgramBank::numPrograms)
        return std::nullopt;
    return std::optional<ProgramBank::StoredPrograms> (std::move (programs));
}
} // namespace

std::optional<Contents> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagic)
        return std::nullopt;

    const auto textLength = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (textLength <= 0 || textLength > (juce::int64) sizeInBytes - 8 || textLength > maximumTextBytes)
        return std::nullopt;
    return readText (bytes + 8, (int) textLength);
}

juce::String settingsText (const std::array<double, ProgramBank::numValues>& values)
{
    juce::XmlElement xml (tagName);
    for (int i = 0; i < ProgramBank::numValues; ++i)
        xml.setAttribute (ParameterStore::getName (i), textOf (values[(size_t) i]));
    return xml.toString();
}

std::optional<Contents> readText (const char* text, int sizeInBytes)
{
    if (text == nullptr || sizeInBytes <= 0 || sizeInBytes > maximumTextBytes)
        return std::nullopt;
    if (! looksLikeOurKindOfText (text, sizeInBytes))
        return std::nullopt;
    // We write UTF-8. Bytes that are not (a sequence cut off at the end of
    // the block, a stray continuation byte, an overlong form) make the
    // framework's string and XML code read or write past the end of the text.
    // The text ends at a NUL byte, as the parser reads it.
    if (! WellFormedUtf8::check (text, ::strnlen (text, (std::size_t) sizeInBytes)))
        return std::nullopt;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, sizeInBytes));
    if (xml == nullptr || ! xml->hasTagName (tagName.toString()))
        return std::nullopt;

    Contents contents;
    for (int a = 0; a < xml->getNumAttributes(); ++a)
    {
        const auto name = xml->getAttributeName (a);
        const auto valueText = xml->getAttributeValue (a);

        if (name == programAttribute.toString())
        {
            contents.currentProgram = parseProgramIndex (valueText);
            if (! contents.currentProgram)
                return std::nullopt;
            continue;
        }

        const int index = ParameterStore::indexOf (name);
        if (index < 0)
            continue;

        const auto value = StrictNumber::parseFinite (valueText);
        if (! value)
            return std::nullopt;
        const auto limited = juce::jlimit (0.0, 1.0, *value);
        contents.values.emplace_back (index, limited);
        if (limited != *value)
            contents.limited.push_back ({ index, valueText, limited, std::nullopt });
    }

    auto programs = readPrograms (*xml, contents.limited);
    if (! programs)
        return std::nullopt;
    contents.programs = std::move (*programs);
    return contents;
}
} // namespace StateBlock
