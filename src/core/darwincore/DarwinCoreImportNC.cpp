// The import half of the Darwin Core module: occurrence files and archives into Collections.
#include "core/darwincore/DarwinCoreNC.h"
#include "core/darwincore/DwcArchiveNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/darwincore/DwcDatesNC.h"
#include "core/darwincore/DwcNamesNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/FieldRulesNC.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/filter/TextFileLinesNC.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace nc {

namespace {

constexpr const char* kCaption = "Darwin Core import";

// The keywords of the import's columns, in the order CDarwinCoreRows fills them.
enum Column {
    CSpecies,
    COriginal,
    CFamily,
    CGenus,
    CEpithet,
    CSubspecies,
    CVariety,
    CNumber,
    CDate,
    CCollector,
    CHerbarId,
    CLatitude,
    CLongitude,
    CGrid,
    CAltitude,
    CLocality,
    CNotes,
    CCountry,
    CCountryCode,
    CStateProvince,
    CHabitat,
    CDeterminer,
    CDeterminationDate,
    CUncertainty,
    CBasisOfRecord,
    COccurrenceId,
    ColumnCount
};
const std::vector<std::string> kKeywords = {"Species name",
                                            "Original",
                                            "Family",
                                            "Genus",
                                            "Epithet",
                                            "Subspecies",
                                            "Variety",
                                            "Collection number",
                                            "Collection date",
                                            "Collector",
                                            "Herbar ID",
                                            "Latitude",
                                            "Longitude",
                                            "Grid",
                                            "Altitude",
                                            "Locality",
                                            "Notes",
                                            "Country",
                                            "Country code",
                                            "State/province",
                                            "Habitat",
                                            "Determined by",
                                            "Determination date",
                                            "Co-ordinate uncertainty",
                                            "Basis of record",
                                            "Occurrence ID"};

// Which terms feed which fields: the mapping the preview shows.
const std::pair<const char*, const char*> kMapping[] = {
    {"scientificName", "Species name (without authorship), Species name (original)"},
    {"verbatimScientificName", "Species name and Species name (original), before scientificName"},
    {"scientificNameAuthorship", "left out of Species name"},
    {"verbatimScientificNameAuthorship", "left out of Species name"},
    {"verbatimIdentification", "Species name (original)"},
    {"family", "Family, where genus agrees with the species name"},
    {"genus", "Genus, where it agrees with the species name"},
    {"specificEpithet", "Epithet, where it agrees with the species name"},
    {"infraspecificEpithet", "Subspecies or Variety (by taxonRank), where it agrees with the species name"},
    {"recordNumber", "Collection number"},
    {"eventDate", "Date (yyyymmdd; the start of a span)"},
    {"year", "Date, when eventDate is empty"},
    {"verbatimEventDate", "Date, when no other date is given"},
    {"recordedBy", "Collector"},
    {"catalogNumber", "HerbarID"},
    {"decimalLatitude", "Latitude"},
    {"decimalLongitude", "Longitude"},
    {"verbatimCoordinates", "Grid reference (QDGC only)"},
    {"minimumElevationInMeters", "Altitude"},
    {"maximumElevationInMeters", "Altitude, when no minimum is given"},
    {"elevation", "Altitude, when no minimum or maximum is given"},
    {"locality", "Locality"},
    {"occurrenceRemarks", "Notes"},
    {"country", "Country"},
    {"countryCode", "Country code"},
    {"stateProvince", "State/province"},
    {"habitat", "Habitat"},
    {"identifiedBy", "Determined by"},
    {"dateIdentified", "Determination date (yyyymmdd)"},
    {"coordinateUncertaintyInMeters", "Co-ordinate uncertainty"},
    {"basisOfRecord", "Basis of record"},
    {"occurrenceID", "Occurrence ID (a new one where the file has none)"},
};

// Terms that have no field of their own but are used to read the others, or that the program
// writes itself: their values are not kept in Notes.
const std::set<std::string, std::less<>> kUsedWithoutField = {
    "institutionCode", "collectionCode",    "geodeticDatum", "verbatimCoordinateSystem",
    "taxonRank",       "verbatimTaxonRank", "month",         "day",
};

// Why a value goes to Notes rather than to a field.
enum class Kept {
    NoField,     // its term has no field
    Contradicts, // a component or name that contradicts the species name
    Whole,       // a date with a time or a span, or in the file's own dateFormat: kept as given
    Unread,      // a date the program cannot read
    Unused,      // a verbatim value the fields do not take
};

// What the preview says of count values kept for a reason.
std::string KeptReason(Kept why, int64_t count) {
    const bool one = count == 1;
    switch (why) {
    case Kept::NoField:
        return one ? "has no field" : "have no field";
    case Kept::Contradicts:
        return std::string(one ? "contradicts" : "contradict") +
               " the species name, whose own components are used";
    case Kept::Whole:
        return std::string(one ? "holds" : "hold") +
               " more than a date (a time, a span, the file's own date format); the start is the date";
    case Kept::Unread:
        return one ? "cannot be read as a date" : "cannot be read as dates";
    case Kept::Unused:
        return std::string(one ? "is" : "are") + " not taken by the fields";
    }
    return {};
}

// A kept value as one line of Notes: its line breaks and backslashes escaped, so that every
// value stays one "term: value" line and can be read back as it was.
std::string NotesLine(const std::string& term, std::string_view value) {
    std::string line = term + ": ";
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\r' || c == '\n') {
            line += "\\n";
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    return line;
}

// The occurrence rows of a file or archive, turned into rows of the import's keywords.
class CDarwinCoreRows : public CImportRowsNC {
public:
    // False with Error() set when the file cannot be read as occurrences.
    // records: how many the file holds when that is known already; CDwcArchiveNC::kUncounted for
    // the preview's pass, which counts them as it reads.
    bool Open(const std::string& path, int64_t records) {
        if (!m_archive.Open(path, records)) {
            m_error = m_archive.Error();
            return false;
        }
        m_layout = m_archive.Core();
        m_dateFormat = m_layout.dateFormat;
        return Index();
    }

    std::string Caption() const override { return kCaption; }
    const std::vector<std::string>& Keywords() const override { return kKeywords; }
    std::string Error() const override { return m_error; }
    int64_t Size() const override { return std::max<int64_t>(m_archive.ProgressTotal(), 1); }
    int64_t Done() const override { return m_archive.ProgressDone(); }
    int64_t Rows() const override { return m_archive.Records() > 0 ? m_archive.Records() : -1; }

    bool Next(std::vector<std::string>& values, int64_t& lineNumber) override {
        if (!m_archive.Next(m_cells, lineNumber)) {
            m_error = m_archive.Error();
            return false;
        }
        values.resize(ColumnCount);
        for (std::string& v : values)
            v.clear();
        Fill(values);
        if (Value("scientificName").empty()) {
            m_error = "Error 861323: The row has no scientificName; every occurrence needs the name of its "
                      "taxon.";
            return false;
        }
        return true;
    }

    // The preview's text: the mapping of the columns, every value that will go to Notes with its
    // count, and the first rows. It reads the whole file once, row by row; false when a row cannot
    // be read (then Error() and PreviewLine() say why and where).
    // The pass over the whole file shows its progress; false with Stopped() when the user stops it.
    bool Preview(CUserInteractionNC& port, const std::string& path, int rows, std::string& text) {
        text = "The file " + path + " holds these Darwin Core terms, which go to these fields:\n";
        size_t used = 0;
        for (const auto& [term, fields] : kMapping)
            if (Has(term)) {
                text += "  " + std::string(term) + "  \xE2\x86\x92  " + fields + "\n";
                ++used;
            }
        if (used == 0) text += "  (none)\n";
        text += ExtensionsNote();
        const bool keep = m_keep;
        m_keep = false; // the rows shown carry the file's own remarks only
        std::string shownRows;
        std::vector<std::string> values;
        int64_t lineNumber = 0;
        CProgressNC progress(port, kCaption, "Reading the file", Size(), m_archive.Unit());
        for (int64_t i = 0; Next(values, lineNumber); ++i) {
            if (!progress.Step(Done())) {
                m_keep = keep;
                m_stopped = true;
                return false;
            }
            if (i >= rows) continue;
            shownRows += "\nLine " + std::to_string(lineNumber) + ":";
            for (size_t c = 0; c < values.size(); ++c)
                if (!values[c].empty()) shownRows += " " + kKeywords[c] + " = " + values[c] + ";";
        }
        m_keep = keep;
        m_previewLine = lineNumber;
        if (!m_error.empty()) return false;
        size_t silent = 0;
        for (const std::string& term : UnmappedTerms())
            if (!m_noField.count(term)) ++silent;
        if (!m_noField.empty()) {
            const auto terms = static_cast<int64_t>(m_noField.size());
            text += "\n" + CountText(terms, "term has", "terms have") + " no field; " +
                    std::string(CountWord(terms, "its values", "their values")) +
                    " can be kept in Notes, one \"term: value\" line each:\n";
            for (const std::string& term : UnmappedTerms())
                if (const auto n = m_noField.find(term); n != m_noField.end())
                    text += "  " + term + "  " + GroupedCount(n->second) + " " +
                            std::string(CountWord(n->second, "value", "values")) + "\n";
        }
        if (!m_keptFor.empty()) {
            text += "\nThese values can be kept in Notes as well:\n";
            for (const auto& [key, count] : m_keptFor)
                text += "  " + key.second + "  " + GroupedCount(count) + " " +
                        std::string(CountWord(count, "value", "values")) + " " +
                        KeptReason(key.first, count) + "\n";
        }
        if (silent > 0)
            text += CountText(static_cast<int64_t>(silent), "further column holds", "further columns hold") +
                    " no values and " + std::string(CountWord(static_cast<int64_t>(silent), "is", "are")) +
                    " not read.\n";
        text += shownRows;
        if (AnythingToKeep())
            text += "\n\nYes imports the records and keeps these values in Notes; No imports the records "
                    "without them.";
        text += "\n\nImport the records into Collections?";
        return true;
    }

    bool Stopped() const { return m_stopped; }
    // The records the preview's pass read: the import need not count them again.
    int64_t Records() const { return m_archive.RecordsRead(); }

    // Whether the file holds values that only Notes can keep.
    bool AnythingToKeep() const { return !m_noField.empty() || !m_keptFor.empty(); }
    // The line a refused preview stopped at.
    int64_t PreviewLine() const { return m_previewLine; }
    // Values that only Notes can keep go there (the user's Yes), or are left out (No).
    void KeepInNotes(bool keep) { m_keep = keep; }

    // What the end message adds: the values kept in Notes, or left out, with their counts.
    std::string KeptSummary() const {
        int64_t noField = 0, unread = 0, further = 0;
        for (const auto& [term, count] : m_noField)
            noField += count;
        for (const auto& [key, count] : m_keptFor)
            (key.first == Kept::Unread ? unread : further) += count;
        std::string text;
        auto add = [&](const std::string& piece) { text += (text.empty() ? "" : " ") + piece; };
        if (!m_keep) {
            if (noField + unread + further > 0)
                add(GroupedCount(noField + unread + further) + " " +
                    std::string(CountWord(noField + unread + further, "value", "values")) +
                    " that only Notes could keep were left out, as asked.");
            return text;
        }
        if (noField > 0)
            add(GroupedCount(noField) + " " + std::string(CountWord(noField, "value", "values")) + " of " +
                GroupedCount(static_cast<int64_t>(m_noField.size())) + " " +
                std::string(CountWord(static_cast<int64_t>(m_noField.size()), "term", "terms")) +
                " without a field " + std::string(CountWord(noField, "is", "are")) + " kept in Notes.");
        if (unread > 0)
            add(GroupedCount(unread) + " " + std::string(CountWord(unread, "date", "dates")) +
                " could not be read and " + std::string(CountWord(unread, "is", "are")) + " kept in Notes.");
        if (further > 0)
            add(GroupedCount(further) + " further " + std::string(CountWord(further, "value", "values")) +
                " (times and spans of dates, verbatim values, components that contradict the species name) " +
                std::string(CountWord(further, "is", "are")) + " kept in Notes.");
        return text;
    }

private:
    // The extensions of the archive, which the import reads past.
    std::string ExtensionsNote() const {
        std::string text;
        for (const CDwcFileLayoutNC& extension : m_archive.Extensions()) {
            std::string files;
            for (const std::string& location : extension.locations)
                files += (files.empty() ? "" : ", ") + location;
            text += "  " + extension.rowType + " (" + files + ")\n";
        }
        return text.empty() ? text : "The archive's extensions are not read:\n" + text;
    }

    // Where each term's value comes from: its column, or its default value where it has no column.
    struct CSourceOfTerm {
        size_t column = SIZE_MAX;
        const std::string* fixed = nullptr;
    };

    bool Index() {
        for (const auto& [column, term] : m_layout.terms)
            m_columnOf.emplace(term, column);
        for (const auto& [term, column] : m_columnOf)
            m_source.emplace(term, CSourceOfTerm{column, nullptr});
        for (const auto& [term, value] : m_layout.fixed)
            m_source.emplace(term, CSourceOfTerm{SIZE_MAX, &value});
        if (!Has("scientificName")) {
            m_error = "Error 861317: The file has no scientificName column; it holds no Darwin Core "
                      "occurrences.";
            return false;
        }
        return true;
    }

    bool Has(std::string_view term) const { return m_source.count(term) != 0; }

    // The value of a term in the row being read, without its leading and trailing blanks; a term
    // with no column gives its default value.
    std::string_view Value(std::string_view term) const {
        const auto s = m_source.find(term);
        return s == m_source.end() ? std::string_view() : ValueFrom(s->second);
    }
    // The terms the rows are filled from are named in the code: each literal is looked up once.
    std::string_view Value(const char* term) const {
        const auto [s, added] = m_sourceOfLiteral.try_emplace(term);
        if (added) {
            const auto found = m_source.find(term);
            if (found != m_source.end()) s->second = found->second;
        }
        return ValueFrom(s->second);
    }
    std::string_view ValueFrom(const CSourceOfTerm& source) const {
        if (source.fixed) return *source.fixed;
        if (source.column >= m_cells.size()) return {};
        const std::string_view v = m_cells[source.column];
        const size_t a = v.find_first_not_of(' ');
        return a == std::string_view::npos ? std::string_view()
                                           : v.substr(a, v.find_last_not_of(' ') - a + 1);
    }

    // A whole number of metres for Altitude: the value rounded; the text itself when it is no number,
    // so that the import names it.
    static std::string Metres(std::string_view text) {
        double metres = 0;
        if (text.empty() || ReadDouble(text, metres) != NumberRead::Ok) return std::string(text);
        return DoubleText(std::round(metres));
    }

    void Fill(std::vector<std::string>& v) {
        m_kept.clear();
        FillNames(v);
        FillDates(v);
        v[CNumber] = Value("recordNumber");
        v[CCollector] = Value("recordedBy");
        v[CHerbarId] = Value("catalogNumber");
        v[CLatitude] = Value("decimalLatitude");
        v[CLongitude] = Value("decimalLongitude");
        const std::string_view coordinates = Value("verbatimCoordinates");
        if (Value("verbatimCoordinateSystem") == "QDGC")
            v[CGrid] = coordinates;
        else if (!coordinates.empty())
            Keep("verbatimCoordinates", coordinates, Kept::Unused);
        for (const char* term : {"minimumElevationInMeters", "maximumElevationInMeters", "elevation"}) {
            const std::string metres = Metres(Value(term));
            if (v[CAltitude].empty())
                v[CAltitude] = metres;
            else if (!metres.empty() && metres != v[CAltitude])
                Keep(term, Value(term), Kept::Unused); // the top of a range, or another reading
        }
        v[CLocality] = Value("locality");
        v[CCountry] = Value("country");
        v[CCountryCode] = Value("countryCode");
        v[CStateProvince] = Value("stateProvince");
        v[CHabitat] = Value("habitat");
        v[CDeterminer] = Value("identifiedBy");
        v[CUncertainty] = Metres(Value("coordinateUncertaintyInMeters"));
        v[CBasisOfRecord] = BasisOfRecordTerm(Value("basisOfRecord"));
        v[COccurrenceId] = Value("occurrenceID");
        for (const std::string& term : UnmappedTerms())
            if (const std::string_view value = Value(term); !value.empty()) Keep(term, value, Kept::NoField);
        // The file's own remarks first, then one line per kept value.
        std::string& notes = v[CNotes];
        notes = Value("occurrenceRemarks");
        for (const CKeptValue& k : m_kept) {
            if (k.why == Kept::NoField)
                ++m_noField[k.term];
            else
                ++m_keptFor[{k.why, k.term}];
            if (!m_keep) continue;
            if (!notes.empty()) notes += '\n';
            notes += NotesLine(k.term, k.value);
        }
    }

    // Species name from the publisher's name without authorship; the components from that name,
    // or from the file's component columns where they agree with it.
    void FillNames(std::vector<std::string>& v) {
        const std::string_view matched = Value("scientificName");
        const std::string_view verbatim = Value("verbatimScientificName");
        const bool fromVerbatim = !verbatim.empty();
        const std::string_view name = fromVerbatim ? verbatim : matched;
        v[CSpecies] = NameWithoutAuthorship(
            name, Value(fromVerbatim ? "verbatimScientificNameAuthorship" : "scientificNameAuthorship"));
        const std::string_view identification = Value("verbatimIdentification");
        v[COriginal] = identification.empty() ? name : identification;
        if (fromVerbatim && NameWithoutAuthorship(matched, Value("scientificNameAuthorship")) != v[CSpecies])
            Keep("scientificName", matched, Kept::Contradicts);

        DwcRank rank = DwcRankOf(Value("taxonRank"));
        if (rank == DwcRank::Unknown) rank = DwcRankOf(Value("verbatimTaxonRank"));
        const CDwcNamePartsNC parts = DwcNameParts(v[CSpecies], rank);
        // An empty column contradicts nothing: it is taken as it is, as a round trip needs.
        auto component = [&](const char* term, const std::string& own, std::string& field) {
            if (!Has(term)) {
                field = own;
                return true;
            }
            const std::string_view given = Value(term);
            if (given.empty() || SameDwcComponent(given, own)) {
                field = given;
                return true;
            }
            field = own;
            Keep(term, given, Kept::Contradicts);
            return false;
        };
        const bool genusAgrees = component("genus", parts.genus, v[CGenus]);
        // The family of an aggregator's download is that of its genus: of another genus where that
        // genus contradicts the name.
        const std::string_view family = Value("family");
        if (genusAgrees) {
            v[CFamily] = family;
        } else {
            const std::string known = parts.genus.empty() ? kUnknownFamily : FamilyOfGenus(parts.genus);
            v[CFamily] = known == kUnknownFamily ? std::string() : known;
            if (!family.empty() && family != v[CFamily]) Keep("family", family, Kept::Contradicts);
        }
        component("specificEpithet", parts.epithet, v[CEpithet]);

        v[CSubspecies] = parts.subspecies;
        v[CVariety] = parts.variety;
        if (!Has("infraspecificEpithet")) return;
        const std::string_view infra = Value("infraspecificEpithet");
        if (infra.empty()) {
            v[CSubspecies].clear();
            v[CVariety].clear();
            return;
        }
        if (rank != DwcRank::Subspecies && rank != DwcRank::Variety && rank != DwcRank::Form)
            rank = SameDwcComponent(infra, parts.subspecies) ? DwcRank::Subspecies
                   : SameDwcComponent(infra, parts.variety)  ? DwcRank::Variety
                   : SameDwcComponent(infra, parts.form)     ? DwcRank::Form
                                                             : DwcRank::Unknown;
        const std::string& own = rank == DwcRank::Subspecies ? parts.subspecies
                                 : rank == DwcRank::Variety  ? parts.variety
                                                             : parts.form;
        if (rank == DwcRank::Unknown || !SameDwcComponent(infra, own)) {
            Keep("infraspecificEpithet", infra, Kept::Contradicts);
            return;
        }
        // A subspecies's record has no variety; a variety's subspecies is the name's, which the
        // file has no column for. A form is neither.
        if (rank == DwcRank::Subspecies) {
            v[CSubspecies] = infra;
            v[CVariety].clear();
        } else if (rank == DwcRank::Variety) {
            v[CVariety] = infra;
        }
    }

    void FillDates(std::vector<std::string>& v) {
        const std::string_view eventDate = Value("eventDate");
        v[CDate] = ReadDate("eventDate", eventDate);
        if (eventDate.empty()) v[CDate] = DateOfParts();
        const std::string_view verbatimDate = Value("verbatimEventDate");
        std::string sameDate;
        if (v[CDate].empty() && eventDate.empty() && !verbatimDate.empty() && Utf8Length(verbatimDate) <= 8)
            v[CDate] = verbatimDate;
        else if (!v[CDate].empty() && EventDateOfDate(verbatimDate, sameDate) == EventDateRead::Ok &&
                 DateOfEventDate(sameDate) == v[CDate])
            v[CDate] = verbatimDate; // the Date as the record wrote it (1999 for 19990000)
        else if (!verbatimDate.empty() && verbatimDate != eventDate)
            Keep("verbatimEventDate", verbatimDate, Kept::Unused);
        v[CDeterminationDate] = ReadDate("dateIdentified", Value("dateIdentified"));
    }

    // The Date field of a date term's value; what the field cannot say is kept.
    std::string ReadDate(const char* term, std::string_view value) {
        const CDwcDateNC d = ReadDwcDate(value, m_dateFormat);
        if (d.read == DwcDateRead::DateAndMore) Keep(term, value, Kept::Whole);
        if (d.read == DwcDateRead::Unreadable) Keep(term, value, Kept::Unread);
        return d.date;
    }

    void Keep(std::string_view term, std::string_view value, Kept why) {
        m_kept.push_back({std::string(term), std::string(value), why});
    }

    // The terms of the file that have no field, in the order of its columns, then those with a
    // default value only.
    const std::vector<std::string>& UnmappedTerms() {
        if (m_unmappedListed) return m_unmapped;
        m_unmappedListed = true;
        auto mapped = [](const std::string& term) {
            if (kUsedWithoutField.count(term) || term == "occurrenceRemarks") return true;
            for (const auto& [t, fields] : kMapping)
                if (term == t) return true;
            return false;
        };
        std::vector<std::pair<size_t, std::string>> columns;
        for (const auto& [term, column] : m_columnOf)
            if (!mapped(term)) columns.emplace_back(column, term);
        std::sort(columns.begin(), columns.end());
        for (auto& [column, term] : columns)
            m_unmapped.push_back(std::move(term));
        for (const auto& [term, value] : m_layout.fixed)
            if (!mapped(term) && !m_columnOf.count(term)) m_unmapped.push_back(term);
        return m_unmapped;
    }

    // Aggregators write the basis of record in capitals with underscores (PRESERVED_SPECIMEN):
    // the term as Darwin Core spells it, where it is one; anything else as it came, for the
    // import to name.
    static std::string BasisOfRecordTerm(std::string_view text) {
        std::string plain;
        for (char c : text)
            if (c != '_') plain += c;
        const CRuledValueNC ruled = RuledFieldValue("BasisOfRecord", plain);
        return ruled.refusal.empty() ? ruled.value : std::string(text);
    }

    // The date of the year, month and day columns of an aggregator's download; what they give
    // that is no date is kept.
    std::string DateOfParts() {
        const std::string_view yearText = Value("year"), monthText = Value("month"), dayText = Value("day");
        if (yearText.empty()) return {};
        int year = 0, month = 0, day = 0;
        const bool numbers = ReadInteger(yearText, year) == NumberRead::Ok &&
                             (monthText.empty() || ReadInteger(monthText, month) == NumberRead::Ok) &&
                             (dayText.empty() || ReadInteger(dayText, day) == NumberRead::Ok);
        std::string date;
        if (numbers && year > 0 && year <= 9999 && month >= 0 && month <= 12 && day >= 0 && day <= 31 &&
            (month > 0 || day == 0)) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d", year);
            std::string iso = text;
            if (month > 0) {
                std::snprintf(text, sizeof text, "-%02d", month);
                iso += text;
                if (day > 0) {
                    std::snprintf(text, sizeof text, "-%02d", day);
                    iso += text;
                }
            }
            date = DateOfEventDate(iso);
        }
        if (date.empty()) {
            Keep("year", yearText, Kept::Unread);
            if (!monthText.empty()) Keep("month", monthText, Kept::Unused);
            if (!dayText.empty()) Keep("day", dayText, Kept::Unused);
        }
        return date;
    }

    // A value that goes to Notes rather than to a field.
    struct CKeptValue {
        std::string term;
        std::string value;
        Kept why;
    };
    std::vector<CKeptValue> m_kept; // of the row being filled
    // Counts over the rows read so far: of the terms without a field, and of the other kept values.
    std::map<std::string, int64_t> m_noField;
    std::map<std::pair<Kept, std::string>, int64_t> m_keptFor;
    std::vector<std::string> m_unmapped;
    bool m_unmappedListed = false;
    bool m_keep = true;
    int64_t m_previewLine = 0;
    // How the archive writes dates that are not ISO 8601 (its meta.xml's dateFormat); empty for none.
    std::string m_dateFormat;
    bool m_stopped = false;

    CDwcArchiveNC m_archive;
    CDwcFileLayoutNC m_layout;
    std::map<std::string, size_t> m_columnOf;
    std::unordered_map<std::string_view, CSourceOfTerm> m_source; // keys in m_layout
    mutable std::unordered_map<const char*, CSourceOfTerm> m_sourceOfLiteral;
    std::vector<std::string> m_cells;
    std::string m_error;
};

} // namespace

COutcomeNC ImportDarwinCoreFile(CUserInteractionNC& port, CDatabase& db, const std::string& path,
                                std::string* keptSummary) {
    if (keptSummary) keptSummary->clear();
    bool keep = true;
    int64_t records = -1;
    {
        CDarwinCoreRows preview;
        if (!preview.Open(path, CDwcArchiveNC::kUncounted)) {
            port.ShowMessage(preview.Error(), kCaption, MessageIcon::Error);
            return COutcomeNC::Of(OutcomeKind::Refused, preview.Error());
        }
        std::string text;
        const bool previewed = preview.Preview(port, path, 3, text);
        if (preview.Stopped()) {
            port.ShowMessage(kStoppedMessage);
            return COutcomeNC::Of(OutcomeKind::Stopped, kStoppedMessage);
        }
        records = preview.Records();
        if (!previewed) {
            // The row the import would stop at, named before the question.
            const std::string message = preview.Error() + "\n\nLine " +
                                        std::to_string(preview.PreviewLine()) +
                                        " of the file. Nothing of the file was imported.";
            port.ShowMessage(message);
            return COutcomeNC::Of(OutcomeKind::Refused, message);
        }
        if (preview.AnythingToKeep()) {
            const Answer a = port.Ask(text, kCaption, Buttons::YesNoCancel, MessageIcon::Question);
            if (a != Answer::Yes && a != Answer::No) return {};
            keep = a == Answer::Yes;
        } else if (port.Ask(text, kCaption, Buttons::OkCancel, MessageIcon::Question) != Answer::Ok) {
            return {};
        }
    }
    CDarwinCoreRows rows;
    if (!rows.Open(path, records)) {
        port.ShowMessage(rows.Error(), kCaption, MessageIcon::Error);
        return COutcomeNC::Of(OutcomeKind::Refused, rows.Error());
    }
    rows.KeepInNotes(keep);
    const COutcomeNC result = ImportRows(port, db, rows);
    if (result.IsDone() && keptSummary) *keptSummary = rows.KeptSummary();
    return result;
}

bool ImportDarwinCoreCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!set.IsOpen() || !set.Database() || set.Kind() != DataSet::Collections) return false;
    CDatabase& db = *set.Database();
    const std::string folder = std::filesystem::path(db.Path()).parent_path().string();
    const std::string stored = settings.GetText(
        "DarwinCore", "Import", (folder.empty() ? std::string() : folder + "/") + "occurrence.txt");
    const auto path = port.ChooseFile(
        {.save = false,
         .title = kCaption,
         .defaultExtension = "txt",
         .initialName = stored,
         .filter = "Darwin Core archives and occurrence files (*.zip *.tgz *.tar.gz *.tar *.txt *.csv *.tsv)",
         .mustExist = true});
    if (!path) return false;
    settings.WriteText("DarwinCore", "Import", *path);
    std::string kept;
    return FinishImportCommand(
        ctx, set,
        [&] {
            CWaitCursor wait(port);
            return ImportDarwinCoreFile(port, db, *path, &kept);
        },
        &kept);
}

} // namespace nc
