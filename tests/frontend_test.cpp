// The command line, row by row: options, "-" for the standard streams,
// refusals, errors, and what each run leaves of the files. The rows run on
// POSIX systems and on Windows alike; what only one system has (symbolic
// links, devices, signals; letter case, drive letters) is in posix_test.cpp
// and windows_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "command_lines.h"
#include "engine/stream.h"
#include "frontend/distinct_files.h"
#include "frontend/report.h"
#include "run_tivlar.h"
#include "zip_archives.h"

// The rows are built when the tests are listed, after every constant of the
// test helpers is ready.
const std::vector<CommandLineCase> &commandLines()
{
    const std::string aa = "\xE0";      // |aa| converted
    const std::string precious = "|aa|"; // an input that must survive a refusal
    const std::string sameFile = twoNames + "tivlar: a and a are the same file\n";
    const std::string unknown = "\n\aError: unknown option ";
    const std::string late = "\n\aError: option ";
    const std::string tooMany = "\n\aError: too many file names.\n"
                                "tivlar: to convert several files into one folder, give it with -d FOLDER before them\n";
    // The folder of the same-file rows: the input, and a folder to walk through.
    const Contents aAndSub = {{"a", precious}, {"sub", "<folder>"}};
    const std::string tooLong(300, 'n');
    // Text mode would end the input at 0x1A, read CR LF as LF and write LF as CR LF.
    const std::string lineEnds = bytes("a<13><10>b<26>c<13><13><10>|aa|<10><26><13>");
    const std::string lineEndsConverted = bytes("a<13><10>b<26>c<13><13><10><224><10><26><13>");
    const long long lineEndsCount = static_cast<long long>(lineEnds.size());

    // Bars that do not pair up: over line ends (a sentence's full stop
    // before one too, CR LF once), over an RTF paragraph but not over a
    // line end of the RTF file or \pard, and more than three of them.
    const std::string overLines = "one\ntwo |k.r.s.naa.\nthree| |;siva.\r\n\n| |four x\n";
    const std::string rtfOverPar = "{\\rtf1 |.r\\par x| |\\pard y z\nw|}";
    const std::string wordStart = "<w:document><w:body>", wordEnd = "</w:body></w:document>";
    const auto word = [&](const std::string &body) {
        return zipOf({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", wordStart + body + wordEnd}});
    };
    const std::string damagedLate = wordDamagedLate();
    const std::string damagedLateReason = openError + "tivlar: in.docx: " + damagedLateRefusal + "\n";
    // An output that holds coded regions of its own.
    const std::string stillToConvert = "holds coded regions of its own, so it looks like a document still to be "
                                       "converted; name another output, or remove it first\n";
    const Contents twoDocuments = {{"a.rtf", "{\\rtf1 |aa|}"}, {"b.rtf", "{\\rtf1 my only copy of |ii|}"}};

    // Documents whose diacritical font cannot be told.
    const std::string fontRefused = "\n\aError: no font of the document can be taken for the diacritical font.\n";
    const std::string noSymbolFont = "{\\rtf1{\\fonttbl{\\f0 Times;}}x}";
    const std::string twoSymbolFonts = "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Pradix;}{\\f1\\fcharset2 Symbol;}}\\f0 \xE0}";
    const std::string twoSymbolFontsListed = "Pradix (\\f0), Symbol (\\f1)";
    const std::string barInFontTable = "{\\rtf1{\\fonttbl{\\f0 Pradix;}{\\f1 A|B;}}\\f0 |aa|}";
    const std::string fiveOpen = "|a\n|\n|b\n|\n|c\n|\n|d\n|\n|e\n|\n";
    // Three buffers' worth of lines (a file's reads fill the buffer), the
    // last ending in the CR of a CR LF whose LF begins the fourth, a region
    // opening right after it that runs over the next line end, and one
    // opened on the line after that, never closed.
    std::string manyBuffers;
    while (manyBuffers.size() < 3 * inputBufferSize - 1)
        manyBuffers += manyBuffers.size() % 7 == 0 ? '\n' : 'x';
    manyBuffers.resize(3 * inputBufferSize - 1);
    const std::string manyBuffersOut = manyBuffers + "\r\na\nb\n";
    const long long crLfLine = std::count(manyBuffers.begin(), manyBuffers.end(), '\n') + 2;
    manyBuffers += "\r\n|a\n||b\n";
    const auto manyBuffersWarned = [crLfLine](const std::string &name) {
        return "tivlar: " + name + ": a coded region opened on line " + std::to_string(crLfLine) +
               " runs over a paragraph end\ntivlar: " + name + ": a coded region opened on line " +
               std::to_string(crLfLine + 1) + " is never closed\n";
    };

    // A folder of three files and an output folder, before and after.
    const Contents threeFiles = {{"in", "<folder>"}, {"in/a.rtf", "|aa|"}, {"in/b.rtf", "|k.r.s.naa|"}, {"in/c.rtf", "x"}, {"out", "<folder>"}};
    Contents withOutputs = threeFiles;
    withOutputs.insert({{"out/a.rtf", aa}, {"out/b.rtf", bytes("k<231><249><245><224>")}, {"out/c.rtf", "x"}});
    // The same, the second a folder, which cannot be read.
    const Contents oneFailing = {{"in", "<folder>"}, {"in/a.rtf", "|aa|"}, {"in/b.rtf", "<folder>"}, {"in/c.rtf", "x"}, {"out", "<folder>"}};
    Contents oneFailingAfter = oneFailing;
    oneFailingAfter.insert({{"out/a.rtf", aa}, {"out/c.rtf", "x"}});

    // clang-format off
    static const std::vector<CommandLineCase> rows = {
        // The two names, as always.
        {"NoArgument", {}, {}, "", banner + usage, "", 1, {}},
        {"OneArgument", {{"in", "x"}}, {"in"}, "", banner + usage, "\n\aError: insufficient number of parameters.\n", 1, {{"in", "x"}}},
        {"TwoNames", {{"in", "|aa|"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", aa}}},
        // Words after the second name are refused, not ignored: "tivlar *.rtf"
        // would otherwise replace the second file by the first one converted.
        {"ThirdNameRefused", {{"a.rtf", "|aa|"}, {"b.rtf", precious}, {"c.rtf", "x"}}, {"-q", "a.rtf", "b.rtf", "c.rtf"}, "", usage, tooMany, 1, {{"a.rtf", "|aa|"}, {"b.rtf", precious}, {"c.rtf", "x"}}},
        {"ThirdNameAfterAnOptionRefused", {{"in", "|aa|"}}, {"in", "out", "in", "-x"}, "", banner + usage, tooMany, 1, {{"in", "|aa|"}}},
        {"OptionAfterTheSecondNameRefused", {{"in", "|aa|"}}, {"in", "out", "-u"}, "", banner + help, late + "-u after the second file name.\n", 1, {{"in", "|aa|"}}},
        {"DoubleDashAfterTheSecondNameRefused", {{"in", "|aa|"}}, {"in", "out", "--"}, "", banner + help, late + "-- after the second file name.\n", 1, {{"in", "|aa|"}}},
        {"UnknownOptionAfterTheSecondName", {{"in", "|aa|"}}, {"in", "out", "--bogus"}, "", banner + help, unknown + "--bogus.\n", 1, {{"in", "|aa|"}}},
        {"HelpAfterTheSecondName", {{"in", "|aa|"}}, {"in", "out", "-h"}, "", banner + help, "", 0, {{"in", "|aa|"}}},
        {"ExistingOutputReplaced", {{"in", "new"}, {"out", "a much longer old content"}}, {"in", "out"}, "", banner + report(3), "", 0, {{"in", "new"}, {"out", "new"}}},
        {"EarlyEndHasNoReport", {{"in", "|a"}}, {"in", "out"}, "", banner, "tivlar: in: a coded region opened on line 1 is never closed\n", 0, {{"in", "|a"}, {"out", "a"}}},

        // One file named twice is refused before anything is opened.
        {"SameName", aAndSub, {"a", "a"}, "", banner + usage, sameFile, 1, aAndSub},
        {"DotComponent", aAndSub, {"a", "./a"}, "", banner + usage, twoNames + "tivlar: a and ./a are the same file\n", 1, aAndSub},
        {"DotDotComponent", aAndSub, {"sub/../a", "a"}, "", banner + usage, twoNames + "tivlar: sub/../a and a are the same file\n", 1, aAndSub},
        {"RepeatedSeparators", aAndSub, {"a", "sub//..//a"}, "", banner + usage, twoNames + "tivlar: a and sub//..//a are the same file\n", 1, aAndSub},
        {"NotYetExisting", aAndSub, {"b", "./b"}, "", banner + usage, twoNames + "tivlar: b and ./b are the same file\n", 1, aAndSub},
        {"BothEmpty", aAndSub, {"", ""}, "", banner + usage, twoNames + "tivlar:  and  are the same file\n", 1, aAndSub},
        {"EmptyAndDot", aAndSub, {"", "."}, "", banner + usage, twoNames + "tivlar:  and . are the same file\n", 1, aAndSub},
        {"AbsoluteAndRelative", aAndSub, {"{}/a", "a"}, "", banner + usage, twoNames + "tivlar: {}/a and a are the same file\n", 1, aAndSub},
        // A hard link: the texts differ, only the identity tells, and opening
        // the output would empty the input before it is read.
        {"HardLinkToInputRefused", {{"a", precious}, {"b", "= a"}}, {"b", "a"}, "", banner + usage, twoNames + "tivlar: b and a are the same file\n", 1, {{"a", precious}, {"b", precious}}},

        {"FullPathTooLong", {{"in", "x"}}, {"in", tooLong}, "", banner, "System error.\ntivlar: the full path of " + tooLong + " is longer than 254 characters\n", 1, {{"in", "x"}}},

        // A file that cannot be opened: the output name keeps what it had.
        {"MissingInput", {}, {"missing", "out"}, "", banner, openError + "tivlar: missing: No such file or directory\n", 1, {}},
        {"MissingInputKeepsOutput", {{"out", "earlier work"}}, {"missing", "out"}, "", banner, openError + "tivlar: missing: No such file or directory\n", 1, {{"out", "earlier work"}}},
        {"FolderAsInput", {{"sub", "<folder>"}, {"out", "earlier work"}}, {"sub", "out"}, "", banner, openError + "tivlar: sub: Is a directory\n", 1, {{"sub", "<folder>"}, {"out", "earlier work"}}},
        {"FolderAsOutput", {{"in", "x"}, {"sub", "<folder>"}}, {"in", "sub"}, "", banner, openError + "tivlar: sub: Is a directory\n", 1, {{"in", "x"}, {"sub", "<folder>"}}},
        {"FolderAsOutputWithSlash", {{"in", "x"}, {"out", "<folder>"}}, {"in", "out/"}, "", banner, openError + "tivlar: out/: Is a directory\n", 1, {{"in", "x"}, {"out", "<folder>"}}},
        {"OutputInMissingFolder", {{"in", "x"}}, {"in", "nowhere/out"}, "", banner, openError + "tivlar: nowhere/out: " + missingFolderReason() + "\n", 1, {{"in", "x"}}},

        // A file with several names is written in place, so every name sees
        // the new document; a device is written as it is.
        {"HardLinkedOutputWrittenInPlace", {{"in", "|aa|"}, {"out", "old content"}, {"other", "= out"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", aa}, {"other", aa}}},
        // It is converted into a temporary file and copied into the output
        // once complete: a document refused half-way leaves every name of it
        // as it was.
        {"HardLinkedOutputOfADocumentDamagedLate", {{"in.docx", damagedLate}, {"out.docx", "earlier work"}, {"other", "= out.docx"}}, {"in.docx", "out.docx"}, "", banner, damagedLateReason, 1,
         {{"in.docx", damagedLate}, {"out.docx", "earlier work"}, {"other", "earlier work"}}},
        {"NullDeviceAsOutput", {{"in", "|aa|"}}, {"in", nullDevice}, "", banner + report(4), "", 0, {{"in", "|aa|"}}},

        // An output that holds a bar a conversion would take is no earlier
        // output but a document still to be converted ("tivlar *.rtf" with
        // two documents): refused, nothing written.
        {"OutputHoldingRegionsRefused", twoDocuments, {"a.rtf", "b.rtf"}, "", banner, openError + "tivlar: b.rtf: " + stillToConvert, 1, twoDocuments},
        {"OutputHoldingRegionsInTextRefused", {{"a.txt", "|aa|"}, {"b.txt", "chapter |ii| two"}}, {"-u", "a.txt", "b.txt"}, "", banner, openError + "tivlar: b.txt: " + stillToConvert, 1,
         {{"a.txt", "|aa|"}, {"b.txt", "chapter |ii| two"}}},
        // UTF-16 by its units: a bar's unit counts, a byte 0x7C of another
        // (U+017C) does not.
        {"OutputHoldingRegionsInUtf16Refused", {{"a", std::string("\xFF\xFE|\0a\0a\0|\0", 10)}, {"b", std::string("\xFE\xFF\0|", 4)}}, {"-u", "a", "b"}, "", banner, openError + "tivlar: b: " + stillToConvert, 1,
         {{"a", std::string("\xFF\xFE|\0a\0a\0|\0", 10)}, {"b", std::string("\xFE\xFF\0|", 4)}}},
        {"Utf16OutputWithoutBarsReplaced", {{"a", std::string("\xFF\xFE|\0a\0a\0|\0", 10)}, {"b", "\xFF\xFE\x7C\x01"}}, {"-q", "-u", "a", "b"}, "", "", "", 0,
         {{"a", std::string("\xFF\xFE|\0a\0a\0|\0", 10)}, {"b", "\xFF\xFE\x01\x01"}}},
        {"OutputHoldingRegionsInItsTextRefused", {{"in.docx", word("<w:t>|aa|</w:t>")}, {"out.docx", word("<w:t>my |ii|</w:t>")}}, {"in.docx", "out.docx"}, "", banner, openError + "tivlar: out.docx: " + stillToConvert, 1,
         {{"in.docx", word("<w:t>|aa|</w:t>")}, {"out.docx", word("<w:t>my |ii|</w:t>")}}},
        {"OutputHoldingRegionsInAFolderRefused", {{"a", "|aa|"}, {"b", "|ii|"}, {"out", "<folder>"}, {"out/a", "|ee|"}}, {"-d", "out/", "a", "b"}, "", banner, "a: failed: out/a: " + stillToConvert + "b: 4 characters\n1 converted, 1 failed\n", 1,
         {{"a", "|aa|"}, {"b", "|ii|"}, {"out", "<folder>"}, {"out/a", "|ee|"}, {"out/b", "\xE3"}}},
        // An earlier output, one whose bars a conversion copies (a control
        // symbol, a hex escape's digit, after a mark), one whose bars stand
        // in markup that no conversion reads, a damaged archive, and
        // any output of --from-font (whose decoded text may hold bars) are
        // replaced as before.
        {"EarlierOutputReplaced", {{"a.rtf", "{\\rtf1 |aa|}"}, {"b.rtf", "{\\rtf1 \xE0}"}}, {"a.rtf", "b.rtf"}, "", banner + report(12), "", 0, {{"a.rtf", "{\\rtf1 |aa|}"}, {"b.rtf", "{\\rtf1 \xE0}"}}},
        {"OutputWithCopiedBarsReplaced", {{"a.rtf", "{\\rtf1 |aa|}"}, {"b.rtf", "{\\rtf1 x\\|y \\'|a j;| k:|}"}}, {"a.rtf", "b.rtf"}, "", banner + report(12), "", 0, {{"a.rtf", "{\\rtf1 |aa|}"}, {"b.rtf", "{\\rtf1 \xE0}"}}},
        {"OutputWithBarsInMarkupReplaced", {{"a", "|aa|"}, {"b.docx", word("<w:instrText>|ii|</w:instrText><w:p w:x=\"|\"/>")}}, {"-q", "a", "b.docx"}, "", "", "", 0, {{"a", "|aa|"}, {"b.docx", aa}}},
        {"DamagedArchiveOutputReplaced", {{"a", "|aa|"}, {"b", word("<w:t>|ii|</w:t>").substr(0, 40)}}, {"-q", "a", "b"}, "", "", "", 0, {{"a", "|aa|"}, {"b", aa}}},
        {"FromFontReplacesAnOutputWithBars", {{"a", "x\xE0"}, {"b", "|ii|"}}, {"-q", "--from-font", "a", "b"}, "", "", "", 0, {{"a", "x\xE0"}, {"b", "x\xC4\x81"}}},

        // Options.
        {"HelpShort", {{"in", "x"}}, {"-h"}, "", banner + help, "", 0, {{"in", "x"}}},
        {"HelpLong", {{"in", "x"}}, {"--help"}, "", banner + help, "", 0, {{"in", "x"}}},
        {"HelpOpensNothing", {{"in", "x"}}, {"in", "--help", "out"}, "", banner + help, "", 0, {{"in", "x"}}},
        {"VersionShort", {}, {"-V"}, "", "tivlar " TIVLAR_VERSION "\n", "", 0, {}},
        {"VersionLong", {{"in", "x"}}, {"--version", "in", "out"}, "", "tivlar " TIVLAR_VERSION "\n", "", 0, {{"in", "x"}}},
        {"UnknownShortOption", {{"in", "x"}}, {"-x", "in", "out"}, "", banner + help, unknown + "-x.\n", 1, {{"in", "x"}}},
        {"UnknownLongOption", {{"in", "x"}}, {"--frobnicate", "in", "out"}, "", banner + help, unknown + "--frobnicate.\n", 1, {{"in", "x"}}},
        {"ShortOptionsNotGrouped", {{"in", "x"}}, {"-qV", "in", "out"}, "", banner + help, unknown + "-qV.\n", 1, {{"in", "x"}}},
        {"UnknownOptionAfterQuiet", {{"in", "x"}}, {"-q", "-x"}, "", help, unknown + "-x.\n", 1, {{"in", "x"}}},
        {"FirstOfHelpAndUnknownDecides", {}, {"-x", "-h"}, "", banner + help, unknown + "-x.\n", 1, {}},
        {"UnicodeAlone", {}, {"-u"}, "", banner + usage, "", 1, {}},
        {"UnicodeWithOneName", {{"in", "|aa|"}}, {"--unicode", "in"}, "", banner + usage, "\n\aError: insufficient number of parameters.\n", 1, {{"in", "|aa|"}}},
        {"UnicodeSameFileRefused", aAndSub, {"-u", "a", "./a"}, "", banner + usage, twoNames + "tivlar: a and ./a are the same file\n", 1, aAndSub},
        {"UnicodeText", {{"in", "|aa|"}}, {"-u", "in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", "\xC4\x81"}}},
        {"UnicodeBetweenTheNames", {{"in", "{\\rtf1 |aa|}"}}, {"in", "--unicode", "out"}, "", banner + report(12), "", 0, {{"in", "{\\rtf1 |aa|}"}, {"out", "{\\rtf1 {\\uc1\\u257?}}"}}},
        {"UnicodeStandardStreams", {}, {"-q", "-u", "-", "-"}, "|.r|", "\xE1\xB9\x9B", "", 0, {}},

        // The way back from the font's codes: one direction at a time, the
        // font options only with it, and a refused document writes nothing.
        {"FromFontWithUnicodeRefused", {{"in", "x"}}, {"--from-font", "-u", "in", "out"}, "", banner + help, "\n\aError: --from-font and -u cannot be given together: one direction at a time.\n", 1, {{"in", "x"}}},
        {"FontWithoutFromFontRefused", {{"in", "x"}}, {"--font", "Pradix", "in", "out"}, "", banner + help, "\n\aError: --font and --unicode-font go with --from-font or -u.\n", 1, {{"in", "x"}}},
        {"UnicodeFontWithoutFromFontRefused", {{"in", "x"}}, {"--unicode-font=Arial", "in", "out"}, "", banner + help, "\n\aError: --font and --unicode-font go with --from-font or -u.\n", 1, {{"in", "x"}}},
        {"DevanagariFontWithoutDevanagariRefused", {{"in", "x"}}, {"-u", "--devanagari-font", "Mangal", "in", "out"}, "", banner + help, "\n\aError: --devanagari-font goes with --devanagari.\n", 1, {{"in", "x"}}},
        {"UnicodeFontWithoutFontRefused", {{"in", "x"}}, {"-u", "--unicode-font", "Arial", "in", "out"}, "", banner + help, "\n\aError: with -u, --unicode-font needs --font.\n", 1, {{"in", "x"}}},
        {"UnicodeWithFontReplacesIt", {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Pradix;}}\\f1 |aa|}"}}, {"-u", "--font", "Pradix", "in", "out"}, "", banner + report(60),
         "tivlar: in: font \\f1 Pradix replaced by Times (\\fcharset0)\n", 0,
         {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Pradix;}}\\f1 |aa|}"}, {"out", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset0 Times;}}\\f1 {\\uc1\\u257?}}"}}},
        {"FontWithoutNameRefused", {{"in", "x"}}, {"in", "--from-font", "--font"}, "", banner + help, "\n\aError: option --font needs a font name.\n", 1, {{"in", "x"}}},
        {"FromFontText", {{"in", "\xE0.\xE7"}}, {"--from-font", "in", "out"}, "", banner + report(3), "", 0, {{"in", "\xE0.\xE7"}, {"out", "\xC4\x81.\xE1\xB9\x9B"}}},
        {"FromFontRtfNamesTheFont", {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Pradix;}}\\f1 \xE0}"}}, {"--from-font", "in", "out"}, "", banner + report(57),
         "tivlar: in: decoding the text set in Pradix, the one font the document declares with the symbol character set (\\fcharset2)\n"
         "tivlar: in: font \\f1 Pradix replaced by Times (\\fcharset0)\n", 0,
         {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Pradix;}}\\f1 \xE0}"}, {"out", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset0 Times;}}\\f1 {\\uc1\\u257?}}"}}},
        {"FromFontQuietSaysNothing", {}, {"-q", "--from-font", "--font", "pradix", "-", "-"}, "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Pradix;}}\xE0}", "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}{\\uc1\\u257?}}", "", 0, {}},
        {"FromFontRefusalKeepsOutput", {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}}x}"}, {"out", "earlier work"}}, {"--from-font", "in", "out"}, "", banner,
         "\n\aError: no font of the document can be taken for the diacritical font.\n"
         "tivlar: in: no font of the document is declared with the symbol character set (\\fcharset2); its fonts are Times (\\f0); name the diacritical font with --font\n", 1,
         {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}}x}"}, {"out", "earlier work"}}},
        // The font is decided before the output is opened: a refused run
        // leaves a file written in place (one of several names) as it was.
        {"FromFontRefusalKeepsLinkedOutput", {{"in", noSymbolFont}, {"out", "earlier work"}, {"other", "= out"}}, {"--from-font", "in", "out"}, "", banner,
         fontRefused + "tivlar: in: no font of the document is declared with the symbol character set (\\fcharset2); its fonts are Times (\\f0); name the diacritical font with --font\n", 1,
         {{"in", noSymbolFont}, {"out", "earlier work"}, {"other", "earlier work"}}},
        {"FromFontUnknownFontKeepsLinkedOutput", {{"in", twoSymbolFonts}, {"out", "earlier work"}, {"other", "= out"}}, {"--from-font", "--font", "Nadir", "in", "out"}, "", banner,
         fontRefused + "tivlar: in: the document has no font named Nadir; its fonts are " + twoSymbolFontsListed + "; name the diacritical font with --font\n", 1,
         {{"in", twoSymbolFonts}, {"out", "earlier work"}, {"other", "earlier work"}}},
        {"FromFontSeveralFontsKeepsLinkedOutput", {{"in", twoSymbolFonts}, {"out", "earlier work"}, {"other", "= out"}}, {"--from-font", "in", "out"}, "", banner,
         fontRefused + "tivlar: in: more than one font of the document is declared with the symbol character set (\\fcharset2); its fonts are " + twoSymbolFontsListed + "; name the diacritical font with --font\n", 1,
         {{"in", twoSymbolFonts}, {"out", "earlier work"}, {"other", "earlier work"}}},
        {"UnicodeUnknownFontKeepsLinkedOutput", {{"in", twoSymbolFonts}, {"out", "earlier work"}, {"other", "= out"}}, {"-u", "--font", "Nadir", "in", "out"}, "", banner,
         fontRefused + "tivlar: in: the document has no font named Nadir; its fonts are " + twoSymbolFontsListed + "; name the diacritical font with --font\n", 1,
         {{"in", twoSymbolFonts}, {"out", "earlier work"}, {"other", "earlier work"}}},
        {"UnicodeBarInFontTableKeepsLinkedOutput", {{"in", barInFontTable}, {"out", "earlier work"}, {"other", "= out"}}, {"-u", "--font", "Pradix", "in", "out"}, "", banner,
         fontRefused + "tivlar: in: a '|' before the end of its font table, where -u would open a coded region; convert it with -u alone\n", 1,
         {{"in", barInFontTable}, {"out", "earlier work"}, {"other", "earlier work"}}},
        {"Quiet", {{"in", "|aa|"}}, {"-q", "in", "out"}, "", "", "", 0, {{"in", "|aa|"}, {"out", aa}}},
        {"QuietBetweenTheNames", {{"in", "|aa|"}}, {"in", "--quiet", "out"}, "", "", "", 0, {{"in", "|aa|"}, {"out", aa}}},
        {"QuietKeepsErrors", {}, {"-q", "missing", "out"}, "", "", openError + "tivlar: missing: No such file or directory\n", 1, {}},
        {"QuietKeepsUsage", {}, {"-q", "in"}, "", usage, "\n\aError: insufficient number of parameters.\n", 1, {}},
        {"DoubleDashEndsOptions", {{"-x.rtf", "|aa|"}}, {"--", "-x.rtf", "out"}, "", banner + report(4), "", 0, {{"-x.rtf", "|aa|"}, {"out", aa}}},
        {"DotSlashBeforeDash", {{"-x.rtf", "|aa|"}}, {"./-x.rtf", "out"}, "", banner + report(4), "", 0, {{"-x.rtf", "|aa|"}, {"out", aa}}},
        {"DashAfterDoubleDashIsAStream", {}, {"--", "-", "out"}, "|aa|", banner + report(4), "", 0, {{"out", aa}}},

        // "-": standard input and standard output, through the same streams as
        // files. Standard output then carries the document alone.
        {"StandardInputToFile", {}, {"-", "out"}, "|k.r.s.naa|", banner + report(11), "", 0, {{"out", bytes("k<231><249><245><224>")}}},
        {"FileToStandardOutput", {{"in", "|aa|"}}, {"in", "-"}, "", aa, banner + report(4), 0, {{"in", "|aa|"}}},
        {"StandardInputToStandardOutput", {}, {"-", "-"}, "|aa|", aa, banner + report(4), 0, {}},
        {"EmptyStandardInput", {}, {"-", "-"}, "", "", banner + report(0), 0, {}},
        {"QuietStandardStreams", {}, {"-q", "-", "-"}, "x|oo|\\'e9", "x\xBA\\'82", "", 0, {}},
        {"MissingInputToStandardOutput", {}, {"missing", "-"}, "", "", banner + openError + "tivlar: missing: No such file or directory\n", 1, {}},
        {"EarlyEndToStandardOutput", {}, {"-", "-"}, "|e", "e", banner + "tivlar: standard input: a coded region opened on line 1 is never closed\n", 0, {}},
        // Every byte through the standard streams as through files.
        {"LineEndsFromStandardInput", {}, {"-", "out"}, lineEnds, banner + report(lineEndsCount), "", 0, {{"out", lineEndsConverted}}},
        {"LineEndsToStandardOutput", {{"in", lineEnds}}, {"in", "-"}, "", "", banner + report(lineEndsCount), 0, {{"in", lineEnds}, {"doc", lineEndsConverted}}, outputTo("doc")},
        {"LineEndsAppendedThroughBothStreams", {{"doc", bytes("old<13><10>")}}, {"-", "-"}, lineEnds, "", banner + report(lineEndsCount), 0, {{"doc", bytes("old<13><10>") + lineEndsConverted}}, appendTo("doc")},

        // The same-file refusal through a redirection, compared by identity.
        {"InputRedirectedFromOutput", {{"a", precious}}, {"-", "a"}, "", banner + usage, twoNames + "tivlar: standard input and a are the same file\n", 1, {{"a", precious}}, inputFrom("a")},
        {"OutputAppendedToInput", {{"a", precious}}, {"a", "-"}, "", "", banner + usage + twoNames + "tivlar: a and standard output are the same file\n", 1, {{"a", precious}}, appendTo("a")},
        // Both streams one regular file: it would be read while it grows by
        // its own output, until the disk is full. The shell's ">" has emptied
        // it already; nothing more is done to it.
        {"BothStreamsAppendToTheInput", {{"a", precious}}, {"-", "-"}, "", "", banner + usage + twoNames + "tivlar: standard input and standard output are the same file\n", 1, {{"a", precious}}, {"a", "a", ""}},
        {"BothStreamsWriteTheInput", {{"a", precious}}, {"-", "-"}, "", "", banner + usage + twoNames + "tivlar: standard input and standard output are the same file\n", 1, {{"a", ""}}, {"a", "", "a"}},
        {"BothStreamsTwoFiles", {{"a", "|aa|"}, {"b", "old "}}, {"-q", "-", "-"}, "", "", "", 0, {{"a", "|aa|"}, {"b", "old " + aa}}, {"a", "b", ""}},
        {"RedirectionToAnotherFile", {{"a", "|aa|"}, {"b", "old "}}, {"a", "-"}, "", "", banner + report(4), 0, {{"a", "|aa|"}, {"b", "old " + aa}}, appendTo("b")},
        // The output name is the file standard output goes to: the document
        // goes through the stream, landing where the shell left it.
        {"RedirectedFileByName", {{"in", "|aa|"}, {"doc", "old "}}, {"in", "doc"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", "old " + aa}}, appendTo("doc")},

        // Bars that do not pair up are warned of, naming the line where the
        // region opened; the conversion is as it always was.
        {"WarnRegionNeverClosed", {{"in", "The hero |k.r.s.naa, see the good book. Then |;siva| is here."}}, {"in", "out"}, "", banner + report(61), "tivlar: in: a coded region opened on line 1 is never closed\n", 0, {{"in", "The hero |k.r.s.naa, see the good book. Then |;siva| is here."}, {"out", bytes("The hero k<231><249><245><224>, s<185> the g<186>d b<186>k. Then ;siva is here.")}}},
        {"WarnRegionOverLineEnds", {{"in", overLines}}, {"in", "out"}, "", banner + report(long(overLines.size())), "tivlar: in: a coded region opened on line 2 runs over a paragraph end\ntivlar: in: a coded region opened on line 3 runs over a paragraph end\ntivlar: in: a coded region opened on line 5 is never closed\n", 0, {{"in", overLines}, {"out", bytes("one<10>two k<231><249><245><224>.<10>thr<185> <247>iva.<13><10><10> four x<10>")}}},
        {"WarnRegionOverRtfParagraph", {{"in", rtfOverPar}}, {"in", "out"}, "", banner + report(long(rtfOverPar.size())), "tivlar: in: a coded region opened on line 1 runs over a paragraph end\n", 0, {{"in", rtfOverPar}, {"out", bytes("{\\rtf1 <231>\\par x \\pard y z<10>w}")}}},
        {"WarnAtMostThreeThenACount", {{"in", fiveOpen}}, {"in", "out"}, "", banner + report(long(fiveOpen.size())), "tivlar: in: a coded region opened on line 1 runs over a paragraph end\ntivlar: in: a coded region opened on line 3 runs over a paragraph end\ntivlar: in: a coded region opened on line 5 runs over a paragraph end\ntivlar: in: 2 more coded regions whose bars do not pair up\n", 0, {{"in", fiveOpen}, {"out", "a\n\nb\n\nc\n\nd\n\ne\n\n"}}},
        // A UTF-8 text's letters are fewer bytes for the converter than in
        // the file: the line is still the file's.
        {"WarnInUtf8TextNamesItsLine", {{"in", "caf\xC3\xA9 \xE2\x80\x94 |\xE2\x80\x9Csiva| \xE2\x86\x92\n|x\n"}}, {"-u", "in", "out"}, "", banner + report(27), "tivlar: in: a coded region opened on line 2 is never closed\n", 0, {{"in", "caf\xC3\xA9 \xE2\x80\x94 |\xE2\x80\x9Csiva| \xE2\x86\x92\n|x\n"}, {"out", "caf\xC3\xA9 \xE2\x80\x94 \xC5\x9Biva \xE2\x86\x92\nx\n"}}},
        {"WarnNotWhenQuiet", {{"in", fiveOpen}}, {"-q", "in", "out"}, "", "", "", 0, {{"in", fiveOpen}, {"out", "a\n\nb\n\nc\n\nd\n\ne\n\n"}}},
        {"WarnFromStandardInput", {}, {"-", "out"}, "x\n|a\n|", banner + report(6), "tivlar: standard input: a coded region opened on line 2 runs over a paragraph end\n", 0, {{"out", "x\na\n"}}},
        {"WarnFromStandardInputFile", {{"in", "x\n|a\n|"}}, {"-", "out"}, "", banner + report(6), "tivlar: standard input: a coded region opened on line 2 runs over a paragraph end\n", 0, {{"in", "x\n|a\n|"}, {"out", "x\na\n"}}, inputFrom("in")},
        {"WarnAfterManyBuffers", {{"in", manyBuffers}}, {"in", "out"}, "", banner + report(long(manyBuffers.size())), manyBuffersWarned("in"), 0, {{"in", manyBuffers}, {"out", manyBuffersOut}}},
        {"WarnAfterManyBuffersFromAPipe", {}, {"-", "out"}, manyBuffers, banner + report(long(manyBuffers.size())), manyBuffersWarned("standard input"), 0, {{"out", manyBuffersOut}}},
        {"WarnInAnOutputFolder", {{"in", "|a\n|"}, {"out", "<folder>"}}, {"-d", "out", "in"}, "", banner, "tivlar: in: a coded region opened on line 1 runs over a paragraph end\nin: 4 characters\n1 converted, 0 failed\n", 0, {{"in", "|a\n|"}, {"out", "<folder>"}, {"out/in", "a\n"}}},

        // Many files into one folder, each under its own name.
        {"OutputFolder", threeFiles, {"-d", "out", "in/a.rtf", "in/b.rtf", "in/c.rtf"}, "", banner, "in/a.rtf: 4 characters\nin/b.rtf: 11 characters\nin/c.rtf: 1 character\n3 converted, 0 failed\n", 0, withOutputs},
        {"OutputFolderLongForms", threeFiles, {"--output-dir", "out", "-q", "in/a.rtf", "--output-dir=out", "in/b.rtf", "in/c.rtf"}, "", "", "3 converted, 0 failed\n", 0, withOutputs},
        {"OutputFolderOneFailing", oneFailing, {"-d", "out", "in/a.rtf", "in/b.rtf", "in/c.rtf"}, "", banner, "in/a.rtf: 4 characters\nin/b.rtf: failed: Is a directory\nin/c.rtf: 1 character\n2 converted, 1 failed\n", 1, oneFailingAfter},
        {"OutputFolderQuietKeepsErrors", oneFailing, {"-q", "-d", "out", "in/a.rtf", "in/b.rtf", "in/c.rtf"}, "", "", "in/b.rtf: failed: Is a directory\n2 converted, 1 failed\n", 1, oneFailingAfter},
        {"OutputFolderUnicode", {{"a", "|aa|"}, {"out", "<folder>"}}, {"-q", "-u", "-d", "out", "a"}, "", "", "1 converted, 0 failed\n", 0, {{"a", "|aa|"}, {"out", "<folder>"}, {"out/a", "\xC4\x81"}}},
        {"OutputFolderIsTheFilesOwn", threeFiles, {"-d", "in/", "in/a.rtf", "in/b.rtf"}, "", banner + usage, twoNames + "tivlar: in/a.rtf and in/a.rtf are the same file\n", 1, threeFiles},
        {"OutputFolderTwoFilesOfOneName", {{"a", "|aa|"}, {"sub", "<folder>"}, {"sub/a", "x"}, {"out", "<folder>"}}, {"-d", "out/", "a", "sub/a"}, "", banner + usage, "\n\aError: two files of the same name.\ntivlar: a and sub/a would both be written to out/a\n", 1, {{"a", "|aa|"}, {"sub", "<folder>"}, {"sub/a", "x"}, {"out", "<folder>"}}},
        {"OutputFolderOneFileTwice", {{"a", "|aa|"}, {"out", "<folder>"}}, {"-d", "out/", "a", "a"}, "", banner + usage, "\n\aError: two files of the same name.\ntivlar: a and a would both be written to out/a\n", 1, {{"a", "|aa|"}, {"out", "<folder>"}}},
        {"OutputFolderWithoutFiles", {{"out", "<folder>"}}, {"-d", "out"}, "", banner + usage, "\n\aError: insufficient number of parameters.\n", 1, {{"out", "<folder>"}}},
        {"OutputFolderOptionWithoutFolder", {{"a", "|aa|"}}, {"a", "-d"}, "", banner + help, late + "-d needs a folder.\n", 1, {{"a", "|aa|"}}},
        {"OutputFolderIsAFile", {{"a", "|aa|"}, {"b", "x"}}, {"-d", "b", "a"}, "", banner, openError + "tivlar: b: Not a directory\n", 1, {{"a", "|aa|"}, {"b", "x"}}},
        {"OutputFolderStandardInputRefused", {{"out", "<folder>"}}, {"-d", "out", "-"}, "|aa|", banner + usage, "\n\aError: standard input has no name to be given in a folder.\ntivlar: give standard input without -d: tivlar - NAME\n", 1, {{"out", "<folder>"}}},
    };
    // clang-format on
    return rows;
}

namespace {

class CommandLines : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, LeaveWhatTheyShould)
{
    runCommandLine(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLines, testing::ValuesIn(commandLines()),
                         [](const auto &param) { return param.param.name; });

// Every option the manual lists is the program's, and the help text lists
// no other.
// Built only here, not among the rows, whose documents every test process
// holds: the memory tests count what their program is forked from.
TEST(CommandLine, WarnInUtf8AfterManyBuffers)
{
    // A text like the rows' WarnAfterManyBuffers, in UTF-8 with -u, each
    // line a region whose characters the decoding shortens in place, the
    // buffers cutting their sequences: a file's lines are counted in its own
    // bytes, read again, a pipe's in the pass.
    std::string manyUtf8, manyUtf8Out;
    long long utf8Lines = 0;
    for (; manyUtf8.size() < 3 * inputBufferSize; ++utf8Lines) {
        manyUtf8 += "caf\xC3\xA9 \xE2\x80\x94 |\xE2\x80\x9Csiva| x\n";
        manyUtf8Out += "caf\xC3\xA9 \xE2\x80\x94 \xC5\x9Biva x\n";
    }
    manyUtf8 += "|\xC3\xA9" "a\n||b\n";
    manyUtf8Out += "\xC3\xA9" "a\nb\n";
    const auto manyUtf8Warned = [utf8Lines](const std::string &name) {
        return "tivlar: " + name + ": a coded region opened on line " + std::to_string(utf8Lines + 1) +
               " runs over a paragraph end\ntivlar: " + name + ": a coded region opened on line " +
               std::to_string(utf8Lines + 2) + " is never closed\n";
    };
    const CommandLineCase runs[] = {
        {"WarnInUtf8AfterManyBuffers", {{"in", manyUtf8}}, {"-u", "in", "out"}, "", banner + report(long(manyUtf8.size())), manyUtf8Warned("in"), 0, {{"in", manyUtf8}, {"out", manyUtf8Out}}},
        {"WarnInUtf8AfterManyBuffersFromAPipe", {}, {"-u", "-", "out"}, manyUtf8, banner + report(long(manyUtf8.size())), manyUtf8Warned("standard input"), 0, {{"out", manyUtf8Out}}},
    };
    for (const CommandLineCase &run : runs) {
        SCOPED_TRACE(run.name);
        runCommandLine(run);
    }
}

TEST(Manual, OptionsTableIsTheProgramsOptions)
{
    const ManualTables manual = readManualTables();
    ASSERT_GE(manual.options.size(), 7u) << "the table of options was not found";
    ScratchFolder folder;
    const RunResult helped = runTivlar({"-h"}, folder.path());
    std::set<std::string> listed;
    for (std::size_t at = helped.out.find("\n   -"); at != std::string::npos; at = helped.out.find("\n   -", at + 1)) {
        const std::string line = helped.out.substr(at + 4, helped.out.find('\n', at + 1) - at - 4);
        for (std::size_t start = 0; start < line.size() && line[start] == '-';) {
            const std::size_t end = line.find_first_of(", ", start);
            listed.insert(line.substr(start, end - start));
            start = line.find_first_not_of(", ", end);
        }
    }
    EXPECT_EQ(listed, std::set<std::string>(manual.options.begin(), manual.options.end()));
    for (const std::string &option : manual.options) {
        const RunResult run = runTivlar({option, "-", "-"}, folder.path(), "|aa|");
        EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << option;
    }
}

// The conversion through standard input and output is the conversion
// through files, on an input that crosses many buffers.
TEST(StandardStreams, LargeInputConvertsAsFromFiles)
{
    std::string input;
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i)
        input += "The word |k.r.s.naa| is \\'e9 |;s\\'e2aa| " + std::to_string(i) + "\n";
    ScratchFolder folder;
    writeFile(folder / "in", input);
    const RunResult files = runTivlar({"in", "out"}, folder.path());
    ASSERT_EQ(files.status, 0);
    const RunResult streams = runTivlar({"-", "-"}, folder.path(), input);
    EXPECT_EQ(streams.status, 0);
    EXPECT_EQ(withoutTime(streams.err), banner + report(static_cast<long long>(input.size())));
    const std::string converted = readFile(folder / "out");
    EXPECT_LT(converted.size(), input.size());
    EXPECT_TRUE(streams.out == converted) << "the conversions differ";
}

// The full path of a name may have 254 characters, not one more.
TEST(CommandLine, FullPathLengthLimit)
{
    ScratchFolder folder;
    writeFile(folder / "in", "x");
    const std::size_t room = maxFullPath - folder.path().size() - 1;
    const std::string longest(room, 'n'), tooLong(room + 1, 'n');
    const std::string detail = "tivlar: the full path of " + tooLong + " is longer than 254 characters\n";

    const RunResult accepted = runTivlar({"in", longest}, folder.path());
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(readFile(folder / longest), "x");

    const RunResult refused = runTivlar({"in", tooLong}, folder.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, banner);
    EXPECT_EQ(refused.err, "System error.\n" + detail);
    EXPECT_FALSE(fileExists(folder / tooLong));

    const RunResult inputRefused = runTivlar({tooLong, "out"}, folder.path());
    EXPECT_EQ(inputRefused.status, 1);
    EXPECT_EQ(inputRefused.err, "System error.\n" + detail);
    EXPECT_FALSE(fileExists(folder / "out"));

    // Standard input has no full path to be too long.
    const RunResult streamAccepted = runTivlar({"-", longest}, folder.path(), "y");
    EXPECT_EQ(streamAccepted.status, 0);
    EXPECT_EQ(readFile(folder / longest), "y");
}

// The report's time is whole seconds and two truncated decimals after a comma.
TEST(Report, Arithmetic)
{
    const struct {
        std::int64_t ms;
        const char *shown;
    } rows[] = {
        {1234, "1,23"}, {5, "0,00"}, {999, "0,99"}, {10000, "10,00"}, {0, "0,00"}, {3000000000, "3000000,00"},
    };
    for (const auto &row : rows) {
        testing::internal::CaptureStdout();
        printReport(row.ms, 5000000000);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Time used:                      ") + row.shown + " sec\n" +
                      "Number of processed characters: 5000000000\n");
    }
}

} // namespace
