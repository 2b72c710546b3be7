#pragma once
// Which of the program's tables a record set, a filter or a settings section
// belongs to, and every name that table goes by. The one place that knows them:
// code asks a record set for its Kind() and looks the names up here.
#include <optional>
#include <string>

namespace nc {

enum class DataSet { Collections, WorkNames, Settings };

struct CDataSetNames {
    DataSet set;
    const char* display;   // "Work names": what the user reads
    const char* table;     // "WorkNames": also the word of the filter settings' keys
    const char* bracketed; // "[WorkNames]"
    const char* className; // "CWorkNamesSetNC": also the word of the sort and jump settings' sections
    int code;              // set code: 28, 29, and 255 for a set without one
    const char* nameField; // the field holding the name a record is known by ("" if none)
};

inline constexpr int SetCodeCollections = 28;
inline constexpr int SetCodeWorkNames = 29;
inline constexpr int SetCodeUnknown = 255;

const CDataSetNames& Names(DataSet set);
// The names of the two data sets that records are edited in (Collections, WorkNames);
// none for the Settings table or a set over any other source.
const CDataSetNames* DataTableNames(std::optional<DataSet> set);
// Any name a data set goes by (display name, table name, with or without brackets, class name).
std::optional<DataSet> DataSetOfTerm(const std::string& term);

} // namespace nc
