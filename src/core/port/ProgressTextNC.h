#pragma once
// The texts of a progress report: the remaining-time estimate of the long runs and
// the one-line bar the command-line tool draws on a terminal.
#include <cstdint>
#include <string>

namespace nc {

// Seconds still to go after done of total in elapsed seconds: twice the linear
// extrapolation, since the first records of a run are the quick ones. Negative while
// there is nothing to estimate from (nothing done yet, or no known total).
double RemainingSeconds(double elapsedSeconds, int64_t done, int64_t total);

// Whether a new estimate replaces the one shown: at once when it is lower, and when it
// is higher only by more than a margin that grows with the time left, so the text does
// not jump back and forth.
bool TakeNewEstimate(double estimate, double shown);

// "remaining time: 00:01:05" (hours, minutes and seconds, the seconds rounded up).
std::string RemainingTimeText(double seconds);

struct ProgressLineNC {
    std::string caption;
    std::string table;
    int64_t done = 0;
    int64_t total = 0; // 0: not known
    double elapsedSeconds = 0;
    std::string remaining; // the remaining-time text; empty while there is none
};

// One line of at most width characters: caption, table, bar, percentage, count and
// remaining time; without a known total, the time the command has been running.
std::string ProgressBarText(const ProgressLineNC& line, int width);

} // namespace nc
