// The sparse cell table.
#include "core/lists/CTableau.h"

#include <gtest/gtest.h>

namespace nc::test {

// A cell never written reads as empty text, zero, a default rect, false or a null table. Negative
// rows and columns are ordinary keys, as the header row -1 shows.
TEST(CTableau, UnwrittenCellsHaveDefaultsAndRowMinusOneIsARow) {
    CTableau t;
    EXPECT_EQ(t.GetText(3, 4), "");
    EXPECT_EQ(t.GetNumber(3, 4), 0);
    EXPECT_EQ(t.GetColour(3, 4), 0u);
    EXPECT_EQ(t.GetRect(3, 4), CCellRect{});
    EXPECT_FALSE(t.GetFlag(3, 4));
    EXPECT_EQ(t.GetReal(3, 4), 0.0);
    EXPECT_EQ(t.GetTable(3, 4), nullptr);

    t.SetText(-1, 0, "Header");
    t.SetText(0, 1, "b");
    t.SetText(0, 0, "a");
    t.SetNumber(-1, 0, 2);
    t.SetColour(0, 0, 0xffffff);
    t.SetRect(0, 1, {0, 16, 150, 32});
    CTableau nested;
    t.SetTable(1, 1, &nested);
    EXPECT_EQ(t.GetText(-1, 0), "Header");
    EXPECT_EQ(t.GetNumber(-1, 0), 2);
    EXPECT_EQ(t.GetRect(0, 1).right, 150);
    EXPECT_EQ(t.GetTable(1, 1), &nested);
    t.SetText(0, 0, "overwritten");
    // Keys run by row, then column.
    std::vector<std::string> order;
    // With keys ordered by row and then column, row -3 comes before the header. In row 2, column
    // -1 comes before column 0.
    t.SetText(-3, 2, "before the header");
    t.SetText(2, -1, "left of column 0");
    t.SetText(2, 0, "row 2");
    t.ForEachText([&](const CTableau::Key&, std::string_view text) { order.emplace_back(text); });
    EXPECT_EQ(order, (std::vector<std::string>{"before the header", "Header", "overwritten", "b",
                                               "left of column 0", "row 2"}));
    // The highest row written is 2. Row 1 counts although no text was put in it, and it reads as
    // empty.
    EXPECT_EQ(t.TextRows(), 3);
    EXPECT_EQ(t.GetText(2, -1), "left of column 0");
    EXPECT_EQ(t.GetText(1, 1), ""); // a row made by a longer one, never written
    // A table rewritten many times over, as the rows a list window shows, keeps every text.
    for (int pass = 0; pass < 2000; ++pass)
        for (int c = 0; c < 3; ++c)
            t.SetText(5, c, std::string(static_cast<size_t>(pass % 50 + c), static_cast<char>('a' + c)));
    // The last pass is 1999, so column 2 holds 1999 % 50 + 2 = 51 copies of 'c'. The earlier texts
    // in other rows must be untouched.
    EXPECT_EQ(t.GetText(5, 2), std::string(1999 % 50 + 2, 'c'));
    EXPECT_EQ(t.GetText(-1, 0), "Header");
    EXPECT_EQ(t.GetText(2, -1), "left of column 0");
    // Clear removes every kind of cell, colours as well as texts.
    t.Clear();
    EXPECT_EQ(t.GetText(-1, 0), "");
    EXPECT_EQ(t.GetColour(0, 0), 0u);
    EXPECT_FALSE(t.HasTexts());
    EXPECT_EQ(t.TextRows(), 0);
}

} // namespace nc::test
