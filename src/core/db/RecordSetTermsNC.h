#pragma once
// Set codes, parallel sets and the species list of the two data sets.
#include "core/db/DataSet.h"

#include <memory>
#include <string>
#include <vector>

namespace nc {

class CRecordSet;
class CUserInteractionNC;

// 28 for Collections, 29 for WorkNames, 255 (with a message) otherwise.
int SetCode(CUserInteractionNC& port, const std::string& term);

// A new, unopened set of the same data set as set; none (after a message) for other sets.
std::unique_ptr<CRecordSet> CreateParallelSet(CUserInteractionNC& port, const CRecordSet& set);

// Clears the set's filter, sorts it by its name field, and lists every non-empty name in order.
void FillSpeciesList(CUserInteractionNC& port, CRecordSet& set, std::vector<std::string>& list);

} // namespace nc
