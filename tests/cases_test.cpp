// The conversion, case by case: each row is an input file, the output file
// the program must write, and how the run ends. Bytes are written as text
// with <N> for the byte of decimal value N.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "run_tivlar.h"

namespace {

enum class Ends {
    withReport, // exit 0, the run report counts every input byte
    early,      // exit 0, no report: the input ended right after a vowel in a coded region
};

struct Case {
    const char *name;
    const char *input;
    const char *output;
    Ends ends = Ends::withReport;
};

// clang-format off
const Case cases[] = {
    // Copying, and coded regions opened and closed by '|'.
    {"Empty", "", ""},
    {"PlainBytesCopied", "a<13><10>b<0><26><255>z", "a<13><10>b<0><26><255>z"},
    {"BarsDropped", "a|b|c", "abc"},
    {"EmptyRegion", "||", ""},
    {"EmptyRegionBetweenText", "a||b", "ab"},
    {"RegionLeftOpen", "x|", "x"},
    {"OverviewExample", "The word |k.r.s.naa| is", "The word k<231><249><245><224> is"},
    {"Byte255InsideAndOutside", "a<255>b|<255>|c", "a<255>b<255>c"},

    // The backslash: the character after it is never interpreted.
    {"BackslashBarOpensNothing", "\\|x", "\\|x"},
    {"BackslashBarInsideKeepsRegion", "|\\|aa", "\\|<224>"},
    {"TwoBackslashesThenRegion", "\\\\|x|", "\\\\x"},
    {"ControlSymbols", "\\{\\}", "\\{\\}"},
    {"BackslashLast", "ab\\", "ab\\"},
    {"BackslashLastInRegion", "|a\\", "a\\"},
    {"BackslashThenByte0", "\\<0>", "\\<0>"},
    {"BackslashProtectsOneVowel", "|\\oo|", "\\oo"},
    {"ControlWordInRegionDamaged", "|\\keep|", "\\k<185>p"},

    // Hex escapes that are not recognised pass through as read.
    {"UpperCaseFirstDigit", "\\'E9", "\\'E9"},
    {"UpperCaseSecondDigit", "\\'eA", "\\'eA"},
    {"DigitFirstOutside", "\\'41", "\\'41"},
    {"DigitFirstConsumesOneInRegion", "|\\'4ee|", "\\'4<185>"},
    {"PairConsumedWholeInRegion", "|\\'aee|", "\\'aee"},
    {"BarAsFirstDigitInRegion", "|\\'|xaa", "\\'|x<224>"},
    {"BarAsFirstDigitOutside", "\\'|x|aa", "\\'|x<224>"},
    {"BarAsSecondDigit", "|\\'a|aa", "\\'a|<224>"},
    {"BarAfterDigitClosesRegion", "|\\'4|aa", "\\'4aa"},
    {"BackslashAsFirstDigit", "\\'\\'e2", "\\'\\'e2"},
    {"BackslashAsSecondDigit", "\\'a\\'e2", "\\'a\\'e2"},
    {"TwoBackslashesBeforeApostrophe", "\\\\'e9", "\\\\'e9"},
    {"Byte255AsFirstDigit", "\\'<255>x", "\\'<255>x"},
    {"EscapeCutAfterApostrophe", "ab\\'", "ab\\'"},
    {"EscapeCutAfterFirstDigit", "ab\\'e", "ab\\'e"},
    {"EscapeCutInRegion", "|\\'e", "\\'e"},

    // Vowels.
    {"DoubledVowel", "|aa|", "<224>"},
    {"DoubledCapital", "|AA|", "<226>"},
    {"CapitalThenSmall", "|Aa|", "<226>"},
    {"SmallThenCapital", "|aA|", "aA"},
    {"DoubledCapitalE", "|Ee|", "<195>"},
    {"SmallECapitalE", "|eE|", "eE"},
    {"EveryLongVowel", "|aaeeiioouuAAEEIIOOUU|", "<224><185><227><186><229><226><195><228><196><230>"},
    {"ThreeEqualVowels", "|aaa|", "<224>a"},
    {"FourEqualVowels", "|aaaa|", "<224><224>"},
    {"DifferentVowels", "|ae|", "ae"},
    {"VowelThenDoubled", "|aee|", "a<185>"},
    {"DifferentCapitals", "|AE|", "AE"},
    {"BarAfterVowelClosesRegion", "|a|b", "ab"},
    {"VowelThenCircumflexed", "|a<226>|", "a<224>"},
    {"CircumflexedThenVowel", "|<226>a|", "<224>a"},
    {"EveryCircumflexed", "|<226><234><238><244><251><194><202><206><212><219>|",
     "<224><185><227><186><229><226><195><228><196><230>"},
    {"CircumflexedOutsideCopied", "<226>", "<226>"},
    {"VowelThenRawN", "|a<209>|", "a<165>"},
    {"RawLetters", "|<209><241><199><231>|", "<165><164><248><247>"},
    {"RawLettersOutsideCopied", "<209><241><199><231>", "<209><241><199><231>"},
    {"ByteValueDoubling", "|e<133>|", "<185>"},
    {"ByteValueNoDoubling", "|a<133>|", "a<133>"},
    {"Byte255AfterVowel", "|a<255>|aa", "a<255>aa"},
    {"GuillemetBytesCopiedInRegion", "|<171><187>|", "<171><187>"},

    // Marks that begin no sequence.
    {"DotFallback", "|.x|", ".x"},
    {"UnderscoreFallback", "|_x|", "x"},
    {"AsteriskFallback", "|*x|", "x"},
    {"QuoteFallback", "|\"x|", "x"},
    {"SemicolonFallback", "|;x|", ";x"},
    {"ColonFallback", "|:x|", ":x"},
    {"CharacterAfterMarkIsPlain", "|.aa|", ".aa"},
    {"MarkAfterMarkIsPlain", "|.;n|", ".;n"},
    {"CircumflexedAfterMarkIsPlain", "|.<226>|", ".<226>"},
    {"EscapeAfterMarkIsPlain", "|.\\'e2|", ".\\'e2"},
    {"EscapeAfterMarkThenVowels", "|.\\'ee|", ".\\'<185>"},
    {"DotBarEndsRegion", "|.|aa", ".aa"},
    {"UnderscoreBarEndsRegion", "|_|aa", "_aa"},
    {"AsteriskBarEndsRegion", "|*|aa", "*aa"},
    {"QuoteBarEndsRegion", "|\"|aa", "\"aa"},
    {"SemicolonBarIsWritten", "|;|aa|", ";|<224>"},
    {"ColonBarIsWritten", "|:|aa|", ":|<224>"},
    {"VowelMarkBar", "|a*|aa", "a*aa"},
    {"VowelMarkBarBar", "|a*||aa", "a*<224>"},
    {"VowelSemicolonBar", "|a;|aa|", "a;|<224>"},
    {"MarkAtEndDot", "|.", "."},
    {"MarkAtEndSemicolon", "|;", ";"},
    {"MarkAtEndColon", "|:", ":"},
    {"MarkAtEndUnderscore", "|_", ""},
    {"MarkAtEndAsterisk", "|*", ""},
    {"MarkAtEndQuote", "|\"", ""},
    {"VowelMarkAtEnd", "|a.", "a."},
    {"VowelMarkSequenceAtEnd", "|a.t", "a<241>"},

    // Sequences.
    {"DotSequence", "|.t|", "<241>"},
    {"TwoDotSequence", "|..l|", "<237>"},
    {"VowelThenSequence", "|a.t|", "a<241>"},
    {"OneCaseOnly", "|.D.d:M|", "<244><243>:M"},
    {"SameLetterDifferentMarks", "|;n\"n:n*n.n_n|", "<164><164><239><239><245><173>"},
    {"SameSDifferentMarks", "|;s*s\"s|", "<247><247><247>"},
    {"SequenceGives255", "|.H|", "<255>"},
    {"BackToBackSequences", "|.t.t|", "<241><241>"},
    {"SequenceAfterBar", "|.t|.t", "<241>.t"},
    {"ColonFormsNoSWithS", "|:s:S|", ":s:S"},

    // Two dots and a character of no second-level sequence: nothing is lost.
    {"TwoDotsThenLetter", "|..x|", "..x"},
    {"TwoDotsThenBar", "|..|aa", "..aa"},
    {"TwoDotsThenDot", "|...t|", "...t"},
    {"TwoDotsAtEnd", "|..", ".."},
    {"TwoDotsThenVowelIsPlain", "|..aa|", "..aa"},

    // The end of the input right after a vowel.
    {"EndsAfterVowel", "|a", "a", Ends::early},
    {"EndsAfterTwoVowels", "|ae", "ae", Ends::early},
    {"EndsAfterVowelAfterSequence", "|a;ne", "a<164>e", Ends::early},
    {"EndsAfterVowelLongText", "Some text |k.r.s.na", "Some text k<231><249><245>a", Ends::early},
    {"EndsAfterDoubledVowel", "|aa", "<224>"},
    {"EndsAfterRawLetter", "|a<209>", "a<165>"},
    {"VowelAtEndOutsideRegion", "a", "a"},

    // Hex escapes recognised by the two tables.
    {"EscapeOutside", "\\'e9", "\\'82"},
    {"EscapeWithoutInsideRow", "|\\'e9|", "\\'e9"},
    {"CircumflexEscapeOutside", "\\'e2", "\\'83"},
    {"CircumflexEscapeInside", "|\\'e2|", "\\'e0"},
    {"GuillemetOutside", "\\'ab", "\\'df"},
    {"GuillemetInside", "|\\'ab|", "\\'de"},
    {"SameCodeBothSides", "\\'bb|\\'bb|", "\\'fb\\'fb"},
    {"EscapeInNeitherTable", "\\'c0|\\'c0|", "\\'c0\\'c0"},
    {"EscapeAfterClosingBar", "|x|\\'e2", "x\\'83"},
    {"VowelThenEscape", "|a\\'e2|", "a\\'e0"},
    {"EscapeThenVowel", "|\\'e2a|", "\\'e0a"},
    {"DoubledVowelThenEscape", "|aa\\'e2|", "<224>\\'e0"},
    {"TwoEscapes", "|\\'e2\\'e2|", "\\'e0\\'e0"},
    {"UpperCaseEscapeInside", "|\\'E2|", "\\'E2"},
    {"RawByteAndEscapeInside", "|<226>\\'e2|", "<224>\\'e0"},
    {"RawByteAndEscapeOutside", "<226>\\'e2", "<226>\\'83"},
    {"UnicodeFormThenEscape", "caf\\u233\\'e9", "caf\\u233\\'82"},
    {"RtfFragment",
     "{\\rtf1\\ansi{\\fonttbl\\f0\\froman Times;}\\f0\\fs24 Caf\\'e9 |k.r.s.naa| \\'ab|\\'e2|\\'bb\\par\r\n}",
     "{\\rtf1\\ansi{\\fonttbl\\f0\\froman Times;}\\f0\\fs24 Caf\\'82 k<231><249><245><224> \\'df\\'e0\\'fb\\par\r\n}"},
};
// clang-format on

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class Conversion : public testing::TestWithParam<Case> {};

TEST_P(Conversion, WritesExpectedBytes)
{
    const Case &c = GetParam();
    ScratchFolder folder;
    const std::string input = bytes(c.input);
    writeFile(folder / "in", input);

    const RunResult run = runTivlar({"in", "out"}, folder.path());

    EXPECT_EQ(notation(readFile(folder / "out")), notation(bytes(c.output)));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    if (c.ends == Ends::early) {
        EXPECT_EQ(run.out, banner);
    } else {
        const std::regex report(
            "Time used:                      [0-9]+,[0-9][0-9] sec\n"
            "Number of processed characters: " + std::to_string(input.size()) + "\n");
        ASSERT_EQ(run.out.substr(0, banner.size()), banner);
        EXPECT_TRUE(std::regex_match(run.out.substr(banner.size()), report)) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &param) { return param.param.name; });

// A document far larger than the program's buffers comes out as the same
// conversion repeated: nothing is lost or doubled where a buffer ends.
TEST(Conversion, LargeDocumentCrossesBuffers)
{
    const std::string piece = bytes("Caf\\'e9 |k.r.s.naa| \\'ab|\\'e2;n..l|\\'bb\\par{\\i x}<13><10>");
    const std::string converted = bytes("Caf\\'82 k<231><249><245><224> \\'df\\'e0<164><237>\\'fb\\par{\\i x}<13><10>");
    std::string input, expected;
    for (int i = 0; i < 60000; ++i) {
        input += piece;
        expected += converted;
        if (i % 7 == 0) { // shift the pieces against the buffer boundaries
            input += 'x';
            expected += 'x';
        }
    }
    ScratchFolder folder;
    writeFile(folder / "in", input);
    const RunResult run = runTivlar({"in", "out"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(readFile(folder / "out") == expected);
    EXPECT_NE(run.out.find("Number of processed characters: " + std::to_string(input.size()) + "\n"),
              std::string::npos);
}

// Escape-dense RTF, backslashes at every distance from one another and from
// the ends of the buffers: a long run of pieces drawn at random, each of
// which converts the same whatever stands around it, must come out as the
// pieces' conversions one after another. Plain runs of every length up to
// several chunks of the copy loop shift the pieces against each other.
TEST(Conversion, EscapeDenseDocumentCrossesBuffers)
{
    // clang-format off
    const std::pair<const char *, const char *> pieces[] = {
        {"\\par ", "\\par "}, {"\\f1", "\\f1"}, {"\\i0 ", "\\i0 "}, {"\\ul ", "\\ul "},
        {"\\{", "\\{"}, {"\\}", "\\}"}, {"\\\\", "\\\\"}, {"\\|", "\\|"}, {"\\~", "\\~"},
        {"\\'e9", "\\'82"}, {"\\'ab", "\\'df"}, {"\\'fc", "\\'81"}, {"\\'d1", "\\'a5"},
        {"\\'c0", "\\'c0"}, {"\\'E9", "\\'E9"}, {"\\'eA", "\\'eA"}, {"\\'4", "\\'4"},
        {"\\'|", "\\'|"}, {"\\'\\", "\\'\\"}, {"\\'a|", "\\'a|"},
        {"|k.r.s.naa|", "k<231><249><245><224>"}, {"|\\'e2;n|", "\\'e0<164>"},
        {"|aa\\'e9|", "<224>\\'e9"}, {"|\\|ee|", "\\|<185>"}, {"||", ""},
        {"<13><10>", "<13><10>"}, {"<233><226>", "<233><226>"},
    };
    // clang-format on
    const std::string text = "Plain text of the document, long enough for several chunks: aeiou.";
    std::mt19937 random(16);
    std::string input, expected;
    while (input.size() < 1200 * 1024) {
        if (random() % 3 == 0) {
            const std::string run = text.substr(0, random() % text.size());
            input += run;
            expected += run;
        } else {
            const auto &[typed, written] = pieces[random() % std::size(pieces)];
            input += bytes(typed);
            expected += bytes(written);
        }
    }
    ScratchFolder folder;
    writeFile(folder / "in", input);
    const RunResult run = runTivlar({"in", "out"}, folder.path());
    EXPECT_EQ(run.status, 0);
    const std::string output = readFile(folder / "out");
    const auto [wrong, _] = std::mismatch(output.begin(), output.end(), expected.begin(), expected.end());
    const std::size_t at = std::size_t(wrong - output.begin());
    EXPECT_TRUE(output == expected) << "first difference at output byte " << at << ": "
                                    << notation(output.substr(at > 20 ? at - 20 : 0, 40)) << " instead of "
                                    << notation(expected.substr(at > 20 ? at - 20 : 0, 40));
}

} // namespace
