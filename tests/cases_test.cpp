// The conversion, case by case: each row is an input file, the output file
// the program must write, and how the run ends. Bytes are written as text
// with <N> for the byte of decimal value N.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "run_tivlar.h"

namespace {

enum class Ends {
    withReport, // exit 0, the run report counts every input byte
    early,      // exit 0, no report: the input ended in a coded region on a vowel awaiting its partner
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
    {"BackslashThenVowelsInRegion", "|\\oo|", "\\oo"},
    {"ControlWordInRegionPassesWhole", "|\\keep|", "\\keep"},

    // Control words inside a region pass through whole: the letters, then a
    // parameter; the delimiter after it is a byte of the region again.
    {"ControlWordThenDoubledVowel", "|\\keepn aa|", "\\keepn <224>"},
    {"ControlWordThenSequence", "|\\noproof k.r|", "\\noproof k<231>"},
    {"ParameterEndsAtNonDigit", "|\\fs24aa|", "\\fs24<224>"},
    {"NegativeParameter", "|\\li-720 x|", "\\li-720 x"},
    {"MinusWithoutDigitIsPlain", "|\\li-x|", "\\li-x"},
    {"MinusThenMarkIsPlain", "|\\li-.t|", "\\li-<241>"},
    {"MinusAtEnd", "|\\li-", "\\li-"},
    {"ControlWordAtEnd", "|\\ke", "\\ke"},
    {"ParameterAtEnd", "|\\fs2", "\\fs2"},
    {"ControlWordsOutsideCopied", "\\keepn aa\\fs24aa\\li-720 x\\li-x\\ke", "\\keepn aa\\fs24aa\\li-720 x\\li-x\\ke"},
    {"WordSplitRun",
     "The hero |k{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\noproof\\insrsid123 .r}.s.naa|",
     "The hero k{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\noproof\\insrsid123 <231>}<249><245><224>"},
    {"LongControlWordAndParameter", "|\\stylesheet\\insrsid12345678901 ee|", "\\stylesheet\\insrsid12345678901 <185>"},
    {"ControlWordAfterVowel", "|a\\keepn ee|", "a\\keepn <185>"},
    {"ControlWordThenBarClosesRegion", "|\\b|aa", "\\baa"},
    {"ControlWordThenEscape", "|\\b\\'e2|", "\\b\\'e0"},
    {"ControlWordAfterMarkIsPlain", "|.\\keepn|", ".\\k<185>pn"},
    {"ControlSymbolThenVowels", "|\\~aa|", "\\~<224>"},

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
    {"SmallThenCapital", "|aA|", "aA"},
    {"SmallECapitalE", "|eE|", "eE"},
    {"ThreeEqualVowels", "|aaa|", "<224>a"},
    {"FourEqualVowels", "|aaaa|", "<224><224>"},
    {"DifferentVowels", "|ae|", "ae"},
    {"VowelThenDoubled", "|aee|", "a<185>"},
    {"DifferentCapitals", "|AE|", "AE"},
    {"BarAfterVowelClosesRegion", "|a|b", "ab"},
    {"VowelThenCircumflexed", "|a<226>|", "a<224>"},
    {"CircumflexedThenVowel", "|<226>a|", "<224>a"},
    {"CircumflexedOutsideCopied", "<226>", "<226>"},
    {"VowelThenRawN", "|a<209>|", "a<165>"},
    {"RawLettersOutsideCopied", "<209><241><199><231>", "<209><241><199><231>"},
    // A small vowel pairs only with itself, not with the byte 32 above it.
    {"SmallEThenEllipsis", "|e<133>|", "e<133>"},
    {"SmallIThenPerMille", "|i<137>|", "i<137>"},
    {"SmallUThenBullet", "|u<149>|", "u<149>"},
    {"SmallAThenByte129", "|a<129>|", "a<129>"},
    {"SmallOThenByte143", "|o<143>|", "o<143>"},
    {"SmallAThenEllipsis", "|a<133>|", "a<133>"},
    {"SmallEThenEllipsisThenVowels", "|e<133>ee|", "e<133><185>"},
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
    {"MarkAtEndAfterText", "Some text |k.r.", "Some text k<231>."},

    // Sequences.
    {"VowelThenSequence", "|a.t|", "a<241>"},
    {"OneCaseOnly", "|.D.d:M|", "<244><243>:M"},
    {"SequenceGives255", "|.H|", "<255>"},
    {"BackToBackSequences", "|.t.t|", "<241><241>"},
    {"SequenceAfterBar", "|.t|.t", "<241>.t"},
    {"ColonFormsNoSWithS", "|:s:S|", ":s:S"},
    {"LettersWithRowsUnderOtherMarks", "|.a .x ;m :M :s :S _L _N *M \"m|", ".a .x ;m :M :s :S L N M m"},

    // Two dots and a character of no second-level sequence: nothing is lost.
    {"TwoDotsThenLetter", "|..x|", "..x"},
    {"TwoDotsThenBar", "|..|aa", "..aa"},
    {"TwoDotsThenDot", "|...t|", "...t"},
    {"TwoDotsAtEnd", "|..", ".."},
    {"TwoDotsThenVowelIsPlain", "|..aa|", "..aa"},

    // The end of the input right after a vowel: early only while the vowel
    // still awaits its partner, not where it is a mark's fallback.
    {"EndsAfterVowel", "|a", "a", Ends::early},
    {"EndsAfterTwoVowels", "|ae", "ae", Ends::early},
    {"EndsAfterVowelAfterSequence", "|a;ne", "a<164>e", Ends::early},
    {"EndsAfterVowelLongText", "Some text |k.r.s.na", "Some text k<231><249><245>a", Ends::early},
    {"EndsAfterDoubledVowel", "|aa", "<224>"},
    {"EndsAfterRawLetter", "|a<209>", "a<165>"},
    {"VowelAtEndOutsideRegion", "a", "a"},
    {"EndsAfterDotFallbackVowel", "|.e", ".e"},
    {"EndsAfterUnderscoreFallbackVowel", "|_e", "e"},

    // Hex escapes recognised by the two tables.
    {"EscapeWithoutInsideRow", "|\\'e9|", "\\'e9"},
    {"EscapeInNeitherTable", "\\'c0|\\'c0|", "\\'c0\\'c0"},
    {"EscapesWithoutRow", "\\'c2\\'f5\\'ff|\\'a0\\'ff|", "\\'c2\\'f5\\'ff\\'a0\\'ff"},
    {"EscapeAfterClosingBar", "|x|\\'e2", "x\\'83"},
    {"VowelThenEscape", "|a\\'e2|", "a\\'e0"},
    {"EscapeThenVowel", "|\\'e2a|", "\\'e0a"},
    {"DoubledVowelThenEscape", "|aa\\'e2|", "<224>\\'e0"},
    {"TwoEscapes", "|\\'e2\\'e2|", "\\'e0\\'e0"},
    {"UpperCaseEscapeInside", "|\\'E2|", "\\'E2"},
    {"RawByteAndEscapeInside", "|<226>\\'e2|", "<224>\\'e0"},
    {"RawByteAndEscapeOutside", "<226>\\'e2", "<226>\\'83"},

    // A Unicode escape with its fallback, its value a row of the region's
    // table: the whole of it becomes the row's escape.
    {"UnicodeEscapeOutside", "Caf\\u233\\'e9 x", "Caf\\'82 x"},
    {"UnicodeEscapeSpaceBeforeFallback", "\\u233 \\'e9", "\\'82"},
    {"UnicodeEscapeQuestionMark", "\\u233?", "\\'82"},
    {"UnicodeEscapeSpaceThenQuestionMark", "\\u233 ?x", "\\'82x"},
    {"UnicodeEscapeLeadingZero", "\\u0233\\'e9", "\\'82"},
    {"UnicodeEscapeFiveDigits", "\\u00233\\'e9", "\\'82"},
    {"UnicodeEscapeFallbackDigitsIgnored", "\\u233\\'65\\u233\\'E9", "\\'82\\'82"},
    {"UnicodeEscapeNegativeWraps", "\\u-65303\\'e9", "\\'82"},
    {"UnicodeEscapeInside", "|\\u231\\'e7|", "\\'f7"},
    {"UnicodeEscapeInWord", "|R\\u226\\'e2ma|", "R\\'e0ma"},
    {"UnicodeEscapesBackToBack", "|\\u206\\'ce\\u231\\'e7vara|", "\\'e4\\'f7vara"},
    {"UnicodeEscapeAfterVowel", "|a\\u226\\'e2|", "a\\'e0"},
    {"UnicodeEscapeGuillemetInside", "|\\u171\\'ab|", "\\'de"},
    {"UnicodeEscapeQuestionMarkInside", "|\\u226?|", "\\'e0"},
    {"UnicodeEscapeThenVowels", "|\\u226\\'e2aa|", "\\'e0<224>"},
    {"UnicodeEscapeThenBar", "|\\u226\\'e2|aa", "\\'e0aa"},
    {"UnicodeEscapeAfterMarkIsPlain", "|.\\u226\\'e2|", ".\\u226\\'e0"},

    // Everything else after "\\u" goes on as before, byte for byte.
    {"UnicodeNoRow", "\\u8217\\'92|\\u8217\\'92aa|", "\\u8217\\'92\\u8217\\'92<224>"},
    {"UnicodeNoRowQuestionMark", "\\u8217?|\\u7771?aa|", "\\u8217?\\u7771?<224>"},
    {"UnicodeNoRowHexFallback", "\\u7771\\'3f|\\u7771\\'3f|", "\\u7771\\'3f\\u7771\\'3f"},
    {"UnicodeRowOutsideOnly", "|\\u233\\'e9|", "\\u233\\'e9"},
    {"UnicodeRowInsideOnly", "\\u202\\'ca", "\\u202\\'ca"},
    {"UnicodeByte255", "\\u255\\'ff", "\\u255\\'ff"},
    {"UnicodeNegativeNoRow", "\\u-23\\'e9|\\u-23\\'e2|", "\\u-23\\'82\\u-23\\'e0"},
    {"UnicodeNegativeTooLow", "\\u-99999\\'e9", "\\u-99999\\'82"},
    {"UnicodeSixDigits", "\\u000233\\'e9|\\u000226\\'e2|", "\\u000233\\'82\\u000226\\'e0"},
    {"UnicodeNoDigits", "\\u\\'e9|\\u\\'e2|", "\\u\\'82\\u\\'e0"},
    {"UnicodeMinusNoDigits", "\\u-\\'e9|\\u-\\'e2|", "\\u-\\'82\\u-\\'e0"},
    {"UnicodeOtherFallback", "\\u233 x|\\u226 xaa|", "\\u233 x\\u226 x<224>"},
    {"UnicodeTwoSpaces", "\\u233  \\'e9|\\u226  \\'e2|", "\\u233  \\'82\\u226  \\'e0"},
    {"UnicodeThenControlWord", "\\u233\\par|\\u226\\par|", "\\u233\\par\\u226\\par"},
    {"UnicodeThenControlSymbol", "\\u233\\~|\\u226\\~|", "\\u233\\~\\u226\\~"},
    {"UnicodeFallbackNotHex", "\\u233\\'g9|\\u226\\'g2|", "\\u233\\'g9\\u226\\'g2"},
    {"UnicodeFallbackSecondNotHex", "\\u233\\'e|x |\\u226\\'e|aa|", "\\u233\\'e|x \\u226\\'e|<224>"},
    {"UnicodeThenVowelInside", "|\\u226 aa|", "\\u226 <224>"},
    {"UnicodeThenBarInside", "|\\u226|aa", "\\u226aa"},
    {"UnicodeCutInFallback", "\\u233\\'e", "\\u233\\'e"},
    {"UnicodeCutInFallbackInside", "|\\u226\\'e", "\\u226\\'e"},
    {"UnicodeCutAfterBackslash", "|\\u226\\", "\\u226\\"},
    {"UnicodeCutAfterSpace", "\\u233 ", "\\u233 "},
    {"UnicodeCutAfterDigits", "|\\u226", "\\u226"},
    {"UnicodeCutAfterU", "|\\u", "\\u"},
    {"OtherControlWordsWithU", "\\ul\\uc1\\up3 |\\ul aa\\uc1 aa\\up3 aa|",
     "\\ul\\uc1\\up3 \\ul <224>\\uc1 <224>\\up3 <224>"},
    // One fallback character is assumed: after \\uc0 the escape after the
    // letter is a letter of its own, and is still taken for the fallback.
    {"UnicodeOneFallbackAssumed", "\\uc0\\u233\\'e9", "\\uc0\\'82"},

    // Curly double quotes, as word processors put them for a typed '"': in
    // a region, before a letter for which '"' has a row, they act as '"';
    // before anything else they stay, and what follows is read afresh.
    {"CurlyQuoteBytes", "|<147>siva <148>Siva <147>n<148>N a<147>s|", "<247>iva <248>iva <164><165> a<247>"},
    {"CurlyQuoteBytesBeforeOtherKept", "|<147>aa<148> <147>x <147>.r<148>|b", "<147><224><148> <147>x <147><231><148>b"},
    {"CurlyQuoteByteThenBarEndsRegion", "|<147>|aa", "<147>aa"},
    {"CurlyQuoteByteAtEnd", "|<148>", "<148>"},
    {"CurlyQuoteByteThenVowelAtEnd", "|<147>a", "<147>a", Ends::early},
    {"StraightQuoteUnchanged", "|\"siva \"x|", "<247>iva x"},
    {"CurlyQuoteControlWords", "|\\ldblquote siva\\rdblquote Siva|", "<247>iva<248>iva"},
    {"CurlyQuoteControlWordBeforeOther", "|\\ldblquote aa\\rdblquote |", "\\ldblquote <224>\\rdblquote "},
    {"CurlyQuoteControlWordWithoutSpace", "|\\ldblquote\\'e2|", "\\ldblquote\\'e0"},
    {"CurlyQuoteHexEscapes", "|\\'93siva\\'94n|", "<247>iva<164>"},
    {"CurlyQuoteHexEscapeBeforeOther", "|\\'93aa\\'94|", "\\'93<224>\\'94"},
    {"CurlyQuoteUnicodeEscapes", "|\\u8220\\'93siva \\u8221 ?n \\u8220?S \\u8221 \\'94N|", "<247>iva <164> <248> <165>"},
    {"CurlyQuoteUnicodeEscapeBeforeOther", "|\\u8220\\'93aa\\u8221?|", "\\u8220\\'93<224>\\u8221?"},
    {"CurlyQuoteUnicodeEscapeWithoutFallback", "|\\u8220 siva|", "\\u8220 siva"},
    {"CurlyQuoteFormsOutsideRegionsUnchanged", "<147>siva \\ldblquote siva \\'93siva \\u8220\\'93siva", "<147>siva \\ldblquote siva \\'93siva \\u8220\\'93siva"},
    {"RtfFragment",
     "{\\rtf1\\ansi{\\fonttbl\\f0\\froman Times;}\\f0\\fs24 Caf\\'e9 |k.r.s.naa| \\'ab|\\'e2|\\'bb\\par\r\n}",
     "{\\rtf1\\ansi{\\fonttbl\\f0\\froman Times;}\\f0\\fs24 Caf\\'82 k<231><249><245><224> \\'df\\'e0\\'fb\\par\r\n}"},
};

// The same with -u: the Unicode output, RTF groups for an input that
// begins with "{\\rtf", UTF-8 text for any other. The letters are written
// here as the UTF-8 of this file; each row of the letter table is checked
// by the manual test, against the manual.
const Case unicodeCases[] = {
    // Text: letters in UTF-8, every copied byte decoded from Windows-1252.
    {"TextLetters", "The word |k.r.s.naa| is", "The word kṛṣṇā is"},
    {"TextRawLettersInRegion", "|<226><202><241><209><231><199>|", "āĒñÑśŚ"},
    {"TextCopiedBytesDecoded", "caf<233> <171>x<187> <150> <128> 5<128><255>", "café «x» – € 5€ÿ"},
    {"TextUnassignedBytesAreC1Controls", "<129><141><143><144><157>",
     "<194><129><194><141><194><143><194><144><194><157>"},
    {"TextBytes80To9F",
     "<128><130><131><132><133><134><135><136><137><138><139><140><142><145><146><147><148><149><150><151>"
     "<152><153><154><155><156><158><159>",
     "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"},
    {"TextLatin1LettersInChunks", "x<160><161><162><163><164><165><166><167><168><169><170><171><172><173><174><175><176><177><178><179><180><181><182><183><184><185><186><187><188><189><190><191><192><193><194><195><196><197><198><199><200><201><202><203><204><205><206><207><208><209><210><211><212><213><214><215><216><217><218><219><220><221><222><223><224><225><226><227><228><229><230><231><232><233><234><235><236><237><238><239><240><241><242><243><244><245><246><247><248><249><250><251><252><253><254><255>y", "x<194><160>¡¢£¤¥¦§¨©ª«¬<194><173>®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿy"},
    {"TextLatin1BeforeEveryStop", "caf<233> na<239>ve d<233>j<224><128>|aa| <233>t<233>\\u <252>ber <169><156>|.h|<255>", "café naïve déjà€ā été\\u über ©œḥÿ"},
    // Bytes of 0x80-0x9F, three each in UTF-8, decoded a chunk at a time up
    // to the end of a small buffer: the chunk's stores past its last byte
    // stay within the output buffer.
    {"TextChunkOfC1BytesAtBufferEnd", "zzzzz<130><130>,<130><130><130><130><130><130><130><130>,<130><130><130><130><130><130><130><130><130>|\\u34",
     "zzzzz‚‚,‚‚‚‚‚‚‚‚,‚‚‚‚‚‚‚‚‚\\u34"},
    {"TextAsciiAndLineEndsAsRead", "a<13><10>b<0><9>~<127>", "a<13><10>b<0><9>~<127>"},
    {"TextBytesInRegionDecoded", "|<171>M<252>| |.<233>| |a<133>|", "«Mü .é a…"},
    {"TextEscapeDigitDecoded", "\\'<255>x|\\'<233>|", "\\'ÿx\\'é"},
    {"TextLongRunWithLetters", "plain text without a stop, then caf<233> and na<239>ve|aa|",
     "plain text without a stop, then café and naïve<196><129>"},
    {"TextEarlyEnd", "|k.r.s.na", "kṛṣṇa", Ends::early},
    {"TextNoEarlyEndAfterFallback", "|.e", ".e"},
    {"TextEmpty", "", ""},
    {"TextTooShortForRtf", "{\\rt|aa|", "{\\rtā"},
    {"TextRtfInCapitals", "{\\RTF1 |aa|", "{\\RTF1 ā"},
    {"TextRtfNotAtStart", " {\\rtf1 |aa|}", " {\\rtf1 ā}"},

    // A text in UTF-8: a well-formed sequence is one character. One that
    // Windows-1252 has acts as its byte does and comes out as itself; any
    // other comes out unchanged and takes part in no rule, like a byte that
    // forms no sequence. A byte that begins no well-formed sequence is a
    // Windows-1252 byte.
    {"Utf8AsAnEditorSavesIt", "Café — |Râma| and |jñaana| → |k.r.s.naa|<10>", "Café — Rāma and jñāna → kṛṣṇā<10>"},
    {"Utf8RawLettersInRegion", "|âêîôûÂÊÎÔÛñÑçÇ|", "āēīōūĀĒĪŌŪñÑśŚ"},
    {"Utf8Windows1252CharactersOutside", "café «x» – € 5€ÿŸ‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•—˜™š›œž", "café «x» – € 5€ÿŸ‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•—˜™š›œž"},
    {"Utf8Windows1252CharactersInRegion", "|e…| |«aa»| |Müller| |.é|", "e… «ā» Müller .é"},
    {"Utf8OtherCharactersOutside", "<239><187><191>αβ कृष्ण 漢字 😀 ṛā → <194><128>", "<239><187><191>αβ कृष्ण 漢字 😀 ṛā → <194><128>"},
    {"Utf8OtherCharacterEndsVowel", "|a→| |aṛa| |ā| |Kṛṣṇa|", "a→ aṛa ā Kṛṣṇa"},
    {"Utf8OtherCharacterAfterMark", "|.→| |..→| |;→| |:😀| |_→| |\"α| |*漢|", ".→ ..→ ;→ :😀 → α 漢"},
    {"Utf8OtherCharacterNeverPartner", "|→a| |😀.r| |ṛ.ṛ|", "→a 😀ṛ ṛ.ṛ"},
    {"Utf8OtherCharacterAtEndAfterVowel", "|a😀", "a😀"},
    {"Utf8LetterThenWaitingVowel", "|âa", "āa", Ends::early},
    {"Utf8OtherCharactersBackToBack", "|ṛṛ😀😀aa|😀😀", "ṛṛ😀😀ā😀😀"},
    {"Utf8RegionGoesOnAfterABarTakenAsPlain", "|;|é→aa| |:|ñ| |\\|âa| |\\'|âa| |\\'a|ñ|",
     ";|é→ā :|ñ \\|āa \\'|āa \\'a|ñ"},
    {"Utf8AfterBackslashOrEscapeStartOutside", "x\\'é y\\'a→ z\\'ab→ \\é \\😀", "x\\'é y\\'a→ z\\'ab→ \\é \\😀"},
    {"Utf8AfterBackslash", "\\\\→\\→|\\→aa|\\'→|\\'é|", "\\\\→\\→\\→ā\\'→\\'é"},
    {"Utf8Byte81AndOpaqueAlike", "<129>→<194><129>|a<129>a|<194><128><129>", "<194><129>→<194><129>a<194><129>a<194><128><194><129>"},
    {"Utf8ByteBeginningNoSequence", "caf<233> é <195>x <195><195><169> <233><169>", "café é Ãx Ãé é©"},
    {"Utf8CutAtEnd", "é<226><130>", "éâ‚"},
    {"Utf8LoneLeadAtEnd", "ab<195>", "abÃ"},
    {"Utf8CutThenAsciiInRegion", "|<226><130>aa|", "ā‚ā"},
    {"Utf8NotShortestForm", "<192><175><193><191><224><159><191><240><143><191><191>",
     "À¯Á¿àŸ¿ð<194><143>¿¿"},
    {"Utf8NoSurrogates", "<237><160><128><237><159><191>", "í<194><160>€<237><159><191>"},
    {"Utf8NothingAbove10FFFF", "<244><144><128><128><244><143><191><191><245><128>",
     "ô<194><144>€€<244><143><191><191>õ€"},
    {"Utf8MixedWithWindows1252", "caf<233> |R<226>ma| <171>x<187><13><10>café |Râma| «x»<13><10>",
     "café Rāma «x»<13><10>café Rāma «x»<13><10>"},
    {"Utf8LetterInAChunkWhoseLastByteIsLeft", "abcdefghijé xy<233>klmnopqrstuvwxyz", "abcdefghijé xyéklmnopqrstuvwxyz"},
    {"Utf8RtfUnchanged", "{\\rtf1 café |Râma|}", "{\\rtf1 café Râma}"},

    // Escapes: outside regions and for the guillemets nothing moves; a
    // region's letter rows give their letter, bare or as a Unicode escape.
    {"OutsideEscapesLeftAlone", "\\'e9\\'ab\\'fc\\u233\\'e9\\u233?\\u252 \\'fc",
     "\\'e9\\'ab\\'fc\\u233\\'e9\\u233?\\u252 \\'fc"},
    {"GuillemetsInRegionLeftAlone", "|\\'abRaama\\'bb\\u171\\'ab\\u187?|", "\\'abRāma\\'bb\\u171\\'ab\\u187?"},
    {"InsideLetterRows", "|\\'e2\\'ea\\'ee\\'f4\\'fb\\'c2\\'ca\\'ce\\'d4\\'db\\'f1\\'d1\\'e7\\'c7|",
     "āēīōūĀĒĪŌŪñÑśŚ"},
    {"InsideLetterRowsAsUnicodeEscapes", "|R\\u226\\'e2ma \\u206 \\'ce\\u231?vara \\u-65327?|", "Rāma Īśvara Ñ"},
    {"UnicodeEscapeWithoutLetterCopiedWhole", "|\\u171\\'e2|", "\\u171\\'e2"},
    {"UnicodeEscapeWithoutLetterIsOneSequence", "|\\u171\\'9e", "\\u171\\'9e"},
    {"EscapeWithoutRowInRegion", "|\\'e9\\u233\\'e9|", "\\'e9\\u233\\'e9"},

    // RTF: each letter a group {\\uc1\\uN?}, every other byte as read.
    {"RtfLetters", "{\\rtf1 |k.r.s.naa|}", "{\\rtf1 k{\\uc1\\u7771?}{\\uc1\\u7779?}{\\uc1\\u7751?}{\\uc1\\u257?}}"},
    {"RtfFiveBytesAreEnough", "{\\rtf", "{\\rtf"},
    {"RtfTwoByteAndThreeByteLetters", "{\\rtf1 |;n;S:n_r|}",
     "{\\rtf1 {\\uc1\\u241?}{\\uc1\\u346?}{\\uc1\\u7749?}{\\uc1\\u7775?}}"},
    {"RtfCopiedBytesAsRead", "{\\rtf1 caf<233> |<171>M<252>|<129>}", "{\\rtf1 caf<233> <171>M<252><129>}"},
    {"RtfEscapes", "{\\rtf1 caf\\'e9 |\\'e2\\u226?\\'ab\\u171\\'e2|\\'bb}",
     "{\\rtf1 caf\\'e9 {\\uc1\\u257?}{\\uc1\\u257?}\\'ab\\u171\\'e2\\'bb}"},
    {"RtfRegionSpansGroup", "{\\rtf1 The hero |k{\\b\\noproof .r}.s.naa|.}",
     "{\\rtf1 The hero k{\\b\\noproof {\\uc1\\u7771?}}{\\uc1\\u7779?}{\\uc1\\u7751?}{\\uc1\\u257?}.}"},
    {"RtfControlWordsInRegion", "{\\rtf1 |\\keepn aa\\fs24ee|}", "{\\rtf1 \\keepn {\\uc1\\u257?}\\fs24{\\uc1\\u275?}}"},
    {"RtfEarlyEnd", "{\\rtf1 |a", "{\\rtf1 a", Ends::early},
    {"RtfLongestUnicodeEscapeAsRead", "{\\rtf1 x\\u-65303 \\'e9y\\u-65303 ?}", "{\\rtf1 x\\u-65303 \\'e9y\\u-65303 ?}"},
    {"TextCurlyQuotes", "|<147>siva| <147>|<147>aa<148>|<148>", "śiva ““ā””"},
    {"RtfCurlyQuotes", "{\\rtf1 |\\ldblquote siva\\rdblquote \\'93n\\u8221\\'94S\\ldblquote aa|}",
     "{\\rtf1 {\\uc1\\u347?}iva\\rdblquote {\\uc1\\u241?}{\\uc1\\u346?}\\ldblquote {\\uc1\\u257?}}"},
    {"RtfRawLetterGrowsMost", "{\\rtf1 |<226><226>|", "{\\rtf1 {\\uc1\\u257?}{\\uc1\\u257?}"},
};
// clang-format on

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Runs one case with the options before the two names, checking the output
// and how the run ends.
void runCase(const Case &c, const std::vector<std::string> &options)
{
    ScratchFolder folder;
    const std::string input = bytes(c.input);
    writeFile(folder / "in", input);

    std::vector<std::string> args = options;
    args.insert(args.end(), {"in", "out"});
    const RunResult run = runTivlar(args, folder.path());

    EXPECT_EQ(notation(readFile(folder / "out")), notation(bytes(c.output)));
    EXPECT_EQ(run.status, 0);
    // A region the input ends in is warned of; the warnings have their rows
    // in the table of command lines.
    static const std::regex leftOpen("tivlar: in: a coded region opened on line [0-9]+ is never closed\n");
    EXPECT_EQ(std::regex_replace(run.err, leftOpen, ""), "");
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

const auto caseName = [](const testing::TestParamInfo<Case> &param) { return std::string(param.param.name); };

class Conversion : public testing::TestWithParam<Case> {};

TEST_P(Conversion, WritesExpectedBytes)
{
    runCase(GetParam(), {});
}

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, testing::ValuesIn(cases), caseName);

class UnicodeConversion : public testing::TestWithParam<Case> {};

TEST_P(UnicodeConversion, WritesExpectedBytes)
{
    runCase(GetParam(), {"-u"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnicodeConversion, testing::ValuesIn(unicodeCases), caseName);

// The long option is the short one.
TEST(UnicodeConversion, LongOption)
{
    runCase(unicodeCases[0], {"--unicode"});
    runCase(unicodeCases[std::size(unicodeCases) - 1], {"--unicode"});
}

// The output may now be many times the input: a buffer's worth of one-byte
// letters (each 13 bytes of RTF, 2 of UTF-8) and of bytes that decode to
// three bytes comes out whole, wherever the buffers end.
TEST(UnicodeConversion, GrowingOutputCrossesBuffers)
{
    for (const bool rtf : {true, false}) {
        std::string input = rtf ? "{\\rtf1 " : "", expected = input;
        for (int i = 0; i < 40000; ++i) {
            input += "|\xE2\xE2\xF1;s|\x80\x80 ";
            expected += rtf ? "{\\uc1\\u257?}{\\uc1\\u257?}{\\uc1\\u241?}{\\uc1\\u347?}\x80\x80 " : "āāñś€€ ";
            if (i % 7 == 0) {
                input += 'x';
                expected += 'x';
            }
        }
        ScratchFolder folder;
        writeFile(folder / "in", input);
        const RunResult run = runTivlar({"-u", "in", "out"}, folder.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(readFile(folder / "out") == expected) << (rtf ? "RTF" : "text");
        EXPECT_NE(run.out.find("Number of processed characters: " + std::to_string(input.size()) + "\n"),
                  std::string::npos);
    }
}

// A document far larger than the program's buffers: it must become
// `expected`, every byte counted. A failure shows the first difference.
void expectDocumentConverts(const std::string &input, const std::string &expected,
                            std::vector<std::string> options = {})
{
    ScratchFolder folder;
    writeFile(folder / "in", input);
    options.insert(options.end(), {"in", "out"});
    const RunResult run = runTivlar(options, folder.path());
    EXPECT_EQ(run.status, 0);
    const std::string output = readFile(folder / "out");
    const auto [wrong, _] = std::mismatch(output.begin(), output.end(), expected.begin(), expected.end());
    const std::size_t at = std::size_t(wrong - output.begin());
    EXPECT_TRUE(output == expected) << "first difference at output byte " << at << ": "
                                    << notation(output.substr(at > 20 ? at - 20 : 0, 40)) << " instead of "
                                    << notation(expected.substr(at > 20 ? at - 20 : 0, 40));
    EXPECT_NE(run.out.find("Number of processed characters: " + std::to_string(input.size()) + "\n"),
              std::string::npos);
}

// A UTF-8 text far larger than the buffers, with characters of two, three
// and four bytes, raw Windows-1252 bytes and cut-off sequences: wherever a
// buffer ends, within a character or not, each converts as on its own.
// A run of four-byte characters, one byte each for the engine, comes out
// at four times that.
TEST(UnicodeConversion, Utf8TextCrossesBuffers)
{
    const std::string piece = bytes("Café — |Râma jñaana| → |a→.ṛ| 😀漢 caf<233> <129><195>x |<226>aa|<13><10>");
    const std::string converted = bytes("Café — Rāma jñāna → a→.ṛ 😀漢 café <194><129>Ãx āā<13><10>");
    std::string input, expected;
    for (int i = 0; i < 40000; ++i) {
        input += piece;
        expected += converted;
        if (i % 7 == 0) { // shift the pieces against the buffer boundaries
            input += 'x';
            expected += 'x';
        }
    }
    for (int i = 0; i < 300000; ++i) {
        input += "😀";
        expected += "😀";
    }
    input += bytes("<195>");
    expected += "Ã";
    expectDocumentConverts(input, expected, {"-u"});
}

// UTF-16 text of either order, written from UTF-8 with its mark first:
// "{U+D800}" stands for one code unit as it is (an unpaired surrogate) and
// "{byte N}" for one byte (a text cut in the middle of a character).
std::string utf16Of(const std::string &text, bool bigEndian)
{
    std::string units;
    const auto unit = [&](unsigned u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        units += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    unit(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "{U+") == 0 || text.compare(i, 6, "{byte ") == 0) {
            const std::size_t end = text.find('}', i);
            const bool raw = text[i + 1] == 'b';
            const unsigned value = unsigned(std::stoul(text.substr(i + (raw ? 6 : 3), end), nullptr, raw ? 10 : 16));
            if (raw)
                units += static_cast<char>(value);
            else
                unit(value);
            i = end + 1;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += length;
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

bool isUtf8(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        unsigned c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = c << 6 | (next & 0x3Fu);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A UTF-16 text with -u: the output, as UTF-16 of the text's order, and
// how the run ends; the report counts the file's bytes, its mark included.
struct Utf16Case {
    const char *name;
    const char *input;  // UTF-8, in utf16Of's notation after bytes()'s
    const char *output; // the same
    const char *err = "";
    Ends ends = Ends::withReport;
};

void runUtf16Case(const Utf16Case &c, bool bigEndian)
{
    SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
    ScratchFolder folder;
    const std::string input = utf16Of(bytes(c.input), bigEndian);
    writeFile(folder / "in", input);
    const RunResult run = runTivlar({"-u", "in", "out"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(notation(readFile(folder / "out")), notation(utf16Of(bytes(c.output), bigEndian)));
    EXPECT_EQ(run.err, c.err);
    const std::string count = "Number of processed characters: " + std::to_string(input.size()) + "\n";
    EXPECT_EQ(run.out.find(count) != std::string::npos, c.ends == Ends::withReport) << run.out;
}

// clang-format off
const Utf16Case utf16Cases[] = {
    {"Empty", "", ""},
    {"SurrogatePairs", "|aa| 😀 |k.r| 𝄞 |a😀a|", "ā 😀 kṛ 𝄞 a😀a"},
    {"UnpairedSurrogateAtStart", "{U+DC00}|aa|", "{U+DC00}ā"},
    {"UnpairedSurrogatesInTheMiddle", "x{U+D800}y |a{U+D800}a| |.{U+DBFF}| |_{U+DFFF}| {U+DC00}{U+D800} {U+D800}{U+D800}{U+DC00}",
     "x{U+D800}y a{U+D800}a .{U+DBFF} {U+DFFF} {U+DC00}{U+D800} {U+D800}<240><144><128><128>"},
    {"UnpairedSurrogateAtEnd", "|aa| {U+D83D}", "ā {U+D83D}"},
    {"UnpairedSurrogateEndsWaitingVowel", "|a{U+DE00}", "a{U+DE00}", "tivlar: in: a coded region opened on line 1 is never closed\n"},
    // A text cut in the middle of a character: its odd last byte is kept.
    {"OddLastByteKept", "|aa| x{byte 65}", "ā x{byte 65}"},
    {"OddLastByteEndsWaitingVowel", "|a{byte 0}", "a{byte 0}", "tivlar: in: a coded region opened on line 1 is never closed\n"},
    {"OddLastByteAfterHighSurrogate", "ab{U+D800}{byte 7}", "ab{U+D800}{byte 7}"},
    {"CrLf", "|aa|<13><10>|.t|<13><10>", "ā<13><10>ṭ<13><10>"},
    {"RegionOverALineEnd", "x<13><10>|aa<13><10>bb|", "x<13><10>ā<13><10>bb",
     "tivlar: in: a coded region opened on line 2 runs over a paragraph end\n"},
    {"EarlyEnd", "|k.r.s.na", "kṛṣṇa", "tivlar: in: a coded region opened on line 1 is never closed\n", Ends::early},
    // Characters at the top of the last plane, which carry the unpaired
    // surrogates and the odd byte on the way, are themselves.
    {"TopOfTheLastPlane", "<244><143><155><191><244><143><160><128><244><143><191><191> |a<244><143><191><191>a| |_<244><143><160><128>|",
     "<244><143><155><191><244><143><160><128><244><143><191><191> a<244><143><191><191>a <244><143><160><128>"},
    {"MarkInsideAndNul", "<239><187><191>a<0>b<239><191><189>", "<239><187><191>a<0>b<239><191><189>"},
};
// clang-format on

TEST(UnicodeConversion, Utf16Text)
{
    for (const Utf16Case &c : utf16Cases)
        for (const bool bigEndian : {false, true})
            runUtf16Case(c, bigEndian);
}

// A UTF-16 text converts as the same text in UTF-8 does, warnings and
// report alike: every row of the UTF-8 table whose input is a UTF-8 text,
// in either order.
TEST(UnicodeConversion, Utf16TextAsItsUtf8)
{
    for (const Case &c : unicodeCases) {
        const std::string input = bytes(c.input);
        if (input.compare(0, 5, "{\\rtf") == 0 || !isUtf8(input))
            continue;
        ScratchFolder folder;
        writeFile(folder / "in", input);
        const RunResult utf8 = runTivlar({"-u", "in", "out"}, folder.path());
        const std::string count = "Number of processed characters: " + std::to_string(input.size()) + "\n";
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string utf16 = utf16Of(input, bigEndian);
            writeFile(folder / "in16", utf16);
            const RunResult run = runTivlar({"-u", "in16", "out16"}, folder.path());
            EXPECT_EQ(run.status, utf8.status);
            EXPECT_EQ(notation(readFile(folder / "out16")), notation(utf16Of(bytes(c.output), bigEndian)));
            EXPECT_EQ(std::regex_replace(run.err, std::regex("in16"), "in"), utf8.err);
            const std::string count16 = "Number of processed characters: " + std::to_string(utf16.size()) + "\n";
            EXPECT_EQ(run.out.find(count16) != std::string::npos, utf8.out.find(count) != std::string::npos);
        }
    }
}

// Standard input and output, and a text many buffers long whose characters
// and unpaired surrogates are cut by the buffers' ends.
TEST(UnicodeConversion, Utf16TextStreamsAndCrossesBuffers)
{
    for (const bool bigEndian : {false, true}) {
        ScratchFolder folder;
        writeFile(folder / "in", utf16Of("The hero |K.r.s.naa|\r\n", bigEndian));
        const RunResult run = runTivlar({"-u", "-", "-"}, folder.path(), std::nullopt, inputFrom("in"));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(notation(run.out), notation(utf16Of("The hero Kṛṣṇā\r\n", bigEndian)));

        std::string input, expected;
        for (int i = 0; i < 20000; ++i) {
            input += i % 7 == 0 ? "x" : "";
            expected += i % 7 == 0 ? "x" : "";
            input += "Café |Râma {U+D800}jñaana| 😀{U+DC00} |a😀.r|\r\n";
            expected += "Café Rāma {U+D800}jñāna 😀{U+DC00} a😀ṛ\r\n";
        }
        expectDocumentConverts(utf16Of(input, bigEndian), utf16Of(expected, bigEndian), {"-u"});

        // Its warnings past those buffers name the lines the same text in
        // UTF-8 has: a file of either is read again for them, or counted in
        // the pass where the engine reads what the file's bytes decode to.
        input += "x |a\r\n||b😀\r\n";
        writeFile(folder / "in8", input);
        writeFile(folder / "in16", utf16Of(input, bigEndian));
        const RunResult utf8 = runTivlar({"-u", "in8", "out8"}, folder.path());
        const RunResult utf16 = runTivlar({"-u", "in16", "out16"}, folder.path());
        EXPECT_EQ(utf8.err, "tivlar: in8: a coded region opened on line 20001 runs over a paragraph end\n"
                            "tivlar: in8: a coded region opened on line 20002 is never closed\n");
        EXPECT_EQ(std::regex_replace(utf16.err, std::regex("in16"), "in8"), utf8.err);
    }
}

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
    expectDocumentConverts(input, expected);
}

// The escapes and control words that are decided only after looking several
// bytes ahead, packed densely and shifted against the buffer boundaries:
// each piece converts as it does alone, wherever a buffer ends in it. The
// pieces differ (a running number, leading zeros), so a byte lost or taken
// from the wrong place where a buffer ends cannot go unnoticed.
TEST(Conversion, LookAheadDocumentCrossesBuffers)
{
    std::string input, expected;
    for (int i = 0; i < 30000; ++i) {
        const std::string number = std::to_string(i), zeros(std::size_t(i % 3), '0');
        input += "\\u" + zeros + "233\\'e9|\\keepn aa\\insrsid" + number + " \\u226\\'e2\\'e2\\u8217\\'92" +
                 "\\li-" + number + "\\fs24ee|\\'e2\\u" + zeros + "233?" + std::string(std::size_t(i % 5), ' ');
        expected += "\\'82\\keepn \xe0\\insrsid" + number + " \\'e0\\'e0\\u8217\\'92" +
                    "\\li-" + number + "\\fs24\xb9\\'83\\'82" + std::string(std::size_t(i % 5), ' ');
    }
    expectDocumentConverts(input, expected);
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
        {"\\u233\\'e9", "\\'82"}, {"\\u233?", "\\'82"}, {"\\u00171 \\'AB", "\\'df"}, {"\\u8217\\'92", "\\u8217\\'92"},
        {"\\u201?", "\\'90"}, {"\\u192\\'c0", "\\u192\\'c0"}, {"\\u233x", "\\u233x"}, {"\\u-3913?", "\\u-3913?"},
        {"\\uc1 ", "\\uc1 "}, {"\\u000233?", "\\u000233?"}, {"\\u233\\'e|", "\\u233\\'e|"},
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
    expectDocumentConverts(input, expected);
}

// Coded regions packed densely, each a random run of pieces, with plain text
// of every length between them: the letters, vowels and dot sequences that
// the region loop decides straight from the buffer, next to the marks and
// backslashes that it leaves to their operations, wherever a buffer ends.
// Each piece ends on a byte that is decided at once, so it converts the same
// whatever follows it.
TEST(Conversion, RegionDenseDocumentCrossesBuffers)
{
    // clang-format off
    const std::pair<const char *, const char *> pieces[] = {
        {"k", "k"}, {"gh", "gh"}, {"B", "B"}, {" ", " "}, {"ak", "ak"}, {"Ek", "Ek"}, {"aik", "aik"},
        {"aa", "<224>"}, {"Aa", "<226>"}, {"AA", "<226>"}, {"ii", "<227>"}, {"uu", "<229>"},
        {"<226>", "<224>"}, {"<219>", "<230>"}, {".t", "<241>"}, {".S", "<250>"}, {".x", ".x"},
        {"..l", "<237>"}, {"..x", "..x"}, {"a.t", "a<241>"}, {"e..r", "e<233>"}, {";n", "<164>"},
        {";x", ";x"}, {"_l", "<215>"}, {"_x", "x"}, {":m", "<167>"}, {"*s", "<247>"},
        {"\"S", "<248>"}, {"<241>", "<164>"}, {"\\par ", "\\par "}, {"\\'e2", "\\'e0"},
    };
    // clang-format on
    const std::string text = "Plain text between the regions, of every length.";
    std::mt19937 random(17);
    std::string input, expected;
    while (input.size() < 1200 * 1024) {
        input += '|';
        for (auto count = random() % 30; count > 0; --count) {
            const auto &[typed, written] = pieces[random() % std::size(pieces)];
            input += bytes(typed);
            expected += bytes(written);
        }
        const std::string run = text.substr(0, random() % text.size());
        input += '|' + run;
        expected += run;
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

// The way back, --from-font: a text decoded through the font's code page,
// an RTF document's text in the diacritical font decoded and its entry in
// the font table made a Unicode font, and the documents it refuses. Each
// row: the options, the input, the output, the exit status and standard
// error (a refused run writes no output).
struct FromFontCase {
    const char *name;
    std::vector<std::string> options;
    std::string input;
    std::string output;
    int status;
    std::string err;
};

void PrintTo(const FromFontCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::vector<FromFontCase> &fromFontCases()
{
    const std::vector<std::string> fromFont = {"--from-font"};
    // A document in Times New Roman with the diacritical font beside it,
    // and what its font table becomes.
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                             "{\\f1\\fnil\\fcharset2 Pradix;}}";
    const std::string headDecoded = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                                    "{\\f1\\fnil\\fcharset0 Times New Roman;}}";
    const std::string taken = "tivlar: in: decoding the text set in Pradix, the one font the document declares with "
                              "the symbol character set (\\fcharset2)\n";
    const std::string replaced = "tivlar: in: font \\f1 Pradix replaced by Times New Roman (\\fcharset0)\n";
    const std::string notes = taken + replaced;
    const std::string refused = "\n\aError: no font of the document can be taken for the diacritical font.\ntivlar: in: ";
    const std::string a = "{\\uc1\\u257?}", r = "{\\uc1\\u7771?}";

    // Twelve fonts, F0 to F11, each declared with the symbol character set
    // where `symbol`, or named F alike where `oneName`: more than a note or a
    // refusal names one by one.
    const auto twelveFonts = [](bool symbol, bool oneName) {
        std::string table = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < 12; ++i)
            table += "{\\f" + std::to_string(i) + (symbol ? "\\fcharset2 " : " ") +
                     (oneName ? "F" : "F" + std::to_string(i)) + ";}";
        return table + "}";
    };
    std::string twelveReplaced = "{\\rtf1{\\fonttbl", tenListed;
    std::string twelveNoted = "tivlar: in: decoding the text set in F, the one font the document declares with the "
                              "symbol character set (\\fcharset2)\n";
    for (int i = 0; i < 12; ++i) {
        twelveReplaced += "{\\f" + std::to_string(i) + "\\fcharset0 Times New Roman;}";
        if (i < 10) {
            twelveNoted += "tivlar: in: font \\f" + std::to_string(i) + " F replaced by Times New Roman (\\fcharset0)\n";
            tenListed += (i > 0 ? ", F" : "F") + std::to_string(i) + " (\\f" + std::to_string(i) + ")";
        }
    }
    twelveNoted += "tivlar: in: 2 more entries of the font replaced by Times New Roman (\\fcharset0)\n";

    // clang-format off
    static const std::vector<FromFontCase> rows = {
        // Text: every byte through the code page, to UTF-8.
        {"TextEmpty", fromFont, "", "", 0, ""},
        {"TextLettersMovedAndKept", fromFont, "K<231><249><245><224> caf<130> <223>x<251> <222>|<222>| \\'e0<13><10>", "Kṛṣṇā café «x» «|«| \\'e0<13><10>", 0, ""},
        {"TextUnassignedByteKept", fromFont, "<157><129><128>", "<194><157>üÇ", 0, ""},

        // RTF: the bytes and escapes of the font's text decoded, the rest as it is.
        {"RtfBytesOfTheFont", fromFont, head + "{\\f1 K<231><130>} K<231><130>}", headDecoded + "{\\f1 K" + r + "\\'e9} K<231><130>}", 0, notes},
        {"RtfHexEscapesEitherCase", fromFont, head + "\\f1 \\'e0\\'E7\\'82\\'df\\'41}", headDecoded + "\\f1 " + a + r + "\\'e9\\'ab\\'41}", 0, notes},
        {"RtfSymbolUnicodeEscapes", fromFont, head + "\\f1 \\u61664\\'e0\\u-3865 ?\\u-3934?}", headDecoded + "\\f1 " + a + r + "\\'f3}", 0, notes},
        {"RtfOtherUnicodeEscapeAndFallbackKept", fromFont, head + "\\f1 \\u8217\\'e0\\u257?x}", headDecoded + "\\f1 \\u8217\\'e0\\u257?x}", 0, notes},
        {"RtfFallbackCountFollowed", fromFont, head + "\\f1\\uc2 \\u61664\\'e0\\'e0<224>{\\uc0\\u61664 <224>}}", headDecoded + "\\f1\\uc2 " + a + a + "{\\uc0" + a + a + "}}", 0, notes},
        {"RtfGroupsGiveTheFontBack", fromFont, head + "\\f1 <224>{\\f0 <224>{\\f1 <224>}<224>}<224>}", headDecoded + "\\f1 " + a + "{\\f0 <224>{\\f1 " + a + "}<224>}" + a + "}", 0, notes},
        {"RtfPlainGoesBackToTheDefault", fromFont, head + "\\f1 <224>\\plain <224>}", headDecoded + "\\f1 " + a + "\\plain <224>}", 0, notes},
        {"RtfDefaultFontIsTheFont", fromFont, "{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset2 Pradix;}}<224>\\f0 <224>\\plain <224>}",
         "{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset0 Times New Roman;}}" + a + "\\f0 <224>\\plain " + a + "}", 0, taken + replaced},
        {"RtfAssociatedFonts", fromFont,
         head + "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\hich\\af1\\dbch\\af0\\loch\\f1 <224>}{\\f0\\hich\\af1 <224>}{\\f1\\dbch\\af0 <224>}{\\f1\\loch\\af0 <224>}}",
         headDecoded + "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\hich\\af1\\dbch\\af0\\loch\\f1 " + a + "}{\\f0\\hich\\af1 " + a + "}{\\f1\\dbch\\af0 " + a + "}{\\f1\\loch\\af0 <224>}}", 0, notes},
        {"RtfDestinationsWithoutTextKept", fromFont,
         head + "\\f1 {\\stylesheet{\\s0\\f1 Normal<224>;}}{\\*\\listtable{\\leveltext \\'02\\'00.;}}{\\info{\\title <224>}}{\\*\\bkmkstart <224>}{\\colortbl;\\red0<224>;}<224>}",
         headDecoded + "\\f1 {\\stylesheet{\\s0\\f1 Normal<224>;}}{\\*\\listtable{\\leveltext \\'02\\'00.;}}{\\info{\\title <224>}}{\\*\\bkmkstart <224>}{\\colortbl;\\red0<224>;}" + a + "}", 0, notes},
        // Found by the fuzz target: "\\*" after plain text opens no destination,
        // also where the group was opened by the byte-by-byte reader (here
        // after the fallback an escape awaited) and the text follows in the
        // buffer's copy.
        {"RtfStarAfterTextOpensNoDestination", fromFont, head + "\\f1 \\u8217 {#\\*\\x <224>}}", headDecoded + "\\f1 \\u8217 {#\\*\\x " + a + "}}", 0, notes},
        {"RtfBinaryDataKept", fromFont, head + "\\f1 \\bin3 <224>\\}<224><224>}", headDecoded + "\\f1 \\bin3 <224>\\}" + a + a + "}", 0, notes},
        {"RtfMixedFonts", fromFont, head + "\\f0 caf\\'e9 \\u233\\'e9 {\\f1 caf\\'82 r<224>ma}}", headDecoded + "\\f0 caf\\'e9 \\u233\\'e9 {\\f1 caf\\'e9 r" + a + "ma}}", 0, notes},
        {"RtfFontTableWithoutGroups", fromFont, "{\\rtf1{\\fonttbl\\f0\\froman Times;\\f1\\fcharset2 Pradix;}\\f1 <224>}", "{\\rtf1{\\fonttbl\\f0\\froman Times;\\f1\\fcharset0 Times;}\\f1 " + a + "}", 0,
         taken + "tivlar: in: font \\f1 Pradix replaced by Times (\\fcharset0)\n"},
        {"RtfAlternativeNameGoesWithTheName", fromFont, "{\\rtf1{\\fonttbl{\\f1\\fcharset2{\\*\\panose 0}Pradix{\\*\\falt Pradix Old};}}\\f1 <224>}", "{\\rtf1{\\fonttbl{\\f1\\fcharset0{\\*\\panose 0}Times New Roman;}}\\f1 " + a + "}", 0,
         "tivlar: in: decoding the text set in Pradix, the one font the document declares with the symbol character set (\\fcharset2)\n"
         "tivlar: in: font \\f1 Pradix replaced by Times New Roman (\\fcharset0)\n"},
        {"RtfFontNamedInAnyCase", {"--from-font", "--font", "pradix two"}, "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f3\\fcharset0 PRADIX Two;}}\\f3 <224>}", "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f3\\fcharset0 Times;}}\\f3 " + a + "}", 0,
         "tivlar: in: decoding the text set in pradix two\ntivlar: in: font \\f3 PRADIX Two replaced by Times (\\fcharset0)\n"},
        {"RtfTwoFontsNamed", {"--from-font", "--font", "A", "--font=B", "--unicode-font", "Noto Serif"}, "{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f2 C;}}\\f0 <224>\\f1 <231>\\f2 <224>}",
         "{\\rtf1{\\fonttbl{\\f0 Noto Serif;}{\\f1 Noto Serif;}{\\f2 C;}}\\f0 " + a + "\\f1 " + r + "\\f2 <224>}", 0,
         "tivlar: in: decoding the text set in A\ntivlar: in: decoding the text set in B\n"
         "tivlar: in: font \\f0 A replaced by Noto Serif (\\fcharset0)\ntivlar: in: font \\f1 B replaced by Noto Serif (\\fcharset0)\n"},

        // One font named twice is replaced once: its entry stays whole.
        {"RtfFontNamedTwice", {"--from-font", "--font", "A", "--font", "a"}, "{\\rtf1{\\fonttbl{\\f0 T;}{\\f1\\fcharset2 A;}}\\f1 <224>}",
         "{\\rtf1{\\fonttbl{\\f0 T;}{\\f1\\fcharset0 T;}}\\f1 " + a + "}", 0,
         "tivlar: in: decoding the text set in A\ntivlar: in: decoding the text set in a\n"
         "tivlar: in: font \\f1 A replaced by T (\\fcharset0)\ntivlar: in: font \\f1 A replaced by T (\\fcharset0)\n"},

        // A name given in Windows-1252 bytes: each byte that begins no UTF-8
        // character is its letter, beside a character given in UTF-8. (A
        // Windows command line is UTF-16, which holds no such bytes.)
#ifndef _WIN32
        {"RtfUnicodeFontNotUtf8", {"--from-font", "--font", "A", "--unicode-font", "Caf\xE9 \xC3\xA9"}, "{\\rtf1{\\fonttbl{\\f0 A;}}\\f0 <224>}",
         "{\\rtf1{\\fonttbl{\\f0 Caf\\u233? \\u233?;}}\\f0 " + a + "}", 0,
         "tivlar: in: decoding the text set in A\ntivlar: in: font \\f0 A replaced by Caf\\u233? \\u233? (\\fcharset0)\n"},
#endif

        // Refused, with the document's fonts listed; nothing written.
        {"RtfUnknownFontRefused", {"--from-font", "--font", "Gentium"}, head + "\\f1 <224>}", "", 1,
         refused + "the document has no font named Gentium; its fonts are Times New Roman (\\f0), Pradix (\\f1); name the diacritical font with --font\n"},
        {"RtfNoSymbolFontRefused", fromFont, "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1 Pradix;}}\\f1 <224>}", "", 1,
         refused + "no font of the document is declared with the symbol character set (\\fcharset2); its fonts are Times (\\f0), Pradix (\\f1); name the diacritical font with --font\n"},
        {"RtfTwoSymbolFontsRefused", fromFont, "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}{\\f1\\fcharset2 Pradix;}}\\f1 <224>}", "", 1,
         refused + "more than one font of the document is declared with the symbol character set (\\fcharset2); its fonts are Symbol (\\f0), Pradix (\\f1); name the diacritical font with --font\n"},
        // Ten entries and fonts named, and how many more.
        {"RtfManyEntriesOfTheFontNotedInTen", fromFont, twelveFonts(true, true) + "\\f11 <224>}", twelveReplaced + "}\\f11 " + a + "}", 0, twelveNoted},
        {"RtfRefusalNamesTenFonts", {"--from-font", "--font", "Gentium"}, twelveFonts(false, false) + "\\f1 <224>}", "", 1,
         refused + "the document has no font named Gentium; its fonts are " + tenListed + " and 2 more; name the diacritical font with --font\n"},
        {"RtfWithoutFontTableRefused", fromFont, "{\\rtf1 <224>}", "", 1,
         refused + "no font of the document is declared with the symbol character set (\\fcharset2); it has no font table; name the diacritical font with --font\n"},
        // A UTF-16 text holds characters, not the font's codes.
        {"Utf16TextRefused", fromFont, "<255><254><224><0>", "", 1,
         "\n\nError while opening or closing a file.\ntivlar: in: a UTF-16 text has no font codes to decode: save it as ANSI (Windows-1252) and decode that with --from-font\n"},
    };
    // clang-format on
    return rows;
}

class FromFontConversion : public testing::TestWithParam<FromFontCase> {};

TEST_P(FromFontConversion, WritesExpectedBytes)
{
    const FromFontCase &c = GetParam();
    ScratchFolder folder;
    const std::string input = bytes(c.input);
    writeFile(folder / "in", input);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"in", "out"});
    const RunResult run = runTivlar(args, folder.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(notation(run.err), notation(c.err));
    if (c.status == 0) {
        EXPECT_EQ(notation(readFile(folder / "out")), notation(bytes(c.output)));
        EXPECT_NE(run.out.find("Number of processed characters: " + std::to_string(input.size()) + "\n"),
                  std::string::npos);
    } else {
        EXPECT_FALSE(fileExists(folder / "out"));
        EXPECT_EQ(run.out, banner);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FromFontConversion, testing::ValuesIn(fromFontCases()),
                         [](const testing::TestParamInfo<FromFontCase> &param) { return std::string(param.param.name); });

// A document many buffers long decodes as its pieces do, wherever the
// buffers end: a text of every byte, whose output is up to three times the
// input, and an RTF run of the font, whose letters grow thirteen times.
TEST(FromFontConversion, GrowingOutputCrossesBuffers)
{
    std::string piece;
    for (int byte = 0; byte < 256; ++byte)
        piece += static_cast<char>(byte);
    const std::string fontTable = "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Pradix;}{\\f2\\fcharset0 Times;}}";
    // Every construct the reader follows, so that the long document, read
    // mostly a buffer at a time, and the short one, read mostly construct
    // by construct near its end, take both ways through the reader.
    const std::string rtfPiece = "\xE0\xE7\\'e0\\'E7\\u61664?\\u-3872\\'e0{\\b \x82}x\\u8217\\'92\\u8217 \xE0"
                                 "{\\f2 \xE0\\'e0{\\f0 \xE0}\\u61664?}{\\*\\bkmkstart \xE0}{\\plain\\f2 \xE0}"
                                 "{\\f2\\hich\\af0 \xE0}{\\uc2\\u61664\\'e0\\'e0\xE0}{\\bin2 \xE0}\\}\\par\\~\\fs24 [|]\r\n";
    for (const bool rtf : {false, true}) {
        ScratchFolder folder;
        const std::string start = rtf ? fontTable : "", part = rtf ? rtfPiece : piece;
        writeFile(folder / "one", start + part + (rtf ? "}" : ""));
        std::string many = start;
        for (int i = 0; i < 3000; ++i)
            many += part;
        writeFile(folder / "many", many + (rtf ? "}" : ""));
        ASSERT_EQ(runTivlar({"-q", "--from-font", "one", "one-out"}, folder.path()).status, 0);
        ASSERT_EQ(runTivlar({"-q", "--from-font", "many", "many-out"}, folder.path()).status, 0);
        std::string once = readFile(folder / "one-out");
        const std::size_t head = rtf ? once.find("}}") + 2 : 0; // after the font table
        const std::string decodedHead = once.substr(0, head);
        const std::string decodedPart = once.substr(head, once.size() - head - (rtf ? 1 : 0));
        std::string expected = decodedHead;
        for (int i = 0; i < 3000; ++i)
            expected += decodedPart;
        expected += rtf ? "}" : "";
        EXPECT_TRUE(readFile(folder / "many-out") == expected) << (rtf ? "RTF" : "text");
    }
}

// -u --font: the Unicode output, the named font's entries replaced as
// --from-font replaces them; a font the document lacks is refused with its
// fonts listed; a text, which has no font table, converts as with -u, in
// UTF-16 too.
TEST(UnicodeConversion, FontReplaced)
{
    struct Row {
        std::vector<std::string> options;
        std::string input, output;
        int status;
        std::string err;
    };
    const std::string head = "{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Pradix;}}";
    const std::vector<Row> rows = {
        {{"-u", "--font", "PRADIX"}, head + "\\f1 |.r| \\'e9 \\u233\\'e9}",
         "{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Arial;}}\\f1 {\\uc1\\u7771?} \\'e9 \\u233\\'e9}", 0,
         "tivlar: in: font \\f1 Pradix replaced by Arial (\\fcharset0)\n"},
        {{"-u", "--font=Pradix", "--unicode-font", "Noto Serif"}, head + "|aa|}",
         "{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Noto Serif;}}{\\uc1\\u257?}}", 0,
         "tivlar: in: font \\f1 Pradix replaced by Noto Serif (\\fcharset0)\n"},
        {{"-u", "--font", "Gentium"}, head + "|aa|}", "", 1,
         "\n\aError: no font of the document can be taken for the diacritical font.\ntivlar: in: the document has no "
         "font named Gentium; its fonts are Arial (\\f0), Pradix (\\f1); name the diacritical font with --font\n"},
        {{"-u", "--font", "Pradix"}, "|aa| caf\xE9", "ā café", 0, ""},
        {{"-u", "--font", "Pradix"}, utf16Of("|aa| café", true), utf16Of("ā café", true), 0, ""},
        {{"-u", "--font", "Pradix"}, "{\\rtf1{\\info{\\title |aa|}}{\\fonttbl{\\f1\\fcharset2 Pradix;}}|aa|}", "", 1,
         "\n\aError: no font of the document can be taken for the diacritical font.\ntivlar: in: a '|' before the end "
         "of its font table, where -u would open a coded region; convert it with -u alone\n"},
    };
    for (const Row &row : rows) {
        ScratchFolder folder;
        writeFile(folder / "in", row.input);
        std::vector<std::string> args = row.options;
        args.insert(args.end(), {"in", "out"});
        const RunResult run = runTivlar(args, folder.path());
        EXPECT_EQ(run.status, row.status) << row.input;
        EXPECT_EQ(notation(run.err), notation(row.err)) << row.input;
        if (row.status == 0) {
            EXPECT_EQ(notation(readFile(folder / "out")), notation(row.output)) << row.input;
        } else {
            EXPECT_FALSE(fileExists(folder / "out")) << row.input;
        }
    }
}

namespace {

// Devanagari output: each row a text, the options, what the program
// writes and what it warns of (with "in" for the input's name).
struct DevanagariCase {
    const char *name;
    const char *input;
    const char *output;
    const char *err = "";
    const char *option = "--devanagari";
};

// clang-format off
const DevanagariCase devanagariCases[] = {
    // Vowels at a word's start, after a consonant, after another vowel.
    {"VowelsAtStart", "|a aa i ii u uu .r ..r .l ..l e ee ai o oo au|", "अ आ इ ई उ ऊ ऋ ॠ ऌ ॡ ए ए ऐ ओ ओ औ"},
    {"VowelsAfterConsonant", "|ka kaa ki kii ku kuu k.r k..r k.l k..l ke kee kai ko koo kau|",
     "क का कि की कु कू कृ कॄ कॢ कॣ के के कै को को कौ"},
    {"VowelsAfterVowel", "|kaai kaau kaa.r ki.l kie kio kaiu kaua ia tatra u|",
     "काइ काउ काऋ किऌ किए किओ कैउ कौअ इअ तत्र उ"},
    // Consonants alone, doubled, before another and at a word's end;
    // aspirates are one consonant; conjuncts of three and four.
    {"Consonants", "|ka kha ga gha :na ca cha ja jha ;na .ta .tha .da .dha .na ta tha da dha na pa pha ba bha ma ya ra la va \"sa .sa sa ha|",
     "क ख ग घ ङ च छ ज झ ञ ट ठ ड ढ ण त थ द ध न प फ ब भ म य र ल व श ष स ह"},
    {"ConsonantsDoubledAndAtEnd", "|kka ggha tta k vaak bhagavadgiitaa j;naana sha|", "क्क ग्घ त्त क् वाक् भगवद्गीता ज्ञान स्ह"},
    {"Conjuncts", "|k.s.na k.r.s.naa rtsnya prauga|", "क्ष्ण कृष्णा र्त्स्न्य प्रौग"},
    // The nukta letters in normalisation form C, the others precomposed.
    {"NuktaAndOtherConsonants", "|.ka .gii _la _na _ra .k|",
     "क<224><164><188> ग<224><164><188>ी ऴ ऩ ऱ क<224><164><188>्"},
    // Anusvara, visarga, avagraha (the curly apostrophes too).
    {"AnusvaraVisargaAvagraha", "|ka.m ka:m ka.h k.m a.m so 'ham so <146>ham so <145>ham|",
     "कं कं कः क्ं अं सो ऽहम् सो ऽहम् सो ऽहम्"},
    {"DigitsAndDandas", "|0123456789 k1 vaak/ / // /// ////|", "०१२३४५६७८९ क्१ वाक्। । ॥ ॥। ॥॥"},
    {"Capitals", "|K.r.s.na RAAMA .SA|", "कृष्ण राम ष"},
    {"LettersTypedInUtf8", "|kṛṣṇā Śiva|", "कृष्णा शिव"},
    // Anything else ends the word and is written as it is, outside regions
    // everything as with -u.
    {"OtherCharactersEndWords", "caf<233> |k,a<9>k.t-a<13><10>k|", "café क्,अ<9>क्ट्-अ<13><10>क्",
     "tivlar: in: a coded region opened on line 1 runs over a paragraph end\n"},
    // A control character after a letter ends the word too, never taken
    // for the second letter of kh or ai.
    {"ControlCharacterAfterLetter", "|k<0>a n<1>a<0>i|", "क्<0>अ न्<1>अ<0>इ"},
    {"LettersWithoutForm", "x<10>|kfa qf Ff|", "x<10>क्fअ qf Ff",
     "tivlar: in: a Devanagari region opened on line 2 has letters without a Devanagari form: f q F\n"},
    {"LettersWithoutFormEachRegion", "|w| |ka| |xw|", "w क xw",
     "tivlar: in: a Devanagari region opened on line 1 has letters without a Devanagari form: w\n"
     "tivlar: in: a Devanagari region opened on line 1 has letters without a Devanagari form: x w\n"},
    {"RegionLeftOpenEndsWord", "|kak", "कक्", "tivlar: in: a coded region opened on line 1 is never closed\n"},
    // Marked regions: '=' dropped under both forms; only they under =marked.
    {"MarkedUnderEvery", "|=k.r| |k.r|", "कृ कृ"},
    {"MarkedOnly", "|=k.r| |k.r| |=|", "कृ kṛ ", "", "--devanagari=marked"},
    {"MarkedOnlyWithUnicode", "|=dharmak.setre kuruk.setre| |k.r|", "धर्मक्षेत्रे कुरुक्षेत्रे kṛ", "", "--devanagari=marked"},
};
// clang-format on

void runDevanagariCase(const DevanagariCase &c, const std::vector<std::string> &more = {})
{
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder / "in", bytes(c.input));
    std::vector<std::string> args = {"-q", c.option};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"in", "out"});
    const RunResult run = runTivlar(args, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(notation(readFile(folder / "out")), notation(bytes(c.output)));
    EXPECT_EQ(run.err, "");
    // The warnings, which -q silences.
    const RunResult warned = runTivlar({c.option, "in", "out2"}, folder.path());
    EXPECT_EQ(warned.err, c.err);
}

} // namespace

TEST(DevanagariConversion, Cases)
{
    for (const DevanagariCase &c : devanagariCases) {
        runDevanagariCase(c);
        runDevanagariCase(c, {"-u"});
    }
}

// A UTF-16 text writes its Devanagari regions in UTF-16.
TEST(DevanagariConversion, Utf16Text)
{
    ScratchFolder folder;
    for (const bool bigEndian : {false, true}) {
        writeFile(folder / "in", utf16Of(bytes("x |k.r.s.na|"), bigEndian));
        const RunResult run = runTivlar({"-q", "--devanagari", "in", "out"}, folder.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(notation(readFile(folder / "out")), notation(utf16Of(bytes("x कृष्ण"), bigEndian)));
    }
}

// Without a region a text comes out under either form as with -u, byte for
// byte: every text row of the -u table whose input holds no bar.
TEST(DevanagariConversion, WithoutRegionsAsUnicode)
{
    ScratchFolder folder;
    for (const Case &c : unicodeCases) {
        const std::string input = bytes(c.input);
        if (input.find('|') != std::string::npos || input.compare(0, 5, "{\\rtf") == 0)
            continue;
        SCOPED_TRACE(c.name);
        writeFile(folder / "in", input);
        runTivlar({"-q", "-u", "in", "unicode"}, folder.path());
        for (const char *option : {"--devanagari", "--devanagari=marked"}) {
            const RunResult run = runTivlar({"-q", option, "in", "out"}, folder.path());
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(notation(readFile(folder / "out")), notation(readFile(folder / "unicode")));
        }
    }
}

// --from-font and the font options do not go with it.
TEST(DevanagariConversion, Refusals)
{
    ScratchFolder folder;
    writeFile(folder / "in.txt", "|k.r|");
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"--devanagari", "--from-font"}, {"--devanagari", "-u", "--font", "X"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"in.txt", "out.txt"});
        const RunResult run = runTivlar(args, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Error: --devanagari cannot be given with --from-font"), std::string::npos) << run.err;
        EXPECT_FALSE(fileExists(folder / "out.txt"));
    }
    const RunResult nameless = runTivlar({"--devanagari", "--devanagari-font=", "in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(nameless.status, 1);
    EXPECT_NE(nameless.err.find("Error: option --devanagari-font needs a font name."), std::string::npos) << nameless.err;
    EXPECT_FALSE(fileExists(folder / "out.txt"));
}

namespace {

// Devanagari in RTF: each row a document, its options and what the
// program writes. F stands for the group that selects the Devanagari font
// (number 1 where the rows' tables have font 0 only), each letter is its
// escape \uN?.
struct DevanagariRtfCase {
    const char *name;
    const char *input;
    const char *output;
    std::vector<std::string> options = {"--devanagari"};
};

const std::string tableStart = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}";
const std::string withFont = tableStart + "{\\f1\\fnil\\fcharset0 Mangal;}}";

// The rows' F expanded, and their Devanagari letters (E0 A4 xx and E0 A5 xx
// in UTF-8) made escapes.
std::string rtfOfRow(const std::string &text)
{
    std::string rtf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 'F') {
            rtf += "{\\uc1\\rtlch\\fcs1\\af1\\ltrch\\fcs0\\f1 ";
        } else if (byte == 0xE0 && i + 2 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xFE) == 0xA4) {
            const unsigned c = (unsigned(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                               (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            rtf += "\\u" + std::to_string(c) + "?";
            i += 2;
        } else {
            rtf += char(byte);
        }
    }
    return rtf;
}

// clang-format off
const DevanagariRtfCase devanagariRtfCases[] = {
    // Markup that shows nothing joins pairs and moves to the syllable's end.
    {"WordSplitByGroup", "|k{\\b h}a|", "Fख}{\\b }"},
    {"FormattingInsideSyllable", "|k{\\b .r}.s.na|", "Fकृ}{\\b }Fष्ण}"},
    {"FormattingBeforeVowelSign", "{\\b |ki\\b0 ta|}", "{\\b Fकि}\\b0 Fत}}"},
    {"ControlWordBeforeLetterGetsItsSpace", "|k\\i.r|", "Fकृ}\\i "},
    {"RegionAcrossGroups", "{\\b |=dharma} k.setre|", "{\\b Fधर्म}} Fक्षेत्रे}",
     {"--devanagari=marked"}},
    {"DestinationShowsNothing", "|ra{\\*\\bkmkstart x}ma|", "Fर}{\\*\\bkmkstart x}Fम}"},
    // What shows ends the word: a shown character in its place, a break
    // outside the font's group.
    {"ShownControlWords", "|ka\\tab kha so\\rquote ham|", "Fक\\tab ख सोऽहम्}"},
    {"ParagraphBreak", "|ka\\par kha|", "Fक}\\par Fख}"},
    {"OtherCharactersAsTyped", "|kfa \\'e9 x\\{|", "Fक्fअ \\'e9 x\\{}"},
    // A letter typed as a Unicode escape is the letter; Devanagari typed so
    // stays as it is.
    {"UnicodeEscapeLetters", "|k\\u7771?\\u7779?\\u7751?a \\u2325?|", "Fकृष्ण \\u2325?}"},
    {"UnicodeEscapeWithHexFallback", "|k\\u7771\\'3f|", "Fकृ}"},
    // The other regions as without the option: in the font's codes, or
    // with -u in Unicode letters.
    {"MarkedWithFontCodes", "|=ka| |aa|", "Fक} <224>", {"--devanagari=marked"}},
    {"MarkedWithUnicode", "|=ka| |aa|", "Fक} {\\uc1\\u257?}", {"--devanagari=marked", "-u"}},
};
// clang-format on

} // namespace

TEST(DevanagariConversion, RtfCases)
{
    ScratchFolder folder;
    for (const DevanagariRtfCase &c : devanagariRtfCases) {
        SCOPED_TRACE(c.name);
        writeFile(folder / "in.rtf", tableStart + "}" + bytes(c.input) + "}");
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"in.rtf", "out.rtf"});
        const RunResult run = runTivlar(args, folder.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(notation(readFile(folder / "out.rtf")), notation(withFont + rtfOfRow(bytes(c.output)) + "}"));
    }
}

// The Devanagari font's entry: under the least number no font of the
// table has nor \deff names, in a table of its own where the document has
// none (after the words that open it), named as asked; a document without
// a region gets it too.
TEST(DevanagariConversion, RtfFontTable)
{
    struct Row {
        const char *input;
        const char *output;
        std::vector<std::string> options = {};
    };
    const Row rows[] = {
        {"{\\rtf1\\deff2{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f3 C;}{\\f32767 D;}}|ka|}",
         "{\\rtf1\\deff2{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f3 C;}{\\f32767 D;}{\\f4\\fnil\\fcharset0 Mangal;}}"
         "{\\uc1\\rtlch\\fcs1\\af4\\ltrch\\fcs0\\f4 \\u2325?}}"},
        {"{\\rtf1\\ansi\\deff0 |ka|}",
         "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f1\\fnil\\fcharset0 Mangal;}}{\\uc1\\rtlch\\fcs1\\af1\\ltrch\\fcs0\\f1 \\u2325?}}"},
        {"{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;}\\pard x}",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Mangal;}}{\\colortbl;\\red0\\green0\\blue0;}\\pard x}"},
        // In font codes the header's escapes move to the font's codes as
        // without the option, the entry after them.
        {"{\\rtf1{\\fonttbl{\\f0 Caf\\'e9;}{\\f1 Caf\\u233?;}}|=ka|}",
         "{\\rtf1{\\fonttbl{\\f0 Caf\\'82;}{\\f1 Caf\\'82;}{\\f2\\fnil\\fcharset0 Mangal;}}"
         "{\\uc1\\rtlch\\fcs1\\af2\\ltrch\\fcs0\\f2 \\u2325?}}"},
        {"{\\rtf1{\\fonttbl\\f0\\fswiss Arial;}x}",
         "{\\rtf1{\\fonttbl\\f0\\fswiss Arial;{\\f1\\fnil\\fcharset0 Noto Serif Devanagari\\u8217?;}}x}",
         {"--devanagari-font", "Noto Serif Devanagari’"}},
    };
    ScratchFolder folder;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        writeFile(folder / "in.rtf", bytes(row.input));
        std::vector<std::string> args = {"-q", "--devanagari"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.insert(args.end(), {"in.rtf", "out.rtf"});
        const RunResult run = runTivlar(args, folder.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(notation(readFile(folder / "out.rtf")), notation(bytes(row.output)));
    }
}
