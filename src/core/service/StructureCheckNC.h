#pragma once
// The structure check: compares a database file with the structure a new database gets
// (tables, relations, fields, indexes) and writes every deviation into a log beside it.
// It never writes to the database.
#include "core/service/ServicePanelsNC.h"

#include <string>

namespace nc {

class CDefinitionReaderNC;
class CUserInteractionNC;

inline constexpr const char* kCheckPanelTitle = "NerivoCollections: Check of the database structure.";
extern const char* const kCheckInformationText;

// Names of the engine's field type codes and field attribute values in the log.
std::string FieldTypeName(int code);
std::string FieldAttributesName(int value);

struct CStructureCheckNC {
    std::string log;
    bool completed = false; // false when a missing table stopped the check
};

// Compares what the reader reads with the expected structure; path only names the file in the log.
CStructureCheckNC CheckStructure(CUserInteractionNC& port, CDefinitionReaderNC& reader,
                                 const std::string& path);

// The first lines of the log of the check of path; a log of a clean structure holds nothing else.
std::string CheckLogHeader(const std::string& path);

// The log of the check of path: path + "_diag.txt".
std::string CheckLogPath(const std::string& path);

// The panel after a file was chosen: "Check database" only for a database of the latest structure.
CServicePanelStateNC CheckPanelOpened(CUserInteractionNC& port, const std::string& path);
// Check database: runs the check on the file, writes the log (to logPath when given, else beside
// the file); answers the panel's text.
std::string CheckDatabaseCommand(CUserInteractionNC& port, const std::string& path, std::string logPath = {});

} // namespace nc
