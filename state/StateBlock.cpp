#include "state/StateBlock.h"

#include "state/StrictNumber.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <charconv>

namespace StateBlock
{
namespace
{
const juce::Identifier tagName ("MYPLUGINSETTINGS");
const juce::Identifier programAttribute ("current_program");
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int numPrograms = 10;

// The block we write is about 1.5 kB: one declaration and one element with
// attributes. Text far larger, with many tags, with a document type
// declaration or with a processing instruction after the declaration is not
// ours, and is refused before parsing: the framework's parser recurses once
// per nested element and once per entity reference inside an entity, so such
// text can exhaust the stack, it reads attributes from a list, so a huge
// element costs quadratic time, and it never gets past a processing
// instruction followed by text inside an element.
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

void write (const ProgramBank::Snapshot& values, juce::MemoryBlock& destination)
{
    juce::XmlElement xml (tagName);
    for (int i = 0; i < ProgramBank::numValues; ++i)
        xml.setAttribute (ParameterStore::getName (i), textOf (values.values[(size_t) i]));
    xml.setAttribute (programAttribute, values.program);
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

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
    if (! looksLikeOurKindOfText (bytes + 8, (int) textLength))
        return std::nullopt;
    // We write UTF-8. Bytes that are not (a sequence cut off at the end of
    // the block, a stray continuation byte) make the framework's string and
    // XML code read past the end of the text.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, (int) textLength))
        return std::nullopt;

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) textLength);
    const auto xml = juce::parseXML (text);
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
            contents.limited.push_back ({ index, valueText, limited });
    }

    return contents;
}
} // namespace StateBlock
