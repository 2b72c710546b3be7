#pragma once
// Rules the record views share: a work name that must exist in the pick list,
// and the record an empty Collections table gets so that it is never empty.
#include <string>

namespace nc {

class CDatabase;
class CRecordSet;
class CUserInteractionNC;

// Makes sure the work name exists with its pick-list flag set; true when it was added.
bool EnsurePicklistWorkName(CDatabase& db, const std::string& name);

// Adds a Collections record with the values of a new record and the given species
// name (its work name made sure first) through set, and makes it current.
void AddUnspecifiedRecord(CUserInteractionNC& port, CRecordSet& set, const std::string& speciesName);

} // namespace nc
