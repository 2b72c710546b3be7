#pragma once
// The names of the two data sets in their several forms, set codes, parallel
// sets and the species list.
#include <memory>
#include <string>
#include <vector>

namespace nc {

class CRecordSet;
class CUserInteractionNC;

enum class SetTermForm { DisplayName, TableName, BracketedTable, ClassName };

constexpr int SetCodeCollections = 28;
constexpr int SetCodeWorkNames = 29;
constexpr int SetCodeUnknown = 255;

// Converts any accepted term ("Collections", "[Work names]", "CWorkNamesSetNC", ...) to
// the wanted form; an unknown term is shown and returned without brackets.
std::string ConvertSetTerm(CUserInteractionNC& port, const std::string& term, SetTermForm wanted);
// 28 for Collections, 29 for WorkNames, 255 (with a message) otherwise.
int SetCode(CUserInteractionNC& port, const std::string& term);
// The class name of a set object: "CCollectionsSet", "CWorkNamesSetNC", "CSettingsSetNC" or "".
std::string SetClassName(const CRecordSet& set);

// A new, unopened set of the same class as set; none (after a message) for other classes.
std::unique_ptr<CRecordSet> CreateParallelSet(CUserInteractionNC& port, const CRecordSet& set);

// Clears the set's filter, sorts it by its name field, and lists every non-empty name in order.
void FillSpeciesList(CUserInteractionNC& port, CRecordSet& set, std::vector<std::string>& list);

} // namespace nc
