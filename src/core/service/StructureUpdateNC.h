#pragma once
// The structure update: brings a database of an older structure version to the latest one
// in place, after a backup copy, one version step at a time. Between a step's start and its
// target version the file is marked "invalid", so a step that fails or is cut off leaves a
// file that identification explains.
#include "core/service/ServicePanelsNC.h"

#include <functional>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CUserInteractionNC;

inline constexpr const char* kUpdatePanelTitle = "NerivoCollections: Update of database structure.";
extern const char* const kUpdateInformationText;

struct CVersionStepNC {
    const char* from;
    const char* to;
};
// The chain of steps, oldest first.
const std::vector<CVersionStepNC>& VersionChain();

// Sets the Content of the first DBSTRUCTURE row of Settings; false (with the message) without one.
bool SetStructureVersion(CUserInteractionNC& port, CDatabase& db, const std::string& version);

// The work of the step 20100114 -> 20270101 on an open file of version 20100114, without backup,
// version mark or progress of its own: the fields of version 20270101 added in one transaction,
// every record given an occurrence identifier of its own.
bool AddPublishingFields(CUserInteractionNC& port, CDatabase& db);

// Receives each text the panel's text area shows while the update runs.
using UpdateInfoFn = std::function<void(const std::string&)>;

// The update of path from its version to the latest: false when nothing was done or a step failed
// (a failed step leaves the file "invalid"; a stop puts the backup copy back in its place).
bool UpdateStructure(CUserInteractionNC& port, const std::string& path, const UpdateInfoFn& info);

// The panel after a file was chosen: "Update database" only for a database that is not current.
CServicePanelStateNC UpdatePanelOpened(CUserInteractionNC& port, const std::string& path);
// Update database: asks, updates, identifies again; the text the panel ends with (empty after No).
std::string UpdateDatabaseCommand(CUserInteractionNC& port, const std::string& path,
                                  const UpdateInfoFn& info);

// A database just converted from a Jet file, of the older structure version `version`: the
// update is offered at once (with its question and backup); answers the identification result.
std::string OfferUpdateOfConverted(CUserInteractionNC& port, const std::string& path,
                                   const std::string& version);

} // namespace nc
