// The texts the command-line tool writes for scripts and on a terminal.
#include "core/lists/CsvText.h"
#include "core/port/ProgressTextNC.h"

#include <gtest/gtest.h>

#include <string>

namespace nc::test {

TEST(CsvText, QuotesWhatRfc4180Asks) {
    struct Case {
        std::string value;
        std::string field;
    };
    const Case cases[] = {
        {"Abrus", "Abrus"},
        {"", ""},
        {"a;b", "a;b"},                       // our own separator is plain text here
        {"a,b", "\"a,b\""},                   // the separator
        {"say \"hi\"", "\"say \"\"hi\"\"\""}, // inner quotes doubled
        {"\"", "\"\"\"\""},                   // a quote alone
        {"line\nnext", "\"line\nnext\""},     // a line feed
        {"line\r\nnext", "\"line\r\nnext\""}, // a line end kept as it is
        {"cr\ronly", "\"cr\ronly\""},         // a carriage return
        {" blank ", " blank "},               // blanks are part of the value
        {"Gen\xC3\xA8ve", "Gen\xC3\xA8ve"},   // UTF-8 untouched
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.value), c.field) << c.value;
}

TEST(CsvText, RowJoinsWithCommasAndEndsWithCrLf) {
    EXPECT_EQ(CsvRow({"ID", "Locality", "Note"}), "ID,Locality,Note\r\n");
    EXPECT_EQ(CsvRow({"1", "a,b", ""}), "1,\"a,b\",\r\n");
    EXPECT_EQ(CsvRow({""}), "\r\n");
    EXPECT_EQ(CsvRow({}), "\r\n");
}

TEST(ProgressText, RemainingTimeIsTwiceTheLinearExtrapolation) {
    EXPECT_DOUBLE_EQ(RemainingSeconds(10, 250, 1000), 60); // a quarter in 10 s: 30 s more, doubled
    EXPECT_DOUBLE_EQ(RemainingSeconds(10, 1000, 1000), 0);
    EXPECT_DOUBLE_EQ(RemainingSeconds(10, 2000, 1000), 0); // a count past the total is the end
    EXPECT_LT(RemainingSeconds(10, 0, 1000), 0);           // nothing to estimate from yet
    EXPECT_LT(RemainingSeconds(10, 5, 0), 0);              // no total known
}

TEST(ProgressText, RemainingTimeText) {
    struct Case {
        double seconds;
        std::string text;
    };
    const Case cases[] = {
        {0, "remaining time: 00:00:01"},
        {0.4, "remaining time: 00:00:01"},
        {65, "remaining time: 00:01:06"},
        {59.5, "remaining time: 00:00:59"}, // the seconds are capped, not carried
        {3725, "remaining time: 01:02:06"},
        {1e12, "remaining time: 99:59:59"}, // a wild early estimate keeps its width
        {-3, "remaining time: 00:00:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemainingTimeText(c.seconds), c.text) << c.seconds;
}

TEST(ProgressText, NewEstimateTakenWhenLowerOrClearlyHigher) {
    struct Case {
        double estimate;
        double shown;
        bool taken;
    };
    const Case cases[] = {
        {100, 1.7976931348623157e308, true}, // the first estimate
        {99, 100, true},
        {115, 100, false}, // up by less than 20 s
        {121, 100, true},
        {640, 600, false}, // over 600 s the margin is 50 s
        {651, 600, true},
        {1890, 1800, false}, // over 1800 s it is 100 s
        {1901, 1800, true},
        {3790, 3600, false}, // over 3600 s it is 200 s
        {3801, 3600, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TakeNewEstimate(c.estimate, c.shown), c.taken) << c.estimate << " over " << c.shown;
}

TEST(ProgressText, BarLine) {
    struct Case {
        ProgressLineNC line;
        int width;
        std::string text;
    };
    const Case cases[] = {
        {{"Select records", "Collections", 250, 1000, 10, "remaining time: 00:01:01"},
         100,
         "Select records  Collections  [######------------------]   25%  250 of 1000  remaining time: "
         "00:01:01"},
        {{"Mark", "", 1000, 1000, 3, ""}, 40, "Mark  [############]  100%  1000 of 1000"},
        {{"Mark", "", 0, 1000, 0, ""}, 40, "Mark  [---------------]    0%  0 of 1000"},
        // a count past the total is drawn as the end
        {{"Mark", "", 1500, 1000, 3, ""}, 40, "Mark  [############]  100%  1000 of 1000"},
        // too narrow: the bar keeps ten places and the line is cut at the width
        {{"Delete all duplicates", "Collections", 5, 10, 1, ""},
         40,
         "Delete all duplicates  Collections  [###"},
        // no total: how long it has been running
        {{"exec", "x.mdb", 123456, 0, 3725.9, ""}, 80, "exec  x.mdb  running 01:02:05"},
        {{"query", "x.mdb", 1, 0, 0, ""}, 12, "query  x.mdb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressBarText(c.line, c.width), c.text) << c.line.caption;
        EXPECT_LE(ProgressBarText(c.line, c.width).size(), static_cast<size_t>(c.width));
    }
}

TEST(ProgressText, BarLineCountsCharactersNotBytes) {
    // "Genève" is six characters in seven bytes: the line is cut after 12 characters.
    const std::string text = ProgressBarText({"Gen\xC3\xA8ve", "", 1, 2, 0, ""}, 12);
    EXPECT_EQ(text, "Gen\xC3\xA8ve  [###");
}

} // namespace nc::test
