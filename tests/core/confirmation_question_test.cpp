// The first line of the confirmations of commands that change many records.
#include "core/app/ConfirmationNC.h"

#include <gtest/gtest.h>

using namespace nc;

// The count is grouped in thousands with commas, and only a count of 1 takes the singular word; 0
// takes the plural.
TEST(CountedQuestion, NamesTheCountGroupedAndItsWord) {
    struct Case {
        int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "Delete all 0 shown records?"},
        {1, "Delete all 1 shown record?"},
        {999, "Delete all 999 shown records?"},
        {4041, "Delete all 4,041 shown records?"},
        {1234567, "Delete all 1,234,567 shown records?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountedQuestion("Delete all", c.count, "shown record", "shown records"), c.text) << c.count;
}
