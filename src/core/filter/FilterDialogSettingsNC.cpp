/*
 * Maps the filter dialog's model to and from a settings section, and records which filter kind is
 * in force on a data set. Each of the two groups owns six keys of kKeys, starting at index 0 for
 * the first group and 9 for the second. Indices 6 to 8 are the three connection radios, which are
 * read and written by name rather than through the array. Loading a section that was stored from a
 * model gives back the same groups and connection. The title and the combo lists are never stored,
 * so a loaded model has them empty.
 */
#include "core/filter/FilterDialogSettingsNC.h"

#include "core/app/CSettingsStoreNC.h"

namespace nc {

namespace {

// The order matters: a group's base index plus 0 to 5 picks set, field, criterion, negation,
// from-file flag and file name, so group one uses entries 0 to 5 and group two entries 9 to 14.
const char* const kKeys[15] = {"ComboBoxSetOne",    "ComboBoxFieldOne",  "EditFilterOne",    "CheckNotOne",
                               "CheckInputFileOne", "EditFileOne",       "RadioNo",          "RadioAnd",
                               "RadioOr",           "ComboBoxSetTwo",    "ComboBoxFieldTwo", "EditFilterTwo",
                               "CheckNotTwo",       "CheckInputFileTwo", "EditFileTwo"};

} // namespace

std::string FilterSection(const std::string& kind, const std::string& word) {
    return kind + word;
}

void StoreFilterInForce(CSettingsStoreNC& settings, const std::string& word, const std::string& kind,
                        const std::string& text) {
    // The KindOf entry holds kind plus word, which is also the key of the text written next and
    // the name of the dialog section; for example, FilterStandard and Collections give
    // FilterStandardCollections.
    settings.WriteText("FilterCriterion", "Filter" + word + "KindOf", kind + word);
    // FilterNo stores an empty text, whatever text is passed.
    settings.WriteText("FilterCriterion", kind + word, kind == "FilterNo" ? std::string() : text);
}

CFilterDialogModel LoadFilterDialog(CSettingsStoreNC& s, const std::string& section) {
    CFilterDialogModel m;
    for (int g = 0; g < 2; ++g) {
        const int k = g == 0 ? 0 : 9;
        CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        grp.table = s.GetInt(section, kKeys[k], 0);
        grp.field = s.GetInt(section, kKeys[k + 1], 0);
        grp.criterion = s.GetText(section, kKeys[k + 2], "");
        grp.negate = s.GetText(section, kKeys[k + 3], "false") == "true";
        grp.fromFile = s.GetText(section, kKeys[k + 4], "false") == "true";
        grp.file = s.GetText(section, kKeys[k + 5], "");
    }
    // A selected radio is stored as 0 and the others as -1. When neither And nor Or reads 0,
    // including when the keys are missing, the connection is No.
    if (s.GetInt(section, "RadioAnd", -1) == 0)
        m.connection = FilterConnection::And;
    else if (s.GetInt(section, "RadioOr", -1) == 0)
        m.connection = FilterConnection::Or;
    else
        m.connection = FilterConnection::No;
    return m;
}

void StoreFilterDialog(CSettingsStoreNC& s, const std::string& section, const CFilterDialogModel& m) {
    for (int g = 0; g < 2; ++g) {
        const int k = g == 0 ? 0 : 9;
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        s.WriteInt(section, kKeys[k], grp.table);
        s.WriteInt(section, kKeys[k + 1], grp.field);
        s.WriteText(section, kKeys[k + 2], grp.criterion);
        s.WriteText(section, kKeys[k + 3], grp.negate ? "true" : "false");
        s.WriteText(section, kKeys[k + 4], grp.fromFile ? "true" : "false");
        s.WriteText(section, kKeys[k + 5], grp.file);
    }
    s.WriteInt(section, "RadioNo", m.connection == FilterConnection::No ? 0 : -1);
    s.WriteInt(section, "RadioAnd", m.connection == FilterConnection::And ? 0 : -1);
    s.WriteInt(section, "RadioOr", m.connection == FilterConnection::Or ? 0 : -1);
}

} // namespace nc
