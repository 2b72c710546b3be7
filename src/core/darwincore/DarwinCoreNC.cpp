/*
 * Exports the records of the Collections table as a Darwin Core Archive: a zip holding
 * occurrence.txt, meta.xml and eml.xml, plus a tab-separated problem list beside it.
 * ExportDarwinCoreCommand drives the flow. It loads the metadata from the DarwinCore settings
 * section and repeats the dialog until DarwinCoreMetadataRefusal accepts it. It then stores the
 * metadata, asks for the zip path and may run the data checks through OfferChecksBeforeExport.
 * ExportDarwinCoreArchive reads the rows ordered by ID and turns each one into an occurrence line
 * with COccurrenceWriter, writing the lines to a temporary file. It then zips that file with the
 * two XML texts through CZipWriter. Values a term refuses and check findings are gathered per
 * record ID and go into the problem list and the closing summary.
 */
#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/AsciiTextNC.h"

#include "core/darwincore/DwcDatesNC.h"
#include "core/darwincore/DwcXmlNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/filter/TextFileLinesNC.h"
#include "core/port/CountTextNC.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace nc {

namespace {

// Settings section for the metadata keys and for the "Archive" key holding the last zip path.
constexpr const char* kSection = "DarwinCore";
constexpr const char* kDwcTerms = "http://rs.tdwg.org/dwc/terms/";
constexpr const char* kExportCaption = "Export Darwin Core Archive";
constexpr const char* kImportCaption = "Darwin Core import";

// A licence offered in the dialog: name is the list entry, while url and title go into eml.xml.
struct CLicence {
    const char* name;
    const char* url;
    const char* title;
};
// The array index is the stored Licence value. LoadDarwinCoreSettings accepts 0 to 2 and EmlXml
// falls back to entry 0, so both range checks assume exactly these three entries.
const CLicence kLicences[] = {
    {"CC0 1.0 (public domain)", "http://creativecommons.org/publicdomain/zero/1.0/legalcode",
     "Public Domain (CC0 1.0)"},
    {"CC BY 4.0 (attribution)", "http://creativecommons.org/licenses/by/4.0/legalcode",
     "Creative Commons Attribution (CC-BY) 4.0 License"},
    {"CC BY-NC 4.0 (attribution, non-commercial)", "http://creativecommons.org/licenses/by-nc/4.0/legalcode",
     "Creative Commons Attribution Non Commercial (CC-BY-NC) 4.0 License"},
};

// The columns of occurrence.txt, in their order.
enum Term {
    // Must stay first: MetaXml declares idIndex 0, which makes occurrenceID the core ID column.
    OccurrenceID,
    BasisOfRecord,
    InstitutionCode,
    CollectionCode,
    CatalogNumber,
    RecordNumber,
    RecordedBy,
    EventDate,
    VerbatimEventDate,
    ScientificName,
    VerbatimIdentification,
    Family,
    Genus,
    SpecificEpithet,
    InfraspecificEpithet,
    TaxonRank,
    Locality,
    DecimalLatitude,
    DecimalLongitude,
    GeodeticDatum,
    MinimumElevation,
    MaximumElevation,
    VerbatimCoordinates,
    VerbatimCoordinateSystem,
    OccurrenceRemarks,
    Country,
    CountryCode,
    StateProvince,
    Habitat,
    IdentifiedBy,
    DateIdentified,
    CoordinateUncertainty,
    // Sizes kTermNames and the cells of each row, so a new term needs its name at the same
    // position in kTermNames.
    TermCount
};
// Indexed by Term. Both the header line and the terms of meta.xml come from this array, so the two
// always agree on the column order.
const std::array<const char*, TermCount> kTermNames = {
    "occurrenceID",
    "basisOfRecord",
    "institutionCode",
    "collectionCode",
    "catalogNumber",
    "recordNumber",
    "recordedBy",
    "eventDate",
    "verbatimEventDate",
    "scientificName",
    "verbatimIdentification",
    "family",
    "genus",
    "specificEpithet",
    "infraspecificEpithet",
    "taxonRank",
    "locality",
    "decimalLatitude",
    "decimalLongitude",
    "geodeticDatum",
    "minimumElevationInMeters",
    "maximumElevationInMeters",
    "verbatimCoordinates",
    "verbatimCoordinateSystem",
    "occurrenceRemarks",
    "country",
    "countryCode",
    "stateProvince",
    "habitat",
    "identifiedBy",
    "dateIdentified",
    "coordinateUncertaintyInMeters",
};
// The grid references of the program are quarter degree grid cells.
constexpr const char* kGridSystem = "QDGC";

// The fields the export reads, in the order of the statement's columns.
enum Field {
    // Each value is a column index of kSelect. A new field must be added here and in the SELECT at
    // the same position, or every later column is read into the wrong field.
    FId,
    FFamily,
    FGenus,
    FEpithet,
    FSubspecies,
    FVariety,
    FSpecies,
    FOriginal,
    FCollector,
    FNumber,
    FDate,
    FGrid,
    FLatitude,
    FLongitude,
    FLocality,
    FAltitude,
    FNotes,
    FHerbarId,
    FCountry,
    FCountryCode,
    FStateProvince,
    FHabitat,
    FDeterminer,
    FDeterminationDate,
    FUncertainty,
    FBasisOfRecord,
    FOccurrenceId,
    // Sizes the per-row value array of COccurrenceWriter.
    FieldCount
};
// Must end at the table name: the export appends the WHERE of the filter and then ORDER BY [ID].
constexpr const char* kSelect =
    "SELECT [ID],[Family],[Genus],[Epithet],[Subspecies],[Variety],[SpeciesName],[SpNameOriginal],"
    "[Collector_Observer],[CollectionNumber],[Date],[GridRef],[Latitude],[Longitude],[Locality],[Altitude],"
    "[Notes],[HerbarID],[Country],[CountryCode],[StateProvince],[Habitat],[Determiner],[DeterminationDate],"
    "[CoordinateUncertainty],[BasisOfRecord],[OccurrenceID] FROM [Collections]";

// A part of an URN: characters outside the unreserved set as %XX, so that ":" stays the separator.
std::string UrnPart(std::string_view text) {
    // Encodes each byte on its own, so a multi-byte UTF-8 character becomes several %XX groups.
    // For example, "My Herb:1" becomes "My%20Herb%3A1".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A value of occurrence.txt as meta.xml declares it (fieldsEnclosedBy '"'): a value holding a tab,
// a line break or a quote goes into quotes, its quotes doubled, so that it reads back unchanged;
// every other value stands as it is.
void AppendCell(std::string& line, std::string_view value) {
    // The fast path covers most values: with no tab, line break or quote, the text is appended
    // unquoted.
    if (value.find_first_of("\t\n\r\"") == std::string_view::npos) {
        line.append(value);
        return;
    }
    line += '"';
    // Copies up to and including each quote, then adds a second quote. Trace for a"b: the first
    // quote is at 1, so a" is appended, then ", then b, giving "a""b" inside the enclosing quotes.
    for (size_t from = 0;;) {
        const size_t quote = value.find('"', from);
        // A length of npos takes the rest of the value. Otherwise quote + 1 - from includes the
        // quote itself.
        line.append(value.substr(from, quote == std::string_view::npos ? quote : quote + 1 - from));
        if (quote == std::string_view::npos) break;
        line += '"';
        from = quote + 1;
    }
    line += '"';
}

// False for an empty text. Only ASCII 0 to 9 count, whatever the locale.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The month must be 1 to 12. EventDateOfDate only calls this with a day above 0, and it has
// already refused month 0 with a day and months above 12. For example, February is 29 days in 2000
// and 28 in 1900.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

// The separators are written as the two-character escapes meta.xml declares, not as the control
// characters. ignoreHeaderLines 1 matches the single header line that Header() writes.
std::string MetaXml() {
    CDwcCoreFileNC core;
    core.location = "occurrence.txt";
    core.rowType = std::string(kDwcTerms) + "Occurrence";
    core.fieldsTerminatedBy = "\\t";
    core.linesTerminatedBy = "\\n";
    core.fieldsEnclosedBy = "\"";
    core.ignoreHeaderLines = 1;
    core.idIndex = 0;
    for (const char* term : kTermNames)
        core.terms.push_back(std::string(kDwcTerms) + term);
    return DwcMetaXml(core, "eml.xml");
}

// Gives urn:catalog:<institution>:<collection>: with both codes percent-encoded, so a colon inside
// a code cannot add a part.
std::string OccurrencePrefix(const CDialogDarwinCoreNC& m) {
    return "urn:catalog:" + UrnPart(m.institutionCode) + ":" + UrnPart(m.collectionCode) + ":";
}

std::string EmlXml(const CDialogDarwinCoreNC& m, const std::string& pubDate) {
    // The index is clamped again because the struct may reach this point without
    // LoadDarwinCoreSettings. An out-of-range value falls back to CC0.
    const CLicence& licence = kLicences[m.licence >= 0 && m.licence < 3 ? m.licence : 0];
    // The organisation party has no surname. The contact copies it and then adds the contact
    // person's name.
    const CDwcPartyNC organisation{.surName = {}, .organisation = m.publisher, .email = m.contactEmail};
    CDwcDatasetNC d;
    d.packageId = OccurrencePrefix(m) + "eml";
    d.title = m.title;
    d.language = "en";
    d.creator = organisation;
    d.metadataProvider = organisation;
    d.contact = organisation;
    d.contact.surName = m.contactName;
    d.publisher = m.publisher;
    d.pubDate = pubDate;
    d.abstract = m.title; // the dialog asks for no description of its own
    d.licenceUrl = licence.url;
    d.licenceTitle = licence.title;
    return DwcEmlXml(d);
}

// The metadata as UTF-8: a text stored in another encoding (Latin-1 bytes, say) is read as code
// page 1252, never written into the archive as it stands.
CDialogDarwinCoreNC Utf8Metadata(const CDialogDarwinCoreNC& given) {
    // Works on a copy so the caller's texts stay as the user typed them and as they are stored in
    // the settings.
    CDialogDarwinCoreNC m = given;
    for (std::string* text :
         {&m.institutionCode, &m.collectionCode, &m.title, &m.publisher, &m.contactName, &m.contactEmail})
        *text = XmlTextOfSetting(*text);
    return m;
}

// A value left out of its term, for the list beside the archive.
struct CProblem {
    // term and reason are pointers, not copies. For values left out they are string literals; for
    // flags they come from FlagInfo. value is a copy of the offending text.
    int64_t id;
    const char* term;
    std::string value;
    const char* reason;
};

// The occurrence rows of the records; problems collects the values the terms forbid.
class COccurrenceWriter {
public:
    // Keeps a reference to the metadata, which must outlive the writer. In the export it is a
    // local that lives through the whole read loop.
    explicit COccurrenceWriter(const CDialogDarwinCoreNC& m) : m_meta(m) {}

    // The term names hold no tab or quote, so the header needs no AppendCell.
    static std::string Header() {
        std::string line;
        for (int t = 0; t < TermCount; ++t)
            line += std::string(t ? "\t" : "") + kTermNames[t];
        return line + "\n";
    }

    // Appends one tab-separated line for the current row of s to line and pushes any refused
    // values onto problems. m_values is reused from row to row.
    void Row(const CStatement& s, std::string& line, std::vector<CProblem>& problems) {
        for (int f = 0; f < FieldCount; ++f)
            m_values[f] = s.ColumnText(f);
        const int64_t id = s.ColumnInt(FId);
        auto v = [&](Field f) -> const std::string& { return m_values[f]; };
        std::array<std::string, TermCount> cells;
        // The record's own identifier: unlike its ID or HerbarID, it survives a merge or an add.
        cells[OccurrenceID] = v(FOccurrenceId);
        cells[BasisOfRecord] = v(FBasisOfRecord);
        cells[InstitutionCode] = m_meta.institutionCode;
        cells[CollectionCode] = m_meta.collectionCode;
        cells[CatalogNumber] = v(FHerbarId);
        cells[RecordNumber] = v(FNumber);
        cells[RecordedBy] = v(FCollector);
        switch (EventDateOfDate(v(FDate), cells[EventDate])) {
        case EventDateRead::Empty:
            break;
        case EventDateRead::Ok:
            // A Date the import would write otherwise (1999 for 19990000) goes along as written.
            if (DateOfEventDate(cells[EventDate]) != v(FDate)) cells[VerbatimEventDate] = v(FDate);
            break;
        // EventDateOfDate leaves eventDate empty on anything but Ok. An impossible date, such as
        // 19990230, is therefore listed as a problem and kept only as the verbatim date. A date in
        // some other shape, such as 1999-05, goes to the verbatim date without a listing.
        case EventDateRead::Impossible:
            problems.push_back({id, "eventDate", v(FDate), "no such date"});
            [[fallthrough]];
        case EventDateRead::NotStandardised:
            cells[VerbatimEventDate] = v(FDate);
            break;
        }
        cells[ScientificName] = v(FSpecies);
        // The original name is written only when it differs from the current one.
        if (v(FOriginal) != v(FSpecies)) cells[VerbatimIdentification] = v(FOriginal);
        cells[Family] = v(FFamily);
        cells[Genus] = v(FGenus);
        cells[SpecificEpithet] = v(FEpithet);
        // The most specific rank wins. With Epithet alba and Variety rosea, the row gets
        // infraspecificEpithet rosea with rank variety. With no genus at all, the rank stays
        // empty.
        if (!v(FVariety).empty()) {
            cells[InfraspecificEpithet] = v(FVariety);
            cells[TaxonRank] = "variety";
        } else if (!v(FSubspecies).empty()) {
            cells[InfraspecificEpithet] = v(FSubspecies);
            cells[TaxonRank] = "subspecies";
        } else if (!v(FEpithet).empty()) {
            cells[TaxonRank] = "species";
        } else if (!v(FGenus).empty()) {
            cells[TaxonRank] = "genus";
        }
        cells[Locality] = v(FLocality);
        const double latitude = s.ColumnDouble(FLatitude), longitude = s.ColumnDouble(FLongitude);
        if (latitude != 0 || longitude != 0) { // 0/0 is the program's "not set"
            // Each coordinate is checked on its own: an out-of-range latitude is listed while a
            // valid longitude is still written. The datum is only stated when both are written.
            const bool latitudeOk = latitude >= -90 && latitude <= 90;
            const bool longitudeOk = longitude >= -180 && longitude <= 180;
            if (latitudeOk)
                cells[DecimalLatitude] = DoubleText(latitude);
            else
                problems.push_back({id, "decimalLatitude", DoubleText(latitude), "outside -90 to 90"});
            if (longitudeOk)
                cells[DecimalLongitude] = DoubleText(longitude);
            else
                problems.push_back({id, "decimalLongitude", DoubleText(longitude), "outside -180 to 180"});
            if (latitudeOk && longitudeOk) cells[GeodeticDatum] = "WGS84";
        }
        // A NULL altitude or -999 leaves both elevations empty. Otherwise the single stored value,
        // as text, serves as both minimum and maximum.
        if (!s.ColumnIsNull(FAltitude) && s.ColumnInt(FAltitude) != -999) {
            cells[MinimumElevation] = v(FAltitude);
            cells[MaximumElevation] = v(FAltitude);
        }
        if (!v(FGrid).empty()) {
            cells[VerbatimCoordinates] = v(FGrid);
            cells[VerbatimCoordinateSystem] = kGridSystem;
        }
        cells[OccurrenceRemarks] = v(FNotes);
        cells[Country] = v(FCountry);
        cells[CountryCode] = v(FCountryCode);
        cells[StateProvince] = v(FStateProvince);
        cells[Habitat] = v(FHabitat);
        cells[IdentifiedBy] = v(FDeterminer);
        // dateIdentified has no verbatim term beside it. Every value that is not a plain yyyy,
        // yyyymm or yyyymmdd date, including a merely unusual one, is dropped and listed.
        switch (EventDateOfDate(v(FDeterminationDate), cells[DateIdentified])) {
        case EventDateRead::Empty:
        case EventDateRead::Ok:
            break;
        case EventDateRead::Impossible:
        case EventDateRead::NotStandardised:
            problems.push_back({id, "dateIdentified", v(FDeterminationDate), "no date of the form yyyymmdd"});
            cells[DateIdentified].clear();
            break;
        }
        // Only a positive integer uncertainty is written, and it is written as its stored text.
        if (s.ColumnInt(FUncertainty) > 0) cells[CoordinateUncertainty] = v(FUncertainty);
        // Every cell passes through AppendCell, so a tab or line break inside a value cannot split
        // the row.
        for (int t = 0; t < TermCount; ++t) {
            if (t) line += '\t';
            AppendCell(line, cells[t]);
        }
        line += '\n';
    }

private:
    const CDialogDarwinCoreNC& m_meta;
    std::array<std::string, FieldCount> m_values;
};

// The zip being written; libzip writes it only at Close, so a stop before leaves nothing.
class CZipWriter {
public:
    // On failure, m_error holds libzip's message for the code and IsOpen() is false. Add
    // dereferences nothing itself, but callers check IsOpen() before adding. ZIP_TRUNCATE starts
    // from an empty archive.
    explicit CZipWriter(const std::string& path) {
        int error = 0;
        m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            m_error = zip_error_strerror(&e);
            zip_error_fini(&e);
        }
    }
    // Runs when Close did not succeed. zip_discard frees the handle without writing the archive.
    ~CZipWriter() {
        if (m_zip) zip_discard(m_zip);
    }
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    const std::string& Error() const { return m_error; }

    // zip_source_buffer with freep 0 neither copies nor frees the bytes and reads them only at
    // zip_close. Each text is therefore kept in m_texts behind a unique_ptr, so its buffer does
    // not move when the vector grows.
    bool AddText(const std::string& name, std::string text) {
        m_texts.push_back(std::make_unique<std::string>(std::move(text)));
        zip_source_t* source = zip_source_buffer(m_zip, m_texts.back()->data(), m_texts.back()->size(), 0);
        return Add(name, source);
    }
    bool AddFile(const std::string& name, const std::string& path) {
        // The file is read only at zip_close, so it must still exist then. In the export, the
        // temporary file's guard removes it only after the zip object is gone. Start 0 with length
        // -1 takes the whole file.
        return Add(name, zip_source_file(m_zip, path.c_str(), 0, -1));
    }
    // Compresses and writes; the progress runs from 0 to 1, and answering false stops.
    bool Close(const std::function<bool(double)>& progress) {
        // The callbacks receive this as their state, which is one reason copying is deleted: the
        // object must stay where it is until zip_close returns.
        m_progress = progress;
        // A precision of 0.01 asks libzip to report about every hundredth of the work.
        zip_register_progress_callback_with_state(m_zip, 0.01, &CZipWriter::OnProgress, nullptr, this);
        zip_register_cancel_callback_with_state(m_zip, &CZipWriter::OnCancel, nullptr, this);
        // On success, zip_close has freed the handle, so it is cleared and the destructor does
        // nothing. On failure the handle stays valid, so zip_strerror can read it and the
        // destructor discards it.
        if (zip_close(m_zip) == 0) {
            m_zip = nullptr;
            return true;
        }
        m_error = zip_strerror(m_zip);
        return false;
    }
    bool Cancelled() const { return m_cancelled; }

private:
    // libzip takes ownership of a source only when zip_file_add succeeds, so after a failed add
    // the source is freed here.
    bool Add(const std::string& name, zip_source_t* source) {
        if (!source) {
            m_error = zip_strerror(m_zip);
            return false;
        }
        // Names are stored as UTF-8, and a second entry with the same name replaces the first.
        if (zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            m_error = zip_strerror(m_zip);
            return false;
        }
        return true;
    }
    // A false answer from the progress function only sets m_cancelled. OnCancel reports that to
    // libzip at its next poll, zip_close then fails, and Cancelled() tells this apart from a write
    // error.
    static void OnProgress(zip_t*, double done, void* self) {
        auto* w = static_cast<CZipWriter*>(self);
        if (w->m_progress && !w->m_progress(done)) w->m_cancelled = true;
    }
    static int OnCancel(zip_t*, void* self) { return static_cast<CZipWriter*>(self)->m_cancelled ? 1 : 0; }

    zip_t* m_zip = nullptr;
    std::string m_error;
    std::vector<std::unique_ptr<std::string>> m_texts;
    std::function<bool(double)> m_progress;
    bool m_cancelled = false;
};

// The filter is placed in parentheses so that an OR inside it cannot bind with clauses appended
// later. An empty filter selects every record.
std::string WhereOf(const std::string& filter) {
    return filter.empty() ? "" : " WHERE (" + filter + ")";
}

// Sits beside the archive: /data/dwca.zip gives /data/dwca_problems.txt.
std::string ProblemListPath(const std::string& zipPath) {
    std::filesystem::path p(zipPath);
    return (p.parent_path() / (p.stem().string() + "_problems.txt")).string();
}

// The closing message: the count, then one line per term with left-out values and one per flag
// of the checks in report order.
std::string ExportSummary(const CDarwinCoreExportResult& r, const std::string& zipPath,
                          const std::vector<CProblem>& problems, const std::vector<CProblem>& flags) {
    // Each term line counts distinct record IDs, so two refused values of one record under the
    // same term count once. The map orders those lines by term name; flag lines follow in
    // CheckFlagTable order.
    std::string text =
        "Done. " + CountText(r.records, "record has", "records have") + " been written to\n" + zipPath + ".";
    std::map<std::string, std::set<int64_t>> byTerm;
    for (const CProblem& p : problems)
        byTerm[p.term].insert(p.id);
    for (const auto& [term, ids] : byTerm)
        text += "\n" + CountText(static_cast<int64_t>(ids.size()), "record: ", "records: ") + term +
                " left empty, see the list";
    for (const auto& f : CheckFlagTable()) {
        std::set<int64_t> ids;
        for (const CProblem& p : flags)
            if (std::string_view(p.term) == f.name) ids.insert(p.id);
        if (!ids.empty())
            text += "\n" + CountText(static_cast<int64_t>(ids.size()), "record: ", "records: ") + "flag " +
                    f.name + ", see the list";
    }
    // The export sets r.problemList before calling this.
    if (!problems.empty() || !flags.empty()) text += "\n" + r.problemList;
    return text;
}

// The lines of the problem list: the values left out and the flags of the checks, both in the
// order of the records, a record's left-out values before its flags.
void WriteProblemList(std::ostream& list, const std::vector<CProblem>& problems,
                      const std::vector<CProblem>& flags) {
    // Merges two lists that both ascend by ID, since problems follow the rows and flags follow the
    // findings matched to them. The strict "<" puts a record's own problems before its flags. For
    // problems with IDs 3 and 7 and flags with IDs 3 and 5, the order is problem 3, flag 3, flag
    // 5, problem 7.
    list << "ID\tterm\tvalue\treason\n";
    auto line = [&](const CProblem& p) {
        std::string value;
        // The value is quoted like an occurrence cell, so a tab in it cannot shift the columns of
        // the list.
        AppendCell(value, p.value);
        list << p.id << "\t" << p.term << "\t" << value << "\t" << p.reason << "\n";
    };
    size_t f = 0;
    for (const CProblem& p : problems) {
        for (; f < flags.size() && flags[f].id < p.id; ++f)
            line(flags[f]);
        line(p);
    }
    for (; f < flags.size(); ++f)
        line(flags[f]);
}

} // namespace

// Missing keys give empty texts and CC0. A stored licence outside 0 to 2 also falls back to CC0.
void LoadDarwinCoreSettings(CSettingsStoreNC& settings, CDialogDarwinCoreNC& m) {
    m.institutionCode = settings.GetText(kSection, "InstitutionCode", "");
    m.collectionCode = settings.GetText(kSection, "CollectionCode", "");
    m.title = settings.GetText(kSection, "Title", "");
    m.publisher = settings.GetText(kSection, "Publisher", "");
    m.contactName = settings.GetText(kSection, "ContactName", "");
    m.contactEmail = settings.GetText(kSection, "ContactEmail", "");
    m.licence = settings.GetInt(kSection, "Licence", CDialogDarwinCoreNC::Cc0);
    if (m.licence < 0 || m.licence > 2) m.licence = CDialogDarwinCoreNC::Cc0;
}

void StoreDarwinCoreSettings(CSettingsStoreNC& settings, const CDialogDarwinCoreNC& m) {
    settings.WriteText(kSection, "InstitutionCode", m.institutionCode);
    settings.WriteText(kSection, "CollectionCode", m.collectionCode);
    settings.WriteText(kSection, "Title", m.title);
    settings.WriteText(kSection, "Publisher", m.publisher);
    settings.WriteText(kSection, "ContactName", m.contactName);
    settings.WriteText(kSection, "ContactEmail", m.contactEmail);
    settings.WriteInt(kSection, "Licence", m.licence);
}

// Keeps the order of kLicences, so a list position equals the licence value stored in the
// settings.
std::vector<std::string> DarwinCoreLicenceNames() {
    std::vector<std::string> names;
    for (const CLicence& l : kLicences)
        names.emplace_back(l.name);
    return names;
}

// Accepts yyyy, yyyymm and yyyymmdd, where 00 stands for an unknown month or day. Traces: 19990000
// gives 1999, 199905 gives 1999-05, 19990015 is impossible (a day without a month), 0000 is
// impossible, and a seven-digit text is not standardised.
EventDateRead EventDateOfDate(std::string_view date, std::string& eventDate) {
    eventDate.clear();
    if (date.empty()) return EventDateRead::Empty;
    if (!AllDigits(date) || (date.size() != 8 && date.size() != 6 && date.size() != 4))
        return EventDateRead::NotStandardised;
    // stoi cannot throw here: the text is all digits and at most four characters long.
    const int year = std::stoi(std::string(date.substr(0, 4)));
    const int month = date.size() >= 6 ? std::stoi(std::string(date.substr(4, 2))) : 0;
    const int day = date.size() == 8 ? std::stoi(std::string(date.substr(6, 2))) : 0;
    if (year == 0 || month > 12 || (month == 0 && day != 0) || (day > 0 && day > DaysInMonth(year, month)))
        return EventDateRead::Impossible;
    eventDate = std::string(date.substr(0, 4));
    if (month) eventDate += "-" + std::string(date.substr(4, 2));
    if (day) eventDate += "-" + std::string(date.substr(6, 2));
    return EventDateRead::Ok;
}

// Returns an empty string when all four required texts are present. The contact fields are not
// required.
std::string MissingDarwinCoreMetadata(const CDialogDarwinCoreNC& metadata) {
    std::string missing;
    // The metadata profile takes no text of blanks alone.
    auto need = [&](const std::string& value, const char* name) {
        // An empty text and a text of blanks alone both count as missing.
        if (value.find_first_not_of(" \t\r\n") == std::string::npos)
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    need(metadata.institutionCode, "institution code");
    need(metadata.collectionCode, "collection code");
    need(metadata.title, "title");
    need(metadata.publisher, "publisher");
    if (missing.empty()) return {};
    return "Error 861300: A Darwin Core Archive needs an institution code, a collection code, a "
           "title and a publisher.\nMissing: " +
           missing + ".";
}

// Checks presence first, then scans four texts after UTF-8 conversion. It reports only the first
// character found, in the order title, publisher, contact name, contact e-mail.
std::string DarwinCoreMetadataRefusal(const CDialogDarwinCoreNC& given) {
    if (std::string missing = MissingDarwinCoreMetadata(given); !missing.empty()) return missing;
    const CDialogDarwinCoreNC m = Utf8Metadata(given);
    const std::pair<const std::string*, const char*> texts[] = {
        {&m.title, "title"},
        {&m.publisher, "publisher"},
        {&m.contactName, "contact name"},
        {&m.contactEmail, "contact e-mail"},
    };
    for (const auto& [text, name] : texts)
        if (const auto bad = FirstNonXmlCharacter(*text)) {
            char code[16];
            // Prints at least four hex digits, so U+0001 is shown with its leading zeros.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(bad->codePoint));
            return "Error 861304: The " + std::string(name) + " holds the character " + code +
                   " at character " + std::to_string(bad->position) +
                   ", which the archive's XML cannot hold.\nPlease remove it from the metadata.";
        }
    return {};
}

CDarwinCoreExportResult ExportDarwinCoreArchive(CUserInteractionNC& port, CDatabase& db,
                                                const CDialogDarwinCoreNC& given,
                                                const CDarwinCoreExportOptions& options,
                                                const std::string& zipPath,
                                                const CDataCheckResultNC* checked) {
    CDarwinCoreExportResult result;
    // The aggregators refuse an archive without these; their occurrence IDs need both codes. A
    // character that XML cannot hold is refused rather than changed: the metadata is the user's.
    if (const std::string refusal = DarwinCoreMetadataRefusal(given); !refusal.empty()) {
        port.ShowMessage(refusal, kExportCaption, MessageIcon::Error);
        return result;
    }
    const CDialogDarwinCoreNC metadata = Utf8Metadata(given);
    // The date of publication is a day of the calendar, as yyyy-mm-dd.
    const std::string pubDate = options.pubDate.empty() ? TodayIsoDate() : options.pubDate;
    // The shape must be yyyy-mm-dd, and DateOfEventDate must turn it into eight characters, so a
    // year or a year-month alone is refused.
    if (pubDate.size() != 10 || pubDate[4] != '-' || pubDate[7] != '-' ||
        DateOfEventDate(pubDate).size() != 8) {
        const std::string refusal =
            "Error 861305: The date of publication " + pubDate + " is no day of the form yyyy-mm-dd.";
        port.ShowMessage(refusal, kExportCaption, MessageIcon::Error);
        result.outcome = COutcomeNC::Of(OutcomeKind::Refused, refusal);
        return result;
    }
    // The rows go to a file beside the zip rather than into memory. The guard below removes it on
    // every way out, including exceptions.
    const std::string occurrencePath = zipPath + ".occurrence.tmp";
    struct CRemoveGuard {
        std::string path;
        ~CRemoveGuard() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } removeTemp{occurrencePath};
    std::vector<CProblem> problems, flags;
    // The findings run by ID, as the rows do: each row takes the findings of its record.
    size_t nextFinding = 0;
    auto flagsOf = [&](int64_t id) {
        if (!checked) return;
        const auto& findings = checked->findings;
        while (nextFinding < findings.size() && findings[nextFinding].id < id)
            ++nextFinding;
        for (; nextFinding < findings.size() && findings[nextFinding].id == id; ++nextFinding) {
            const CCheckFlagInfoNC& info = FlagInfo(findings[nextFinding].flag);
            flags.push_back({id, info.name, findings[nextFinding].fields, info.sentence});
        }
    };
    try {
        const std::string where = WhereOf(options.filter);
        // The count and the rows are both read inside this one read transaction.
        CReadTransaction read(db);
        int64_t total = 0;
        {
            CStatement count(db, "SELECT count(*) FROM [Collections]" + where);
            if (count.Step()) total = count.ColumnInt(0);
        }
        // The bar's first half is the rows, its second the compression; the count shown stays the records'.
        CProgressNC progress(port, kExportCaption, "Collections", total);
        std::ofstream out(occurrencePath, std::ios::binary | std::ios::trunc);
        if (!out) {
            port.ShowMessage("Error 861301: The file " + occurrencePath + " cannot be written.",
                             kExportCaption, MessageIcon::Error);
            return result;
        }
        COccurrenceWriter writer(metadata);
        std::string buffer = COccurrenceWriter::Header();
        CStatement rows(db, kSelect + where + " ORDER BY [ID]");
        int64_t done = 0;
        while (rows.Step()) {
            writer.Row(rows, buffer, problems);
            flagsOf(rows.ColumnInt(FId));
            // The buffer is flushed whenever it passes 1 MiB (1 << 20 bytes), so memory stays
            // bounded whatever the record count.
            if (buffer.size() > (1 << 20)) {
                out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                buffer.clear();
            }
            // Integer halving maps the rows onto the first half of the bar: with 1000 records, the
            // last row reports 500.
            progress.StepOrStop(++done / 2);
        }
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.close();
        // Checked after close, so a failed write anywhere in the loop, or the final flush, is
        // caught here.
        if (!out) {
            port.ShowMessage("Error 861301: The file " + occurrencePath + " cannot be written.",
                             kExportCaption, MessageIcon::Error);
            return result;
        }
        result.records = done;
        CZipWriter zip(zipPath);
        std::string meta = MetaXml();
        std::string eml = EmlXml(metadata, pubDate);
        if (meta.empty() || eml.empty()) { // the XML writer ran out of memory
            port.ShowMessage("Error 861302: The archive " + zipPath +
                                 " cannot be written.\nmeta.xml or eml.xml could not be made.",
                             kExportCaption, MessageIcon::Error);
            return result;
        }
        // Stops at the first failure. If the zip never opened, zip.Error() still holds the message
        // from zip_open.
        const bool added = zip.IsOpen() && zip.AddFile("occurrence.txt", occurrencePath) &&
                           zip.AddText("meta.xml", std::move(meta)) && zip.AddText("eml.xml", std::move(eml));
        const bool closed = added && zip.Close([&](double part) {
            // The compression fills the second half: with 1000 records and part 0.5, the bar
            // stands at 500 + 250 = 750.
            return progress.Step(total / 2 + static_cast<int64_t>(part * static_cast<double>(total) / 2));
        });
        if (!closed) {
            // A cancelled compression becomes the same Stopped error as a stop during the rows, so
            // the catch below reports both in one way.
            if (zip.Cancelled()) throw CEngineError(EngineErrorNo::Stopped, kStoppedMessage);
            port.ShowMessage("Error 861302: The archive " + zipPath + " cannot be written.\n" + zip.Error(),
                             kExportCaption, MessageIcon::Error);
            return result;
        }
        progress.Finish();
    } catch (const CEngineError& e) {
        if (e.Number() == EngineErrorNo::Stopped) {
            result.outcome = COutcomeNC::Of(OutcomeKind::Stopped, kStoppedMessage);
            port.ShowMessage(kStoppedMessage);
        } else {
            result.outcome = COutcomeNC::Of(OutcomeKind::Failed,
                                            "Error 861303: The records cannot be read.\n" + e.Description());
            port.ShowMessage(result.outcome.message, kExportCaption, MessageIcon::Error);
        }
        return result;
    }
    // Counts distinct records, not values: a record with two refused values counts once.
    std::set<int64_t> withProblems;
    for (const CProblem& p : problems)
        withProblems.insert(p.id);
    result.recordsWithProblems = static_cast<int64_t>(withProblems.size());
    std::set<int64_t> flagged;
    for (const CProblem& p : flags)
        flagged.insert(p.id);
    result.recordsFlagged = static_cast<int64_t>(flagged.size());
    const std::string listPath = ProblemListPath(zipPath);
    std::error_code ec;
    // Removed even when this export finds nothing, so no earlier list is left beside the new
    // archive.
    std::filesystem::remove(listPath, ec); // a list of an earlier export would mislead
    if (!problems.empty() || !flags.empty()) {
        std::ofstream list(listPath, std::ios::binary | std::ios::trunc);
        WriteProblemList(list, problems, flags);
        result.problemList = listPath;
    }
    result.outcome = COutcomeNC::Done(result.records);
    result.summary = ExportSummary(result, zipPath, problems, flags);
    return result;
}

// Says "the record" for one and a grouped count otherwise.
std::string ExportCheckQuestion(int64_t records) {
    return "Check the data of the " +
           (records == 1 ? std::string("record") : GroupedCount(records) + " records") +
           " before export?\n\nYes runs the checks chosen in Check data and shows how many records each "
           "flag finds; the flags of the exported records then go into the problem list beside the "
           "archive. No exports without checking. Cancel exports nothing.";
}

// Lists only the flags chosen in the options, in CheckFlagTable order.
std::string ExportCheckCounts(const CDataCheckResultNC& result, const CDataCheckOptionsNC& options) {
    std::string text = "Check data: " + GroupedCount(result.records) + " " +
                       std::string(CountWord(result.records, "record", "records")) + " checked, " +
                       GroupedCount(result.flaggedRecords) + " flagged.\n";
    for (const auto& f : CheckFlagTable())
        if (options.flags.test(static_cast<std::size_t>(f.flag)))
            text += "\n" + std::string(f.name) + ": " + GroupedCount(result.Count(f.flag));
    return text + "\n\nOK writes the archive, with the flags in the problem list beside it. Cancel writes "
                  "nothing.";
}

ExportCheckAnswer OfferChecksBeforeExport(CUserInteractionNC& port, CDatabase& db, const std::string& filter,
                                          int64_t records, const CDataCheckOptionsNC& options,
                                          CDataCheckResultNC& result) {
    // Reset first, so an Unchecked or Cancelled answer carries no findings from an earlier run.
    result = {};
    switch (
        port.Ask(ExportCheckQuestion(records), kExportCaption, Buttons::YesNoCancel, MessageIcon::Question)) {
    case Answer::Yes:
        break;
    case Answer::No:
        return ExportCheckAnswer::Unchecked;
    default:
        return ExportCheckAnswer::Cancelled;
    }
    COutcomeNC outcome;
    {
        CWaitCursor wait(port);
        outcome = RunDataChecks(port, db, filter, options, result);
    }
    // No records to check means the export goes ahead without flags.
    if (outcome.kind == OutcomeKind::Empty) return ExportCheckAnswer::Unchecked; // nothing to check
    if (!outcome.IsDone()) return ExportCheckAnswer::Cancelled; // the port has told the stop or failure
    if (port.Ask(ExportCheckCounts(result, options), kExportCaption, Buttons::OkCancel,
                 MessageIcon::Information) != Answer::Ok)
        return ExportCheckAnswer::Cancelled;
    return ExportCheckAnswer::Checked;
}

// Returns true only once an archive has been written and its summary shown. Every cancel, refusal
// or failure returns false.
bool ExportDarwinCoreCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!set.IsOpen() || !set.Database()) return false;
    CDialogDarwinCoreNC metadata;
    LoadDarwinCoreSettings(settings, metadata);
    // What the archive cannot go without is asked for again, with the inputs kept, before any file
    // is chosen.
    for (;;) {
        // Closing the dialog gives up. A refused round reopens it with the user's inputs kept.
        if (!port.RunDialog(metadata)) return false;
        const std::string refusal = DarwinCoreMetadataRefusal(metadata);
        if (refusal.empty()) break;
        port.ShowMessage(refusal, kExportCaption, MessageIcon::Error);
    }
    // Stored once accepted and before the file choice, so a later cancel still keeps the valid
    // metadata.
    StoreDarwinCoreSettings(settings, metadata);
    CDatabase& db = *set.Database();
    const std::string folder = std::filesystem::path(db.Path()).parent_path().string();
    // Without a stored path, the default is dwca.zip beside the database file.
    const std::string stored =
        settings.GetText(kSection, "Archive", (folder.empty() ? std::string() : folder + "/") + "dwca.zip");
    const auto path = port.ChooseFile({.save = true,
                                       .title = kExportCaption,
                                       .defaultExtension = "zip",
                                       .initialName = stored,
                                       .filter = "Darwin Core Archives (*.zip)",
                                       .confirmOverwrite = true});
    if (!path) return false;
    // Stored before the export runs, so even a failed export remembers the chosen path.
    settings.WriteText(kSection, "Archive", *path);
    // The flags chosen in Check data, over the records the archive will hold.
    const CDataCheckOptionsNC checkOptions = LoadCheckOptions(settings);
    CDataCheckResultNC checked;
    ExportCheckAnswer check = ExportCheckAnswer::Unchecked;
    // Checks are offered only when some flag is chosen in Check data and the record set is not
    // empty.
    if (checkOptions.flags.any() && set.GetRecordCount() > 0)
        check =
            OfferChecksBeforeExport(port, db, set.GetFilter(), set.GetRecordCount(), checkOptions, checked);
    if (check == ExportCheckAnswer::Cancelled) return false;
    CDarwinCoreExportResult r;
    {
        CWaitCursor wait(port);
        // The filter of the record set limits both the checks and the export to the same records.
        // The empty pubDate makes the export use today's date.
        r = ExportDarwinCoreArchive(port, db, metadata, {.filter = set.GetFilter(), .pubDate = {}}, *path,
                                    check == ExportCheckAnswer::Checked ? &checked : nullptr);
    }
    if (!r.outcome.IsDone()) return false;
    port.ShowMessage(r.summary, kExportCaption, MessageIcon::Information);
    return true;
}

} // namespace nc
