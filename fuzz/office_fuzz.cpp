// libFuzzer target for office documents: the ZIP records and the XML
// scanner, in process. The first byte chooses what the rest is:
//   0  a whole archive, read as an office document
//   1  the XML of word/document.xml, in an archive of its own
//   2  the XML of an OpenDocument text's content.xml, likewise
// and its lowest bit above those the output form; the next choose the
// conversion: the engine's, --from-font, or -u --font; the bit above them
// writes the fuzzed part in UTF-16, with its byte-order mark, which every
// conversion must refuse, and the next puts bytes before the archive built
// (a "#!" line), which must be refused too; the one above that (with
// the engine's conversion) writes every region in Devanagari, or, the bit
// above it set too, the regions marked '=', their runs and spans set in
// the Devanagari font (the parts beside the
// fuzzed one declare the diacritical font Pradix, the one symbol-charset
// font, and make it the default font, so that its text is decoded). Every input is refused or
// converted; a converted document must be a sound archive (its directory
// agreeing with its members, every CRC right) that converts again without
// a refusal, with the same members in the same order. The parts beside
// the fuzzed one also declare a font Zz that no style sets: with
// --from-font --font Zz, a fuzzed part that never names it comes back
// byte for byte, every tag and every
// character as it was read. With the engine's conversion and no
// Devanagari, a fuzzed part without tracked changes converts story by
// story: the text of every story of the output (its pieces between the
// characters of its own: stand-ins, inner stories, paragraph ends) is the
// conversion of the same story's text alone, in a part of its own.
// -timeout catches a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/codec.h"
#include "formats/office_devanagari.h"
#include "formats/office_document.h"
#include "formats/office_fonts.h"
#include "formats/office_text.h"
#include "formats/xml_text.h"
#include "frontend/output_guard.h"
#include "platform/byte_streams.h"

namespace {

[[noreturn]] void fail(const char *property)
{
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

void put16(std::string &out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A stored archive of the given members, as a writer would make it.
template <std::size_t count>
std::string storedArchive(const std::string (&names)[count], const std::string (&contents)[count])
{
    std::string archive, directory;
    for (std::size_t i = 0; i < count; ++i) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(contents[i].data());
        const std::uint32_t crc = updateCrc32(0, bytes, contents[i].size());
        std::string fields;
        put16(fields, 20);
        put16(fields, 0);
        put16(fields, 0);
        put32(fields, 0);
        put32(fields, crc);
        put32(fields, std::uint32_t(contents[i].size()));
        put32(fields, std::uint32_t(contents[i].size()));
        put16(fields, unsigned(names[i].size()));
        put16(fields, 0);
        const std::size_t offset = archive.size();
        put32(archive, 0x04034b50);
        archive += fields + names[i] + contents[i];
        put32(directory, 0x02014b50);
        put16(directory, 20);
        directory += fields;
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, std::uint32_t(offset));
        directory += names[i];
    }
    const std::size_t at = archive.size();
    archive += directory;
    put32(archive, 0x06054b50);
    put32(archive, 0);
    put16(archive, unsigned(count));
    put16(archive, unsigned(count));
    put32(archive, std::uint32_t(directory.size()));
    put32(archive, std::uint32_t(at));
    put16(archive, 0);
    return archive;
}

struct Converted {
    bool refused = true;
    std::string output;
    std::vector<std::string> names;
    std::string replacement; // the font that took the diacritical font's place
};

// The conversions a document can go through.
enum class Way { engine, fromFont, unicodeFont };

Converted convert(const std::string &input, LetterForm letters, Way way, const std::string &font = "",
                  DevanagariRegions devanagari = DevanagariRegions::none)
{
    Converted result;
    OfficeArchive archive;
    archive.whole = input;
    archive.size = input.size();
    if (!openOfficeArchive(archive).empty())
        return result;
    for (const ArchiveMember &member : archive.members)
        result.names.push_back(member.name);
    OfficeResult converted;
    if (way == Way::engine && devanagari != DevanagariRegions::none) {
        converted = convertOfficeDevanagari(archive, memorySink(result.output), letters, devanagari, "Mangal");
    } else if (way == Way::engine) {
        converted = convertOfficeArchive(archive, memorySink(result.output), letters);
    } else {
        FromFontRequest request;
        if (way == Way::unicodeFont || !font.empty())
            request.fonts = {font.empty() ? "Pradix" : font};
        OfficeFonts fonts;
        std::vector<std::string> notes;
        if (!settleOfficeFonts(archive, request, way == Way::fromFont, fonts, notes).empty())
            return result;
        converted = convertOfficeFonts(archive, memorySink(result.output), fonts);
        result.replacement = fonts.replacement;
    }
    if (!converted.conversion.succeeded())
        fail("memory is read and written without error");
    result.refused = !converted.refusal.empty();
    return result;
}

bool appendContent(void *context, const unsigned char *bytes, std::size_t size)
{
    static_cast<std::string *>(context)->append(reinterpret_cast<const char *>(bytes), size);
    return true;
}

// One member's content in a converted document.
std::string memberContent(const std::string &document, const std::string &name)
{
    OfficeArchive archive;
    archive.whole = document;
    archive.size = document.size();
    std::string content;
    bool found = false;
    if (!openOfficeArchive(archive).empty() || !readMemberContent(archive, name, appendContent, &content, found).empty() ||
        !found)
        fail("a converted document opens again with its members");
    return content;
}

// Whether the part may name the font Zz: a z in any case, as itself or as
// a character reference, beside another.
bool mayNameZz(const std::string &part)
{
    bool afterZ = false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        char32_t c = static_cast<unsigned char>(part[i]);
        if (c == '&') {
            const std::size_t end = part.find(';', i);
            if (end != std::string::npos) {
                if (const char32_t referent = referenced(std::string_view(part).substr(i + 1, end - i - 1))) {
                    c = referent;
                    i = end;
                }
            }
        }
        const bool z = c == 'z' || c == 'Z';
        if (z && afterZ)
            return true;
        afterZ = z;
    }
    return false;
}

// A story's text as the conversion reads it: the XML character data
// between two characters of its own (`separators`: 's' for a stand-in or
// an inner story's place, 'p' for a paragraph's end), each piece as the
// converted text is written back.
struct StoryText {
    std::vector<std::string> pieces{std::string()};
    std::string separators;

    void separate(char kind)
    {
        separators += kind;
        pieces.emplace_back();
    }
    // The paragraph ends at the story's end, which a story made of its
    // text alone has, and the empty pieces after them, left out.
    void trim()
    {
        while (!separators.empty() && separators.back() == 'p' && pieces.back().empty()) {
            separators.pop_back();
            pieces.pop_back();
        }
    }
    bool operator==(const StoryText &other) const = default;
};

// The stories of a part, in the order they end; false where it cannot be
// read. The scanner is asked for every event, as inside a region.
bool storiesOf(const std::string &xml, TextElements elements, std::vector<StoryText> &stories)
{
    XmlScanner scanner;
    scanner.elements = elements;
    std::vector<StoryText> open(1);
    std::string markup;
    ConvertedTextReader reader;
    std::vector<unsigned char> text(64 * 1024 + longestEncodedCharacter);
    const auto *in = reinterpret_cast<const unsigned char *>(xml.data()), *const end = in + xml.size();
    while (in < end) {
        scanner.inRegion = true;
        unsigned char *at = text.data();
        const ScanStop stop = scanXml(scanner, in, end, markup, at, text.data() + 64 * 1024);
        markup.clear();
        if (stop == ScanStop::fault)
            return false;
        readConvertedText(reader, text.data(), std::size_t(at - text.data()), open.back().pieces.back());
        if (stop != ScanStop::element)
            continue;
        endConvertedText(reader, open.back().pieces.back());
        const TagEvent event = scanner.event;
        scanner.event = TagEvent::none;
        if (event == TagEvent::standIn || event == TagEvent::storyStart)
            open.back().separate('s');
        if (event == TagEvent::paragraphEnds)
            open.back().separate('p');
        if (event == TagEvent::storyStart)
            open.emplace_back();
        if (event == TagEvent::storyEnd && open.size() > 1) {
            stories.push_back(open.back());
            open.pop_back();
        }
    }
    endConvertedText(reader, open.back().pieces.back());
    stories.push_back(open.back());
    for (StoryText &story : stories)
        story.trim();
    return endXml(scanner) == nullptr;
}

// A part that holds the story's text alone, in paragraphs, with a tab for
// each character of its own.
std::string partOf(const StoryText &story, bool openDocument)
{
    const std::string paragraph = openDocument ? "<text:p>" : "<w:p>", paragraphEnd = openDocument ? "</text:p>" : "</w:p>";
    std::string part = openDocument ? "<office:document-content><office:body><office:text>" : "<w:document><w:body>";
    part += paragraph;
    for (std::size_t i = 0; i < story.pieces.size(); ++i) {
        part += openDocument ? story.pieces[i] : "<w:r><w:t xml:space=\"preserve\">" + story.pieces[i] + "</w:t></w:r>";
        if (i < story.separators.size())
            part += story.separators[i] == 'p' ? paragraphEnd + paragraph : openDocument ? "<text:tab/>" : "<w:r><w:tab/></w:r>";
    }
    part += paragraphEnd;
    return part + (openDocument ? "</office:text></office:body></office:document-content>" : "</w:body></w:document>");
}

// Whether the part may hold tracked changes, whose two readings are no
// one story's text.
bool mayHoldTrackedChanges(const std::string &part)
{
    for (const char *name : {"w:del", "w:ins", "w:move", "text:tracked-changes", "text:change"})
        if (part.find(name) != std::string::npos)
            return true;
    return false;
}

// For a part without tracked changes, the text of every story of the
// output is the conversion of the same story's text alone.
void checkStories(const std::string &part, const std::string &output, bool openDocument, LetterForm letters)
{
    const TextElements elements = openDocument ? TextElements::openDocument : TextElements::wordRuns;
    const std::string name = openDocument ? "content.xml" : "word/document.xml";
    std::vector<StoryText> before, after;
    if (!storiesOf(part, elements, before) || !storiesOf(memberContent(output, name), elements, after) ||
        before.size() != after.size())
        fail("a converted part has the stories it had");
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::string alone = partOf(before[i], openDocument);
        const Converted converted =
            openDocument ? convert(storedArchive({"mimetype", "content.xml"}, {"application/vnd.oasis.opendocument.text", alone}),
                                   letters, Way::engine)
                         : convert(storedArchive({"[Content_Types].xml", "word/document.xml"}, {"<Types/>", alone}), letters,
                                   Way::engine);
        std::vector<StoryText> own;
        if (converted.refused || !storiesOf(memberContent(converted.output, name), elements, own) || own.size() != 1)
            fail("a story's text alone converts as a part of one story");
        if (!(own[0] == after[i]))
            fail("every story of the output is the conversion of the same story's text alone");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const unsigned mode = data[0] % 3;
    const LetterForm letters = (data[0] / 3) % 2 != 0 ? LetterForm::unicode : LetterForm::fontCodes;
    const Way way = Way((data[0] / 6) % 3);
    const bool utf16 = mode != 0 && (data[0] / 18) % 2 != 0;
    if (utf16) {
        std::string wide = "\xFF\xFE";
        for (const char c : rest)
            wide += std::string{c, '\0'};
        rest = wide;
    }
    std::string input = rest;
    if (mode == 1)
        input = storedArchive({"[Content_Types].xml", "word/fontTable.xml", "word/styles.xml", "word/document.xml"},
                              {"<Types/>",
                               "<w:fonts><w:font w:name=\"Pradix\"><w:charset w:val=\"02\"/></w:font>"
                               "<w:font w:name=\"Zz\"/></w:fonts>",
                               "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:hAnsi=\"Pradix\"/></w:rPr>"
                               "</w:rPrDefault></w:docDefaults></w:styles>",
                               rest});
    else if (mode == 2)
        input = storedArchive({"mimetype", "content.xml", "styles.xml"},
                              {"application/vnd.oasis.opendocument.text", rest,
                               "<office:document-styles><office:font-face-decls><style:font-face style:name=\"Pradix\" "
                               "svg:font-family=\"Pradix\" style:font-charset=\"x-symbol\"/><style:font-face style:name=\"Zz\" "
                               "svg:font-family=\"Zz\"/></office:font-face-decls>"
                               "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
                               "style:font-name=\"Pradix\"/></style:default-style></office:styles></office:document-styles>"});

    const bool stub = mode != 0 && (data[0] / 36) % 2 != 0;
    if (stub)
        input = "#!/bin/sh\n" + input;
    const unsigned devanagariBits = data[0] / 72; // 0 to 3
    const DevanagariRegions devanagari = way != Way::engine || devanagariBits % 2 == 0 ? DevanagariRegions::none
                                         : devanagariBits == 1                      ? DevanagariRegions::every
                                                                                    : DevanagariRegions::marked;
    const Converted first = convert(input, letters, way, "", devanagari);
    if (utf16 && !first.refused)
        fail("a part in UTF-16 is refused");
    if (stub && !first.refused)
        fail("an archive with bytes before it is refused");
    if (first.refused)
        return 0;
    // A document reported converted is a sound archive of the same members.
    // The font's rewrite copies the markup it does not need as it stands,
    // where the engine's scanner refuses what it cannot read: the output
    // goes the same way again, the font that replaced the diacritical font
    // taken for it.
    const Converted again = convert(first.output, letters, way, first.replacement, devanagari);
    if (again.refused)
        fail("a converted document converts again");
    if (again.names != first.names)
        fail("a converted document keeps its members and their order");
    // A conversion of regions takes every bar of the text it does not copy
    // as it stands: its output is never taken for a document still to be
    // converted.
    if (way != Way::fromFont && documentHoldsCodedRegions(first.output))
        fail("no converted document is taken for a document still to be converted");
    if (mode != 0 && way == Way::engine && devanagari == DevanagariRegions::none && !mayHoldTrackedChanges(rest))
        checkStories(rest, first.output, mode == 2, letters);
    if (mode != 0 && way == Way::fromFont && !mayNameZz(rest)) {
        const Converted untouched = convert(input, letters, Way::fromFont, "Zz");
        if (untouched.refused)
            fail("a part that converts with one font named converts with another");
        if (memberContent(untouched.output, mode == 1 ? "word/document.xml" : "content.xml") != rest)
            fail("a part in which the font named is set nowhere comes back byte for byte");
    }
    return 0;
}
