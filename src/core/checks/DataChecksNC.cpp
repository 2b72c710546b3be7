/*
 * Checks Collections records for suspect values. One pass reads the filtered rows in ID order and
 * runs each enabled test on every record. CRecordFindingsNC appends each finding, adds to the
 * flag's count and notes whether the record got any flag. Values that several records may share
 * are only hashed during the pass; afterwards CSharedValuesNC reads the colliding rows again by ID
 * and compares their folded text, and those findings are merged into the ID-ordered list. Country
 * codes go through a letter-pair table built once, and the options load from and save to the
 * settings store with one key per flag.
 */
#include "core/checks/DataChecksNC.h"
#include "core/db/AsciiTextNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/batch/GenusFamilyTableNC.h"
#include "core/batch/GridReferencesNC.h"
#include "core/checklist/ChecklistStoreNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/FieldRulesNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/geo/CountryOutlinesNC.h"
#include "core/geo/OutlineEdgeIndexNC.h"
#include "core/history/RecordedRunNC.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unordered_map>

namespace nc {

namespace {

using F = CheckFlag;

// One entry per flag, giving its short name, its sentence and the fields it looks at. FlagInfo
// indexes this array by the enum value, so the entries must stay in enum order; the static_assert
// below enforces that.
constexpr std::array<CCheckFlagInfoNC, kCheckFlags> kFlags = {{
    {F::CoordinatesMissing, "coordinates-missing",
     "Co-ordinates not set (0/0) while a grid reference or locality is given.",
     "Latitude, Longitude, GridRef, Locality"},
    {F::CoordinatesOutOfRange, "coordinates-out-of-range",
     "Latitude outside -90..90 or longitude outside -180..180.", "Latitude, Longitude"},
    {F::InSea, "in-sea", "The co-ordinates lie in the sea, more than 2 km from any country's outline.",
     "Latitude, Longitude"},
    {F::OutsideCountry, "outside-country",
     "The co-ordinates lie outside the country of the country code (in another country or in the "
     "sea, more than 2 km from its outline).",
     "Latitude, Longitude, CountryCode"},
    {F::GridDisagrees, "grid-disagrees", "The co-ordinates lie outside the cell of the grid reference.",
     "GridRef, Latitude, Longitude"},
    {F::DateImpossible, "date-impossible",
     "A date that is not a real date of the form yyyymmdd (00 for an open month or day).",
     "Date, DeterminationDate"},
    {F::DateFuture, "date-future", "A date later than today.", "Date, DeterminationDate"},
    {F::DateTooEarly, "date-too-early",
     "The collection date lies before the earliest year set for the check.", "Date"},
    {F::DeterminedBeforeCollected, "determined-before-collected",
     "The determination date lies before the collection date (as far as both give it).",
     "Date, DeterminationDate"},
    {F::AltitudeImplausible, "altitude-implausible",
     "The altitude lies outside -430..8850 m (-999 says that none is given).", "Altitude"},
    {F::GenusDiffers, "genus-differs", "The genus of the species name differs from the genus field.",
     "SpeciesName, Genus"},
    {F::FamilyDiffers, "family-differs",
     "The family differs from the family the checklist (else the program's genus table) gives for the genus.",
     "Genus, Family"},
    {F::InfraspecificMismatch, "infraspecific-mismatch",
     "Subspecies or variety in the fields but not in the species name, or the other way round.",
     "SpeciesName, Subspecies, Variety"},
    {F::HerbarIdShared, "herbarid-shared", "The herbarium ID is shared by several records of the filter.",
     "HerbarID"},
    {F::OccurrenceIdMissing, "occurrenceid-missing", "The occurrence ID is empty.", "OccurrenceID"},
    {F::OccurrenceIdShared, "occurrenceid-shared",
     "The occurrence ID is shared by several records of the filter.", "OccurrenceID"},
    {F::CountryCodeUnknown, "countrycode-unknown", "The country code is not a code of ISO 3166-1 alpha-2.",
     "CountryCode"},
    {F::BasisOfRecordUnknown, "basisofrecord-unknown",
     "The basis of record is not a term of the Darwin Core vocabulary.", "BasisOfRecord"},
    {F::CollectorMissing, "collector-missing", "The collector is empty.", "Collector_Observer"},
    {F::NumberMissing, "number-missing",
     "The collection number is empty (a milder flag: many older specimens have none).", "CollectionNumber"},
}};

// Compile-time check that entry i holds the flag whose enum value is i. It fails the build if a
// flag is added, removed or reordered in only one of the enum and this table.
constexpr bool FlagsInOrder() {
    for (std::size_t i = 0; i < kFlags.size(); ++i)
        if (static_cast<std::size_t>(kFlags[i].flag) != i) return false;
    return true;
}
static_assert(FlagsInOrder(), "the table lists the flags in the order of the enum");

// True for an empty text and for one made only of spaces and tabs; other whitespace, such as a
// newline, counts as content.
bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Strips spaces and tabs from both ends and returns an empty string for blank input. For example,
// " AT\t" becomes "AT".
std::string TrimmedText(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// ASCII letters folded, as the engine's NOCASE collation groups them.
std::string Folded(std::string_view s) {
    return LowerAscii(s);
}

// Builds the local date of the clock as yyyymmdd using the POSIX localtime_r. tm_year counts from
// 1900 and tm_mon from 0, hence the offsets.
std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Gregorian rule: 2024 and 2000 are leap years, but 1900 is not because it is divisible by 100 and
// not by 400.
bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A date as yyyymmdd, with what it gives: 1 the year, 2 also the month, 3 also the day.
struct CDateNC {
    // A month or day of 0 stands for "not given", so precision says how many of these fields carry
    // meaning.
    int year = 0, month = 0, day = 0;
    int precision = 0;
};

// Accepts only exactly eight digits. Year 0 is rejected, and so is a day without a month, such as
// 19990015. The day is checked against the month's length, so 20240229 passes, while 20230229 and
// 20230431 fail. Month 13 and above is rejected before kDays is indexed.
std::optional<CDateNC> ReadDate(std::string_view text) {
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    // Starts at year precision and raises it to 2 or 3 only as far as the month and day are given.
    CDateNC d{number(0, 4), number(4, 2), number(6, 2), 1};
    if (d.year == 0 || d.month > 12 || (d.month == 0 && d.day != 0)) return std::nullopt;
    if (d.month > 0) d.precision = 2;
    if (d.day > 0) {
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int last = d.month == 2 && LeapYear(d.year) ? 29 : kDays[d.month - 1];
        if (d.day > last) return std::nullopt;
        d.precision = 3;
    }
    return d;
}

// Maps a date to a comparable integer at the given precision, zeroing the parts beyond it. For
// example, 19990615 gives 19990600 at precision 2 and 19990000 at precision 1. A month or day of 0
// already contributes nothing.
int DateKey(const CDateNC& d, int precision) {
    return d.year * 10000 + (precision >= 2 ? d.month * 100 : 0) + (precision >= 3 ? d.day : 0);
}

// The words of a species name, split at blanks.
std::vector<std::string_view> Words(std::string_view text) {
    // Only the space character separates words, so runs of spaces produce no empty words, while a
    // tab stays inside a word.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

constexpr std::string_view kHybridSign = "\xC3\x97"; // the multiplication sign

// The genus a species name begins with, a leading hybrid sign aside; empty where the name does not
// begin with a capitalised word (the "unknown" and "new" of records not yet determined).
std::string_view GenusOfName(const std::vector<std::string_view>& words) {
    std::size_t i = 0;
    if (i < words.size() && (words[i] == kHybridSign || words[i] == "x" || words[i] == "X")) ++i;
    if (i >= words.size()) return {};
    std::string_view w = words[i];
    if (w.starts_with(kHybridSign)) w.remove_prefix(kHybridSign.size());
    if (w.empty() || w[0] < 'A' || w[0] > 'Z') return {};
    return w;
}

// The word after any of the markers in the name ("subsp." or "ssp."), or none where none is there.
std::optional<std::string_view> AfterMarker(const std::vector<std::string_view>& words,
                                            std::initializer_list<std::string_view> markers) {
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::string_view m : markers)
            if (words[i] == m) return i + 1 < words.size() ? words[i + 1] : std::string_view();
    return std::nullopt;
}

// The genus-to-family map is built on the first call from the program's genus table, keyed by
// folded genus, and then kept for the process. emplace does not overwrite, so a repeated genus
// keeps its first family.
const std::unordered_map<std::string, std::string>& GenusFamilies() {
    static const std::unordered_map<std::string, std::string> families = [] {
        std::unordered_map<std::string, std::string> m;
        for (const auto& p : GenusFamilyTable())
            m.emplace(Folded(p.genus), p.family); // the first pair wins
        return m;
    }();
    return families;
}

// The answers for country codes, looked up once per pair of letters: the code of every record is
// asked for its outline and whether ISO knows it.
class CCountryCodesNC {
public:
    // Fills both arrays with upper-case pairs; Slot folds lower-case letters onto the same slot,
    // so "de" and "DE" share an answer.
    explicit CCountryCodesNC(const CCountryOutlinesNC& outlines) : m_outlines(outlines) {
        for (char a = 'A'; a <= 'Z'; ++a)
            for (char b = 'A'; b <= 'Z'; ++b) {
                const std::string code{a, b};
                const size_t at = Slot(a, b);
                m_outline[at] = static_cast<int16_t>(outlines.CountryIndex(code));
                m_known[at] = IsCountryCode(code);
            }
    }
    // The index of the code's outline, -1 for none; trimmed code, any letter case.
    int Outline(const std::string& code) const {
        // Codes that are not two ASCII letters, such as "D" or "D1", fall back to the direct
        // lookups on the upper-cased text.
        if (IsPair(code)) return m_outline[Slot(code[0], code[1])];
        return m_outlines.CountryIndex(Upper(code));
    }
    bool Known(const std::string& code) const {
        if (IsPair(code)) return m_known[Slot(code[0], code[1])];
        return IsCountryCode(Upper(code));
    }

private:
    static bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool IsPair(const std::string& code) {
        return code.size() == 2 && Letter(code[0]) && Letter(code[1]);
    }
    static size_t Slot(char a, char b) {
        // Each letter's position in the alphabet counts from 0. For example, "DE" gives 3 * 26 + 4
        // = 82.
        auto n = [](char c) { return static_cast<size_t>((c >= 'a' ? c - 'a' : c - 'A')); };
        return n(a) * 26 + n(b);
    }
    const CCountryOutlinesNC& m_outlines;
    std::array<int16_t, 26 * 26> m_outline{};
    std::array<bool, 26 * 26> m_known{};
};

std::string Coordinate(double v) {
    return DoubleText(v);
}

// Collects the findings of one record.
class CRecordFindingsNC {
public:
    // Holds references to the caller's options and result, so both must outlive this object.
    CRecordFindingsNC(const CDataCheckOptionsNC& o, CDataCheckResultNC& r) : m_options(o), m_result(r) {}
    bool On(CheckFlag f) const { return m_options.flags.test(static_cast<std::size_t>(f)); }
    void Add(int64_t id, CheckFlag f, std::string fields) {
        // Findings of disabled flags are dropped here, so the caller may call Add without
        // checking; On serves only to skip costly work.
        if (!On(f)) return;
        m_result.findings.push_back({id, f, std::move(fields)});
        ++m_result.counts[static_cast<std::size_t>(f)];
        m_any = true;
    }
    // Ends the record: true when it got a flag.
    bool EndRecord() {
        const bool any = m_any;
        m_any = false;
        return any;
    }

private:
    const CDataCheckOptionsNC& m_options;
    CDataCheckResultNC& m_result;
    bool m_any = false;
};

// The identifiers of the records read, as hashes of their folded text (ASCII letters folded, as
// the engine's NOCASE collation compares them), for finding the values several records share
// without a second pass over the table.
class CSharedValuesNC {
public:
    void Add(int64_t id, std::string_view value) {
        // Letters are folded to lower case while hashing, so "ab1" and "AB1" land in the same
        // bucket, matching Folded below.
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (char c : value) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        // Stores only the hash and the ID, not the text, which keeps memory per record small over
        // a large table.
        m_keys.emplace_back(h, id);
    }
    // The findings of the records whose value another record of the pass holds too. Records whose
    // hashes agree are read again by ID and grouped by their folded text, so that a collision of
    // hashes flags nothing.
    void Findings(CDatabase& db, const std::string& field, CheckFlag flag, CProgressNC& progress, int64_t at,
                  std::vector<CCheckFindingNC>& out) {
        // Sorting by hash puts equal hashes next to each other. Each run of two or more then
        // yields its IDs as candidates.
        std::sort(m_keys.begin(), m_keys.end());
        std::vector<int64_t> candidates;
        for (size_t i = 0; i < m_keys.size();) {
            size_t j = i + 1;
            while (j < m_keys.size() && m_keys[j].first == m_keys[i].first)
                ++j;
            if (j - i > 1)
                for (size_t k = i; k < j; ++k)
                    candidates.push_back(m_keys[k].second);
            i = j;
        }
        // Releases the keys, so a second call on the same object finds nothing.
        m_keys = {};
        if (candidates.empty()) return;
        // Reads the candidates in ascending ID order, so the values and the findings built from
        // them follow ID order.
        std::sort(candidates.begin(), candidates.end());
        CStatement value(db, "SELECT [" + field + "] FROM [Collections] WHERE [ID]=?1");
        std::vector<std::pair<int64_t, std::string>> values;
        std::unordered_map<std::string, int64_t> counts;
        for (const int64_t id : candidates) {
            // Reports progress every 256 values read, at the fixed position the caller passes, so
            // this second phase does not move the bar.
            if (values.size() % 256 == 0) progress.StepOrStop(at);
            value.Reset();
            value.BindInt(1, id);
            // An ID whose row is no longer found is skipped.
            if (!value.Step()) continue;
            values.emplace_back(id, value.ColumnText(0));
            // Counts the exact folded text. A hash collision between different texts therefore
            // gives each text a count of 1 and flags neither.
            ++counts[Folded(values.back().second)];
        }
        for (const auto& [id, text] : values)
            if (const int64_t n = counts[Folded(text)]; n > 1)
                out.push_back({id, flag, field + "=" + text + " (" + std::to_string(n) + " records)"});
    }

private:
    std::vector<std::pair<uint64_t, int64_t>> m_keys;
};

} // namespace

// Returns the table in enum order, which is also the order the report uses.
const std::array<CCheckFlagInfoNC, kCheckFlags>& CheckFlagTable() {
    return kFlags;
}

const CCheckFlagInfoNC& FlagInfo(CheckFlag flag) {
    return kFlags[static_cast<std::size_t>(flag)];
}

// Linear search with an exact, case-sensitive comparison, so "In-Sea" finds no flag.
std::optional<CheckFlag> CheckFlagNamed(std::string_view name) {
    for (const auto& f : kFlags)
        if (name == f.name) return f.flag;
    return std::nullopt;
}

CDataCheckOptionsNC LoadCheckOptions(CSettingsStoreNC& settings) {
    CDataCheckOptionsNC o;
    for (const auto& f : kFlags)
        o.flags.set(static_cast<std::size_t>(f.flag), settings.GetInt(kCheckSettingsSection, f.name, 1) != 0);
    o.earliestYear = settings.GetInt(kCheckSettingsSection, "EarliestYear", kDefaultEarliestYear);
    // A stored year outside 1..9999 is replaced by the default rather than used.
    if (o.earliestYear < 1 || o.earliestYear > 9999) o.earliestYear = kDefaultEarliestYear;
    return o;
}

// Writes every flag, whether on or off, so a later load does not fall back to the default for a
// flag switched off here.
void SaveCheckOptions(CSettingsStoreNC& settings, const CDataCheckOptionsNC& o) {
    for (const auto& f : kFlags)
        settings.WriteInt(kCheckSettingsSection, f.name,
                          o.flags.test(static_cast<std::size_t>(f.flag)) ? 1 : 0);
    settings.WriteInt(kCheckSettingsSection, "EarliestYear", o.earliestYear);
}

// Thin public wrapper over ReadDate, so it accepts exactly the dates the date checks accept.
bool IsRealDate(std::string_view yyyymmdd) {
    return ReadDate(yyyymmdd).has_value();
}

// Delegates to the shipped edge index; the country is an index into the outlines, or -1 for any
// country.
bool NearOutline(double latitude, double longitude, int country, double km) {
    return COutlineEdgeIndexNC::Shipped().Near(latitude, longitude, country, km);
}

COutcomeNC RunDataChecks(CUserInteractionNC& port, CDatabase& db, const std::string& filter,
                         const CDataCheckOptionsNC& options, CDataCheckResultNC& result) {
    // Clears any earlier result first, so counts and findings never accumulate across runs.
    result = {};
    const std::string today = options.today.empty() ? TodayText() : options.today;
    // atoi reads the leading digits of yyyymmdd as a number comparable with DateKey. An
    // options.today that does not start with digits reads as 0, so every readable date would count
    // as later than today.
    const int todayKey = std::atoi(today.c_str());
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    // Built once per process from the shipped outlines, on the first run.
    static const CCountryCodesNC codes(outlines);
    CRecordFindingsNC out(options, result);
    // Used to skip expensive work, such as outline lookups, for flags that are off.
    auto on = [&](CheckFlag f) { return out.On(f); };
    try {
        CReadTransaction read(db);
        const int64_t estimate = EstimatedRecords(db, "Collections");
        CProgressNC progress(port, kCheckDataCaption, "Collections", estimate);
        CSharedValuesNC sharedHerbarIds, sharedOccurrenceIds;
        std::string sql = "SELECT [ID],[Latitude],[Longitude],[GridRef],[Locality],[CountryCode],[Date],"
                          "[DeterminationDate],[Altitude],[SpeciesName],[Genus],[Family],[Subspecies],"
                          "[Variety],[HerbarID],[OccurrenceID],[BasisOfRecord],[Collector_Observer],"
                          "[CollectionNumber] FROM [Collections]";
        // The filter is inserted as SQL text inside parentheses, so an OR in it cannot escape the
        // WHERE.
        if (!filter.empty()) sql += " WHERE (" + filter + ")";
        // ID order is required: the merge of shared-value findings at the end relies on the
        // findings already being sorted by ID.
        sql += " ORDER BY [ID]";
        CStatement st(db, sql);
        int64_t n = 0;
        while (st.Step()) {
            // Progress is reported every 256 rows and capped at the estimate, because the estimate
            // can be lower than the rows actually read.
            if (n % 256 == 0) progress.StepOrStop(std::min(n, estimate));
            const int64_t id = st.ColumnInt(0);
            const bool latNull = st.ColumnIsNull(1), lonNull = st.ColumnIsNull(2);
            // A NULL co-ordinate reads as 0. A record with both NULL therefore counts as unset,
            // and one with only latitude NULL is tested at latitude 0.
            const double lat = latNull ? 0 : st.ColumnDouble(1), lon = lonNull ? 0 : st.ColumnDouble(2);
            const std::string gridRef = st.ColumnText(3), countryCode = TrimmedText(st.ColumnText(5));
            auto latLon = [&] { return "Latitude=" + Coordinate(lat) + "; Longitude=" + Coordinate(lon); };
            // Co-ordinates: 0/0 says that none are set.
            const bool unset = lat == 0 && lon == 0;
            const bool inRange = lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
            // Unset, out of range and in range are exclusive: a 0/0 record gets no sea, country or
            // grid test.
            if (unset) {
                const std::string locality = st.ColumnText(4);
                if (on(F::CoordinatesMissing) && (!Blank(gridRef) || !Blank(locality))) {
                    std::string fields = latLon();
                    if (!Blank(gridRef)) fields += "; GridRef=" + gridRef;
                    if (!Blank(locality)) fields += "; Locality=" + locality;
                    out.Add(id, F::CoordinatesMissing, fields);
                }
            } else if (!inRange) {
                out.Add(id, F::CoordinatesOutOfRange, latLon());
            } else {
                const bool wantSea = on(F::InSea),
                           wantCountry = on(F::OutsideCountry) && !countryCode.empty();
                // The point-in-outline lookup runs only when the sea or country check needs it; -1
                // means the point is inside no outline.
                const int country = wantSea || wantCountry ? outlines.CountryAt(lat, lon) : -1;
                // A point outside every outline still counts as land when it is within
                // kCoastToleranceKm of any outline.
                if (wantSea && country < 0 && !NearOutline(lat, lon, -1, kCoastToleranceKm))
                    out.Add(id, F::InSea, latLon());
                // A record with an empty code skips this check, and so does a code that has no
                // shipped outline (own < 0).
                if (wantCountry) {
                    const int own = codes.Outline(countryCode);
                    if (own >= 0 && country != own && !NearOutline(lat, lon, own, kCoastToleranceKm)) {
                        std::string fields = latLon() + "; CountryCode=" + countryCode;
                        // Tries the usual data-entry slips in a fixed order, and the first that
                        // would place the point inside its own country is named in the finding.
                        // CountryAt is passed the values swapped on purpose.
                        if (outlines.CountryAt(lon, lat) == own)
                            fields += " (swapping latitude and longitude would put it inside)";
                        else if (outlines.CountryAt(-lat, lon) == own)
                            fields += " (negating latitude would put it inside)";
                        else if (outlines.CountryAt(lat, -lon) == own)
                            fields += " (negating longitude would put it inside)";
                        else if (outlines.CountryAt(-lat, -lon) == own)
                            fields += " (negating latitude and longitude would put it inside)";
                        out.Add(id, F::OutsideCountry, fields);
                    }
                }
                if (on(F::GridDisagrees) && !Blank(gridRef)) {
                    const auto centre = PointOfGridReference(gridRef, GridPointKind::Centre);
                    const auto corner = PointOfGridReference(gridRef, GridPointKind::Corner);
                    // A grid reference that neither point can be read from is skipped silently.
                    if (centre && corner) {
                        // The cell's edges belong to it, with room for the rounding of the degrees.
                        constexpr double kEdge = 1e-9;
                        // Half the cell's extent in each direction, from the centre to the corner.
                        // For example, a centre at latitude 10.5 with a corner at 10.0 gives 0.5,
                        // so latitude 11.0 is on the edge and not flagged.
                        const double halfLat = std::abs(centre->latitude - corner->latitude);
                        const double halfLon = std::abs(centre->longitude - corner->longitude);
                        if (std::abs(lat - centre->latitude) > halfLat + kEdge ||
                            std::abs(lon - centre->longitude) > halfLon + kEdge)
                            out.Add(id, F::GridDisagrees, "GridRef=" + gridRef + "; " + latLon());
                    }
                }
            }
            // Dates.
            const std::string dateText = TrimmedText(st.ColumnText(6)),
                              detText = TrimmedText(st.ColumnText(7));
            // The dates are trimmed before parsing, and an empty text gives no finding at all.
            const auto date = ReadDate(dateText), det = ReadDate(detText);
            {
                // Both dates feed one finding per flag, so a record with two impossible dates gets
                // a single DateImpossible finding that lists both parts.
                std::string impossible, future;
                auto look = [&](const std::string& text, const std::optional<CDateNC>& d, const char* name) {
                    if (text.empty()) return;
                    const std::string part = std::string(name) + "=" + text;
                    if (!d)
                        impossible += (impossible.empty() ? "" : "; ") + part;
                    else if (DateKey(*d, 3) > todayKey)
                        future += (future.empty() ? "" : "; ") + part;
                };
                look(dateText, date, "Date");
                look(detText, det, "DeterminationDate");
                if (!impossible.empty()) out.Add(id, F::DateImpossible, impossible);
                if (!future.empty()) out.Add(id, F::DateFuture, future);
            }
            // Applies only to the collection date, and only when it parsed.
            if (date && date->year < options.earliestYear)
                out.Add(id, F::DateTooEarly,
                        "Date=" + dateText + " (before " + std::to_string(options.earliestYear) + ")");
            if (date && det) {
                // Both dates are cut to the precision the coarser one gives. For example,
                // collection 19990600 against determination 19990515 compares 19990500 with
                // 19990600 and is flagged; collection 19990615 against determination 19990600
                // compares equal and is not.
                const int precision = std::min(date->precision, det->precision);
                if (DateKey(*det, precision) < DateKey(*date, precision))
                    out.Add(id, F::DeterminedBeforeCollected,
                            "Date=" + dateText + "; DeterminationDate=" + detText);
            }
            // Altitude.
            if (!st.ColumnIsNull(8)) {
                const int64_t altitude = st.ColumnInt(8);
                if (altitude != kNoAltitude && (altitude < kLowestAltitude || altitude > kHighestAltitude))
                    out.Add(id, F::AltitudeImplausible, "Altitude=" + std::to_string(altitude));
            }
            // Names.
            const std::string name = st.ColumnText(9), genus = TrimmedText(st.ColumnText(10)),
                              family = TrimmedText(st.ColumnText(11));
            const auto words = Words(name);
            // The genus field is trimmed, but the species name is split as stored.
            if (on(F::GenusDiffers) && !genus.empty()) {
                const std::string_view nameGenus = GenusOfName(words);
                if (!nameGenus.empty() && !SameIgnoringCase(nameGenus, genus))
                    out.Add(id, F::GenusDiffers, "SpeciesName=" + name + "; Genus=" + genus);
            }
            if (on(F::FamilyDiffers) && !genus.empty() && !family.empty()) {
                // A loaded checklist answers first; the built-in genus table is the fallback.
                if (const auto listed = FamilyFromChecklist(genus)) {
                    if (!SameIgnoringCase(*listed, family))
                        out.Add(id, F::FamilyDiffers,
                                "Genus=" + genus + "; Family=" + family + " (the checklist gives " + *listed +
                                    ")");
                } else {
                    const auto& families = GenusFamilies();
                    const auto it = families.find(Folded(genus));
                    if (it != families.end() && !SameIgnoringCase(it->second, family))
                        out.Add(id, F::FamilyDiffers,
                                "Genus=" + genus + "; Family=" + family + " (the genus table gives " +
                                    it->second + ")");
                }
            }
            // A field is flagged when it is set but the name lacks its marker or gives another
            // word, or when it is empty but the name has the marker.
            if (on(F::InfraspecificMismatch)) {
                const std::string subspecies = TrimmedText(st.ColumnText(12)),
                                  variety = TrimmedText(st.ColumnText(13));
                const auto inNameSubspecies = AfterMarker(words, {"subsp.", "ssp."});
                const auto inNameVariety = AfterMarker(words, {"var."});
                auto disagree = [](const std::string& field, const std::optional<std::string_view>& inName) {
                    if (field.empty()) return inName.has_value();
                    return !inName || !SameIgnoringCase(*inName, field);
                };
                if (disagree(subspecies, inNameSubspecies) || disagree(variety, inNameVariety))
                    out.Add(id, F::InfraspecificMismatch,
                            "SpeciesName=" + name + "; Subspecies=" + subspecies + "; Variety=" + variety);
            }
            // Identifiers.
            const std::string herbarId = st.ColumnText(14), occurrenceId = st.ColumnText(15);
            // Shared values are only gathered here; they become findings after the pass.
            if (on(F::HerbarIdShared) && !Blank(herbarId)) sharedHerbarIds.Add(id, herbarId);
            // Blank means spaces and tabs only, so a blank ID is reported missing and never
            // counted as shared.
            if (Blank(occurrenceId))
                out.Add(id, F::OccurrenceIdMissing, "OccurrenceID=" + occurrenceId);
            else if (on(F::OccurrenceIdShared))
                sharedOccurrenceIds.Add(id, occurrenceId);
            // Vocabularies.
            if (!countryCode.empty() && !codes.Known(countryCode))
                out.Add(id, F::CountryCodeUnknown, "CountryCode=" + countryCode);
            if (on(F::BasisOfRecordUnknown)) {
                const std::string basis = st.ColumnText(16);
                const auto& terms = BasisOfRecordTerms();
                // The value is trimmed and compared ignoring case against each term. Since blank
                // is not skipped here, an empty basis is flagged unless the term list contains an
                // empty term.
                if (std::none_of(terms.begin(), terms.end(),
                                 [&](std::string_view t) { return SameIgnoringCase(t, TrimmedText(basis)); }))
                    out.Add(id, F::BasisOfRecordUnknown, "BasisOfRecord=" + basis);
            }
            // People.
            if (Blank(st.ColumnText(17))) out.Add(id, F::CollectorMissing, "Collector_Observer=");
            if (Blank(st.ColumnText(18))) out.Add(id, F::NumberMissing, "CollectionNumber=");
            // Adds 1 for a record that got at least one flag. The total is recounted below when
            // shared values are found.
            result.flaggedRecords += out.EndRecord();
            ++n;
        }
        result.records = n;
        // The shared values, known only now, join the findings of their records in report order.
        std::vector<CCheckFindingNC> shared;
        sharedHerbarIds.Findings(db, "HerbarID", F::HerbarIdShared, progress, std::min(n, estimate), shared);
        sharedOccurrenceIds.Findings(db, "OccurrenceID", F::OccurrenceIdShared, progress,
                                     std::min(n, estimate), shared);
        if (!shared.empty()) {
            auto before = [](const CCheckFindingNC& a, const CCheckFindingNC& b) {
                return a.id != b.id ? a.id < b.id : a.flag < b.flag;
            };
            // Brings the shared findings into the same ID-then-flag order as the main list. The
            // main list already has this order because each record's checks run in enum order and
            // rows come in ID order.
            std::sort(shared.begin(), shared.end(), before);
            for (const auto& f : shared)
                ++result.counts[static_cast<std::size_t>(f.flag)];
            auto& all = result.findings;
            const auto middle = static_cast<std::ptrdiff_t>(all.size());
            all.insert(all.end(), std::make_move_iterator(shared.begin()),
                       std::make_move_iterator(shared.end()));
            // Merges the two sorted runs in place. inplace_merge is stable, so equal keys keep the
            // main list's entries first.
            std::inplace_merge(all.begin(), all.begin() + middle, all.end(), before);
            // Counts records as runs of equal IDs in the merged list, so a record flagged only for
            // a shared value is included.
            result.flaggedRecords = 0;
            for (size_t i = 0; i < all.size(); ++i)
                result.flaggedRecords += i == 0 || all[i].id != all[i - 1].id;
        }
        progress.Finish();
    } catch (const CEngineError& e) {
        // On an engine error the port is told and the result is emptied, so a caller never sees
        // partial findings.
        const COutcomeNC end = FailureOutcome(port, e, "The data could not be checked.\n" + e.Description());
        result = {};
        return end;
    }
    // Empty when the filter selected no rows. Otherwise Done carries the number of records read,
    // not the number flagged.
    if (result.records == 0) return COutcomeNC::Of(OutcomeKind::Empty);
    return COutcomeNC::Done(result.records);
}

} // namespace nc
