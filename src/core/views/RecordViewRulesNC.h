#pragma once
// Rules the record views share: a work name that must exist in the pick list,
// a work name that must not be deleted while records use it, and the record an
// empty Collections table gets so that it is never empty.
#include <string>

namespace nc {

class CDatabase;
class CNerivoCollectionsDoc;
class CRecordSet;
class CViewNC;
class CUserInteractionNC;

// Makes sure the work name exists with its pick-list flag set; true when it was added.
bool EnsurePicklistWorkName(CDatabase& db, const std::string& name);

// The answer of every deletion of a work name that Collections records use.
inline constexpr const char* kLinkedWorkNameMessage =
    "In [Collections] exits at least one record\n"
    "with the current species work name.\n"
    "It is not possible to delete a work name in this case.\n";

// True when a Collections record carries the work name: deleting it would take those
// records with it (the relation cascades).
bool WorkNameIsLinked(CDatabase& db, const std::string& name);
// True when a work name that the filter (a WHERE text on WorkNames, empty for all) finds is linked.
bool WorkNamesInFilterAreLinked(CDatabase& db, const std::string& filter);

// What reading the current record again found.
enum class RecordRead { Read, Skipped, Busy };
// Reads the set's current record again before a view shows it or a command works from it.
// A record another program deleted is skipped: a message, the record after it (before it, at
// the end) becomes current and the document's other views hear -8 (Skipped). One that cannot
// be read now, the file being locked by another program, gives Busy after BusyMessage.
RecordRead ReadCurrentRecord(CUserInteractionNC& port, CRecordSet& set, CNerivoCollectionsDoc* doc,
                             CViewNC* sender);
std::string BusyMessage(const std::string& description);

// Adds a Collections record with the values of a new record and the given species
// name (its work name made sure first) through set, and makes it current.
void AddUnspecifiedRecord(CUserInteractionNC& port, CRecordSet& set, const std::string& speciesName);

} // namespace nc
