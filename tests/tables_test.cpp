// Every row of every sequence table and escape table, checked against the
// codes written out here. Each table goes through the program once, its
// rows in one input, each on a line and in a coded region of its own, so a
// failure names its row.
#include <gtest/gtest.h>

#include <vector>

#include "run_tivlar.h"

namespace {

struct Row {
    std::string typed; // what the user types
    std::string wrote; // what the program must write for it
};

// Runs `rows` through the program, wrapping each typed text in `open` and
// `close`, and checks what each row became.
void expectRows(const std::vector<Row> &rows, const std::string &open, const std::string &close)
{
    std::vector<std::string> typed;
    for (const Row &row : rows)
        typed.push_back(row.typed);
    const std::vector<std::string> outputs = convertEach(typed, open, close);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(notation(outputs[i]), notation(rows[i].wrote)) << "typed " << rows[i].typed;
}

std::string code(int value)
{
    return std::string(1, static_cast<char>(value));
}

TEST(SequenceTable, Dot)
{
    expectRows({{".D", code(244)}, {".d", code(243)}, {".G", code(217)}, {".g", code(205)},
                {".H", code(255)}, {".h", code(254)}, {".K", code(200)}, {".k", code(204)},
                {".L", code(236)}, {".l", code(235)}, {".M", code(253)}, {".m", code(252)},
                {".N", code(246)}, {".n", code(245)}, {".R", code(232)}, {".r", code(231)},
                {".S", code(250)}, {".s", code(249)}, {".T", code(242)}, {".t", code(241)},
                {"..L", code(238)}, {"..R", code(234)}, {"..l", code(237)}, {"..r", code(233)}},
               "|", "|");
}

TEST(SequenceTable, SemicolonAndQuote)
{
    for (const std::string mark : {";", "\""})
        expectRows({{mark + "N", code(165)}, {mark + "S", code(248)}, {mark + "n", code(164)},
                    {mark + "s", code(247)}},
                   "|", "|");
}

TEST(SequenceTable, Colon)
{
    expectRows({{":N", code(240)}, {":m", code(167)}, {":n", code(239)}}, "|", "|");
}

TEST(SequenceTable, Underscore)
{
    expectRows({{"_l", code(215)}, {"_n", code(173)}, {"_r", code(159)}}, "|", "|");
}

TEST(SequenceTable, Asterisk)
{
    expectRows({{"*N", code(240)}, {"*S", code(248)}, {"*m", code(167)}, {"*n", code(239)},
                {"*s", code(247)}},
               "|", "|");
}

// Letters that have a row under some mark but not under this one keep the
// mark's fallback.
TEST(SequenceTable, LettersWithoutRow)
{
    expectRows({{".a", ".a"}, {".x", ".x"}, {";m", ";m"}, {":M", ":M"}, {":s", ":s"},
                {":S", ":S"}, {"_L", "L"}, {"_N", "N"}, {"*M", "M"}, {"\"m", "m"}},
               "|", "|");
}

std::vector<Row> escapes(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    std::vector<Row> rows;
    for (const auto &[from, to] : pairs)
        rows.push_back({"\\'" + from, "\\'" + to});
    return rows;
}

TEST(EscapeTable, Inside)
{
    expectRows(escapes({{"ab", "de"}, {"bb", "fb"}, {"c2", "e2"}, {"c7", "f8"}, {"ca", "c3"},
                        {"ce", "e4"}, {"d1", "a5"}, {"d4", "c4"}, {"db", "e6"}, {"e2", "e0"},
                        {"e7", "f7"}, {"ea", "b9"}, {"ee", "e3"}, {"f1", "a4"}, {"f4", "ba"},
                        {"fb", "e5"},
                        // no row inside
                        {"e9", "e9"}, {"c0", "c0"}, {"a0", "a0"}, {"ff", "ff"}}),
               "|", "|");
}

TEST(EscapeTable, Outside)
{
    expectRows(escapes({{"ab", "df"}, {"bb", "fb"}, {"c4", "8e"}, {"c5", "8f"}, {"c6", "92"},
                        {"c7", "80"}, {"c9", "90"}, {"d1", "a5"}, {"d6", "99"}, {"dc", "9a"},
                        {"df", "e1"}, {"e0", "85"}, {"e1", "9e"}, {"e2", "83"}, {"e3", "d0"},
                        {"e4", "84"}, {"e5", "86"}, {"e6", "91"}, {"e7", "87"}, {"e8", "8a"},
                        {"e9", "82"}, {"ea", "88"}, {"eb", "89"}, {"ec", "8d"}, {"ed", "a1"},
                        {"ee", "8c"}, {"ef", "8b"}, {"f1", "a4"}, {"f2", "95"}, {"f3", "a2"},
                        {"f4", "93"}, {"f6", "94"}, {"f9", "97"}, {"fa", "a3"}, {"fb", "96"},
                        {"fc", "81"},
                        // no row outside
                        {"c0", "c0"}, {"c2", "c2"}, {"f5", "f5"}, {"ff", "ff"}}),
               "", "");
}

} // namespace
