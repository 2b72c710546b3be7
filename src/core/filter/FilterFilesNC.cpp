/*
 * Reads a filter file into an entry table, getting its lines from ReadTextFileLines and handing
 * each line to ParseEntryList. Each line is checked according to the criterion slot. For the first
 * slot, every line is checked for the encoding mark and for its length before parsing, and any
 * failure shows a message and stops the whole read. For the second slot, a line longer than 79
 * characters is cut and ends the reading. New entries are appended at index rows, and rows grows
 * by one for each entry.
 */
#include "core/filter/FilterFilesNC.h"

#include "core/filter/TextFileLinesNC.h"
#include "core/port/CUserInteractionNC.h"

#include <vector>

namespace nc {

bool ReadFilterFile(CUserInteractionNC& port, const std::string& path, CriterionSlot slot, FilterKind kind,
                    CTableau& entries, int& rows) {
    const bool first = slot == CriterionSlot::First, extended = kind == FilterKind::Extended;
    std::vector<CTextLine> lines;
    switch (ReadTextFileLines(path, lines)) {
    case TextFileRead::IsDirectory:
        port.ShowMessage("Error: " + path + " is a directory, not a filter file!");
        return false;
    case TextFileRead::CannotOpen:
        port.ShowMessage("Error: " + path + "-File do not exist!");
        return false;
    case TextFileRead::Ok:
        break;
    }
    // rows may already be non-zero on entry, so only the entries added by this file are compared
    // at the end.
    const int rowsBefore = rows;
    for (const CTextLine& l : lines) {
        const bool terminated = l.terminated;
        const std::string& line = l.text;
        if (first) {
            if (l.startsWithFF) {
                port.ShowMessage(std::string(extended ? "Error 198592: " : "Error 298592: ") +
                                 "NerivoBase expects the filter file in ANSI-Format.\n"
                                 "The current filter file probably contains UNICODE characters.\n"
                                 "Please save your file in ANSI-Format.\n"
                                 "For instance: The Microsoft Notepad-Editor will do this\n"
                                 "if you execute a 'Save as' action and choose the 'Code'-Option in\n"
                                 "the printer dialog.\n");
                return false;
            }
            // The length counts characters, not bytes, and the line break counts as one, so a
            // terminated line of 999 characters is already refused.
            if (Utf8Length(line) + (terminated ? 1 : 0) >= 1000) {
                port.ShowMessage(std::string(extended ? "Error 426287: " : "Error 526287: ") +
                                 "The filter file contains lines with more than 1000 characters.\n"
                                 "NerivoBase cannot interpret such long lines.");
                return false;
            }
            // Empty lines add nothing. A non-empty line may add several entries separated by
            // semicolons.
            if (!line.empty()) ParseEntryList(port, line, entries, rows);
        } else {
            if (Utf8Length(line) > 79) {
                // A longer line is cut after 79 characters and ends the reading.
                size_t bytes = 0, chars = 0;
                // Each step passes one lead byte and then skips UTF-8 continuation bytes
                // (10xxxxxx), so the cut never splits a character; bytes ends just after the 79th
                // character.
                while (bytes < line.size() && chars < 79) {
                    ++bytes;
                    while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80)
                        ++bytes;
                    ++chars;
                }
                ParseEntryList(port, line.substr(0, bytes), entries, rows);
                break;
            }
            if (!line.empty()) ParseEntryList(port, line, entries, rows);
        }
    }
    // A file without entries would filter nothing and so select every record.
    if (rows == rowsBefore) {
        port.ShowMessage("Error: The filter file " + path + " contains no entries.");
        return false;
    }
    return true;
}

} // namespace nc
