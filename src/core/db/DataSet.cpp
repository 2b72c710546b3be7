/*
 * Holds one row of names per data set and the lookups over it: by enum value, by any term a user
 * or setting may use, and, for the two editable data sets only, as a nullable pointer.
 */
#include "core/db/DataSet.h"

#include <algorithm>

namespace nc {

namespace {

// Rows must follow the order of the DataSet enumerators, since Names indexes this array by the
// enum's value.
constexpr CDataSetNames kNames[] = {
    {DataSet::Collections, "Collections", "Collections", "[Collections]", "CCollectionsSet",
     SetCodeCollections, "SpeciesName"},
    {DataSet::WorkNames, "Work names", "WorkNames", "[WorkNames]", "CWorkNamesSetNC", SetCodeWorkNames,
     "Name"},
    {DataSet::Settings, "Settings", "Settings", "[Settings]", "CSettingsSetNC", SetCodeUnknown, ""},
};

} // namespace

const CDataSetNames& Names(DataSet set) {
    return kNames[static_cast<size_t>(set)];
}

const CDataSetNames* DataTableNames(std::optional<DataSet> set) {
    // An empty optional compares unequal to both, so it yields null before being dereferenced.
    if (set != DataSet::Collections && set != DataSet::WorkNames) return nullptr;
    return &Names(*set);
}

// Example: "[CWorkNamesSetNC]" loses its brackets and then matches the class name.
std::optional<DataSet> DataSetOfTerm(const std::string& term) {
    std::string plain = term;
    if (plain.size() >= 2 && plain.front() == '[' && plain.back() == ']')
        plain = plain.substr(1, plain.size() - 2);
    for (const auto& n : kNames)
        if (plain == n.display || plain == n.table || plain == n.className) return n.set;
    return std::nullopt;
}

} // namespace nc
