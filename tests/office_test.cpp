// Word and OpenDocument documents: archives built here member by member,
// converted by the program, and read back member by member. One table of
// conversions (the XML of a text part, before and after), one of refusals
// (exit status, message, and the folder afterwards), and the valid oddities
// of the archive that must convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "formats/codec.h"
#include "formats/xml_text.h"
#include "run_process.h"
#include "run_tivlar.h"
#include "zip_archives.h"

namespace {

// --- Archives, read back ----------------------------------------------------

unsigned get16(const std::string &in, std::size_t at)
{
    return unsigned(static_cast<unsigned char>(in[at])) | unsigned(static_cast<unsigned char>(in[at + 1])) << 8;
}

std::uint32_t get32(const std::string &in, std::size_t at)
{
    // The upper half is made a 32-bit unsigned value before it is shifted, so a high bit in it
    // never reaches a sign bit.
    return get16(in, at) | std::uint32_t(get16(in, at + 2)) << 16;
}

// The reverse of deflated, for data that may be damaged. ok is set on every call and tells whether
// the stream was whole; the returned bytes are whatever came out, even when ok is false.
std::string inflated(const std::string &data, bool &ok)
{
    Codec *codec = beginInflate();
    std::string out;
    CodecStep step;
    step.in = reinterpret_cast<const unsigned char *>(data.data());
    step.inLeft = data.size();
    CodecStatus status = CodecStatus::more;
    // Data cut short would leave the codec asking for more forever, since no more input comes. Two
    // rounds in a row without output therefore end the loop, with status still at more.
    for (int idle = 0; status == CodecStatus::more && idle < 2;) {
        unsigned char room[4096];
        step.out = room;
        step.outLeft = sizeof room;
        status = inflateStep(codec, step);
        // One round without output is allowed, and the next one that writes anything sets the
        // count back to 0.
        idle = step.outLeft == sizeof room ? idle + 1 : 0;
        out.append(reinterpret_cast<char *>(room), sizeof room - step.outLeft);
    }
    // The stream must have ended and used up every byte given. Extra bytes after a complete stream
    // count as damage, because the directory's compressed size would then be wrong.
    ok = status == CodecStatus::done && step.inLeft == 0;
    endCodec(codec);
    return out;
}

// What an archive holds, read by its central directory: each member's
// content, checked against its CRC, and its record and data as they stand.
struct ReadMember {
    // stored lets a copied member be compared byte for byte, header included. A data descriptor
    // behind the data is not part of it.
    std::string name, content, stored; // stored: local header to the end of the data
    unsigned method = 0, flags = 0;
};

struct ReadArchive {
    // Becomes true only when the last member has passed its checks. After a failure, members still
    // holds those read before it, so ok has to be asserted before the rest is relied on.
    bool ok = false;
    std::vector<ReadMember> members;
    std::string comment;
    // Gives the first member of that name, or nullptr when there is none. The pointer leads into
    // members, so the ReadArchive has to outlive it and must not be changed meanwhile.
    const ReadMember *find(const std::string &name) const
    {
        for (const ReadMember &member : members)
            if (member.name == name)
                return &member;
        return nullptr;
    }
};

// Finds the end record, follows it to the directory, and goes from each entry to its local header
// and data. It returns early, with ok false, at a wrong signature, a name that differs between the
// two headers, a stream that does not inflate, or a CRC that does not match.
ReadArchive readZip(const std::string &archive)
{
    ReadArchive result;
    // Searched from the back, so the same four bytes inside a member's data do no harm. An archive
    // comment that held them would be taken for the record.
    const std::size_t end = archive.rfind(std::string("PK\5\6", 4));
    // The test for npos has to come first: npos + 22 wraps round to 21 and could pass the length
    // check. The record's fixed part is 22 bytes, and a shorter remainder cannot be one.
    if (end == std::string::npos || end + 22 > archive.size())
        return result;
    const unsigned entries = get16(archive, end + 10);
    std::size_t at = get32(archive, end + 16);
    result.comment = archive.substr(end + 22, get16(archive, end + 20));
    for (unsigned i = 0; i < entries; ++i) {
        if (get32(archive, at) != 0x02014b50)
            return result;
        ReadMember member;
        member.flags = get16(archive, at + 8);
        member.method = get16(archive, at + 10);
        // Both come from the directory, because the local header of a member with a descriptor has
        // zeros in their place.
        const std::uint32_t crc = get32(archive, at + 16), compressed = get32(archive, at + 20);
        const unsigned nameLength = get16(archive, at + 28);
        member.name = archive.substr(at + 46, nameLength);
        const std::size_t local = get32(archive, at + 42);
        // Steps to the next entry: 46 fixed bytes, then name, extra field and comment. For
        // word/document.xml, with 17 letters and nothing else, that is 63 bytes. The local offset
        // has to be read before this line, while at still points to the current entry.
        at += 46 + nameLength + get16(archive, at + 30) + get16(archive, at + 32);
        if (get32(archive, local) != 0x04034b50 || archive.compare(local + 30, nameLength, member.name) != 0)
            return result;
        // The extra length is the local header's, since the directory's may differ. The mimetype
        // member with nine extra bytes, in the test of extra fields, has its data at 30 + 8 + 9 =
        // 47 bytes from its header.
        const std::size_t data = local + 30 + nameLength + get16(archive, local + 28);
        member.stored = archive.substr(local, data + compressed - local);
        bool ok = true;
        // Method 8 is inflated; under any other method the bytes are taken as they stand. Were
        // they compressed in some other way, the CRC check that follows would fail.
        member.content = member.method == 8 ? inflated(archive.substr(data, compressed), ok) : archive.substr(data, compressed);
        if (!ok || crcOf(member.content) != crc)
            return result;
        result.members.push_back(member);
    }
    result.ok = true;
    return result;
}

// --- Documents --------------------------------------------------------------

const std::string wordStart = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const std::string wordEnd = "</w:body></w:document>";
const std::string contentTypes = "<?xml version=\"1.0\"?><Types/>";
// Bytes that would convert if they were text, |aa| and \'e2, stand inside the picture. A
// conversion that reached into it would change them and be noticed.
const std::string picture("\x89PNG\r\n\x1A\n |aa| \\'e2 picture bytes", 31);

// One text part among three that must come out untouched. word/styles.xml is there as a trap: it
// holds a w:t with |aa|, which looks convertible but stands in a part whose text is not converted.
std::vector<Member> wordDocument(const std::string &body)
{
    return {{"[Content_Types].xml", contentTypes},
            {"word/document.xml", wordStart + body + wordEnd},
            {"word/media/image1.png", picture, false},
            {"word/styles.xml", "<w:styles><w:t>|aa|</w:t></w:styles>"}};
}

const std::string odtType = "application/vnd.oasis.opendocument.text";
const std::string odtStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:body><office:text>";
const std::string odtEnd = "</office:text></office:body></office:document-content>";

// mimetype comes first and is stored, for the program refuses an OpenDocument text where it is not
// first. styles.xml has |aa| in an attribute and |ii| in a paragraph, so it is itself a part with
// text.
std::vector<Member> openDocument(const std::string &text)
{
    return {{"mimetype", odtType, false},
            {"content.xml", odtStart + text + odtEnd},
            {"styles.xml", "<office:document-styles><style:style style:name=\"|aa|\"/><text:p>|ii|</text:p></office:document-styles>"},
            {"META-INF/manifest.xml", "<manifest:manifest>|aa|</manifest:manifest>"}};
}

// The font's code as the Windows-1252 character it is written as.
std::string code(unsigned value)
{
    // Windows-1252 differs from Latin-1 in the 32 places from 0x80 to 0x9F, which this table
    // lists. The five places without a character, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, stand for
    // themselves.
    static const char16_t upper[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // Outside those 32 places the code is its own code point. So code(224) is U+00E0, written C3
    // A0, while code(130) goes through the table to U+201A, written E2 80 9A.
    const char32_t c = value >= 0x80 && value < 0xA0 ? upper[value - 0x80] : value;
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        // Three bytes are enough: the table's largest entry is U+2122, and the tests pass only
        // codes below 256.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

struct PartCase {
    std::string name;
    // Chooses the archive the body is put into and, with it, the part that is read back:
    // content.xml or word/document.xml.
    bool openDocumentText;
    std::vector<std::string> options;
    std::string before; // the text part's body
    std::string after;
};

std::ostream &operator<<(std::ostream &out, const PartCase &row)
{
    return out << row.name;
}

const std::vector<PartCase> &partCases()
{
    static const std::vector<PartCase> rows = {
        {"RegionInOneRun", false, {}, "<w:p><w:r><w:t>The |K.r.s.naa|.</w:t></w:r></w:p>",
         "<w:p><w:r><w:t>The K" + code(231) + code(249) + code(245) + code(224) + ".</w:t></w:r></w:p>"},
        // Word's splits: a proofing mark and a bookmark between the halves,
        // the second half bold. The halves join into one stream.
        {"RegionAcrossRuns", false, {},
         "<w:p><w:r><w:t>|k.r</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:bookmarkStart w:id=\"0\" w:name=\"a\"/>"
         "<w:r><w:rPr><w:b/></w:rPr><w:t>.s.naa|</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>",
         "<w:p><w:r><w:t>k" + code(231) + "</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:bookmarkStart w:id=\"0\" w:name=\"a\"/>"
         "<w:r><w:rPr><w:b/></w:rPr><w:t>" + code(249) + code(245) + code(224) + "</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"},
        // A sequence cut by the run's end is written where it is decided:
        // in the run after the split.
        {"SequenceCutByARun", false, {}, "<w:r><w:t>|k.</w:t></w:r><w:r><w:t>r|</w:t></w:r>",
         "<w:r><w:t>k</w:t></w:r><w:r><w:t>" + code(231) + "</w:t></w:r>"},
        {"MarkupNeverConverted", false, {},
         "<w:p w:rsidR=\"|aa|\"><w:r><w:instrText>|aa| \\'e2</w:instrText><w:t>x</w:t></w:r></w:p>\n  <!-- |aa| --><?pi |aa|?>",
         "<w:p w:rsidR=\"|aa|\"><w:r><w:instrText>|aa| \\'e2</w:instrText><w:t>x</w:t></w:r></w:p>\n  <!-- |aa| --><?pi |aa|?>"},
        // A CDATA section in text is text; elsewhere it is markup.
        {"CdataSections", false, {}, "<w:t>a<![CDATA[|aa| & <x>]]]>\\]]>b</w:t><w:x><![CDATA[|aa|]]></w:x>",
         "<w:t>a" + code(224) + " &amp; &lt;x&gt;]\\]]&gt;b</w:t><w:x><![CDATA[|aa|]]></w:x>"},
        // "]]" before a letter above ASCII ends nothing and stays before it.
        {"CdataBracketsBeforeALetter", false, {}, "<w:t><![CDATA[a]]\xC3\xA9>b]]></w:t>", "<w:t>a]]" + code(0x82) + "&gt;b</w:t>"},
        {"DeletedText", false, {}, "<w:del><w:r><w:delText>|aa|</w:delText></w:r></w:del>",
         "<w:del><w:r><w:delText>" + code(224) + "</w:delText></w:r></w:del>"},
        // References are the characters they stand for; &, < and > escaped again.
        {"References", false, {}, "<w:t>&lt;|a&#97;|&gt; &amp; &quot;&apos; &#xE9; &#257;</w:t>",
         "<w:t>&lt;" + code(224) + "&gt; &amp; \"' " + code(130) + " \xC4\x81</w:t>"},
        // Characters as their RTF escapes: é outside moves to the font's
        // place, â inside is the long a; ā is none of Windows-1252's.
        {"CharactersAsEscapes", false, {}, "<w:t>é |â| ā |ā|</w:t>",
         "<w:t>" + code(130) + " " + code(224) + " \xC4\x81 \xC4\x81</w:t>"},
        {"BackslashTakesNothing", false, {}, "<w:t>|a\\aa| \\'e9</w:t>", "<w:t>a\\" + code(224) + " \\'e9</w:t>"},
        {"SpaceAtTheEdgeGetsPreserve", false, {}, "<w:r><w:t>|_ |x</w:t></w:r><w:r><w:t xml:space=\"preserve\">| |</w:t></w:r>",
         "<w:r><w:t xml:space=\"preserve\"> x</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"},
        // However long the start tag: its attributes held whole would be
        // more than the scanner keeps of it.
        {"LongStartTagGetsPreserve", false, {}, "<w:r><w:t w:x=\"" + std::string(600, 'y') + "\">|_ |x</w:t></w:r>",
         "<w:r><w:t w:x=\"" + std::string(600, 'y') + "\" xml:space=\"preserve\"> x</w:t></w:r>"},
        {"LongStartTagWithPreserve", false, {}, "<w:r><w:t w:x=\"" + std::string(600, 'y') + "\" xml:space=\"preserve\">|_ |x</w:t></w:r>",
         "<w:r><w:t w:x=\"" + std::string(600, 'y') + "\" xml:space=\"preserve\"> x</w:t></w:r>"},
        // A reader takes a raw CR LF (or CR) as one line feed, and a
        // reference as a carriage return: each is written back as it was.
        {"CarriageReturnsAsTheyWereRead", false, {}, "<w:t>|aa\r\naa|\rb&#13;\nc<![CDATA[\r\n\r]]></w:t>",
         "<w:t>" + code(224) + "\r\n" + code(224) + "\rb&#13;\nc\r\n\r</w:t>"},
        {"OpenDocumentCarriageReturns", true, {"-u"}, "<text:p>|aa|\r\n&#13;\n</text:p>", "<text:p>\xC4\x81\r\n&#13;\n</text:p>"},
        {"PartEndsOnAWaitingVowel", false, {}, "<w:t>|ka</w:t>", "<w:t>ka</w:t>"},
        {"Unicode", false, {"-u"}, "<w:r><w:t>|k.r</w:t></w:r><w:r><w:t>.s.naa| é |«|</w:t></w:r>",
         "<w:r><w:t>k\xE1\xB9\x9B</w:t></w:r><w:r><w:t>\xE1\xB9\xA3\xE1\xB9\x87\xC4\x81 \xC3\xA9 \xC2\xAB</w:t></w:r>"},
        {"OpenDocumentSpans", true, {},
         "<text:h>|Raama|</text:h><text:p>|K.r<text:span text:style-name=\"T1\">.s.naa|</text:span> <text:a xlink:href=\"|aa|\">|ii|</text:a></text:p>"
         "<office:annotation><dc:creator>x</dc:creator></office:annotation>",
         "<text:h>R" + code(224) + "ma</text:h><text:p>K" + code(231) + "<text:span text:style-name=\"T1\">" + code(249) +
             code(245) + code(224) + "</text:span> <text:a xlink:href=\"|aa|\">" + code(227) + "</text:a></text:p>"
             "<office:annotation><dc:creator>x</dc:creator></office:annotation>"},
        {"OpenDocumentUnicode", true, {"-u"}, "<text:p>|aa|</text:p>", "<text:p>\xC4\x81</text:p>"},
        // What shows no text: a list's number, a drawing's title and
        // description, a note's citation (which stands in as a character
        // of its own), a comment's author and date.
        {"OpenDocumentElementsWithoutText", true, {},
         "<text:p>|a<text:number>|aa|</text:number><draw:frame><svg:title>|aa|</svg:title><svg:desc>|ii|</svg:desc>"
         "</draw:frame>a <text:note><text:note-citation>|aa|</text:note-citation></text:note>a|</text:p>",
         "<text:p>a<text:number>|aa|</text:number><draw:frame><svg:title>|aa|</svg:title><svg:desc>|ii|</svg:desc>"
         "</draw:frame>a <text:note><text:note-citation>|aa|</text:note-citation></text:note>a</text:p>"},
        // text:s stands for spaces: a space ends a waiting vowel too.
        {"OpenDocumentSpacesElement", true, {"-u"}, "<text:p>|a<text:s text:c=\"2\"/>a|</text:p>",
         "<text:p>a<text:s text:c=\"2\"/>a</text:p>"},
        // A paragraph's tab stops are no tabs of its text.
        {"WordTabStopsAreNoCharacters", false, {},
         "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>|a</w:t></w:r>"
         "<w:r><w:t>a|</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t></w:t></w:r>"
         "<w:r><w:t>" + code(224) + "</w:t></w:r></w:p>"},
        // A control character of the text that the conversion uses as a
        // mark of its own still comes back as it was.
        {"ControlCharactersOfTheText", false, {}, std::string("<w:t>|a\x01\x02\x03\x04\na|</w:t>"),
         std::string("<w:t>a\x01\x02\x03\x04\na</w:t>")},
        // Devanagari regions, written as characters; a run that holds
        // Devanagari gets the font as its complex-script font, merged into
        // its properties; a run without keeps its markup.
        {"DevanagariRunFont", false, {"-u", "--devanagari=marked"},
         "<w:p><w:r><w:t>|=k.r.s.na| x</w:t></w:r><w:r><w:t>|aa|</w:t></w:r></w:p>",
         "<w:p><w:r><w:rPr><w:rFonts w:cs=\"Mangal\"/></w:rPr><w:t>कृष्ण x</w:t></w:r><w:r><w:t>ā</w:t></w:r></w:p>"},
        {"DevanagariFontMerged", false, {"-u", "--devanagari", "--devanagari-font", "A \"B\" & C"},
         "<w:r><w:rPr><w:rStyle w:val=\"S\"/><w:b/></w:rPr><w:t>|ka|</w:t></w:r><w:r><w:rPr/><w:t>|ka|</w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:ascii=\"X\" w:cs=\"Y\" w:cstheme=\"minorBidi\"/></w:rPr><w:t>|ka|</w:t></w:r>",
         "<w:r><w:rPr><w:rStyle w:val=\"S\"/><w:rFonts w:cs=\"A &quot;B&quot; &amp; C\"/><w:b/></w:rPr><w:t>क</w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:cs=\"A &quot;B&quot; &amp; C\"/></w:rPr><w:t>क</w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:cs=\"A &quot;B&quot; &amp; C\" w:ascii=\"X\"/></w:rPr><w:t>क</w:t></w:r>"},
        // In font codes the other regions, and the accented letters outside,
        // are the font's codes; the Devanagari stays characters. The
        // characters that reach the engine as escapes (ś, a backslash, the
        // curly quotes) are one character each.
        {"DevanagariAmongFontCodes", false, {"--devanagari=marked"},
         "<w:r><w:t>|=k.r| |aa| é |=“śa\\ka”|</w:t></w:r>",
         "<w:r><w:rPr><w:rFonts w:cs=\"Mangal\"/></w:rPr><w:t>कृ " + code(224) + " " + code(130) + " “श\\क”</w:t></w:r>"},
        // The text's control characters that the notation's marks make
        // escapes end a word and come back as they were.
        {"DevanagariControlCharacters", false, {"-u", "--devanagari"}, std::string("<w:t>|ka\x01\x03k|</w:t>"),
         std::string("<w:t>क\x01\x03क्</w:t>")},
        // No formatting splits a syllable: the rest of one that a run ends
        // inside goes back to the run it began in (a conjunct, a vowel sign,
        // an anusvara, a letter typed as itself).
        {"DevanagariSyllablesNotSplit", false, {"-u", "--devanagari"},
         "<w:r><w:t>|bhagavadg</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>iitaa| |kii</w:t></w:r><w:r><w:t>.m| |k.s</w:t></w:r>"
         "<w:r><w:t>a| |ś</w:t></w:r><w:r><w:t>a|</w:t></w:r>",
         "<w:r><w:rPr><w:rFonts w:cs=\"Mangal\"/></w:rPr><w:t>भगवद्गी</w:t></w:r><w:r><w:rPr><w:rFonts w:cs=\"Mangal\"/><w:b/></w:rPr>"
         "<w:t>ता कीं</w:t></w:r><w:r><w:rPr><w:rFonts w:cs=\"Mangal\"/></w:rPr><w:t xml:space=\"preserve\"> क्ष</w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:cs=\"Mangal\"/></w:rPr><w:t xml:space=\"preserve\"> श</w:t></w:r><w:r><w:t></w:t></w:r>"},
    };
    return rows;
}

// Every element that shows something acts as one character of its own
// that takes part in no rule, in both output forms: the vowel before it
// waits for no partner beyond it and stays in its own run, and the
// element stays where it was.
const std::vector<PartCase> &standInCases()
{
    static const std::vector<PartCase> rows = [] {
        const char *const word[] = {"w:tab", "w:ptab", "w:br", "w:cr", "w:sym w:font=\"Symbol\" w:char=\"F0B0\"",
                                    "w:noBreakHyphen", "w:softHyphen", "w:footnoteReference w:id=\"2\"",
                                    "w:endnoteReference w:id=\"2\"", "w:commentReference w:id=\"0\"",
                                    "w:drawing", "w:pict", "w:object", "w:footnoteRef", "w:endnoteRef",
                                    "w:annotationRef", "w:separator", "w:continuationSeparator"};
        const char *const openDocument[] = {"text:tab", "text:line-break", "text:s", "draw:frame"};
        std::vector<PartCase> made;
        auto add = [&](const std::string &element, bool odt) {
            const std::string name = element.substr(0, element.find(' '));
            std::string id;
            for (const char c : name)
                id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            const std::string tag = "<" + element + "/>";
            for (const bool unicode : {false, true}) {
                const std::string longA = unicode ? "\xC4\x81" : code(224);
                if (odt)
                    made.push_back({"StandIn_" + id + (unicode ? "_u" : ""), true,
                                    unicode ? std::vector<std::string>{"-u"} : std::vector<std::string>{},
                                    "<text:p>|a" + tag + "aa|</text:p>", "<text:p>a" + tag + longA + "</text:p>"});
                else
                    made.push_back({"StandIn_" + id + (unicode ? "_u" : ""), false,
                                    unicode ? std::vector<std::string>{"-u"} : std::vector<std::string>{},
                                    "<w:r><w:t>|a</w:t>" + tag + "<w:t>aa|</w:t></w:r>",
                                    "<w:r><w:t>a</w:t>" + tag + "<w:t>" + longA + "</w:t></w:r>"});
            }
        };
        for (const char *element : word)
            add(element, false);
        for (const char *element : openDocument)
            add(element, true);
        return made;
    }();
    return rows;
}

class PartConversion : public ::testing::TestWithParam<PartCase> {};

// Converts one row's archive from file to file and looks at two things: the text part is exactly
// the expected one, and the other members keep their names and order, with those that hold no text
// unchanged.
TEST_P(PartConversion, ConvertsTheTextAlone)
{
    const PartCase &row = GetParam();
    ScratchFolder folder;
    const std::vector<Member> members = row.openDocumentText ? openDocument(row.before) : wordDocument(row.before);
    const std::string input = zipOf(members);
    writeFile(folder / "in", input);
    // -q comes first for every row, and the row's own options stand between it and the file names.
    // Standard error must then be empty, so a row that causes a warning fails.
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {"in", "out"});
    const RunResult run = runTivlar(args, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ReadArchive out = readZip(readFile(folder / "out"));
    ASSERT_TRUE(out.ok);
    const std::string part = row.openDocumentText ? "content.xml" : "word/document.xml";
    const std::string start = row.openDocumentText ? odtStart : wordStart;
    const std::string end = row.openDocumentText ? odtEnd : wordEnd;
    // Has to stop the test when the part is missing, since the next line uses the pointer without
    // looking.
    ASSERT_NE(out.find(part), nullptr);
    EXPECT_EQ(out.find(part)->content, start + row.after + end);
    // Every member, in its order; those without text byte for byte.
    ASSERT_EQ(out.members.size(), members.size());
    // The input is read with the same function as the output, so both sides of the comparison are
    // cut in the same way.
    const ReadArchive in = readZip(input);
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(out.members[i].name, members[i].name);
        // The bare name styles.xml exists in the OpenDocument archive alone and is left out
        // because its paragraph converts. word/styles.xml does not match it, so in a Word document
        // that member has to stay as it was.
        const bool text = members[i].name == part || members[i].name == "styles.xml";
        if (!text) {
            // The bytes compared begin at the local header, so time, date, method and extra field
            // have to survive as well, not just the content.
            EXPECT_EQ(out.members[i].stored, in.members[i].stored) << members[i].name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PartConversion, ::testing::ValuesIn(partCases()),
                         [](const auto &row) { return std::string(row.param.name); });
INSTANTIATE_TEST_SUITE_P(StandIns, PartConversion, ::testing::ValuesIn(standInCases()),
                         [](const auto &row) { return row.param.name; });

// In a .odt each stretch of Devanagari is a span of a text style whose
// complex-script font is a declaration of the font: both added to the
// part's lists, which are made where it has none, in the order the format
// keeps them. A syllable goes on in the span it began in.
TEST(Office, OpenDocumentDevanagariSetInItsFont)
{
    const std::string face = "<style:font-face style:name=\"TivlarDevanagariFont\" svg:font-family=\"Mangal\"/>";
    const std::string style = "<style:style style:name=\"TivlarDevanagari\" style:family=\"text\">"
                              "<style:text-properties style:font-name-complex=\"TivlarDevanagariFont\"/></style:style>";
    auto span = [](const std::string &text) { return "<text:span text:style-name=\"TivlarDevanagari\">" + text + "</text:span>"; };
    const std::string text = "<office:body><office:text><text:p>x |=dharma| <text:span text:style-name=\"B\">|=k.r|</text:span> "
                             "|=bhag<text:span text:style-name=\"I\">avad|</text:span> |aa|</text:p></office:text></office:body>";
    const std::string converted = "<office:body><office:text><text:p>x " + span("धर्म") + " <text:span text:style-name=\"B\">" +
                                  span("कृ") + "</text:span> " + span("भग") + "<text:span text:style-name=\"I\">" +
                                  span("वद्") + "</text:span> ā</text:p></office:text></office:body>";
    const std::string root = "<office:document-content>";
    const struct {
        std::string before, after;
    } rows[] = {
        {root + text, root + "<office:font-face-decls>" + face + "</office:font-face-decls><office:automatic-styles>" +
                          style + "</office:automatic-styles>" + converted},
        {root + "<office:font-face-decls><style:font-face style:name=\"X\"/></office:font-face-decls><office:automatic-styles/>" + text,
         root + "<office:font-face-decls>" + face + "<style:font-face style:name=\"X\"/></office:font-face-decls>"
                "<office:automatic-styles>" + style + "</office:automatic-styles>" + converted},
    };
    for (const auto &row : rows) {
        ScratchFolder folder;
        writeFile(folder / "in.odt", zipOf({{"mimetype", odtType, false}, {"content.xml", row.before + "</office:document-content>"}}));
        const RunResult run = runTivlar({"-q", "-u", "--devanagari=marked", "in.odt", "out.odt"}, folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const ReadArchive out = readZip(readFile(folder / "out.odt"));
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.find("content.xml")->content, row.after + "</office:document-content>");
    }
}

// --- Stories and paragraph ends --------------------------------------------

// A document's stories, each converted on its own: the body, each header
// and footer, each note, comment and text box, inner ones cutting the
// story around them, which goes on after them as it was; a paragraph's end
// as a line end. `members` are added to the document or take the place of
// those of its name; `expected` are members' contents after (the main
// part's whole); `warnings` what standard error says after the input's name.
struct StoryCase {
    std::string name;
    bool openDocumentText;
    std::string body;
    std::vector<Member> members;
    std::vector<std::pair<std::string, std::string>> expected;
    std::vector<std::string> warnings;
};

std::ostream &operator<<(std::ostream &out, const StoryCase &row)
{
    return out << row.name;
}

std::string wordNote(const std::string &kind, int id, const std::string &text, const std::string &type = "")
{
    return "<w:" + kind + (type.empty() ? "" : " w:type=\"" + type + "\"") + " w:id=\"" + std::to_string(id) +
           "\"><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:" + kind + ">";
}

std::string wordParagraph(const std::string &text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

const std::vector<StoryCase> &storyCases()
{
    const std::string longA = code(224), longI = code(227), longU = code(229);
    const std::string textBox = "<w:txbxContent><w:p><w:r><w:t>|ii and</w:t></w:r></w:p></w:txbxContent>";
    const std::string styles = "<office:document-styles><office:master-styles><style:master-page><style:header>"
                               "<text:p>|aa</text:p></style:header><style:footer><text:p>|ii|</text:p></style:footer>"
                               "</style:master-page></office:master-styles></office:document-styles>";
    std::string cells;
    for (int i = 0; i < 8; ++i)
        cells += "<w:tc>" + wordParagraph("x |aa") + "</w:tc>";
    static const std::vector<StoryCase> rows = {
        // No sequence and no waiting vowel crosses a paragraph's end; the
        // region goes on, and is warned of where it opened.
        {"ParagraphEndsAreLineEnds", false,
         wordParagraph("|Raama.") + wordParagraph("Next| |ka") + wordParagraph("a|"),
         {},
         {{"word/document.xml", wordStart + wordParagraph("R" + longA + "ma.") + wordParagraph("Next ka") +
                                    wordParagraph("a") + wordEnd}},
         {"body, paragraph 1: a coded region (\"|Raama.\") runs over a paragraph end",
          "body, paragraph 2: a coded region (\"|ka\") runs over a paragraph end"}},
        // A region that runs over and is never closed is only never closed;
        // five words at most are quoted, as typed.
        {"NeverClosedAfterRunningOver", false,
         wordParagraph("|Siitaa went to the &lt;old&gt; forest") + wordParagraph("and back"),
         {},
         {{"word/document.xml", wordStart + wordParagraph("S" + longI + "t" + longA + " went to the &lt;old&gt; forest") +
                                    wordParagraph("and back") + wordEnd}},
         {"body, paragraph 1: a coded region (\"|Siitaa went to the <old>\") is never closed"}},
        // Table cells are paragraphs; past the first three, the rest counted.
        {"TableCellsAndTheWarningsPastThree", false, "<w:tbl><w:tr>" + cells + "</w:tr></w:tbl>",
         {},
         {},
         {"body, paragraph 1: a coded region (\"|aa\") runs over a paragraph end",
          "body, paragraph 3: a coded region (\"|aa\") runs over a paragraph end",
          "body, paragraph 5: a coded region (\"|aa\") runs over a paragraph end",
          "1 more coded regions whose bars do not pair up"}},
        // Each note, comment and header a story: a region left open ends
        // with it; the note separators take no number.
        {"WordNotesCommentsAndHeaders", false,
         "<w:p><w:r><w:t>|dharm</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t>aa|</w:t></w:r></w:p>",
         {{"word/footnotes.xml", "<w:footnotes>" + wordNote("footnote", -1, "", "separator") +
                                     wordNote("footnote", 1, "|Vyaasa tells") + wordNote("footnote", 2, "aa|ii|") +
                                     "</w:footnotes>"},
          {"word/endnotes.xml", "<w:endnotes>" + wordNote("endnote", 1, "|uu|") + "</w:endnotes>"},
          {"word/comments.xml", "<w:comments>" + wordNote("comment", 0, "one") +
                                    "<w:comment w:id=\"1\">" + wordParagraph("x") + wordParagraph("|Raama") +
                                    "</w:comment></w:comments>"},
          {"word/header1.xml", "<w:hdr>" + wordParagraph("|ka") + "</w:hdr>"}},
         {{"word/document.xml", wordStart + "<w:p><w:r><w:t>dharm</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/>"
                                            "</w:r><w:r><w:t>" + longA + "</w:t></w:r></w:p>" + wordEnd},
          {"word/footnotes.xml", "<w:footnotes>" + wordNote("footnote", -1, "", "separator") +
                                     wordNote("footnote", 1, "Vy" + longA + "sa tells") +
                                     wordNote("footnote", 2, "aa" + longI) + "</w:footnotes>"},
          {"word/endnotes.xml", "<w:endnotes>" + wordNote("endnote", 1, longU) + "</w:endnotes>"},
          {"word/comments.xml", "<w:comments>" + wordNote("comment", 0, "one") + "<w:comment w:id=\"1\">" +
                                    wordParagraph("x") + wordParagraph("R" + longA + "ma") + "</w:comment></w:comments>"},
          {"word/header1.xml", "<w:hdr>" + wordParagraph("ka") + "</w:hdr>"}},
         {"footnote 1, paragraph 1: a coded region (\"|Vyaasa tells\") is never closed",
          "comment 2, paragraph 2: a coded region (\"|Raama\") is never closed",
          "header, paragraph 1: a coded region (\"|ka\") is never closed"}},
        // A text box inside a run, in both of its copies, cuts the body's
        // region, which goes on after it; its own region is warned of once.
        {"WordTextBoxInBothCopies", false,
         "<w:p><w:r><w:t>|dharm</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx>" +
             textBox + "</wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>" + textBox +
             "</v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>aa|</w:t></w:r></w:p>",
         {},
         {{"word/document.xml",
           wordStart + "<w:p><w:r><w:t>dharm</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
                       "<wps:txbx><w:txbxContent><w:p><w:r><w:t>" + longI + " and</w:t></w:r></w:p></w:txbxContent>"
                       "</wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>" +
               longI + " and</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent>"
                       "</w:r><w:r><w:t>" + longA + "</w:t></w:r></w:p>" + wordEnd}},
         {"text box 1, paragraph 1: a coded region (\"|ii and\") is never closed"}},
        // An .odt's notes, comments and frames sit inside the paragraph that
        // anchors them: each is a story of its own, and the paragraph goes
        // on after it as it was; their paragraphs are not the body's.
        {"OpenDocumentNotesCommentsAndFrames", true,
         "<text:p>|dharm<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
         "<text:note-body><text:p>See |Manu| 2.6; see also</text:p></text:note-body></text:note>aa| and |a"
         "<office:annotation><dc:creator>|aa</dc:creator><text:p>one | bar</text:p></office:annotation>a|</text:p>"
         "<text:p><draw:frame><draw:text-box><text:p>|uu|</text:p></draw:text-box></draw:frame><text:note "
         "text:note-class=\"endnote\"><text:note-citation>i</text:note-citation><text:note-body><text:p>|ii</text:p>"
         "</text:note-body></text:note> |Raama</text:p>",
         {},
         {{"content.xml",
           odtStart + "<text:p>dharm<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1"
                      "</text:note-citation><text:note-body><text:p>See Manu 2.6; see also</text:p></text:note-body>"
                      "</text:note>" + longA + " and a<office:annotation><dc:creator>|aa</dc:creator><text:p>one  bar"
                      "</text:p></office:annotation>a</text:p><text:p><draw:frame><draw:text-box><text:p>" + longU +
               "</text:p></draw:text-box></draw:frame><text:note text:note-class=\"endnote\"><text:note-citation>i"
               "</text:note-citation><text:note-body><text:p>" + longI + "</text:p></text:note-body></text:note> R" +
               longA + "ma</text:p>" + odtEnd}},
         {"comment 1, paragraph 1: a coded region (\"| bar\") is never closed",
          "endnote 1, paragraph 1: a coded region (\"|ii\") is never closed",
          "body, paragraph 2: a coded region (\"|Raama\") is never closed"}},
        // An end tag of a story that never began (its name not that of
        // the start tag it closes) ends no story.
        {"StoryEndWithoutItsStart", true, "<text:p>|a<text:span></text:note-body>a|</text:p>",
         {},
         {{"content.xml", odtStart + "<text:p><text:span></text:note-body>" + longA + "</text:p>" + odtEnd}},
         {}},
        {"OpenDocumentHeaderAndFooter", true, "<text:p>x</text:p>",
         {{"styles.xml", styles}},
         {{"styles.xml", "<office:document-styles><office:master-styles><style:master-page><style:header><text:p>" +
                             longA + "</text:p></style:header><style:footer><text:p>" + longI +
                             "</text:p></style:footer></style:master-page></office:master-styles></office:document-styles>"}},
         {"header, paragraph 1: a coded region (\"|aa\") is never closed"}},
    };
    return rows;
}

class StoryConversion : public ::testing::TestWithParam<StoryCase> {};

TEST_P(StoryConversion, EachStoryConvertsOnItsOwn)
{
    const StoryCase &row = GetParam();
    ScratchFolder folder;
    std::vector<Member> members = row.openDocumentText ? openDocument(row.body) : wordDocument(row.body);
    for (const Member &added : row.members) {
        const auto same = std::find_if(members.begin(), members.end(), [&](const Member &m) { return m.name == added.name; });
        if (same != members.end())
            *same = added;
        else
            members.push_back(added);
    }
    writeFile(folder / "in", zipOf(members));
    const RunResult run = runTivlar({"in", "out"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string warnings;
    for (const std::string &warning : row.warnings)
        warnings += "tivlar: in: " + warning + "\n";
    EXPECT_EQ(run.err, warnings);
    const ReadArchive out = readZip(readFile(folder / "out"));
    ASSERT_TRUE(out.ok);
    for (const auto &[name, content] : row.expected) {
        ASSERT_NE(out.find(name), nullptr) << name;
        EXPECT_EQ(out.find(name)->content, content) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StoryConversion, ::testing::ValuesIn(storyCases()),
                         [](const auto &row) { return row.param.name; });

// --- Every text part, and the archive's oddities ---------------------------

TEST(Office, EveryTextPartConvertsAndTheReportCountsTheirText)
{
    ScratchFolder folder;
    // The first six members after the content types each hold one convertible text. The last two
    // must not be touched: word/comments/other.xml begins like the comments part without being it,
    // and word/settings.xml holds a w:t in a part that is no text part. word/comments.xml also has
    // its sizes behind the data.
    const std::vector<Member> members = {
        {"[Content_Types].xml", contentTypes},
        {"word/document.xml", "<w:t>|aa|</w:t>"},
        {"word/header1.xml", "<w:hdr><w:t>|ii|</w:t></w:hdr>"},
        {"word/footer2.xml", "<w:ftr><w:t>|uu|</w:t></w:ftr>"},
        {"word/footnotes.xml", "<w:t>|.t|</w:t>"},
        {"word/endnotes.xml", "<w:t>|.d|</w:t>"},
        {"word/comments.xml", "<w:t>|.n|</w:t>", true, true},
        {"word/comments/other.xml", "<w:t>|aa|</w:t>"},
        {"word/settings.xml", "<w:t>|aa|</w:t>"},
    };
    writeFile(folder / "in.docx", zipOf(members, "an archive comment |aa|"));
    // Runs without -q, because the report on standard output is what the count is read from.
    const RunResult run = runTivlar({"in.docx", "out.docx"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Six converted parts with four characters each make 24, the bars included. Had the two
    // untouched parts been counted too, it would be 32.
    EXPECT_NE(run.out.find("Number of processed characters: 24\n"), std::string::npos) << run.out;
    const ReadArchive out = readZip(readFile(folder / "out.docx"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.comment, "an archive comment |aa|");
    EXPECT_EQ(out.find("word/document.xml")->content, "<w:t>" + code(224) + "</w:t>");
    EXPECT_EQ(out.find("word/header1.xml")->content, "<w:hdr><w:t>" + code(227) + "</w:t></w:hdr>");
    EXPECT_EQ(out.find("word/footer2.xml")->content, "<w:ftr><w:t>" + code(229) + "</w:t></w:ftr>");
    EXPECT_EQ(out.find("word/footnotes.xml")->content, "<w:t>" + code(241) + "</w:t>");
    EXPECT_EQ(out.find("word/endnotes.xml")->content, "<w:t>" + code(243) + "</w:t>");
    EXPECT_EQ(out.find("word/comments.xml")->content, "<w:t>" + code(245) + "</w:t>");
    EXPECT_EQ(out.find("word/comments/other.xml")->content, "<w:t>|aa|</w:t>");
    EXPECT_EQ(out.find("word/settings.xml")->content, "<w:t>|aa|</w:t>");
}

TEST(Office, DataDescriptorsEmptyPartsAndExtraFieldsAreRead)
{
    ScratchFolder folder;
    // Each member is one peculiarity: an extra field before the mimetype's data, a text part with
    // a descriptor, a text part that is empty though deflated, and a deflated picture with a
    // descriptor.
    std::vector<Member> members = {
        {"mimetype", odtType, false, false, std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9)},
        {"content.xml", "<text:p>|aa|</text:p>", true, true},
        {"styles.xml", "", true, true},
        {"Pictures/a.png", picture, true, true},
    };
    const std::string input = zipOf(members);
    writeFile(folder / "in.odt", input);
    // From standard input too: the archive read whole first, written whole.
    const RunResult run = runTivlar({"-q", "-", "-"}, folder.path(), input);
    ASSERT_EQ(run.status, 0) << run.err;
    const RunResult file = runTivlar({"-q", "in.odt", "out.odt"}, folder.path());
    ASSERT_EQ(file.status, 0) << file.err;
    // Both ways must give the same archive to the byte, so the checks below on the output of the
    // stream hold for the file as well.
    EXPECT_EQ(run.out, readFile(folder / "out.odt"));
    const ReadArchive out = readZip(run.out);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.members.size(), 4u);
    // mimetype first and stored, as it was.
    EXPECT_EQ(out.members[0].name, "mimetype");
    EXPECT_EQ(out.members[0].method, 0u);
    // Compares the header too, and with it the nine bytes of the extra field.
    EXPECT_EQ(out.members[0].stored, readZip(input).members[0].stored);
    EXPECT_EQ(out.find("content.xml")->content, "<text:p>" + code(224) + "</text:p>");
    EXPECT_EQ(out.find("styles.xml")->content, "");
    // Only the content is compared here, not the member's record as for mimetype.
    EXPECT_EQ(out.find("Pictures/a.png")->content, picture);
}

// A part of 48 MB converts in bounded memory: it is inflated, converted and
// deflated as a stream, never held whole. The peak is measured for the
// program's own process, where the system tells it; a sanitizer's shadow
// memory would make it meaningless.
#if defined(__SANITIZE_ADDRESS__)
#define TIVLAR_MEASURES_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The question stands in an #if of its own because a preprocessor that does not know __has_feature
// could not parse the call, even behind a defined() that is false.
#define TIVLAR_MEASURES_MEMORY 0
#endif
#endif
#if !defined(TIVLAR_MEASURES_MEMORY) && !defined(_WIN32)
// Leaves a 0 set above in force. On Windows the macro stays undefined, which the #if below reads
// as 0. Where it is 1, the unnamed namespace is closed around the system header, whose
// declarations have to be global.
#define TIVLAR_MEASURES_MEMORY 1
#endif
#if TIVLAR_MEASURES_MEMORY
} // namespace
#include <sys/resource.h>
namespace {

TEST(Office, LargePartConvertsInBoundedMemory)
{
    const std::string paragraph = "<w:p><w:r><w:t>The |K.r.s.naa| speaks to |Arjuna| in the caf\xC3\xA9.</w:t></w:r></w:p>";
    const std::string converted = "<w:p><w:r><w:t>The K" + code(231) + code(249) + code(245) + code(224) +
                                  " speaks to Arjuna in the caf" + code(130) + ".</w:t></w:r></w:p>";
    const std::size_t count = 48 * 1000 * 1000 / paragraph.size();
    std::string body;
    body.reserve(paragraph.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        body += paragraph;
    ScratchFolder folder;
    writeFile(folder / "big.docx", zipOf({{"word/document.xml", wordStart + body + wordEnd}}));
    body.clear();
    body.shrink_to_fit();
    const RunResult run = runTivlar({"-q", "big.docx", "out.docx"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident KiB";
    const ReadArchive out = readZip(readFile(folder / "out.docx"));
    ASSERT_TRUE(out.ok);
    const std::string &part = out.find("word/document.xml")->content;
    ASSERT_EQ(part.size(), wordStart.size() + converted.size() * count + wordEnd.size());
    EXPECT_EQ(part.compare(wordStart.size(), converted.size(), converted), 0);
    EXPECT_EQ(part.compare(part.size() - wordEnd.size() - converted.size(), converted.size(), converted), 0);
}

// A stored archive of word/document.xml and `count` pictures, each record
// with an extra field or a comment of 64 KiB, written to `path` a record
// at a time.
void writeLongRecords(const std::string &path, int count)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string long64(65535, 'x');
    std::string directory, record;
    std::uint32_t at = 0;
    for (int i = 0; i <= count; ++i) {
        const std::string name = i == 0 ? "word/document.xml" : "word/media/image" + std::to_string(i) + ".png";
        const std::string content = i == 0 ? "<w:t>|aa|</w:t>" : picture;
        std::string fields; // version, flags, method, time, date, CRC, sizes, name's length
        put16(fields, 20);
        put16(fields, 0);
        put16(fields, 0);
        put16(fields, 0x6000);
        put16(fields, 0x5A21);
        put32(fields, crcOf(content));
        put32(fields, std::uint32_t(content.size()));
        put32(fields, std::uint32_t(content.size()));
        put16(fields, unsigned(name.size()));
        record.clear();
        put32(record, 0x04034b50);
        record += fields;
        put16(record, unsigned(long64.size()));
        record += name + long64 + content;
        std::fwrite(record.data(), 1, record.size(), file);
        record.clear();
        put32(record, 0x02014b50);
        put16(record, 0x031E);
        record += fields;
        put16(record, 0);
        put16(record, unsigned(long64.size()));
        put16(record, 0);
        put16(record, 0);
        put32(record, 0);
        put32(record, at);
        record += name + std::string(long64.size(), char('A' + i % 26));
        directory += record.substr(0, 46 + name.size()); // the comment written below, not held
        at += std::uint32_t(30 + name.size() + long64.size() + content.size());
    }
    std::size_t directorySize = 0;
    for (std::size_t entry = 0, i = 0; entry < directory.size(); ++i) {
        const std::size_t length = 46 + get16(directory, entry + 28);
        std::fwrite(directory.data() + entry, 1, length, file);
        const std::string comment(long64.size(), char('A' + i % 26));
        std::fwrite(comment.data(), 1, comment.size(), file);
        directorySize += length + comment.size();
        entry += length;
    }
    record.clear();
    put32(record, 0x06054b50);
    put32(record, 0);
    put16(record, unsigned(count + 1));
    put16(record, unsigned(count + 1));
    put32(record, std::uint32_t(directorySize));
    put32(record, at);
    put16(record, 7);
    record += "comment";
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
}

// The members' records are read again from the input where they are
// written, not held: 300 members with extra fields and comments of 64 KiB
// (39 MB of records) convert in an address space of 16 MiB, which an
// ordinary document needs too, every record copied as it stood. (The
// program's peak resident size would count the test's own, from before
// the program started: the limit is the program's alone.)
TEST(Office, CommentsAndExtraFieldsAreNotHeld)
{
    const int count = 300;
    ScratchFolder folder;
    writeLongRecords(folder / "in.docx", count);
    const RunResult run = runProcess("/bin/sh", {"-c", "ulimit -v 16384 && exec \"$0\" \"$@\"", TIVLAR_BINARY, "-q",
                                                 "in.docx", "out.docx"},
                                     folder.path(), std::nullopt, {});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string input = readFile(folder / "in.docx"), output = readFile(folder / "out.docx");
    const ReadArchive out = readZip(output), in = readZip(input);
    ASSERT_TRUE(in.ok);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.members.size(), std::size_t(count + 1));
    EXPECT_EQ(out.members[0].content, "<w:t>" + code(224) + "</w:t>");
    EXPECT_EQ(out.members[0].stored.substr(26, 4 + 17 + 65535), in.members[0].stored.substr(26, 4 + 17 + 65535));
    for (std::size_t i = 1; i < in.members.size(); ++i)
        EXPECT_EQ(out.members[i].stored, in.members[i].stored) << in.members[i].name;
    // Each directory entry as it stood, its name, extra field and comment;
    // a copied member's moved only where its local header now stands.
    std::size_t inAt = get32(input, input.rfind(std::string("PK\5\6", 4)) + 16);
    std::size_t outAt = get32(output, output.rfind(std::string("PK\5\6", 4)) + 16);
    for (std::size_t i = 0; i < in.members.size(); ++i) {
        const std::size_t length = 46 + get16(input, inAt + 28) + get16(input, inAt + 30) + get16(input, inAt + 32);
        EXPECT_EQ(output.substr(outAt + 46, length - 46), input.substr(inAt + 46, length - 46)) << i;
        if (i > 0) {
            EXPECT_EQ(output.substr(outAt, 42), input.substr(inAt, 42)) << i;
        }
        inAt += length;
        outAt += length;
    }
    EXPECT_EQ(out.comment, "comment");
}
#endif

// A text too long to be held before its start tag is written gets
// xml:space whatever its ends turn out to be; its text is whole.
TEST(Office, LongTextIsWrittenAsItComes)
{
    // 30000 rounds make 150,000 bytes of input and 90,000 of expected text, as each |aa| and its
    // space become a two-byte letter and a space.
    std::string text, converted;
    for (int i = 0; i < 30000; ++i) {
        text += "|aa| ";
        converted += code(224) + " ";
    }
    ScratchFolder folder;
    writeFile(folder / "in.docx", zipOf({{"word/document.xml", "<w:r><w:t>" + text + "</w:t></w:r><w:r><w:t>x</w:t></w:r>"}}));
    const RunResult run = runTivlar({"-q", "in.docx", "out.docx"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadArchive out = readZip(readFile(folder / "out.docx"));
    ASSERT_TRUE(out.ok);
    // The second run is short and has no space at its edges, so its start tag must stay bare. The
    // attribute given to the long text must not carry over to it.
    EXPECT_EQ(out.find("word/document.xml")->content,
              "<w:r><w:t xml:space=\"preserve\">" + converted + "</w:t></w:r><w:r><w:t>x</w:t></w:r>");
}

// --- Refusals ----------------------------------------------------------------

std::string withByte(std::string bytes, std::size_t at, char value)
{
    // Works on a copy, so calls can be nested to change several bytes of one archive. The position
    // is not checked and must lie within the bytes.
    bytes[at] = value;
    return bytes;
}

// The text in UTF-16 (ASCII and Latin-1 alone), with its byte-order mark,
// little-endian or big-endian.
std::string utf16(const std::string &text, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        const char high = '\0';
        out += littleEndian ? std::string{c, high} : std::string{high, c};
    }
    return out;
}

const std::string inUtf16 = "is in UTF-16: save the document again from Word or LibreOffice";

// How the program tells the archive from a text: by its first bytes, or
// (bytes before it) by its end, which only a regular file can be read for.
enum class ToldBy { start, end };

struct RefusalCase {
    const char *name;
    std::string input;
    std::string reason;
    ToldBy toldBy = ToldBy::start;
};

// The archive with `count` bytes before it, its offsets counting them
// (as a program that unpacks it is made) or not.
std::string withBytesBefore(const std::string &archive, const std::string &before, bool offsetsCount)
{
    if (!offsetsCount)
        return before + archive;
    std::string moved = archive;
    const std::size_t end = moved.rfind(std::string("PK\5\6", 4));
    const std::size_t directory = get32(moved, end + 16);
    for (std::size_t at = directory; at < end; at += 46 + get16(moved, at + 28) + get16(moved, at + 30) + get16(moved, at + 32)) {
        std::string offset;
        put32(offset, std::uint32_t(get32(moved, at + 42) + before.size()));
        moved.replace(at + 42, 4, offset);
    }
    std::string offset;
    put32(offset, std::uint32_t(directory + before.size()));
    moved.replace(end + 16, 4, offset);
    return before + moved;
}

// A compound file of 512-byte sectors, as Word stores a document it
// encrypts: the header, then a directory sector of 128-byte entries, each
// a UTF-16 name, its length in bytes with the NUL, and its type (1 a
// storage, 2 a stream). Only the entries matter to the refusal.
std::string compoundFileOf(const std::vector<std::pair<std::string, int>> &entries)
{
    std::string file = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.resize(512, '\0');
    for (const auto &[name, type] : entries) {
        std::string entry;
        for (const char c : name)
            entry += {c, '\0'};
        entry.resize(64, '\0');
        put16(entry, std::uint16_t(2 * (name.size() + 1)));
        entry += char(type);
        entry.resize(128, '\0');
        file += entry;
    }
    file.resize(1024, '\0');
    return file;
}

// An OpenDocument text whose manifest says how its parts are encrypted,
// the element's name cut by the manifest's first 64 KiB block.
std::string withEncryptedManifest()
{
    std::string manifest = "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">";
    manifest.resize(64 * 1024 - 16, ' ');
    manifest += "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>";
    return zipOf({{"mimetype", odtType, false}, {"content.xml", "\x9C\x01&nbsp;"}, {"META-INF/manifest.xml", manifest}});
}

std::ostream &operator<<(std::ostream &out, const RefusalCase &row)
{
    return out << row.name;
}

const std::vector<RefusalCase> &refusalCases()
{
    const std::string docx = zipOf(wordDocument("<w:t>|aa|</w:t>"));
    const std::string storedDocx = zipOf({{"word/document.xml", "<w:t>|aa|</w:t>", false}});
    const std::string xml = "word/document.xml ";
    const std::string passwordProtected = "protected by a password: open it, remove the password and save it again";
    auto part = [](const std::string &body) { return zipOf({{"word/document.xml", body}}); };
    static const std::vector<RefusalCase> rows = {
        {"Pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n|aa|", "a PDF document, which cannot be converted; convert the document it was made from (.docx, .odt or RTF) instead"},
        {"OldWordDocument", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "|aa|", "an old Word document (.doc) or an encrypted Office document, which cannot be converted; save it as .docx or RTF (without a password) and convert that"},
        {"OldWordDocumentWithItsStreams", compoundFileOf({{"Root Entry", 5}, {"WordDocument", 2}, {"1Table", 2}, {"\x05" "SummaryInformation", 2}}), "an old Word document (.doc) or an encrypted Office document, which cannot be converted; save it as .docx or RTF (without a password) and convert that"},
        // Protected by a password: a Word document encrypted into a
        // compound file; an OpenDocument text as LibreOffice saves it, and
        // one made by hand.
        {"PasswordProtectedWordDocument", compoundFileOf({{"Root Entry", 5}, {"\x06" "DataSpaces", 1}, {"EncryptionInfo", 2}, {"EncryptedPackage", 2}}), passwordProtected},
        {"PasswordProtectedOpenDocument", readFile(TIVLAR_SOURCE_DIR "/tests/libreoffice/password.odt"), passwordProtected},
        {"PasswordProtectedOpenDocumentByHand", withEncryptedManifest(), passwordProtected},
        // Not an office document, and refused the same way: without -u.
        {"Utf16TextLittleEndian", std::string("\xFF\xFE|\0a\0a\0|\0", 10), "a UTF-16 text has no font codes: convert it with -u, or save it as UTF-8 or ANSI"},
        {"Utf16TextBigEndian", std::string("\xFE\xFF\0|\0a\0a\0|", 10), "a UTF-16 text has no font codes: convert it with -u, or save it as UTF-8 or ANSI"},
        {"OtherZip", zipOf({{"readme.txt", "|aa|"}}), "a ZIP archive that is no Word (.docx) or OpenDocument text (.odt) document"},
        {"Spreadsheet", zipOf({{"[Content_Types].xml", contentTypes}, {"xl/workbook.xml", "<workbook/>"}}), "an Office spreadsheet or presentation, not a text document; only Word (.docx) and OpenDocument text (.odt) documents can be converted"},
        {"OpenDocumentMimetypeNotFirst", zipOf({{"content.xml", "<x/>"}, {"mimetype", odtType, false}}), "an OpenDocument text whose mimetype member is not the first; save it again in LibreOffice"},
        {"OpenDocumentSpreadsheet", zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}, {"content.xml", "<x/>"}}), "an OpenDocument file of type application/vnd.oasis.opendocument.spreadsheet, not a text document; only Word (.docx) and OpenDocument text (.odt) documents can be converted"},
        {"CutShort", docx.substr(0, docx.size() / 2), "a damaged ZIP archive (cut short, or its directory is damaged)"},
        {"CrcOfACopiedMember", withByte(docx, docx.find("picture"), 'P'), "a damaged ZIP archive (word/media/image1.png: its CRC or size does not match)"},
        {"CrcMismatch", withByte(storedDocx, 30 + 17 + 6, 'b'), "a damaged ZIP archive (word/document.xml: its CRC or size does not match)"},
        {"DirectoryDisagrees", withByte(storedDocx, 30 + 5, 'W'), "a damaged ZIP archive (word/document.xml: the directory disagrees with the member)"},
        {"OtherMethod", withByte(withByte(storedDocx, 8, 12), storedDocx.rfind(std::string("PK\1\2", 4)) + 10, 12), "a ZIP archive whose member word/document.xml is compressed with method 12; only stored and deflated members can be read"},
        {"Encrypted", withByte(withByte(storedDocx, 6, 1), storedDocx.rfind(std::string("PK\1\2", 4)) + 8, 1), "an encrypted document (word/document.xml); save it again without a password"},
        {"Zip64", withByte(withByte(storedDocx, storedDocx.size() - 12, '\xFF'), storedDocx.size() - 11, '\xFF'), "a ZIP64 archive, which cannot be read; save the document again in Word or LibreOffice"},
        {"EndsInsideATag", part("<w:t>|aa|</w:t><w:p"), xml + "ends inside a tag"},
        {"EndsInsideAComment", part("<w:t>|aa|</w:t><!-- x"), xml + "ends inside a comment"},
        {"EndsInsideCdata", part("<w:t>|aa|</w:t><![CDATA[ x"), xml + "ends inside a CDATA section"},
        {"EndsInsideCdataOfText", part("<w:t>|aa|<![CDATA[ x]]"), xml + "ends inside a CDATA section"},
        {"OtherEntity", part("<w:t>|aa|&nbsp;</w:t>"), xml + "holds an entity reference other than XML's own (&amp; &lt; &gt; &quot; &apos; &#N;)"},
        {"EntityInAnAttribute", part("<w:p w:x=\"&ent;\"/>"), xml + "holds an entity reference other than XML's own (&amp; &lt; &gt; &quot; &apos; &#N;)"},
        {"NotUtf8", part("<w:t>caf\xE9</w:t>"), xml + "is not UTF-8 text"},
        // Markup that no reader takes as XML: the converted part would be refused too.
        {"EndTagWithoutItsStart", part("<w:p><w:t>|aa|</w:t></w:p></w:r>"), xml + "holds an end tag without its start tag"},
        {"ElementNotClosed", part("<w:body><w:p><w:t>|aa|</w:t>"), xml + "ends with an element not closed"},
        {"HyphensInAComment", part("<w:t>|aa|</w:t><!-- a -- b -->"), xml + "holds \"--\" inside a comment"},
        {"CommentEndingInThreeHyphens", part("<w:t>|aa|</w:t><!-- a --->"), xml + "holds \"--\" inside a comment"},
        // Bytes before the archive: a program that unpacks it, a "#!"
        // line, the marker of a spanned archive; bytes after its end.
        {"ProgramBeforeTheArchive", withBytesBefore(docx, "MZ" + std::string(98, '\0'), true),
         "a ZIP archive with 100 bytes before its first member: save the document again from Word or LibreOffice", ToldBy::end},
        {"LineBeforeTheArchive", withBytesBefore(docx, "#!/bin/sh\n", false),
         "a ZIP archive with 10 bytes before its first member: save the document again from Word or LibreOffice", ToldBy::end},
        {"SpannedArchive", withBytesBefore(docx, std::string("PK\7\x08", 4), true),
         "a ZIP archive split over several files, which cannot be read"},
        {"FirstPartOfASpannedArchive", withBytesBefore(docx, std::string("PK\7\x08", 4), true).substr(0, 100),
         "a ZIP archive split over several files, which cannot be read"},
        {"BytesAfterTheEnd", docx + std::string(100, '\0'),
         "a ZIP archive with 100 bytes after its end: save the document again from Word or LibreOffice"},
        // A part in another encoding, by its byte-order mark or its
        // declaration, in either kind of document.
        {"Utf16", part(utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:t>|aa|</w:t>", true)), xml + inUtf16},
        {"Utf16BigEndianWithoutMark", part(utf16("<?xml version=\"1.0\"?><w:t>|aa|</w:t>", false).substr(2)), xml + inUtf16},
        {"OpenDocumentUtf16", zipOf({{"mimetype", odtType, false}, {"content.xml", utf16(odtStart + "<text:p>|aa|</text:p>" + odtEnd, true)}}),
         "content.xml " + inUtf16},
        {"DeclaredLatin1", part("\xEF\xBB\xBF<?xml version='1.0' encoding = 'ISO-8859-1'?><w:t>|aa|</w:t>"),
         xml + "is in ISO-8859-1: save the document again from Word or LibreOffice"},
    };
    return rows;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, LeavesEveryFileAsItWas)
{
    const RefusalCase &row = GetParam();
    for (const bool outputExists : {false, true}) {
        ScratchFolder folder;
        Contents before = {{"in.docx", row.input}};
        if (outputExists)
            before["out.docx"] = "earlier work";
        makeContents(folder.path(), before);
        const RunResult run = runTivlar({"-q", "in.docx", "out.docx"}, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\n\nError while opening or closing a file.\ntivlar: in.docx: " + row.reason + "\n");
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
    // Standard output gets nothing either. Standard input is read as it
    // comes: from a pipe, only the first bytes can tell an archive; from a
    // file, its end too.
    ScratchFolder folder;
    makeContents(folder.path(), {{"in.docx", row.input}});
    const RunResult fromFile = runTivlar({"-q", "-", "-"}, folder.path(), std::nullopt, inputFrom("in.docx"));
    EXPECT_EQ(fromFile.status, 1);
    EXPECT_EQ(fromFile.out, "");
    const RunResult run = runTivlar({"-q", "-", "-"}, folder.path(), row.input);
    if (row.toldBy == ToldBy::start || !inputThroughAPipe) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_EQ(run.status, 0) << "converted as a text";
    }
}

// A text that ends in what looks like an end record, with no directory
// where it says, is a text.
TEST(Office, TextEndingAsAnArchiveIsAText)
{
    std::string end = "PK\5\6";
    for (const unsigned field : {0u, 0u, 1u, 1u})
        put16(end, field);
    put32(end, 46);
    put32(end, 0);
    put16(end, 0);
    ScratchFolder folder;
    writeFile(folder / "in.txt", "a text |aa| that ends so: " + end);
    const RunResult run = runTivlar({"-q", "in.txt", "out.txt"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(folder / "out.txt"), "a text " + std::string(1, '\xE0') + " that ends so: " + end);
}

INSTANTIATE_TEST_SUITE_P(Rows, Refusal, ::testing::ValuesIn(refusalCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// --- The diacritical font: --from-font and -u --font -----------------------

// A .docx whose fonts are Times New Roman and Pradix (the one symbol-charset
// font), with styles that set Pradix directly, through w:basedOn, and as a
// character style.
const std::string wordFonts = "<w:fonts><w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"/></w:font>"
                              "<w:font w:name=\"Pradix\"><w:charset w:val=\"02\"/><w:family w:val=\"auto\"/></w:font></w:fonts>";
// Verse has no font of its own and reaches Pradix through Sanskrit. Plain sets Times New Roman and
// Term sets Pradix, both by w:hAnsi alone, so a row can set one against the other or against the
// document's default.
const std::string wordStyles =
    "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"
    "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Sanskrit\"><w:basedOn w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Pradix\" "
    "w:hAnsi=\"Pradix\"/></w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Verse\"><w:basedOn w:val=\"Sanskrit\"/>"
    "</w:style><w:style w:type=\"character\" w:styleId=\"Plain\"><w:rPr><w:rFonts w:hAnsi=\"Times New Roman\"/></w:rPr>"
    "</w:style><w:style w:type=\"character\" w:styleId=\"Term\"><w:rPr><w:rFonts w:hAnsi=\"Pradix\"/></w:rPr></w:style></w:styles>";

// Derives an expected text from the input by replacing every occurrence of from. If from does not
// occur, the text comes back unchanged, so a mistyped pattern shows only when the comparison
// fails.
std::string replacedIn(std::string text, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so it ends even if to contains from: replacing
    // a by aa in "a" gives "aa" and stops at position 2. from must not be empty, because an empty
    // string is found at every position.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The order matters to the tests: member 0 names no font and is compared byte for byte, and member
// 2, the styles, is exchanged by the test of refused parts. fonts can be replaced to give the
// document another font table.
std::vector<Member> wordInFonts(const std::string &body, const std::string &fonts = wordFonts)
{
    return {{"[Content_Types].xml", contentTypes},
            {"word/document.xml", wordStart + body + wordEnd},
            {"word/styles.xml", wordStyles},
            {"word/fontTable.xml", fonts}};
}

// An .odt of the same fonts: Pradix declared x-symbol, set by a common
// paragraph style that an automatic one inherits, and by a text style as
// a family; the default paragraph style is Liberation Serif.
const std::string odtFaces = "<office:font-face-decls><style:font-face style:name=\"Pradix\" svg:font-family=\"Pradix\" "
                             "style:font-charset=\"x-symbol\"/><style:font-face style:name=\"Liberation Serif\" "
                             "svg:font-family=\"&apos;Liberation Serif&apos;\"/></office:font-face-decls>";
const std::string odtStyles =
    "<office:document-styles>" + odtFaces +
    "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
    "style:font-name=\"Liberation Serif\"/></style:default-style><style:style style:name=\"Standard\" "
    "style:family=\"paragraph\"/><style:style style:name=\"Sanskrit\" style:family=\"paragraph\" "
    "style:parent-style-name=\"Standard\"><style:text-properties style:font-name=\"Pradix\"/></style:style>"
    "<style:style style:name=\"Term\" style:family=\"text\"><style:text-properties fo:font-family=\"Pradix\"/>"
    "</style:style></office:styles></office:document-styles>";
// P1 is declared here, but its parent Sanskrit stands in styles.xml, so the font of a P1 paragraph
// can be found only by reading both parts. T1 takes a span inside such a paragraph out of Pradix
// again.
const std::string odtFontsStart =
    "<office:document-content>" + odtFaces +
    "<office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Sanskrit\"/>"
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties style:font-name=\"Liberation Serif\"/>"
    "</style:style></office:automatic-styles><office:body><office:text>";

std::vector<Member> openDocumentInFonts(const std::string &text)
{
    return {{"mimetype", odtType, false},
            {"content.xml", odtFontsStart + text + odtEnd},
            {"styles.xml", odtStyles},
            {"META-INF/manifest.xml", "<manifest:manifest/>"}};
}

const std::string longA = "\xC4\x81", dotR = "\xE1\xB9\x9B"; // ā ṛ

struct FontCase {
    const char *name;
    bool openDocumentText;
    // Their order is read by the test: the first decides which messages are expected, and a third
    // that is exactly "pradix" marks the row with a named replacement font.
    std::vector<std::string> options;
    std::string before; // the body
    std::string after;
};

std::ostream &operator<<(std::ostream &out, const FontCase &row)
{
    return out << row.name;
}

const std::vector<FontCase> &fontCases()
{
    const std::vector<std::string> fromFont = {"--from-font"};
    const std::string pradix = "<w:rPr><w:rFonts w:ascii=\"Pradix\" w:hAnsi=\"Pradix\"/></w:rPr>";
    const std::string times = "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/></w:rPr>";
    static const std::vector<FontCase> rows = {
        // The run's own font: decoded; another font's accented letters stay.
        {"DirectFont", false, fromFont,
         "<w:p><w:r>" + pradix + "<w:t>r" + code(224) + "ma caf" + code(0x82) + " " + code(231) + "</w:t></w:r><w:r><w:t>caf\xC3\xA9 \xC3\xA0</w:t></w:r></w:p>",
         "<w:p><w:r>" + times + "<w:t>r" + longA + "ma caf\xC3\xA9 " + dotR + "</w:t></w:r><w:r><w:t>caf\xC3\xA9 \xC3\xA0</w:t></w:r></w:p>"},
        // The paragraph's style through two w:basedOn; a character style
        // of another font wins over it, and one of the font over the defaults.
        {"StyleInherited", false, fromFont,
         "<w:p><w:pPr><w:pStyle w:val=\"Verse\"/></w:pPr><w:r><w:t>" + code(224) + "</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Plain\"/></w:rPr><w:t>\xC3\xA0</w:t></w:r></w:p>"
         "<w:p><w:r><w:rPr><w:rStyle w:val=\"Term\"/></w:rPr><w:t>\xC3\xA0</w:t></w:r><w:r><w:t>\xC3\xA0</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:pStyle w:val=\"Verse\"/></w:pPr><w:r><w:t>" + longA + "</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Plain\"/></w:rPr><w:t>\xC3\xA0</w:t></w:r></w:p>"
         "<w:p><w:r><w:rPr><w:rStyle w:val=\"Term\"/></w:rPr><w:t>" + longA + "</w:t></w:r><w:r><w:t>\xC3\xA0</w:t></w:r></w:p>"},
        // The run's own font over its paragraph's; a theme font is another
        // font; a complex-script run takes w:cs; the paragraph mark's
        // properties are no run's, though the font's name there goes too.
        {"OwnFontOverStyle", false, fromFont,
         "<w:p><w:pPr><w:pStyle w:val=\"Sanskrit\"/><w:rPr><w:rFonts w:hAnsi=\"Pradix\"/></w:rPr></w:pPr><w:r><w:rPr><w:rFonts w:hAnsiTheme=\"minorHAnsi\"/></w:rPr><w:t>\xC3\xA0</w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:hAnsi=\"Pradix\" w:cs=\"Arial\"/><w:rtl/></w:rPr><w:t>\xC3\xA0</w:t></w:r></w:p><w:p><w:pPr><w:rPr><w:rFonts w:hAnsi=\"Pradix\"/></w:rPr></w:pPr><w:r><w:t>\xC3\xA0</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:pStyle w:val=\"Sanskrit\"/><w:rPr><w:rFonts w:hAnsi=\"Times New Roman\"/></w:rPr></w:pPr><w:r><w:rPr><w:rFonts w:hAnsiTheme=\"minorHAnsi\"/></w:rPr><w:t>\xC3\xA0</w:t></w:r>"
         "<w:r><w:rPr><w:rFonts w:hAnsi=\"Times New Roman\" w:cs=\"Arial\"/><w:rtl/></w:rPr><w:t>\xC3\xA0</w:t></w:r></w:p><w:p><w:pPr><w:rPr><w:rFonts w:hAnsi=\"Times New Roman\"/></w:rPr></w:pPr><w:r><w:t>\xC3\xA0</w:t></w:r></w:p>"},
        // A symbol font's text (U+F0xx), references, and a w:sym of the
        // font, which becomes its character; one of another font stays.
        {"SymbolAreaReferencesAndSym", false, fromFont,
         "<w:r>" + pradix + "<w:t>\xEF\x83\xA0&#xF082;&#xE0;\xEF\x80\xBC&amp;</w:t><w:sym w:font=\"Pradix\" w:char=\"F0E7\"/><w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/></w:r>",
         "<w:r>" + times + "<w:t>" + longA + "\xC3\xA9" + longA + "&lt;&amp;</w:t><w:t xml:space=\"preserve\">" + dotR + "</w:t><w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/></w:r>"},
        // The text of a CDATA section is decoded and stays in one (a '>'
        // between two); comments and instructions are markup, copied.
        {"MarkupInTheFontsText", false, fromFont,
         "<w:r>" + pradix + "<w:t>a<![CDATA[\xC3\xA0&<\xEF\x80\xBE]]]><!-- \xC3\xA0 --><?pi \xC3\xA0?>\xC3\xA0&#224;</w:t></w:r>",
         "<w:r>" + times + "<w:t>a<![CDATA[" + longA + "&<]]>&gt;<![CDATA[]]]><!-- \xC3\xA0 --><?pi \xC3\xA0?>" + longA + longA + "</w:t></w:r>"},
        // An element inside w:t (which holds text alone) holds no text of
        // the run, as in every conversion of the document.
        {"ElementInsideText", false, fromFont,
         "<w:r>" + pradix + "<w:t>\xC3\xA0<w:x>\xC3\xA0</w:x>\xC3\xA0</w:t></w:r>",
         "<w:r>" + times + "<w:t>" + longA + "<w:x>\xC3\xA0</w:x>" + longA + "</w:t></w:r>"},
        // Attributes however they are written: single quotes, space around
        // '=', a reference in the font's name, a '>' in a value.
        {"AttributesAsWritten", false, fromFont,
         "<w:r><w:rPr><w:rFonts w:x='a>b' w:ascii = 'Pradix'\n w:hAnsi=\"&#80;radix\"/></w:rPr><w:t>" + code(224) + "</w:t></w:r>",
         "<w:r><w:rPr><w:rFonts w:x='a>b' w:ascii = 'Times New Roman'\n w:hAnsi=\"Times New Roman\"/></w:rPr><w:t>" + longA + "</w:t></w:r>"},
        // A '"' of the font is text, written as it is (in an attribute
        // value it would be a reference).
        {"QuoteOfTheFont", false, fromFont,
         "<w:r>" + pradix + "<w:t>&#xF022;</w:t><w:sym w:font=\"Pradix\" w:char=\"0022\"/></w:r>",
         "<w:r>" + times + "<w:t>\"</w:t><w:t xml:space=\"preserve\">\"</w:t></w:r>"},
        // The font named: every entry of its name, in any case.
        {"FontNamed", false, {"--from-font", "--font", "pradix", "--unicode-font", "Noto Serif"},
         "<w:r>" + pradix + "<w:t>" + code(224) + "</w:t></w:r>",
         "<w:r><w:rPr><w:rFonts w:ascii=\"Noto Serif\" w:hAnsi=\"Noto Serif\"/></w:rPr><w:t>" + longA + "</w:t></w:r>"},
        // -u --font: converted as -u converts, the font's entries replaced.
        {"UnicodeReplacesTheFont", false, {"-u", "--font", "Pradix"},
         "<w:r>" + pradix + "<w:t>|aa| \xC3\xA0</w:t><w:sym w:font=\"Pradix\" w:char=\"F0E0\"/></w:r>",
         "<w:r>" + times + "<w:t>" + longA + " \xC3\xA0</w:t><w:t xml:space=\"preserve\">" + longA + "</w:t></w:r>"},
        // .odt: the paragraph's automatic style through its parent, a text
        // style of another font inside it, one of the font as a family.
        {"OpenDocumentStyles", true, fromFont,
         "<text:p text:style-name=\"P1\">r" + code(224) + "ma <text:span text:style-name=\"T1\">\xC3\xA0</text:span> \xC3\xA0</text:p>"
         "<text:p text:style-name=\"Standard\">\xC3\xA0 <text:span text:style-name=\"Term\">\xC3\xA0<text:s/>&#xE0;</text:span></text:p>",
         "<text:p text:style-name=\"P1\">r" + longA + "ma <text:span text:style-name=\"T1\">\xC3\xA0</text:span> " + longA + "</text:p>"
         "<text:p text:style-name=\"Standard\">\xC3\xA0 <text:span text:style-name=\"Term\">" + longA + "<text:s/>" + longA + "</text:span></text:p>"},
        {"OpenDocumentUnicode", true, {"-u", "--font", "Pradix"},
         "<text:p text:style-name=\"P1\">|aa| \xC3\xA0</text:p>", "<text:p text:style-name=\"P1\">" + longA + " \xC3\xA0</text:p>"},
    };
    return rows;
}

class FontConversion : public ::testing::TestWithParam<FontCase> {};

// Unlike the plain conversions, these run without -q, because the notes on standard error are part
// of what is checked: which font was decoded, and what replaced it.
TEST_P(FontConversion, DecodesTheFontsRunsAndReplacesIt)
{
    const FontCase &row = GetParam();
    ScratchFolder folder;
    const std::vector<Member> members = row.openDocumentText ? openDocumentInFonts(row.before) : wordInFonts(row.before);
    const std::string input = zipOf(members);
    writeFile(folder / "in", input);
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"in", "out"});
    const RunResult run = runTivlar(args, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadArchive out = readZip(readFile(folder / "out"));
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.members.size(), members.size());
    // The size is tested first, since most rows have a single option. The comparison is exact on
    // purpose of the rows: "-u --font Pradix" also has a third option, but with a capital, and so
    // does not count as named.
    const bool named = row.options.size() > 2 && row.options[2] == "pradix";
    // With --unicode-font the replacement is the font given there. Without it the expected font is
    // the one the document uses by default, Liberation Serif in the .odt and Times New Roman in
    // the .docx.
    const std::string font = named ? "Noto Serif" : row.openDocumentText ? "Liberation Serif" : "Times New Roman";
    if (row.openDocumentText) {
        // The declaration takes the Unicode font's name and family, its
        // character set gone; the styles that name it follow.
        const std::string faces = replacedIn(odtFaces, "style:name=\"Pradix\" svg:font-family=\"Pradix\" style:font-charset=\"x-symbol\"",
                                             "style:name=\"Liberation Serif\" svg:font-family=\"&apos;Liberation Serif&apos;\"");
        // The font declarations stand in content.xml as well as in styles.xml, and both copies
        // have to change. The automatic styles here do not name Pradix and stay as they are.
        EXPECT_EQ(out.find("content.xml")->content, replacedIn(odtFontsStart, odtFaces, faces) + row.after + odtEnd);
        // The two attributes take the new font in different forms: style:font-name refers to the
        // declaration by its plain name, while fo:font-family holds the family itself, in quotes
        // because the name has a space.
        EXPECT_EQ(out.find("styles.xml")->content,
                  replacedIn(replacedIn(replacedIn(odtStyles, odtFaces, faces), "font-name=\"Pradix\"", "font-name=\"Liberation Serif\""),
                             "fo:font-family=\"Pradix\"", "fo:font-family=\"&apos;Liberation Serif&apos;\""));
        // Under -u no text is decoded from the font, so the first message is absent and only the
        // replacement is reported.
        EXPECT_EQ(run.err, std::string(row.options[0] == "-u" ? "" : "tivlar: in: decoding the text set in Pradix, the one font the document declares with the symbol character set (style:font-charset=\"x-symbol\")\n") +
                               "tivlar: in: font Pradix replaced by Liberation Serif in the font-face declarations and the styles\n");
    } else {
        EXPECT_EQ(out.find("word/document.xml")->content, wordStart + row.after + wordEnd);
        // The pattern joins name and character set, so that Pradix's 02 becomes 00 and no other
        // entry is touched. The entry is renamed, not removed: where the replacement is Times New
        // Roman, the table then lists that name twice.
        EXPECT_EQ(out.find("word/fontTable.xml")->content,
                  replacedIn(replacedIn(wordFonts, "\"Pradix\"><w:charset w:val=\"02\"", "\"" + font + "\"><w:charset w:val=\"00\""), "Pradix", font));
        EXPECT_EQ(out.find("word/styles.xml")->content, replacedIn(wordStyles, "Pradix", font));
        // A font named on the command line is reported as it was typed, here in small letters, and
        // without a reason. The replacement message below has the name as the document writes it.
        const std::string decoding = named ? "tivlar: in: decoding the text set in pradix\n"
                                     : row.options[0] == "-u" ? ""
                                                              : "tivlar: in: decoding the text set in Pradix, the one font the document declares with the symbol character set (w:charset 02)\n";
        EXPECT_EQ(run.err, decoding + "tivlar: in: font Pradix replaced by " + font +
                               " (w:charset 00) in word/fontTable.xml, the styles and the runs\n");
    }
    EXPECT_EQ(out.members[0].stored, readZip(input).members[0].stored); // a member that names no font
}

INSTANTIATE_TEST_SUITE_P(Rows, FontConversion, ::testing::ValuesIn(fontCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// From standard input to standard output: the document is assembled whole
// before it is written, as any office document to standard output is.
TEST(FontConversion, StandardStreams)
{
    ScratchFolder folder;
    const RunResult run = runTivlar({"-q", "--from-font", "-", "-"}, folder.path(),
                                    zipOf(wordInFonts("<w:r><w:rPr><w:rStyle w:val=\"Term\"/></w:rPr><w:t>" + code(224) + "</w:t></w:r>")));
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadArchive out = readZip(run.out);
    ASSERT_TRUE(out.ok);
    // The run gets its font from the style Term, so its own markup does not change at all. Only
    // the letter does, while the font's name is replaced where the style is defined.
    EXPECT_EQ(out.find("word/document.xml")->content,
              wordStart + "<w:r><w:rPr><w:rStyle w:val=\"Term\"/></w:rPr><w:t>" + longA + "</w:t></w:r>" + wordEnd);
}

// The Unicode font's name, written into values between either quote: each
// character a reader would take for markup or change is a reference there.
TEST(FontConversion, TheUnicodeFontsNameIsEscapedForTheValuesQuotes)
{
    ScratchFolder folder;
    const std::string fonts = replacedIn(wordFonts, "w:name=\"Pradix\"", "w:name='Pradix'");
    writeFile(folder / "in", zipOf(wordInFonts("<w:r><w:rPr><w:rStyle w:val=\"Term\"/></w:rPr><w:t>a</w:t></w:r>", fonts)));
    const RunResult run = runTivlar({"-q", "--from-font", "--unicode-font", "It's \"Q\" <&>\tZ", "in", "out"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadArchive out = readZip(readFile(folder / "out"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.find("word/fontTable.xml")->content,
              replacedIn(replacedIn(wordFonts, "\"Pradix\"><w:charset w:val=\"02\"", "'It&apos;s \"Q\" &lt;&amp;&gt;&#9;Z'><w:charset w:val=\"00\""),
                         "Pradix", "It's \"Q\" <&>\tZ"));
    EXPECT_EQ(out.find("word/styles.xml")->content, replacedIn(wordStyles, "Pradix", "It's &quot;Q&quot; &lt;&amp;&gt;&#9;Z"));
}

// A font table of `count` fonts after Pradix, each with a name of its own
// (Font0, Font1, ...), and a style sheet of `count` styles, each based on
// the one before.
std::string manyWordFonts(int count)
{
    std::string fonts = "<w:fonts><w:font w:name=\"Pradix\"><w:charset w:val=\"02\"/></w:font>";
    for (int i = 0; i < count; ++i)
        fonts += "<w:font w:name=\"Font" + std::to_string(i) + "\"><w:charset w:val=\"00\"/></w:font>";
    return fonts + "</w:fonts>";
}
std::string manyWordStyles(int count)
{
    std::string styles = "<w:styles>";
    for (int i = 0; i < count; ++i)
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:basedOn w:val=\"S" +
                  std::to_string(i - 1) + "\"/></w:style>";
    return styles + "</w:styles>";
}

// A part that is no XML the conversion can read is refused as the
// conversion refuses it, also where the font's text is decoded: its reason
// named, every file as it was.
TEST(FontConversion, RefusesPartsTheConversionRefuses)
{
    struct Row {
        const char *name;
        std::string body, styles, reason;
        std::string fonts = wordFonts;
    };
    const std::string termRun = "<w:r><w:rPr><w:rStyle w:val=\"Term\"/></w:rPr><w:t>";
    const std::string xml = "word/document.xml ";
    const std::vector<Row> rows = {
        {"OtherEntity", termRun + code(224) + "&nbsp;</w:t></w:r>", wordStyles, xml + "holds an entity reference other than XML's own (&amp; &lt; &gt; &quot; &apos; &#N;)"},
        {"NotUtf8", termRun + "caf\xE9</w:t></w:r>", wordStyles, xml + "is not UTF-8 text"},
        {"EndsInsideAComment", termRun + "a</w:t></w:r><!-- x", wordStyles, xml + "ends inside a comment"},
        {"EndTagWithoutItsStart", termRun + "a</w:t></w:r></w:p></w:body></w:document></w:x>", wordStyles, xml + "holds an end tag without its start tag"},
        {"HyphensInAComment", termRun + "a</w:t></w:r><!-- a -- b -->", wordStyles, xml + "holds \"--\" inside a comment"},
        {"TagWithoutAName", termRun + "a</w:t></w:r>< w:p/>", wordStyles, xml + "holds a tag without a name"},
        {"TagTooLong", termRun + "a</w:t></w:r><w:p w:x=\"" + std::string(4 * 1024 * 1024, 'x') + "\"/>", wordStyles, xml + "holds a tag longer than 4 MiB"},
        // Read ahead, before the output is opened.
        {"StylesUnread", termRun + "a</w:t></w:r>", replacedIn(wordStyles, "w:styleId=\"Term\"", "w:styleId=\"<\""), "word/styles.xml holds a '<' in an attribute value"},
        // More than the fonts' collection holds.
        {"TooManyFonts", termRun + "a</w:t></w:r>", wordStyles,
         "word/fontTable.xml declares more than 200000 fonts, more than a document is taken with",
         manyWordFonts(200001)},
        {"TooManyStyles", termRun + "a</w:t></w:r>", manyWordStyles(100001),
         "word/styles.xml holds more than 100000 styles, more than a document is taken with"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Member> members = wordInFonts(row.body, row.fonts);
        members[2].content = row.styles;
        ScratchFolder folder;
        const Contents before = {{"in", zipOf(members)}, {"out", "earlier work"}};
        makeContents(folder.path(), before);
        const RunResult run = runTivlar({"--from-font", "in", "out"}, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("\n\nError while opening or closing a file.\ntivlar: in: " + row.reason + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
}

// The font cannot be told: refused with the document's fonts listed, every
// file as it was.
TEST(FontConversion, RefusedWhereTheFontCannotBeTold)
{
    struct Row {
        std::vector<std::string> options;
        std::string input, reason;
    };
    const std::string twoSymbolFonts = replacedIn(wordFonts, "Times New Roman\"><w:charset w:val=\"00\"", "Symbol\"><w:charset w:val=\"02\"");
    const std::vector<Row> rows = {
        {{"--from-font", "--font", "Gentium"}, zipOf(wordInFonts("<w:t>x</w:t>")),
         "the document has no font named Gentium; its fonts are Times New Roman, Pradix; name the diacritical font with --font"},
        {{"-u", "--font", "Gentium"}, zipOf(openDocumentInFonts("<text:p>x</text:p>")),
         "the document has no font named Gentium; its fonts are Pradix, Liberation Serif; name the diacritical font with --font"},
        {{"--from-font"}, zipOf(wordInFonts("<w:t>x</w:t>", twoSymbolFonts)),
         "more than one font of the document is declared with the symbol character set (w:charset 02); its fonts are Symbol, Pradix, Times New Roman; name the diacritical font with --font"},
        {{"--from-font"}, zipOf(wordDocument("<w:t>x</w:t>")),
         "no font of the document is declared with the symbol character set (w:charset 02); it has no font table; name the diacritical font with --font"},
        {{"--from-font"}, zipOf(openDocument("<text:p>x</text:p>")),
         "no font of the document is declared with the symbol character set (style:font-charset=\"x-symbol\"); it declares no fonts; name the diacritical font with --font"},
        // Ten fonts named, and how many more.
        {{"--from-font", "--font", "Gentium"}, zipOf(wordInFonts("<w:t>x</w:t>", manyWordFonts(25000))),
         "the document has no font named Gentium; its fonts are Pradix, Font0, Font1, Font2, Font3, Font4, Font5, Font6, "
         "Font7, Font8 and 24992 more; name the diacritical font with --font"},
    };
    for (const Row &row : rows) {
        ScratchFolder folder;
        const Contents before = {{"in", row.input}, {"out", "earlier work"}};
        makeContents(folder.path(), before);
        std::vector<std::string> args = row.options;
        args.insert(args.end(), {"in", "out"});
        const RunResult run = runTivlar(args, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\n\aError: no font of the document can be taken for the diacritical font.\ntivlar: in: " + row.reason + "\n");
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
}

// --- XML's escapes -------------------------------------------------------

// Each character escaped in some place, and a letter above ASCII, in each
// place: written one by one and as a text.
TEST(XmlEscapes, EachPlaceHasWhatAReaderWouldTakeOrChange)
{
    const std::u32string characters = U"&<>\"'\t\n\r\u0101a";
    const std::string utf8 = "&<>\"'\t\n\r\xC4\x81" "a";
    const struct {
        const char *name;
        XmlPlace place;
        std::string escaped;
    } rows[] = {
        {"text", XmlPlace::text, "&amp;&lt;&gt;\"'\t\n&#13;\xC4\x81" "a"},
        {"doubleQuoted", XmlPlace::doubleQuoted, "&amp;&lt;&gt;&quot;'&#9;&#10;&#13;\xC4\x81" "a"},
        {"singleQuoted", XmlPlace::singleQuoted, "&amp;&lt;&gt;\"&apos;&#9;&#10;&#13;\xC4\x81" "a"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string appended;
        for (const char32_t c : characters)
            appendXmlEscaped(c, row.place, appended);
        EXPECT_EQ(appended, row.escaped);
        EXPECT_EQ(xmlEscaped(utf8, row.place), row.escaped);
    }
}

#if TIVLAR_MEASURES_MEMORY
} // namespace
#if defined(__GLIBC__)
#include <malloc.h>
#endif
namespace {

// A style sheet of a million styles, built here: refused past the styles'
// bound within the memory a document's conversion keeps (without the bound
// it took hundreds of megabytes), every file as it was.
TEST(FontConversion, StylesBeyondTheBoundRefusedInBoundedMemory)
{
    ScratchFolder folder;
    {
        std::vector<Member> members = wordInFonts("<w:t>x</w:t>");
        members[2].content = manyWordStyles(1000000);
        writeFile(folder / "in.docx", zipOf(members));
    }
#if defined(__GLIBC__)
    // The styles built here given back to the system, so that the program
    // starts from a small process (its peak counts what it was forked from).
    malloc_trim(0);
#endif
    const Contents before = contentsOf(folder.path());
    const RunResult run = runTivlar({"-q", "--from-font", "in.docx", "out.docx"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\n\nError while opening or closing a file.\ntivlar: in.docx: word/styles.xml holds more than "
                       "100000 styles, more than a document is taken with\n");
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident KiB";
    EXPECT_EQ(contentsOf(folder.path()), before);
}
#endif

} // namespace
