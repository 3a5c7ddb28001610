// Tracked changes in Word and OpenDocument documents: a text part with its
// changes, converted by the program, against the part as it must come out
// (the accepted reading converted as the document with every change
// accepted, each deleted passage as it read before in the rejected one)
// and the warning where a change spans a sequence or a bar.
#include <gtest/gtest.h>

#include "formats/office_document.h"
#include "run_tivlar.h"
#include "zip_archives.h"

namespace {

const std::string wordStart = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const std::string wordEnd = "</w:body></w:document>";
const std::string odtStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:body><office:text>";
const std::string odtEnd = "</office:text></office:body></office:document-content>";

std::string documentOf(bool openDocument, const std::string &text)
{
    if (openDocument)
        return zipOf({{"mimetype", "application/vnd.oasis.opendocument.text", false},
                      {"content.xml", odtStart + text + odtEnd}});
    return zipOf({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                  {"word/document.xml", wordStart + text + wordEnd}});
}

// The text part of a converted document, read back by the program's own
// reader of archives.
std::string partOf(const std::string &document, bool openDocument)
{
    OfficeArchive archive;
    archive.whole = document;
    archive.size = document.size();
    if (!openOfficeArchive(archive).empty())
        return "(no archive)";
    std::string content;
    bool found = false;
    const std::string failure = readMemberContent(
        archive, openDocument ? "content.xml" : "word/document.xml",
        [](void *context, const unsigned char *bytes, std::size_t size) {
            static_cast<std::string *>(context)->append(reinterpret_cast<const char *>(bytes), size);
            return true;
        },
        &content, found);
    return failure.empty() && found ? content : "(no part)";
}

const std::string warning = ": a tracked change in a coded region: accept or reject it and convert again for "
                            "both readings to be right\n";

// A run of Word's text, and the same deleted.
std::string run(const std::string &text)
{
    return "<w:r><w:t>" + text + "</w:t></w:r>";
}
std::string deleted(const std::string &text)
{
    return "<w:del w:id=\"1\"><w:r><w:delText>" + text + "</w:delText></w:r></w:del>";
}
std::string inserted(const std::string &text)
{
    return "<w:ins w:id=\"2\">" + run(text) + "</w:ins>";
}

// An .odt body with its changed regions stored before it: each a deletion
// (with its text) or an insertion, by id.
std::string stored(const std::string &regions)
{
    return "<text:tracked-changes>" + regions + "</text:tracked-changes>";
}
std::string storedDeletion(const std::string &id, const std::string &text)
{
    return "<text:changed-region text:id=\"" + id + "\"><text:deletion><office:change-info><dc:creator>a</dc:creator>"
           "</office:change-info><text:p>" + text + "</text:p></text:deletion></text:changed-region>";
}
std::string storedChange(const std::string &id, const std::string &kind)
{
    return "<text:changed-region text:id=\"" + id + "\"><text:" + kind +
           "><office:change-info><dc:creator>a</dc:creator></office:change-info></text:" + kind +
           "></text:changed-region>";
}

struct ChangeCase {
    std::string name;
    bool openDocument;
    std::string before, after;
    std::string warnedAt; // the place a warning names; empty for none
};

std::ostream &operator<<(std::ostream &out, const ChangeCase &row)
{
    return out << row.name;
}

// Text longer than is held before it is written: its run streamed out,
// with xml:space, before the part's first change is read.
const std::string longText(300000, 'x');
const std::string longPrefix = "<w:p>" + run(longText) + "</w:p>";
const std::string longPrefixWritten = "<w:p><w:r><w:t xml:space=\"preserve\">" + longText + "</w:t></w:r></w:p>";

const std::vector<ChangeCase> &changeCases()
{
    static const std::vector<ChangeCase> rows = {
        // The accepted reading reads |Raama| and the rejected |Raama.h|:
        // each side keeps its own letters, the vowel before the deletion
        // where it was typed.
        {"Deletion", false, "<w:p>" + run("|Raama") + deleted(".h") + run("|") + "</w:p>",
         "<w:p>" + run("Rāma") + deleted("ḥ") + "<w:r><w:t></w:t></w:r></w:p>", ""},
        {"Insertion", false, "<w:p>" + run("|Arjuna") + inserted(".h") + run("| spoke") + "</w:p>",
         "<w:p>" + run("Arjuna") + inserted("ḥ") + "<w:r><w:t xml:space=\"preserve\"> spoke</w:t></w:r></w:p>", ""},
        // A whole region deleted: its bars pair up in the rejected reading,
        // and the accepted one reads on as if it were never there.
        {"DeletedRegion", false, "<w:p>" + run("|Siitaa| and ") + deleted("|Lak.sma.na| and ") + run("|Bharata|") + "</w:p>",
         "<w:p><w:r><w:t xml:space=\"preserve\">Sītā and </w:t></w:r>"
         "<w:del w:id=\"1\"><w:r><w:delText xml:space=\"preserve\">Lakṣmaṇa and </w:delText></w:r></w:del>" + run("Bharata") +
             "</w:p>", ""},
        // Moved text: out at its old place, in at its new, converted at both.
        {"Move", false,
         "<w:p><w:moveFrom w:id=\"3\"><w:r><w:delText xml:space=\"preserve\">|K.r.s.na| </w:delText></w:r></w:moveFrom>" +
             run("and ") + "<w:moveTo w:id=\"4\">" + run("|K.r.s.na|") + "</w:moveTo></w:p>",
         "<w:p><w:moveFrom w:id=\"3\"><w:r><w:delText xml:space=\"preserve\">Kṛṣṇa </w:delText></w:r></w:moveFrom>"
         "<w:r><w:t xml:space=\"preserve\">and </w:t></w:r><w:moveTo w:id=\"4\">" + run("Kṛṣṇa") + "</w:moveTo></w:p>", ""},
        // A deleted paragraph end joins the two paragraphs: the long vowel
        // typed across it is one, and no region runs over a paragraph end.
        {"DeletedParagraphEnd", false,
         "<w:p><w:pPr><w:rPr><w:del w:id=\"5\"/></w:rPr></w:pPr>" + run("|Raa") + "</w:p><w:p>" + run("ma|") + "</w:p>",
         "<w:p><w:pPr><w:rPr><w:del w:id=\"5\"/></w:rPr></w:pPr>" + run("Rā") + "</w:p><w:p>" + run("ma") + "</w:p>", ""},
        // The first read of the part has written much before its first
        // change: the read again goes on from there.
        {"ChangeAfterLongText", false, longPrefix + "<w:p>" + run("|Raama") + deleted(".h") + run("|") + "</w:p>",
         longPrefixWritten + "<w:p>" + run("Rāma") + deleted("ḥ") + "<w:r><w:t></w:t></w:r></w:p>", ""},
        // .odt: the deleted text stored before the body, converted as it
        // read at its mark.
        {"OpenDocumentDeletion", true,
         stored(storedDeletion("c1", ".h")) + "<text:p>|Raama<text:change text:change-id=\"c1\"/>|</text:p>",
         stored(storedDeletion("c1", "ḥ")) + "<text:p>Rāma<text:change text:change-id=\"c1\"/></text:p>", ""},
        {"OpenDocumentInsertion", true,
         stored(storedChange("c2", "insertion")) +
             "<text:p>|Arjuna<text:change-start text:change-id=\"c2\"/>.h<text:change-end text:change-id=\"c2\"/>|</text:p>",
         stored(storedChange("c2", "insertion")) +
             "<text:p>Arjuna<text:change-start text:change-id=\"c2\"/>ḥ<text:change-end text:change-id=\"c2\"/></text:p>", ""},
        // A change of format marks text that both readings hold: a region
        // runs through it as through any span.
        {"OpenDocumentFormatChange", true,
         stored(storedChange("c3", "format-change")) +
             "<text:p>|Ra<text:change-start text:change-id=\"c3\"/>a<text:change-end text:change-id=\"c3\"/>ma|</text:p>",
         stored(storedChange("c3", "format-change")) +
             "<text:p>R<text:change-start text:change-id=\"c3\"/>ā<text:change-end text:change-id=\"c3\"/>ma</text:p>", ""},
        // No one conversion serves both readings: the accepted one wins and
        // the place is named. A deleted bar: every region after it would
        // turn inside out in the rejected reading.
        {"DeletedBar", false, "<w:p>" + run("|Siitaa| ") + deleted("|") + run("and |vana|") + "</w:p>",
         "<w:p><w:r><w:t xml:space=\"preserve\">Sītā </w:t></w:r>" + deleted("") + run("and vana") + "</w:p>",
         "body, paragraph 1"},
        // A sequence across the change's start: .h in the rejected reading,
        // a lone . in the accepted one.
        {"SequenceAcrossADeletion", false, "<w:p>" + run("|Raama.") + deleted("h") + run("|") + "</w:p>",
         "<w:p>" + run("Rāma.") + deleted("h") + "<w:r><w:t></w:t></w:r></w:p>", "body, paragraph 1"},
        // An inserted vowel that doubles the one before: the accepted
        // reading's long vowel is written where it is decided.
        {"SequenceAcrossAnInsertion", false, "<w:p>" + run("|Ra") + inserted("a") + run("ma|") + "</w:p>",
         "<w:p>" + run("R") + inserted("ā") + run("ma") + "</w:p>", "body, paragraph 1"},
        {"OpenDocumentDeletedBar", true,
         stored(storedDeletion("c4", "|")) + "<text:p>|Siitaa| <text:change text:change-id=\"c4\"/>and |vana|</text:p>",
         stored(storedDeletion("c4", "")) + "<text:p>Sītā <text:change text:change-id=\"c4\"/>and vana</text:p>",
         "body, paragraph 1"},
    };
    return rows;
}

class TrackedChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(TrackedChanges, ConvertBothReadings)
{
    const ChangeCase &row = GetParam();
    ScratchFolder folder;
    writeFile(folder / "in", documentOf(row.openDocument, row.before));
    const RunResult run = runTivlar({"-u", "in", "out"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string start = row.openDocument ? odtStart : wordStart;
    const std::string end = row.openDocument ? odtEnd : wordEnd;
    EXPECT_EQ(partOf(readFile(folder / "out"), row.openDocument), start + row.after + end);
    const std::string warned = row.warnedAt.empty() ? "" : "tivlar: in: " + row.warnedAt + warning;
    if (row.warnedAt.empty()) {
        EXPECT_EQ(run.err.find("tivlar: in:"), std::string::npos) << run.err;
    } else {
        EXPECT_NE(run.err.find(warned), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TrackedChanges, ::testing::ValuesIn(changeCases()),
                         [](const auto &row) { return row.param.name; });

// In font codes the same: the deleted text takes the font's codes too.
TEST(TrackedChanges, DeletedTextInFontCodes)
{
    ScratchFolder folder;
    writeFile(folder / "in", documentOf(false, "<w:p>" + run("|Raama") + deleted(".h") + run("|") + "</w:p>"));
    const RunResult converted = runTivlar({"-q", "in", "out"}, folder.path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    const std::string part = partOf(readFile(folder / "out"), false);
    EXPECT_NE(part.find("<w:delText>\xC3\xBE</w:delText>"), std::string::npos) << part; // ḥ: code 254, þ
}

// With --devanagari a document with tracked changes is refused, naming
// what to do, and nothing is written.
TEST(TrackedChanges, RefusedWithDevanagari)
{
    ScratchFolder folder;
    writeFile(folder / "in", documentOf(false, "<w:p>" + run("|Raama") + deleted(".h") + run("|") + "</w:p>"));
    const RunResult converted = runTivlar({"--devanagari", "in", "out"}, folder.path());
    EXPECT_EQ(converted.status, 1);
    EXPECT_NE(converted.err.find("tracked changes, which --devanagari does not convert: accept or reject them"),
              std::string::npos)
        << converted.err;
    EXPECT_FALSE(fileExists(folder / "out"));
}

// A deleted table row (an empty w:del in its w:trPr) deletes no
// paragraph's end: the paragraphs after the table stay apart (the region
// across them warned of) exactly as when the row is not deleted.
TEST(TrackedChanges, DeletedTableRowJoinsNoParagraphs)
{
    const auto tableThenParagraphs = [](const std::string &rowProperties) {
        return "<w:tbl><w:tr><w:trPr>" + rowProperties + "</w:trPr><w:tc><w:p>" + deleted("x") +
               "</w:p></w:tc></w:tr></w:tbl><w:p>" + run("|Ra") + "</w:p><w:p>" + run("a|") + "</w:p>";
    };
    std::string parts[2], errors[2];
    for (const int deletedRow : {0, 1}) {
        ScratchFolder folder;
        writeFile(folder / "in", documentOf(false, tableThenParagraphs(deletedRow ? "<w:del w:id=\"6\"/>" : "")));
        const RunResult converted = runTivlar({"-u", "in", "out"}, folder.path());
        ASSERT_EQ(converted.status, 0) << converted.err;
        parts[deletedRow] = partOf(readFile(folder / "out"), false);
        errors[deletedRow] = converted.err;
    }
    EXPECT_NE(parts[1].find("<w:trPr><w:del w:id=\"6\"/></w:trPr>"), std::string::npos) << parts[1];
    parts[1].replace(parts[1].find("<w:del w:id=\"6\"/>"), 17, "");
    EXPECT_EQ(parts[1], parts[0]);
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_NE(errors[0].find("body, paragraph 2: a coded region (\"|Ra\") runs over a paragraph end"),
              std::string::npos)
        << errors[0];
}

// Deleted text beyond what is held to convert it (4 MiB, the manual's
// figure), in a .docx's w:delText and in an .odt's store: the document is
// refused, saying what to do, and nothing is written.
TEST(TrackedChanges, RefusedBeyondTheDeletedTextHeld)
{
    const std::string overLimit((std::size_t(4) << 20) + 1, 'x');
    for (const bool openDocument : {false, true}) {
        SCOPED_TRACE(openDocument ? "odt" : "docx");
        ScratchFolder folder;
        writeFile(folder / "in",
                  documentOf(openDocument, openDocument ? stored(storedDeletion("c1", overLimit)) +
                                                              "<text:p>|Raama<text:change text:change-id=\"c1\"/>|</text:p>"
                                                        : "<w:p>" + run("|Raama") + deleted(overLimit) + run("|") + "</w:p>"));
        const RunResult converted = runTivlar({"-u", "in", "out"}, folder.path());
        EXPECT_EQ(converted.status, 1);
        EXPECT_NE(converted.err.find(std::string(openDocument ? "content.xml" : "word/document.xml") +
                                     " holds more deleted text and tracked changes than the 4 MiB held to convert "
                                     "them: accept or reject the tracked changes in the word processor and convert "
                                     "again"),
                  std::string::npos)
            << converted.err;
        EXPECT_FALSE(fileExists(folder / "out"));
    }
}

} // namespace
