#pragma once
// Dates of Darwin Core files (eventDate, dateIdentified) read into the program's Date fields:
// yyyymmdd, with 00 for a month or day the value leaves open.
#include <string>
#include <string_view>

namespace nc {

enum class DwcDateRead {
    Empty,       // no value
    Date,        // a plain date: the Date field says all of it
    DateAndMore, // a time, a span, or a form the file's dateFormat names: the start is the Date
    Unreadable,  // no date the program can read; the Date stays empty
};

struct CDwcDateNC {
    DwcDateRead read = DwcDateRead::Empty;
    std::string date; // yyyymmdd; empty unless read is Date or DateAndMore
};

// Reads every ISO 8601 form aggregators write: extended and basic dates (1999-03-07, 19990307,
// 1999-3-7), a month or a year alone, ordinal days (1999-066), times with or without a zone
// (T10:00, T10:00:00Z, T10:00+02:00, or after a blank), and spans (1999-03-07/1999-03-09,
// 1999-03-07/09, 1999/2001). A value that is none of these is read by dateFormat (DD/MM/YYYY,
// MM/DD/YYYY, YYYY-MM-DD, …, as an archive's meta.xml gives it) where one is given.
CDwcDateNC ReadDwcDate(std::string_view value, std::string_view dateFormat = {});

// The Date field of an eventDate: its start when it is a span, without a time; empty when it is
// no date the program can read.
std::string DateOfEventDate(std::string_view eventDate);

} // namespace nc
