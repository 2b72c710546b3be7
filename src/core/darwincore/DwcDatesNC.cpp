/*
 * Reads a Darwin Core date value into eight-digit text, year, month and day, with a part the value
 * leaves open written as zeros, and tells whether the value was a plain date or carried more. ISO
 * forms are tried first. A point is split at "T" or a blank into a day and a time, and a span is
 * split at its slash, where the end may restate only what differs from the start and must not fall
 * before it. Only when ISO reading fails is the layout's date pattern tried.
 */
#include "core/darwincore/DwcDatesNC.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace nc {

namespace {

// A calendar date; month and day are 0 where the value leaves them open.
struct CYmd {
    int year = 0, month = 0, day = 0;
};

bool Digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of at most 9 digits.
int Number(std::string_view s) {
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

std::optional<CYmd> Valid(CYmd d) {
    // Month and day may be 0 for open parts, but a day needs a month, and the year must be at
    // least 1.
    if (d.year < 1 || d.month < 0 || d.month > 12 || d.day < 0) return std::nullopt;
    if (d.day > 0 && (d.month == 0 || d.day > DaysInMonth(d.year, d.month))) return std::nullopt;
    return d;
}

// The day of the year counted through the months: 2000 with 60 gives January 31, then 29 left,
// which is February 29. Beyond the year's last day there is no date.
std::optional<CYmd> OfOrdinal(int year, int ordinal) {
    if (year < 1 || ordinal < 1) return std::nullopt;
    for (int month = 1; month <= 12; ++month) {
        const int days = DaysInMonth(year, month);
        if (ordinal <= days) return CYmd{year, month, ordinal};
        ordinal -= days;
    }
    return std::nullopt;
}

// One or two digits.
bool Short(std::string_view s) {
    return Digits(s) && s.size() <= 2;
}

// Accepts 1999, 19990307, 1999066, 1999-03, 1999-3, 1999-066 and 1999-03-07.
std::optional<CYmd> ReadIsoDay(std::string_view s) {
    if (Digits(s)) {
        if (s.size() == 4) return Valid({Number(s), 0, 0});
        if (s.size() == 8)
            return Valid({Number(s.substr(0, 4)), Number(s.substr(4, 2)), Number(s.substr(6, 2))});
        if (s.size() == 7) return OfOrdinal(Number(s.substr(0, 4)), Number(s.substr(4)));
        return std::nullopt;
    }
    if (s.size() < 6 || !Digits(s.substr(0, 4)) || s[4] != '-') return std::nullopt;
    const int year = Number(s.substr(0, 4));
    const std::string_view rest = s.substr(5);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) {
        if (Short(rest)) return Valid({year, Number(rest), 0}); // 1999-03, 1999-3
        if (rest.size() == 3 && Digits(rest)) return OfOrdinal(year, Number(rest));
        return std::nullopt;
    }
    const std::string_view month = rest.substr(0, dash), day = rest.substr(dash + 1);
    if (!Short(month) || !Short(day)) return std::nullopt;
    const int m = Number(month), d = Number(day);
    // A month or day written as 0 would otherwise pass Valid as an open part.
    if (m == 0 || d == 0) return std::nullopt;
    return Valid({year, m, d});
}

// hh, hh:mm, hh:mm:ss with a fraction, or hhmm[ss]; then Z, ±hh, ±hh:mm or ±hhmm.
bool ReadIsoTime(std::string_view t) {
    // The zone is removed first. A time has no sign of its own, so the last sign begins the zone,
    // whose hours may reach 14.
    if (t.ends_with('Z')) {
        t.remove_suffix(1);
    } else if (const size_t sign = t.find_last_of("+-"); sign != std::string_view::npos) {
        std::string_view zone = t.substr(sign + 1);
        t = t.substr(0, sign);
        std::string plain;
        for (char c : zone)
            if (c != ':') plain += c;
        if (!Digits(plain) || (plain.size() != 2 && plain.size() != 4)) return false;
        if (Number(plain.substr(0, 2)) > 14 || (plain.size() == 4 && Number(plain.substr(2)) > 59))
            return false;
    }
    // The fraction must be digits and is dropped: "12:30:15.5" is checked as "12:30:15".
    if (const size_t fraction = t.find_first_of(".,"); fraction != std::string_view::npos) {
        if (!Digits(t.substr(fraction + 1))) return false;
        t = t.substr(0, fraction);
    }
    std::string plain;
    // A colon must follow an even number of digits and must not end the time: "12:30" becomes
    // "1230", while "1:30" is refused.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ':') {
            if (i == 0 || (plain.size() % 2) != 0 || i + 1 == t.size()) return false;
            continue;
        }
        plain += t[i];
    }
    if (!Digits(plain) || plain.size() % 2 != 0 || plain.size() > 6) return false;
    const int hours = Number(plain.substr(0, 2));
    const int minutes = plain.size() >= 4 ? Number(plain.substr(2, 2)) : 0;
    const int seconds = plain.size() >= 6 ? Number(plain.substr(4, 2)) : 0;
    // 24:00:00 is taken as the end of a day, and seconds may reach 60.
    if (hours == 24) return minutes == 0 && seconds == 0;
    return hours < 24 && minutes < 60 && seconds <= 60;
}

// A date with an optional time after "T" or a blank; timed tells whether it had one.
std::optional<CYmd> ReadIsoPoint(std::string_view s, bool& timed) {
    // With no separator, substr(0, npos) passes the whole value as the day.
    const size_t t = s.find_first_of("T ");
    timed = t != std::string_view::npos;
    if (timed && !ReadIsoTime(s.substr(t + 1))) return std::nullopt;
    return ReadIsoDay(s.substr(0, t));
}

// The end of a span: a whole date, or what differs from the start (1999-03-07/09, 1999-03-07/04-02).
std::optional<CYmd> ReadSpanEnd(std::string_view s, const CYmd& start) {
    bool timed = false;
    // A whole date is tried first, so an end like "1999-04-02" stands by itself.
    if (auto whole = ReadIsoPoint(s, timed)) return whole;
    // "1999-03-07/09" ends on 1999-03-09 and "1999-03-07/04-02" on 1999-04-02. After a month-only
    // start, "1999-03/05" ends on 1999-05.
    if (start.day > 0) {
        if (Short(s)) return Valid({start.year, start.month, Number(s)});
        const size_t dash = s.find('-');
        if (dash != std::string_view::npos && Short(s.substr(0, dash)) && Short(s.substr(dash + 1)))
            return Valid({start.year, Number(s.substr(0, dash)), Number(s.substr(dash + 1))});
    } else if (start.month > 0 && Short(s)) {
        return Valid({start.year, Number(s), 0});
    }
    return std::nullopt;
}

// Only parts both dates have are compared, so 1999-03 and 1999-03-07 are neither before the other.
bool Before(const CYmd& a, const CYmd& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month && b.month && a.month != b.month) return a.month < b.month;
    return a.month && b.month && a.day && b.day && a.day < b.day;
}

// The value read by a pattern of YYYY, MM, DD (M and D alike) and literal characters.
std::optional<CYmd> ReadByFormat(std::string_view value, std::string_view format) {
    CYmd d;
    bool hasYear = false;
    size_t j = 0;
    // Takes as many digits as it can, up to most, and fails when fewer than least are there.
    auto digits = [&](size_t least, size_t most, int& into) {
        size_t n = 0;
        while (n < most && j + n < value.size() && value[j + n] >= '0' && value[j + n] <= '9')
            ++n;
        if (n < least) return false;
        into = Number(value.substr(j, n));
        j += n;
        return true;
    };
    for (size_t i = 0; i < format.size();) {
        const std::string_view rest = format.substr(i);
        auto starts = [&](std::string_view token) {
            if (rest.size() < token.size()) return false;
            for (size_t k = 0; k < token.size(); ++k)
                if ((rest[k] & ~0x20) != token[k]) return false;
            return true;
        };
        if (starts("YYYY")) {
            if (!digits(4, 4, d.year)) return std::nullopt;
            hasYear = true;
            i += 4;
        } else if (starts("MM") || starts("DD")) {
            // One or two digits are accepted either way, so "3/7/1999" is read by "MM/DD/YYYY".
            if (!digits(1, 2, starts("MM") ? d.month : d.day)) return std::nullopt;
            i += 2;
        } else if (starts("M") || starts("D")) {
            if (!digits(1, 2, starts("M") ? d.month : d.day)) return std::nullopt;
            i += 1;
        } else if (starts("Y")) {
            return std::nullopt; // a year of two digits names no century
        } else {
            if (j >= value.size() || value[j] != format[i]) return std::nullopt;
            ++i;
            ++j;
        }
    }
    // The whole value must be consumed, and a year is required.
    if (!hasYear || j != value.size()) return std::nullopt;
    if (d.day > 0 && d.month == 0) return std::nullopt;
    return Valid(d);
}

std::string DateText(const CYmd& d) {
    // Years are always four digits here, so the text is eight characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

} // namespace

// Blanks and tabs around the value are trimmed. An empty value gives a default-made result.
CDwcDateNC ReadDwcDate(std::string_view value, std::string_view dateFormat) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    if (value.empty()) return {};
    const size_t slash = value.find('/');
    bool timed = false;
    std::optional<CYmd> start = ReadIsoPoint(value.substr(0, slash), timed);
    if (start && slash != std::string_view::npos) {
        const std::string_view endText = value.substr(slash + 1);
        const std::optional<CYmd> end =
            endText.find('/') == std::string_view::npos ? ReadSpanEnd(endText, *start) : std::nullopt;
        if (!end || Before(*end, *start)) start.reset();
    }
    if (start) {
        // The result is a plain Date only when the value has neither a time nor a span.
        const bool plain = !timed && slash == std::string_view::npos;
        return {plain ? DwcDateRead::Date : DwcDateRead::DateAndMore, DateText(*start)};
    }
    // The pattern is tried only after ISO fails: "07.03.1999" with "DD.MM.YYYY" gives "19990307",
    // read as DateAndMore.
    if (!dateFormat.empty())
        if (const auto formatted = ReadByFormat(value, dateFormat))
            return {DwcDateRead::DateAndMore, DateText(*formatted)};
    return {DwcDateRead::Unreadable, {}};
}

// The start date's text with no pattern; for an unreadable value it is empty.
std::string DateOfEventDate(std::string_view eventDate) {
    return ReadDwcDate(eventDate).date;
}

} // namespace nc
