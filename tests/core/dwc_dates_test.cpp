// Dates of Darwin Core files: every ISO 8601 form aggregators write, spans and times told
// apart from plain dates, and what cannot be read never taken for a date.
#include "core/darwincore/DwcDatesNC.h"

#include <gtest/gtest.h>

namespace nc::test {
namespace {

TEST(DwcDates, EveryFormAggregatorsWriteIsRead) {
    using R = DwcDateRead;
    struct Case {
        const char* value;
        const char* dateFormat;
        R read;
        const char* date;
    } cases[] = {
        {"", "", R::Empty, ""},
        {"  ", "", R::Empty, ""},
        // plain dates, extended and basic, one-digit parts, a month or a year alone, ordinal days
        {"1999-03-07", "", R::Date, "19990307"},
        {" 1999-03-07 ", "", R::Date, "19990307"},
        {"19990307", "", R::Date, "19990307"},
        {"1999-3-7", "", R::Date, "19990307"},
        {"1999-03-7", "", R::Date, "19990307"},
        {"1999-03", "", R::Date, "19990300"},
        {"1999-3", "", R::Date, "19990300"},
        {"1999", "", R::Date, "19990000"},
        {"1999-066", "", R::Date, "19990307"},
        {"2000-066", "", R::Date, "20000306"}, // a leap year
        {"1999066", "", R::Date, "19990307"},
        {"1999-365", "", R::Date, "19991231"},
        {"2000-02-29", "", R::Date, "20000229"},
        // times, with and without a zone, after "T" or a blank
        {"1999-03-07T10:00", "", R::DateAndMore, "19990307"},
        {"1999-03-07T10:00:00Z", "", R::DateAndMore, "19990307"},
        {"1999-03-07T10:00+02:00", "", R::DateAndMore, "19990307"},
        {"1999-03-07T10:00:00.250-05:00", "", R::DateAndMore, "19990307"},
        {"1999-03-07T1000+0200", "", R::DateAndMore, "19990307"},
        {"1999-03-07 10:00:00", "", R::DateAndMore, "19990307"},
        {"1974-08-21T00:00:00", "", R::DateAndMore, "19740821"},
        {"19990307T101500Z", "", R::DateAndMore, "19990307"},
        // spans: the start is the date
        {"1999-03-07/1999-03-09", "", R::DateAndMore, "19990307"},
        {"1999-03-07/09", "", R::DateAndMore, "19990307"},
        {"1999-03-07/04-02", "", R::DateAndMore, "19990307"},
        {"1999-03/1999-04", "", R::DateAndMore, "19990300"},
        {"1999-03/04", "", R::DateAndMore, "19990300"},
        {"1999/2001", "", R::DateAndMore, "19990000"},
        {"1999-03-07T08:00/1999-03-07T17:00", "", R::DateAndMore, "19990307"},
        // not dates
        {"07/03/1999", "", R::Unreadable, ""},
        {"spring 1999", "", R::Unreadable, ""},
        {"1999-02-30", "", R::Unreadable, ""},
        {"1900-02-29", "", R::Unreadable, ""},
        {"1999-13", "", R::Unreadable, ""},
        {"1999-00-07", "", R::Unreadable, ""},
        {"1999-366", "", R::Unreadable, ""},
        {"0000", "", R::Unreadable, ""},
        {"99-03-07", "", R::Unreadable, ""},
        {"199903", "", R::Unreadable, ""},
        {"March 1999", "", R::Unreadable, ""},
        {"1999-03-07T25:00", "", R::Unreadable, ""},
        {"1999-03-07T10:60", "", R::Unreadable, ""},
        {"1999-03-07T", "", R::Unreadable, ""},
        {"1999-03-09/1999-03-07", "", R::Unreadable, ""}, // ends before it starts
        {"1999-03-07/1999-02-30", "", R::Unreadable, ""},
        {"1999-03-07/", "", R::Unreadable, ""},
        {"1999/2001/2003", "", R::Unreadable, ""},
        // the archive's dateFormat reads what ISO does not
        {"07/03/1999", "DD/MM/YYYY", R::DateAndMore, "19990307"},
        {"7/3/1999", "DD/MM/YYYY", R::DateAndMore, "19990307"},
        {"03/07/1999", "MM/DD/YYYY", R::DateAndMore, "19990307"},
        {"07.03.1999", "dd.mm.yyyy", R::DateAndMore, "19990307"},
        {"1999-03-07", "YYYY-MM-DD", R::Date, "19990307"},
        {"31/02/1999", "DD/MM/YYYY", R::Unreadable, ""},
        {"07/03/99", "DD/MM/YY", R::Unreadable, ""},
        {"spring 1999", "DD/MM/YYYY", R::Unreadable, ""},
        {"07/03/1999 x", "DD/MM/YYYY", R::Unreadable, ""},
    };
    for (const Case& c : cases) {
        const CDwcDateNC d = ReadDwcDate(c.value, c.dateFormat);
        EXPECT_EQ(d.read, c.read) << c.value << " | " << c.dateFormat;
        EXPECT_EQ(d.date, c.date) << c.value << " | " << c.dateFormat;
        if (!*c.dateFormat) {
            EXPECT_EQ(DateOfEventDate(c.value), c.date) << c.value;
        }
    }
}

} // namespace
} // namespace nc::test
