// The data-entry manual's tables against the program. The manual is the one
// golden copy of the tables: every row of them is run through the built
// program, and every mark sequence the program knows and every escape it
// changes must have its row in the manual.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <vector>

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

struct Manual {
    std::map<std::string, int> sequences;                            // typed -> code
    std::vector<std::array<std::string, 3>> escapes;                 // escape, outside, inside
};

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
        } else if (header.size() == 4 && header[0] == "Escape") {
            const std::string escape = typedBytes(cells[0]);
            auto result = [&](const std::string &cell) { return cell == "unchanged" ? escape : typedBytes(cell); };
            manual.escapes.push_back({escape, result(cells[2]), result(cells[3])});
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
    std::vector<const std::array<std::string, 3> *> rows;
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
    std::map<std::string, std::array<std::string, 3>> rows;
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

} // namespace
