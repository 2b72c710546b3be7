/*
 * Builds the texts of a progress report from plain numbers. RemainingSeconds and TakeNewEstimate
 * produce the estimate and decide when it replaces the one shown, RemainingTimeText formats it,
 * and ProgressBarText places that text behind the bar, the percentage and the count. Widths are
 * counted in characters, not bytes, so UTF-8 captions and table names line up on a terminal.
 */
#include "core/port/ProgressTextNC.h"

#include <algorithm>
#include <cmath>

namespace nc {

namespace {

std::string TwoDigits(int value) {
    // Pads to two digits: 5 gives "05", 12 gives "12"; values of 100 or more are not cut.
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Characters as the terminal counts them: UTF-8 continuation bytes take no column.
int Columns(const std::string& text) {
    // Counts every byte that is not of the form 10xxxxxx, so each multi-byte character counts
    // once.
    return static_cast<int>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Returns the first width characters; the cut always falls before a lead byte, so no character is
// split. A text of at most width characters comes back whole.
std::string FirstColumns(const std::string& text, int width) {
    int columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (columns == width) return text.substr(0, i);
        ++columns;
    }
    return text;
}

} // namespace

double RemainingSeconds(double elapsedSeconds, int64_t done, int64_t total) {
    // With done 25 of total 100 after 30 seconds: f = 0.25, 1/f - 1 = 3, and 30 * 3 * 2 = 180
    // seconds.
    if (done <= 0 || total <= 0) return -1;
    // Capped at 1 so that done beyond total gives 0, not a negative time.
    const double f = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    return elapsedSeconds * (1 / f - 1) * 2;
}

bool TakeNewEstimate(double estimate, double shown) {
    // E.g. estimate 700 (over 600, margin 50) against 640 shown: 60 > 50, so the new one is taken;
    // against 660 it is not.
    const double margin = estimate > 3600 ? 200 : estimate > 1800 ? 100 : estimate > 600 ? 50 : 20;
    return estimate < shown || estimate - shown > margin;
}

std::string RemainingTimeText(double seconds) {
    // Beyond 99 hours the estimate says nothing more, and the fields stay two digits wide.
    const double r = std::clamp(seconds, 0.0, 99 * 3600.0 + 59 * 60 + 58);
    const int hours = static_cast<int>(r / 3600);
    const int minutes = static_cast<int>((r - 3600.0 * hours) / 60);
    // The +1 rounds up: 64.3 seconds gives 0 hours, 1 minute, int(4.3) + 1 = 5, "00:01:05"; min
    // keeps the field at 59 or less.
    const int secs = std::min(59, static_cast<int>(r - 3600.0 * hours - 60.0 * minutes) + 1);
    return "remaining time: " + TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
}

std::string ProgressBarText(const ProgressLineNC& line, int width) {
    std::string head = line.caption;
    if (!line.table.empty()) head += (head.empty() ? "" : "  ") + line.table;
    if (line.total <= 0) {
        // Without a total the line shows the elapsed time as hh:mm:ss, the hours capped at 99.
        const int s = static_cast<int>(std::clamp(line.elapsedSeconds, 0.0, 99 * 3600.0));
        const std::string text = head + "  running " + TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) +
                                 ":" + TwoDigits(s % 60);
        return FirstColumns(text, width);
    }
    // done is kept within 0..total, so percent stays within 0..100 and the bar cannot overflow.
    const int64_t done = std::clamp<int64_t>(line.done, 0, line.total);
    const int percent = static_cast<int>(done * 100 / line.total);
    // The padding right-aligns the percentage in three places: "  7%", " 42%", "100%".
    std::string tail = std::string(percent < 10    ? "  "
                                   : percent < 100 ? " "
                                                   : "") +
                       std::to_string(percent) + "%  " + std::to_string(done) + " of " +
                       std::to_string(line.total);
    if (!line.remaining.empty()) tail += "  " + line.remaining;
    // The bar takes what the texts leave, but never less than ten places.
    const int barWidth = std::max(10, width - Columns(head) - Columns(tail) - 6);
    const int filled = static_cast<int>(static_cast<int64_t>(barWidth) * done / line.total);
    const std::string bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '-') + "]";
    // Where the ten-place minimum pushes the line past width, the tail is cut off at width.
    return FirstColumns(head + "  " + bar + "  " + tail, width);
}

} // namespace nc
