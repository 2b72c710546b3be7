// The import half of the Darwin Core module: occurrence files and archives into Collections.
#include "core/darwincore/DarwinCoreNC.h"
#include "core/darwincore/DwcArchiveNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/FieldRulesNC.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/filter/TextFileLinesNC.h"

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
    {"verbatimIdentification", "Species name (original)"},
    {"family", "Family"},
    {"genus", "Genus"},
    {"specificEpithet", "Epithet"},
    {"infraspecificEpithet", "Subspecies or Variety (by taxonRank)"},
    {"recordNumber", "Collection number"},
    {"eventDate", "Date (yyyymmdd)"},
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

// The occurrence rows of a file or archive, turned into rows of the import's keywords.
class CDarwinCoreRows : public CImportRowsNC {
public:
    // False with Error() set when the file cannot be read as occurrences.
    bool Open(const std::string& path) {
        if (!m_archive.Open(path)) {
            m_error = m_archive.Error();
            return false;
        }
        m_layout = m_archive.Core();
        return Index();
    }

    std::string Caption() const override { return kCaption; }
    const std::vector<std::string>& Keywords() const override { return kKeywords; }
    std::string Error() const override { return m_error; }
    int64_t Size() const override { return std::max<int64_t>(m_archive.Records(), 1); }
    // In records: those read so far.
    int64_t Done() const override { return m_archive.RecordsRead(); }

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

    // The preview's text: the mapping of the columns and the first rows.
    std::string Preview(const std::string& path, int rows) {
        std::string text = "The file " + path + " holds these Darwin Core terms, which go to these fields:\n";
        size_t used = 0;
        for (const auto& [term, fields] : kMapping)
            if (Has(term)) {
                text += "  " + std::string(term) + "  \xE2\x86\x92  " + fields + "\n";
                ++used;
            }
        if (used == 0) text += "  (none)\n";
        text += std::to_string(m_layout.terms.size() - std::min(m_layout.terms.size(), used)) +
                " further columns are not read.\n";
        text += ExtensionsNote();
        std::vector<std::string> values;
        int64_t lineNumber = 0;
        for (int i = 0; i < rows && Next(values, lineNumber); ++i) {
            text += "\nLine " + std::to_string(lineNumber) + ":";
            for (size_t c = 0; c < values.size(); ++c)
                if (!values[c].empty()) text += " " + kKeywords[c] + " = " + values[c] + ";";
        }
        return text + "\n\nImport the records into Collections?";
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

    bool Index() {
        for (const auto& [column, term] : m_layout.terms)
            m_columnOf.emplace(term, column);
        if (!Has("scientificName")) {
            m_error = "Error 861317: The file has no scientificName column; it holds no Darwin Core "
                      "occurrences.";
            return false;
        }
        return true;
    }

    bool Has(const std::string& term) const { return m_columnOf.count(term) || m_layout.fixed.count(term); }

    std::string Value(const std::string& term) const {
        const auto c = m_columnOf.find(term);
        if (c != m_columnOf.end()) {
            if (c->second < m_cells.size()) {
                const std::string& v = m_cells[c->second];
                const size_t a = v.find_first_not_of(' ');
                if (a != std::string::npos) return v.substr(a, v.find_last_not_of(' ') - a + 1);
            }
            return {};
        }
        const auto f = m_layout.fixed.find(term);
        return f == m_layout.fixed.end() ? std::string() : f->second;
    }

    // A whole number of metres for Altitude: the value rounded; the text itself when it is no number,
    // so that the import names it.
    static std::string Metres(const std::string& text) {
        double metres = 0;
        if (text.empty() || ReadDouble(text, metres) != NumberRead::Ok) return text;
        return DoubleText(std::round(metres));
    }

    void Fill(std::vector<std::string>& v) const {
        const std::string name = Value("scientificName");
        v[CSpecies] = NameWithoutAuthorship(name, Value("scientificNameAuthorship"));
        const std::string verbatim = Value("verbatimIdentification");
        v[COriginal] = verbatim.empty() ? name : verbatim;
        v[CFamily] = Value("family");
        v[CGenus] = Value("genus");
        v[CEpithet] = Value("specificEpithet");
        const std::string rank = Value("taxonRank");
        const std::string infra = Value("infraspecificEpithet");
        if (!infra.empty()) {
            if (rank.find("var") != std::string::npos || rank.find("VAR") != std::string::npos)
                v[CVariety] = infra;
            else
                v[CSubspecies] = infra;
        }
        if (v[CSubspecies].empty()) v[CSubspecies] = SubspeciesOf(v[CSpecies]);
        v[CNumber] = Value("recordNumber");
        v[CDate] = DateOfEventDate(Value("eventDate"));
        if (v[CDate].empty()) v[CDate] = DateOfParts();
        if (v[CDate].empty()) {
            const std::string verbatimDate = Value("verbatimEventDate");
            if (Utf8Length(verbatimDate) <= 8) v[CDate] = verbatimDate;
        }
        v[CCollector] = Value("recordedBy");
        v[CHerbarId] = Value("catalogNumber");
        v[CLatitude] = Value("decimalLatitude");
        v[CLongitude] = Value("decimalLongitude");
        if (Value("verbatimCoordinateSystem") == "QDGC") v[CGrid] = Value("verbatimCoordinates");
        for (const char* term : {"minimumElevationInMeters", "maximumElevationInMeters", "elevation"})
            if (v[CAltitude].empty()) v[CAltitude] = Metres(Value(term));
        v[CLocality] = Value("locality");
        v[CNotes] = Value("occurrenceRemarks");
        v[CCountry] = Value("country");
        v[CCountryCode] = Value("countryCode");
        v[CStateProvince] = Value("stateProvince");
        v[CHabitat] = Value("habitat");
        v[CDeterminer] = Value("identifiedBy");
        v[CDeterminationDate] = DateOfEventDate(Value("dateIdentified"));
        v[CUncertainty] = Metres(Value("coordinateUncertaintyInMeters"));
        v[CBasisOfRecord] = BasisOfRecordTerm(Value("basisOfRecord"));
        v[COccurrenceId] = Value("occurrenceID");
    }

    // Aggregators write the basis of record in capitals with underscores (PRESERVED_SPECIMEN):
    // the term as Darwin Core spells it, where it is one; anything else as it came, for the
    // import to name.
    static std::string BasisOfRecordTerm(const std::string& text) {
        std::string plain;
        for (char c : text)
            if (c != '_') plain += c;
        const CRuledValueNC ruled = RuledFieldValue("BasisOfRecord", plain);
        return ruled.refusal.empty() ? ruled.value : text;
    }

    // The subspecies the name carries after "ssp." or "subsp.", for a variety's record.
    static std::string SubspeciesOf(const std::string& name) {
        for (const char* marker : {" ssp. ", " subsp. "}) {
            const size_t at = name.find(marker);
            if (at == std::string::npos) continue;
            const size_t from = at + std::string_view(marker).size();
            return name.substr(from, name.find(' ', from) - from);
        }
        return {};
    }

    // The date of the year, month and day columns of an aggregator's download.
    std::string DateOfParts() const {
        int year = 0, month = 0, day = 0;
        if (ReadInteger(Value("year"), year) != NumberRead::Ok) return {};
        ReadInteger(Value("month"), month);
        ReadInteger(Value("day"), day);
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
        return DateOfEventDate(iso);
    }

    CDwcArchiveNC m_archive;
    CDwcFileLayoutNC m_layout;
    std::map<std::string, size_t> m_columnOf;
    std::vector<std::string> m_cells;
    std::string m_error;
};

} // namespace

COutcomeNC ImportDarwinCoreFile(CUserInteractionNC& port, CDatabase& db, const std::string& path) {
    {
        CDarwinCoreRows preview;
        if (!preview.Open(path)) {
            port.ShowMessage(preview.Error(), kCaption, MessageIcon::Error);
            return COutcomeNC::Of(OutcomeKind::Refused, preview.Error());
        }
        if (port.Ask(preview.Preview(path, 3), kCaption, Buttons::OkCancel, MessageIcon::Question) !=
            Answer::Ok)
            return {};
    }
    CDarwinCoreRows rows;
    if (!rows.Open(path)) {
        port.ShowMessage(rows.Error(), kCaption, MessageIcon::Error);
        return COutcomeNC::Of(OutcomeKind::Refused, rows.Error());
    }
    return ImportRows(port, db, rows);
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
    return FinishImportCommand(ctx, set, [&] {
        CWaitCursor wait(port);
        return ImportDarwinCoreFile(port, db, *path);
    });
}

} // namespace nc
