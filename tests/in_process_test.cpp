// The entry point called many times in one process, as a page converting
// one document after another does: every conversion starts afresh, so each
// gives what a fresh process gives for the same document.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/from_font.h"
#include "formats/input.h"
#include "platform/byte_streams.h"
#include "run_tivlar.h"

namespace {

struct Document {
    const char *name;
    std::string bytes;
};

// A UTF-8 text where the marks take a '|' as a plain byte, a backslash
// comes before a character outside a region, and sequences and regions
// are cut by the buffers' ends, with a mixed Windows-1252 byte.
const std::string utf8Marks = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += bytes(i % 3 == 0 ? "x" : "") + "|;|é→aa| |:|ñ| |\\|âa| |\\'|ça| |\\'a|ñ| \\é \\'😀 caf" +
                bytes("<233>") + " |Kṛṣṇa ç|\n";
    return text;
}();

// Documents that leave different state behind: an RTF document, a
// Windows-1252 text, one that ends in a region on a waiting vowel, one
// that ends inside an escape with a region open, an empty one.
std::vector<Document> documents()
{
    const std::string fixtures = TIVLAR_SOURCE_DIR "/tests/libreoffice/";
    return {
        {"sample", readFile(TIVLAR_SOURCE_DIR "/samples/sample.rtf")},
        {"lo", readFile(fixtures + "document-lo.rtf")},
        {"cp1252", readFile(fixtures + "document-cp1252.txt")},
        {"waitingVowel", bytes("<233> |k.r.s.na")},
        {"openEscape", bytes("{\\rtf1 |aa\\'e")},
        {"controlWords", readFile(fixtures + "control-words.rtf")},
        {"empty", ""},
        {"text", bytes("|aa| <128><233> \\'e9 |.t")},
        {"utf8", readFile(fixtures + "document-utf8.txt")},
        {"utf8Marks", utf8Marks},
    };
}

struct Converted {
    std::string output;
    bool report;
};

Converted inProcess(const std::string &input, LetterForm letters)
{
    MemoryInput memory{input};
    std::string output;
    const ConversionResult result = convertInput(memorySource(memory), memorySink(output), letters);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.bytesRead, std::int64_t(input.size()));
    return {output, !result.endedOnWaitingVowel};
}

Converted freshProcess(const std::string &input, LetterForm letters)
{
    ScratchFolder folder;
    writeFile(folder / "in", input);
    std::vector<std::string> args = {"in", "out"};
    if (letters == LetterForm::unicode)
        args.insert(args.begin(), "-u");
    const RunResult run = runTivlar(args, folder.path());
    EXPECT_EQ(run.status, 0);
    const std::string count = "Number of processed characters: " + std::to_string(input.size()) + "\n";
    return {readFile(folder / "out"), run.out.find(count) != std::string::npos};
}

TEST(InProcess, EachConversionEqualsAFreshProcess)
{
    const std::vector<Document> all = documents();
    const LetterForm forms[] = {LetterForm::fontCodes, LetterForm::unicode};
    std::vector<Converted> expected[2];
    for (int form = 0; form < 2; ++form)
        for (const Document &document : all)
            expected[form].push_back(freshProcess(document.bytes, forms[form]));

    // Every document after every other one, in both forms, the forms
    // alternating: whatever one conversion leaves behind meets the next.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (int form = 0; form < 2; ++form) {
                const std::size_t at = round == 0 ? i : all.size() - 1 - i;
                const Converted got = inProcess(all[at].bytes, forms[form]);
                const Converted &want = expected[form][at];
                EXPECT_EQ(notation(got.output), notation(want.output)) << all[at].name << " form " << form;
                EXPECT_EQ(got.report, want.report) << all[at].name << " form " << form;
            }
        }
    }
}

// The shortcuts that decide runs of bytes straight from the buffer change
// nothing: every document in every form, converted with them and without.
TEST(InProcess, ShortcutsChangeNothing)
{
    for (const Document &document : documents()) {
        for (const LetterForm form : {LetterForm::fontCodes, LetterForm::unicode}) {
            const Converted fast = inProcess(document.bytes, form);
            useFastPaths(false);
            const Converted slow = inProcess(document.bytes, form);
            useFastPaths(true);
            EXPECT_EQ(notation(slow.output), notation(fast.output)) << document.name;
            EXPECT_EQ(slow.report, fast.report) << document.name;
        }
    }
}

// The same for the way back from the font's codes: the documents in the
// font, each decoded with the RTF reader's shortcuts and without them, the
// fonts it says it decoded and replaced included.
TEST(InProcess, FromFontShortcutsChangeNothing)
{
    const std::string fixtures = TIVLAR_SOURCE_DIR "/tests/libreoffice/";
    const struct {
        const char *name;
        std::string bytes;
        std::vector<std::string> fonts;
    } documents[] = {
        {"font", readFile(fixtures + "document-font.rtf"), {"Tivlar Round Trip"}},
        {"controlWords", readFile(fixtures + "control-words-font.rtf"), {"Tivlar Round Trip"}},
        {"symbol", readFile(fixtures + "document-symbol.rtf"), {"Tivlar Symbol"}},
        {"mixed", readFile(fixtures + "mixed-fonts.rtf"), {}},
        {"sample", readFile(TIVLAR_SOURCE_DIR "/samples/sample.rtf"), {"Pradix"}},
        {"text", bytes("K<231><249><245><224> caf<130> \\'e0 |<222>|"), {}},
        // A font number of ten digits, which the handler reads as its first
        // nine, with text enough after it for the fast path to take it.
        {"longNumber", "{\\rtf1{\\fonttbl{\\f1234567890\\fcharset2 F;}}\\f0 x \\f1234567890 \\'e0 " + std::string(60, 'a') + "}", {}},
    };
    // Every construct the fast path takes or hands back, again and again, so
    // that it meets each of them in the middle of a buffer.
    const std::string piece = "\\f0 x\\f1 \xE0\\f12x \xE0{\\f1\\b \xE0}{\\b\\f1 \xE0}{\\*\\f1 \xE0}\\f1 \\'zz\\'e0\\'E0"
                              "\\u8217\\'92\\u61664?\\u-3872 ?{\\f0 \\u8217\\'e0\\'e0\\u61664?}\\F1 \xE0\\fs24 \xE0\\f-1 \xE0"
                              "\\f1234567890 \xE0\\f12\\uc2\\u61664\\'e0\\'e0\xE0\\uc1 \\plain \xE0\\f1\\loch\\af0 \xE0"
                              "\\hich\\af1 \xE0{\\stylesheet \xE0}{\\info\\f1 \xE0}{\\bin2 \xE0}\\}\\~[|]\r\n";
    std::string many = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 T;}{\\f1\\fcharset2 F;}{\\f12\\fcharset2 F;}}";
    for (int i = 0; i < 2000; ++i)
        many += piece;
    many += "}";
    const auto decode = [](const std::string &input, const std::vector<std::string> &fonts) {
        MemoryInput memory{input};
        std::string output;
        FromFontRequest request;
        request.fonts = fonts;
        FromFontOutcome outcome;
        const ConversionResult result = decodeInput(memorySource(memory), memorySink(output), request, outcome);
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(result.bytesRead, std::int64_t(input.size()));
        EXPECT_EQ(outcome.refusal, "");
        for (const std::string &note : outcome.notes)
            output += "\n" + note;
        return output;
    };
    EXPECT_TRUE(decode(many, {}) == [&] {
        useFastPaths(false);
        const std::string slow = decode(many, {});
        useFastPaths(true);
        return slow;
    }()) << "every construct";
    for (const auto &document : documents) {
        const std::string fast = decode(document.bytes, document.fonts);
        useFastPaths(false);
        const std::string slow = decode(document.bytes, document.fonts);
        useFastPaths(true);
        EXPECT_TRUE(slow == fast) << document.name;
    }
}

// A source that gives at most `most` bytes a read, as a pipe may.
struct Trickle {
    const std::string &bytes;
    std::size_t most;
    std::size_t taken = 0;
};

std::ptrdiff_t readTrickle(void *context, unsigned char *to, std::size_t size, std::string &)
{
    Trickle &input = *static_cast<Trickle *>(context);
    const std::size_t count = std::min({size, input.most, input.bytes.size() - input.taken});
    std::copy_n(input.bytes.data() + input.taken, count, to);
    input.taken += count;
    return std::ptrdiff_t(count);
}

// A text read as UTF-8 converts alike however the reads of its source cut
// its sequences and regions, with the shortcuts and without.
TEST(InProcess, Utf8TextAlikeHoweverReadsCutIt)
{
    for (const Document &document : documents()) {
        const Converted whole = inProcess(document.bytes, LetterForm::unicode);
        for (const std::size_t most : std::initializer_list<std::size_t>{1, 2, 3, 5, 13, 1000}) {
            for (const bool fast : {true, false}) {
                Trickle trickle{document.bytes, most};
                std::string output;
                useFastPaths(fast);
                const ConversionResult result =
                    convertInput({readTrickle, &trickle}, memorySink(output), LetterForm::unicode);
                useFastPaths(true);
                EXPECT_EQ(notation(output), notation(whole.output)) << document.name << " in reads of " << most;
                EXPECT_EQ(result.bytesRead, std::int64_t(document.bytes.size())) << document.name;
                EXPECT_EQ(!result.endedOnWaitingVowel, whole.report) << document.name;
            }
        }
    }
}

// Documents with bars that do not pair up late in them, after many lines:
// a text of CR LF lines with regions right after a line end, one over a
// line end and one it ends in; the same as RTF, whose paragraphs end at
// \par; a UTF-8 text.
std::vector<Document> warnedDocuments()
{
    std::string text, rtf = "{\\rtf1 ", utf8;
    for (int i = 0; i < 400; ++i) {
        text += i % 50 == 7 ? "\r\n|a\r\nb| x" : "x |aa| y\r\n";
        rtf += i % 50 == 7 ? "\r\n|a\\par\r\nb| x" : "x |aa| y\\line\r\n";
        utf8 += i % 50 == 7 ? "\n|\xC3\xA2\n\xE2\x86\x92|" : "caf\xC3\xA9 |aa| \xE2\x86\x92\r\n";
    }
    return {{"text", text + "\r\n|k.r"}, {"rtf", rtf + "\r\n|k.r}"}, {"utf8", utf8 + "\n|\xC3\xA2"}};
}

// What a conversion warned of: each kept warning's kind and line, and how
// many there were. (Where the engine decodes UTF-8 in place, the offset it
// keeps of a '|' is not the document's.)
std::string warningsOf(const ConversionResult &result)
{
    const RegionWarnings &warnings = result.regionWarnings;
    std::string listed = std::to_string(warnings.count) + " warnings:";
    for (std::int64_t i = 0; i < std::min<std::int64_t>(warnings.count, keptRegionWarnings); ++i)
        listed += " " + std::to_string(warnings.kept[i].kind) + " on line " + std::to_string(warnings.kept[i].line);
    return listed;
}

ConversionResult convertInReads(const std::string &document, std::size_t most, LetterForm letters)
{
    Trickle trickle{document, most};
    std::string output;
    return convertInput({readTrickle, &trickle}, memorySink(output), letters);
}

// The one conversion counts the line each warned region opened on, however
// the reads of its source cut the lines (a CR LF cut between two, a region
// opening right after one, a region open across them), with the shortcuts
// and without, in both forms; in font codes, where the engine reads the
// document's own bytes, the line is one more than the line ends before the
// region's '|'.
TEST(InProcess, WarningsNameTheirLinesHoweverReadsCutThem)
{
    for (const Document &document : warnedDocuments()) {
        for (const LetterForm letters : {LetterForm::fontCodes, LetterForm::unicode}) {
            const ConversionResult whole = convertInReads(document.bytes, document.bytes.size(), letters);
            ASSERT_EQ(whole.regionWarnings.count, 9) << document.name;
            if (letters == LetterForm::fontCodes) {
                for (const RegionWarning &warning : whole.regionWarnings.kept) {
                    const auto bar = document.bytes.begin() + warning.openedAt;
                    EXPECT_EQ(*bar, '|') << document.name;
                    EXPECT_EQ(warning.line, 1 + std::count(document.bytes.begin(), bar, '\n')) << document.name;
                }
            }
            for (const std::size_t most : std::initializer_list<std::size_t>{1, 2, 3, 5, 13, 1000}) {
                for (const bool fast : {true, false}) {
                    useFastPaths(fast);
                    const ConversionResult cut = convertInReads(document.bytes, most, letters);
                    useFastPaths(true);
                    EXPECT_EQ(warningsOf(cut), warningsOf(whole)) << document.name << " in reads of " << most;
                }
            }
        }
    }
}

// The lines start afresh with each conversion: a document converted again
// after others that leave lines counted and a region open warns alike.
TEST(InProcess, EachConversionCountsItsOwnLines)
{
    const std::vector<Document> warned = warnedDocuments();
    for (const Document &document : warned) {
        const std::string first = warningsOf(convertInReads(document.bytes, 1000, LetterForm::fontCodes));
        for (const Document &other : warned)
            convertInReads(other.bytes, 7, LetterForm::unicode);
        EXPECT_EQ(warningsOf(convertInReads(document.bytes, 1000, LetterForm::fontCodes)), first) << document.name;
    }
}

// A source that fails: the reason comes back, with what was converted
// before it.
TEST(InProcess, ReadFailureIsReportedWithItsReason)
{
    struct Failing {
        int calls = 0;
    } failing;
    const ByteSource source{[](void *context, unsigned char *buffer, std::size_t, std::string &reason) -> std::ptrdiff_t {
                                if (static_cast<Failing *>(context)->calls++ == 0) {
                                    buffer[0] = '|';
                                    buffer[1] = 'a';
                                    buffer[2] = 'a';
                                    return 3;
                                }
                                reason = "the disk went away";
                                return -1;
                            },
                            &failing};
    std::string output;
    const ConversionResult result = convertInput(source, memorySink(output), LetterForm::fontCodes);
    EXPECT_TRUE(result.readFailed);
    EXPECT_EQ(result.readFailure, "the disk went away");
    EXPECT_FALSE(result.writeFailed);
    EXPECT_EQ(result.bytesRead, 3);
    EXPECT_EQ(notation(output), "<224>");
}

// A sink that fails stops the conversion at once: the source is not read on.
TEST(InProcess, WriteFailureStopsReading)
{
    const std::string input(1 << 22, 'x');
    MemoryInput memory{input};
    const ByteSink sink{[](void *, const void *, std::size_t, std::string &reason) -> std::ptrdiff_t {
                            reason = "no room";
                            return -1;
                        },
                        nullptr};
    const ConversionResult result = convertInput(memorySource(memory), sink, LetterForm::fontCodes);
    EXPECT_TRUE(result.writeFailed);
    EXPECT_EQ(result.writeFailure, "no room");
    EXPECT_LT(memory.taken, input.size());
}

} // namespace

// The table of formats finds each kind by its first bytes, however few
// there are, and takes a text for whatever no other row recognises.
TEST(InProcess, FormatRecognisedFromFirstBytes)
{
    const std::string fixtures = TIVLAR_SOURCE_DIR "/tests/libreoffice/";
    const struct {
        std::string start;
        const InputFormat &format;
    } rows[] = {
        {"%PDF-1.7\n", pdfDocument},
        {"%PDF", windows1252Text},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), compoundFile},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), windows1252Text},
        {readFile(fixtures + "document.docx"), officeArchive},
        {readFile(fixtures + "document.odt"), officeArchive},
        {std::string("PK\5\6", 4), officeArchive},
        {"PK", windows1252Text},
        {"\xFF\xFE", utf16Text},
        {std::string("\xFE\xFF\0|", 4), utf16Text},
        {"\xFF", windows1252Text},
        {"\xFE\xFE|aa|", windows1252Text},
        {"\xEF\xBB\xBF|aa|", windows1252Text}, // UTF-8's mark: a text
        {readFile(TIVLAR_SOURCE_DIR "/samples/sample.rtf"), rtfDocument},
        {"{\\rtf", rtfDocument},
        {"{\\rt", windows1252Text},
        {"{\\RTF1", windows1252Text},
        {"", windows1252Text},
    };
    for (const auto &row : rows) {
        const auto *start = reinterpret_cast<const unsigned char *>(row.start.data());
        EXPECT_EQ(formatOf(start, std::min(row.start.size(), signatureBytes)).name, row.format.name)
            << notation(row.start.substr(0, signatureBytes));
    }
}
