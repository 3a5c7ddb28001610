// The data-entry manual's tables against the program. The manual is the one
// golden copy of the tables: every row of them is run through the built
// program, and every mark sequence the program knows and every escape it
// changes must have its row in the manual.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "output/windows_1252.h"
#include "run_tivlar.h"

namespace {

// The cells of a Markdown table row, trimmed; empty for any other line.
std::vector<std::string> cellsOf(const std::string &line)
{
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|')
        return cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// `text` without its backticks, and from UTF-8 to Windows-1252 (the manual's
// letters all lie where the two agree with Latin-1).
std::string typedBytes(const std::string &cell)
{
    std::string text = cell;
    if (text.size() >= 2 && text.front() == '`' && text.back() == '`')
        text = text.substr(1, text.size() - 2);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            bytes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The words between backticks in a cell, backticks included.
std::vector<std::string> quotedWords(const std::string &cell)
{
    std::vector<std::string> words;
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos)
            break;
        words.push_back(cell.substr(open, close - open + 1));
        open = cell.find('`', close + 1);
    }
    return words;
}

// The words of a cell, split at spaces and commas, without the manual's
// explanations in brackets and without backticks: "e, ē" gives e and ē,
// "ं (anusvāra)" gives ं, "`'`, ’" gives ' and ’.
std::vector<std::string> wordsOf(const std::string &cell)
{
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    for (const char c : cell + " ") {
        if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
        } else if (depth > 0 || c == '`') {
            continue;
        } else if (c == ' ' || c == ',') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

struct DevanagariRow {
    std::string transliteration; // as typed (UTF-8)
    std::string devanagari;      // its Devanagari on its own
    std::string vowelSign;       // a vowel's sign after a consonant; empty for none, and for a
};

struct Letter {
    std::string letter;  // UTF-8
    char32_t codePoint;  // from the "U+XXXX" column
};

struct Manual {
    std::map<std::string, int> sequences;                            // typed -> code
    std::map<std::string, std::string> sequenceLetters;              // typed -> the letter its row shows
    std::map<std::string, std::vector<std::string>> whatToType;      // letter -> every way of typing it, as listed
    std::vector<std::array<std::string, 4>> escapes;                 // escape, outside, inside, character
    std::map<int, Letter> letters;                                   // code -> its Unicode letter
    std::map<int, std::array<std::string, 3>> codePage;              // byte -> character, code point, reading
    std::vector<DevanagariRow> devanagari;                           // the Devanagari section's table
    std::map<char32_t, std::string> roundTripLost;                   // section 11: character -> what comes back
};

char32_t decodeUtf8(const std::string &text);

Manual readManual()
{
    std::ifstream file(std::string(TIVLAR_SOURCE_DIR) + "/docs/manual.md");
    EXPECT_TRUE(file.good()) << "docs/manual.md is missing";
    Manual manual;
    std::vector<std::string> header;
    for (std::string line; std::getline(file, line);) {
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.empty()) {
            header.clear();
        } else if (header.empty()) {
            header = cells;
        } else if (cells[0].rfind("---", 0) == 0) {
            continue;
        } else if (header.size() >= 2 && header[0] == "You type" && header[1] == "Code") {
            manual.sequences[typedBytes(cells[0])] = std::stoi(cells[1]);
            if (header.size() >= 3 && header[2] == "Letter" && cells.size() >= 3)
                manual.sequenceLetters[typedBytes(cells[0])] = cells[2];
        } else if (header.size() == 5 && header[0] == "Letter" && header[1] == "You type" && cells.size() == 5) {
            // Two letters a row: the letter, the ways of typing it, a blank, and again.
            for (const std::size_t first : {std::size_t(0), std::size_t(3)})
                for (const std::string &typed : quotedWords(cells[first + 1]))
                    manual.whatToType[cells[first]].push_back(typedBytes(typed));
        } else if (header.size() == 4 && header[0] == "Escape") {
            const std::string escape = typedBytes(cells[0]);
            auto result = [&](const std::string &cell) { return cell == "unchanged" ? escape : typedBytes(cell); };
            manual.escapes.push_back({escape, result(cells[2]), result(cells[3]), cells[1]});
        } else if (header.size() == 3 && header[0] == "Transliteration" && header[1] == "Devanagari") {
            // One form for several names ("e, ē | ए"), or one each ("k kh | क ख").
            const std::vector<std::string> names = wordsOf(cells[0]), forms = wordsOf(cells[1]);
            const std::vector<std::string> signs = wordsOf(cells[2]);
            EXPECT_TRUE(forms.size() == 1 || forms.size() == names.size()) << line;
            for (std::size_t i = 0; i < names.size(); ++i)
                manual.devanagari.push_back({names[i], forms[forms.size() == 1 ? 0 : i], signs.empty() ? "" : signs[0]});
        } else if (header.size() == 11 && header[0] == "Character" && header[1] == "Comes back as") {
            // Four pairs a row, a blank between; a character that shows
            // nothing as its code point ("U+00AD (the soft hyphen)").
            for (std::size_t first = 0; first + 1 < cells.size(); first += 3)
                if (!cells[first].empty())
                    manual.roundTripLost[cells[first].rfind("U+", 0) == 0
                                             ? char32_t(std::stoul(cells[first].substr(2), nullptr, 16))
                                             : decodeUtf8(cells[first])] = cells[first + 1];
        } else if (header.size() == 5 && header[0] == "Byte" && cells.size() == 5) {
            manual.codePage[std::stoi(cells[0], nullptr, 16)] = {cells[2], cells[3], cells[4]};
        } else if (header.size() == 7 && header[0] == "Code" && header[1] == "Letter" && cells.size() == 7) {
            // Two letters a row: code, letter, code point, a blank, and again.
            for (const std::size_t first : {std::size_t(0), std::size_t(4)})
                manual.letters[std::stoi(cells[first])] = {
                    cells[first + 1], char32_t(std::stoul(cells[first + 2].substr(2), nullptr, 16))};
        }
    }
    return manual;
}

TEST(Manual, EveryTypedSequenceGivesItsCode)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.sequences.size(), 60u) << "the sequence tables were not found";
    std::vector<std::string> typed;
    for (const auto &[text, code] : manual.sequences)
        typed.push_back(text);
    const std::vector<std::string> outputs = convertEach(typed, "|", "|");
    for (std::size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(notation(outputs[i]), notation(std::string(1, static_cast<char>(manual.sequences.at(typed[i])))))
            << "the manual says " << typed[i] << " gives " << manual.sequences.at(typed[i]);
}

TEST(Manual, EveryEscapeRowHolds)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.escapes.size(), 36u) << "the escape table was not found";
    std::vector<std::string> escapes;
    for (const auto &row : manual.escapes)
        escapes.push_back(row[0]);
    const std::vector<std::string> outside = convertEach(escapes, "", "");
    const std::vector<std::string> inside = convertEach(escapes, "|", "|");
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        EXPECT_EQ(outside[i], manual.escapes[i][1]) << escapes[i] << " outside a region";
        EXPECT_EQ(inside[i], manual.escapes[i][2]) << escapes[i] << " inside a region";
    }
}

// The manual says that a letter written as a Unicode escape with its
// fallback is replaced wherever its bare escape is, by the same escape, and
// stays as it is elsewhere: each row, in the forms that writers use.
TEST(Manual, EveryEscapeRowHoldsAsUnicodeEscape)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.escapes.size(), 36u) << "the escape table was not found";
    std::vector<std::string> forms;
    std::vector<const std::array<std::string, 4> *> rows;
    for (const auto &row : manual.escapes) {
        const std::string number = std::to_string(std::stoi(row[0].substr(2), nullptr, 16));
        for (const std::string &form : {"\\u" + number + row[0], "\\u" + number + " ?", "\\u0" + number + "\\'3F"}) {
            forms.push_back(form);
            rows.push_back(&row);
        }
    }
    const std::vector<std::string> outside = convertEach(forms, "", "");
    const std::vector<std::string> inside = convertEach(forms, "|", "|");
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const auto &row = *rows[i];
        EXPECT_EQ(outside[i], row[1] == row[0] ? forms[i] : row[1]) << forms[i] << " outside a region";
        EXPECT_EQ(inside[i], row[2] == row[0] ? forms[i] : row[2]) << forms[i] << " inside a region";
    }
}

// The other direction: every mark followed by a letter (and two full stops
// followed by one) that the program turns into a single code is in the
// manual.
TEST(Manual, ListsEverySequenceTheProgramKnows)
{
    const Manual manual = readManual();
    std::vector<std::string> candidates;
    for (const std::string mark : {".", "..", ";", ":", "_", "\"", "*"})
        for (char letter = 'A'; letter <= 'z'; ++letter)
            if (std::isalpha(static_cast<unsigned char>(letter)))
                candidates.push_back(mark + letter);
    const std::vector<std::string> outputs = convertEach(candidates, "|", "|");
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (outputs[i].size() == 1 && static_cast<unsigned char>(outputs[i][0]) >= 128) {
            EXPECT_EQ(manual.sequences.count(candidates[i]), 1u) << candidates[i] << " is not in the manual";
        }
}

// The same for the escapes: every escape of two hexadecimal digits that the
// program writes otherwise than it was read, inside a coded region or
// outside one, is a row of the manual's escape table on that side.
TEST(Manual, ListsEveryEscapeTheProgramChanges)
{
    const Manual manual = readManual();
    std::map<std::string, std::array<std::string, 4>> rows;
    for (const auto &row : manual.escapes)
        rows[row[0]] = row;
    const std::string hexDigits = "0123456789abcdefABCDEF";
    std::vector<std::string> escapes;
    for (const char first : hexDigits)
        for (const char second : hexDigits)
            escapes.push_back(std::string("\\'") + first + second);
    const std::vector<std::string> outside = convertEach(escapes, "", "");
    const std::vector<std::string> inside = convertEach(escapes, "|", "|");
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        const auto row = rows.find(escapes[i]);
        if (outside[i] != escapes[i]) {
            EXPECT_TRUE(row != rows.end() && row->second[1] != escapes[i])
                << escapes[i] << " outside a region becomes " << outside[i] << ", which the manual does not say";
        }
        if (inside[i] != escapes[i]) {
            EXPECT_TRUE(row != rows.end() && row->second[2] != escapes[i])
                << escapes[i] << " inside a region becomes " << inside[i] << ", which the manual does not say";
        }
    }
}

// The code point a UTF-8 letter of the manual spells.
char32_t decodeUtf8(const std::string &text)
{
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[i])); };
    if (text.size() == 2)
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    if (text.size() == 3)
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    return text.size() == 1 ? byte(0) : 0;
}

// The letter table of the Unicode output: each row's letter is its code
// point, every code that a typed sequence gives (and so, by the test above,
// every code the program writes) has a row, and no row is left over.
TEST(Manual, LetterTableCoversEveryCode)
{
    const Manual manual = readManual();
    ASSERT_EQ(manual.letters.size(), 44u) << "the letter table was not found whole";
    for (const auto &[code, letter] : manual.letters)
        EXPECT_EQ(decodeUtf8(letter.letter), letter.codePoint) << "code " << code << ": " << letter.letter;
    std::map<int, int> typedCodes;
    for (const auto &[text, code] : manual.sequences) {
        ++typedCodes[code];
        EXPECT_EQ(manual.letters.count(code), 1u) << text << " gives " << code << ", which has no letter";
    }
    for (const auto &[code, letter] : manual.letters)
        EXPECT_EQ(typedCodes.count(code), 1u) << "no typed sequence gives " << code << " (" << letter.letter << ")";
}

// Every typed sequence with -u: its code's letter in UTF-8 for a text, as
// the group {\uc1\uN?} for RTF.
TEST(Manual, EveryTypedSequenceGivesItsLetter)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.sequences.size(), 60u) << "the sequence tables were not found";
    std::vector<std::string> typed;
    for (const auto &[text, code] : manual.sequences)
        typed.push_back(text);
    const std::vector<std::string> text = convertEach(typed, "|", "|", {"-u"});
    const std::vector<std::string> rtf = convertEach(typed, "|", "|", {"-u"}, "{\\rtf1");
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const auto letter = manual.letters.find(manual.sequences.at(typed[i]));
        ASSERT_NE(letter, manual.letters.end()) << typed[i];
        EXPECT_EQ(text[i], letter->second.letter) << typed[i] << " in a text";
        EXPECT_EQ(rtf[i], "{\\uc1\\u" + std::to_string(letter->second.codePoint) + "?}") << typed[i] << " in RTF";
    }
}

// The escape table with -u: nothing changes outside regions or for the
// guillemets; inside a region every other row that changes its escape
// gives the letter of the code the row writes, bare and as a Unicode
// escape; everything else stays as read.
TEST(Manual, EscapeRowsWithUnicodeOutput)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.escapes.size(), 36u) << "the escape table was not found";
    std::vector<std::string> forms, expectedInside;
    for (const auto &row : manual.escapes) {
        const std::string number = std::to_string(std::stoi(row[0].substr(2), nullptr, 16));
        const bool guillemet = row[3] == "«" || row[3] == "»";
        const bool letter = row[2] != row[0] && !guillemet;
        for (const std::string &form : {row[0], "\\u" + number + row[0], "\\u" + number + " ?"}) {
            forms.push_back(form);
            expectedInside.push_back(letter ? manual.letters.at(std::stoi(row[2].substr(2), nullptr, 16)).letter
                                            : form);
        }
    }
    const std::vector<std::string> outside = convertEach(forms, "", "", {"-u"});
    const std::vector<std::string> inside = convertEach(forms, "|", "|", {"-u"});
    for (std::size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(outside[i], forms[i]) << forms[i] << " outside a region";
        EXPECT_EQ(inside[i], expectedInside[i]) << forms[i] << " inside a region";
    }
}

// The code page of the font, against the program and against the manual's
// other tables: every byte decodes with --from-font to the row's code
// point; a "letter" row is the letter table's letter of that code, a
// "moved" row the character of the escape the escape table moves to that
// byte, and a "Windows-1252" row what -u makes of the byte in a text. And
// the other way round: every letter code and every byte the escape table
// writes is read as what it stands for, not as Windows-1252.
TEST(Manual, CodePageIsWhatFromFontDecodes)
{
    const Manual manual = readManual();
    ASSERT_EQ(manual.codePage.size(), 256u) << "the code page table was not found whole";
    std::string all, allButBar;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
        allButBar += byte == '|' ? 'x' : static_cast<char>(byte);
    }
    ScratchFolder folder;
    writeFile(folder / "all", all);
    writeFile(folder / "all-but-bar", allButBar);
    ASSERT_EQ(runTivlar({"-q", "--from-font", "all", "decoded"}, folder.path()).status, 0);
    ASSERT_EQ(runTivlar({"-q", "-u", "all-but-bar", "windows-1252"}, folder.path()).status, 0);
    // Both outputs are UTF-8, one character per input byte.
    const auto characters = [](const std::string &utf8) {
        std::vector<std::string> split;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
            split.push_back(utf8.substr(i, length));
            i += length;
        }
        return split;
    };
    const std::vector<std::string> decoded = characters(readFile(folder / "decoded"));
    const std::vector<std::string> windows1252 = characters(readFile(folder / "windows-1252"));
    ASSERT_EQ(decoded.size(), 256u);
    ASSERT_EQ(windows1252.size(), 256u);

    std::map<int, std::string> movedTo; // byte -> the escape moved there, as the escape table says
    for (const auto &row : manual.escapes) {
        for (const std::string *result : {&row[1], &row[2]})
            if (*result != row[0])
                movedTo[std::stoi(result->substr(2), nullptr, 16)] = row[0];
    }
    for (const auto &[byte, row] : manual.codePage) {
        const auto &[shown, codePoint, reading] = row;
        const char32_t code = char32_t(std::stoul(codePoint.substr(2), nullptr, 16));
        EXPECT_EQ(decodeUtf8(decoded[std::size_t(byte)]), code) << "byte " << byte;
        if (shown.front() != '(') {
            EXPECT_EQ(decodeUtf8(shown), code) << "byte " << byte << ": " << shown;
        }
        const auto letter = manual.letters.find(byte);
        const auto moved = movedTo.find(byte);
        if (reading.rfind("letter", 0) == 0) {
            ASSERT_NE(letter, manual.letters.end()) << "byte " << byte << " is no letter's code";
            EXPECT_EQ(letter->second.codePoint, code) << "byte " << byte;
        } else if (reading.rfind("moved", 0) == 0) {
            ASSERT_NE(moved, movedTo.end()) << "no escape is moved to byte " << byte;
            EXPECT_NE(reading.find("`" + moved->second + "`"), std::string::npos) << "byte " << byte;
            EXPECT_EQ(code, char32_t(std::stoi(moved->second.substr(2), nullptr, 16))) << "byte " << byte;
        } else {
            EXPECT_EQ(reading, "Windows-1252") << "byte " << byte;
            EXPECT_EQ(letter, manual.letters.end()) << "byte " << byte << " is a letter's code";
            if (byte != '|') {
                EXPECT_EQ(decoded[std::size_t(byte)], windows1252[std::size_t(byte)]) << "byte " << byte;
            }
            // A moved escape's byte is read as moved, unless Windows-1252
            // is the same there (the letter rows of the inside table).
            if (moved != movedTo.end()) {
                EXPECT_EQ(manual.letters.count(byte), 1u) << "byte " << byte << " holds " << moved->second;
            }
        }
    }
}

// Every sequence table shows beside each code the letter of the Unicode
// table, so that the two cannot disagree (a dot below or above).
TEST(Manual, SequenceTablesShowEachCodesLetter)
{
    const Manual manual = readManual();
    ASSERT_EQ(manual.sequenceLetters.size(), manual.sequences.size()) << "a sequence table has no letter column";
    for (const auto &[typed, letter] : manual.sequenceLetters) {
        const auto row = manual.letters.find(manual.sequences.at(typed));
        ASSERT_NE(row, manual.letters.end()) << typed;
        EXPECT_EQ(letter, row->second.letter) << typed << " gives " << row->first;
    }
}

// The table from each letter to what to type for it lists, for every
// letter the program writes, exactly the ways of typing it that the
// sequence tables give (which the tests above run through the program in
// both directions), and each of them gives that letter with -u.
TEST(Manual, WhatToTypeForEachLetterIsComplete)
{
    const Manual manual = readManual();
    ASSERT_EQ(manual.whatToType.size(), manual.letters.size()) << "the table of letters and what to type was not found whole";
    std::map<std::string, std::set<std::string>> fromTables;
    for (const auto &[typed, code] : manual.sequences)
        fromTables[manual.letters.at(code).letter].insert(typed);
    std::vector<std::string> typed, letters;
    for (const auto &[letter, ways] : manual.whatToType) {
        EXPECT_EQ(std::set<std::string>(ways.begin(), ways.end()), fromTables[letter]) << letter;
        EXPECT_EQ(std::set<std::string>(ways.begin(), ways.end()).size(), ways.size()) << letter << ": a way listed twice";
        for (const std::string &way : ways) {
            typed.push_back(way);
            letters.push_back(letter);
        }
    }
    const std::vector<std::string> converted = convertEach(typed, "|", "|", {"-u"});
    for (std::size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(converted[i], letters[i]) << typed[i];
}

// The Devanagari section's table, every name on its own in a region and,
// for a vowel, after k: on its own a consonant takes the virama, as at any
// word's end.
TEST(Manual, DevanagariTableHolds)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.devanagari.size(), 60u) << "the Devanagari table was not found";
    std::vector<std::string> typed, expected;
    const std::string virama = "\xE0\xA5\x8D", ka = "\xE0\xA4\x95"; // ् and क in UTF-8
    for (const DevanagariRow &row : manual.devanagari) {
        // Every form of the table is a character of three bytes, or two (क़: the letter and the nukta).
        const char32_t first = decodeUtf8(row.devanagari.substr(0, 3));
        const bool consonant = first >= 0x0915 && first <= 0x0939;
        const bool vowel = (first >= 0x0905 && first <= 0x0914) || first == 0x0960 || first == 0x0961;
        typed.push_back(row.transliteration);
        expected.push_back(row.devanagari + (consonant ? virama : ""));
        if (vowel) {
            typed.push_back("k" + row.transliteration);
            expected.push_back(ka + row.vowelSign);
        }
    }
    const std::vector<std::string> converted = convertEach(typed, "|", "|", {"--devanagari"});
    for (std::size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(converted[i], expected[i]) << typed[i];
}

// Section 11's round trip: an RTF document of the font holding every
// Windows-1252 character outside a region, one a line, converted to the
// font's codes and back with --from-font, reads as its -u --font
// conversion but for the characters the manual lists, which come back as
// the character it names (the font's at their byte).
TEST(Manual, RoundTripLosesOnlyTheListedCharacters)
{
    const Manual manual = readManual();
    ASSERT_GE(manual.roundTripLost.size(), 40u) << "the round trip's table was not found";
    const char hex[] = "0123456789abcdef";
    std::string document = "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset2 Pradix;}}\\f0\n";
    std::vector<char32_t> characters;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const char32_t c = decodeWindows1252(byte);
        if (c >= 0x80 && c < 0xA0) // the bytes Windows-1252 leaves unassigned
            continue;
        characters.push_back(c);
        document += std::string("x\\'") + hex[byte >> 4] + hex[byte & 15] + " x\\par\n";
    }
    document += "}";
    ScratchFolder folder;
    writeFile(folder / "in.rtf", document);
    ASSERT_EQ(runTivlar({"-q", "in.rtf", "font.rtf"}, folder.path()).status, 0);
    ASSERT_EQ(runTivlar({"-q", "--from-font", "font.rtf", "back.rtf"}, folder.path()).status, 0);
    ASSERT_EQ(runTivlar({"-q", "-u", "--font", "Pradix", "in.rtf", "unicode.rtf"}, folder.path()).status, 0);
    auto lines = [](const std::string &text) {
        std::vector<std::string> split;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            split.push_back(line);
        return split;
    };
    const std::vector<std::string> back = lines(readFile(folder / "back.rtf"));
    const std::vector<std::string> unicode = lines(readFile(folder / "unicode.rtf"));
    ASSERT_EQ(back.size(), characters.size() + 2);
    ASSERT_EQ(unicode.size(), back.size());
    EXPECT_EQ(back.front(), unicode.front()) << "the font table";
    std::size_t lost = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto listed = manual.roundTripLost.find(characters[i]);
        if (listed == manual.roundTripLost.end()) {
            EXPECT_EQ(back[i + 1], unicode[i + 1]) << "U+" << std::hex << unsigned(characters[i]);
            continue;
        }
        ++lost;
        // What comes back, as RTF writes a character of a Unicode font.
        const char32_t shown = decodeUtf8(listed->second);
        const int shownByte = windows1252ByteOf(shown);
        const std::string written = shownByte >= 0 ? std::string("\\'") + hex[shownByte >> 4] + hex[shownByte & 15]
                                                   : "{\\uc1\\u" + std::to_string(unsigned(shown)) + "?}";
        EXPECT_EQ(back[i + 1], "x" + written + " x\\par") << "U+" << std::hex << unsigned(characters[i]);
    }
    EXPECT_EQ(lost, manual.roundTripLost.size()) << "a listed character that is no Windows-1252 character";
}

} // namespace
