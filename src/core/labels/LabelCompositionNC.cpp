/*
 * Composes label text from one record. CLabelRecordNC keeps values by position in
 * LabelStoredFields. FieldRuns reads one field and formats it: names get italic epithets, and
 * dates, coordinates, altitude and collector get their written forms. ComposeBlock joins a block's
 * parts with prefixes, suffixes and separators, merging neighbouring runs of equal style.
 * ComposeLabel composes every block of a template for one record.
 */
#include "core/labels/LabelCompositionNC.h"

#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"

#include <algorithm>
#include <cmath>

namespace nc {

namespace {

// values[i] of a record belongs to the i-th of these first names.
constexpr std::size_t kStoredFields = 30; // the first names of LabelFieldNames are stored fields

// A string of blanks only trims to an empty view.
std::string_view TrimView(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// A word of a name: letters (any beyond ASCII count as letters) and inner hyphens, no point.
bool IsNameWord(std::string_view w) {
    // "Abies" and "Picea-abies" pass; "alba-", "L." and "Mill." do not.
    if (w.empty() || w.back() == '-') return false;
    for (const char c : w) {
        const auto u = static_cast<unsigned char>(c);
        if (!(IsAsciiLetter(c) || c == '-' || u >= 0x80)) return false;
    }
    return true;
}

constexpr std::string_view kHybridSign = "\xC3\x97"; // ×

// Rank words and qualifiers, written upright; those after which an epithet follows.
struct CRankWord {
    std::string_view word;
    bool epithetFollows;
};
// After a rank word with true, the next lower-case word is set as an italic epithet even after an
// author; "cf." and "aff." count as such.
constexpr CRankWord kRankWords[] = {
    {"subsp.", true},  {"ssp.", true},    {"var.", true},    {"subvar.", true},     {"f.", true},
    {"fo.", true},     {"forma", true},   {"subf.", true},   {"nothosubsp.", true}, {"nothovar.", true},
    {"cf.", true},     {"aff.", true},    {"cv.", false},    {"agg.", false},       {"s.l.", false},
    {"s.str.", false}, {"s.lat.", false}, {"sp.", false},    {"spp.", false},       {"sect.", false},
    {"subg.", false},  {"ser.", false},   {"indet.", false}, {"gen.", false},       {"nom.", false},
};

// Case-insensitive search, so "Subsp." and "SUBSP." also match.
const CRankWord* RankWord(std::string_view w) {
    for (const auto& r : kRankWords)
        if (SameIgnoringCase(w, r.word)) return &r;
    return nullptr;
}

// Adds a word to the runs, a blank before it unless it is the first.
void AddWord(std::vector<CTextRunNC>& runs, std::string_view word, bool italic, bool glued = false) {
    // The blank goes onto the previous run and takes its style. For example, adding italic "alba"
    // after italic "Abies" gives one run "Abies alba". glued leaves out the blank after a hybrid
    // sign.
    if (!runs.empty() && !glued) runs.back().text += ' ';
    if (!runs.empty() && runs.back().italic == italic) {
        runs.back().text += word;
        return;
    }
    runs.push_back(CTextRunNC{std::string(word), italic, false, false});
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers pass at most four checked digits, so n cannot overflow.
int Number(std::string_view digits) {
    int n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// month must be 1 to 12; WrittenDate checks it before calling.
int DaysIn(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// 51°30′26″N: whole seconds, rounded, carried into minutes and degrees.
std::string Dms(double value, const char* positive, const char* negative) {
    const double a = std::fabs(value);
    long long seconds = std::llround(a * 3600.0);
    const long long degrees = seconds / 3600;
    seconds -= degrees * 3600;
    const long long minutes = seconds / 60;
    seconds -= minutes * 60;
    return std::to_string(degrees) + "\xC2\xB0" + TwoDigits(static_cast<int>(minutes)) + "\xE2\x80\xB2" +
           TwoDigits(static_cast<int>(seconds)) + "\xE2\x80\xB3" + (value < 0 ? negative : positive);
}

// Five decimals (about a metre) without the zeros at the end.
std::string Decimal(double v) {
    // "12.50000" is written as "12.5" and "3.00000" as "3". A small negative value that trims to
    // "-0" is written "0".
    std::string s = FixedText(v, 5);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// Coordinates count only when both values read and are finite. Exactly 0,0 is taken as no
// position.
bool ReadCoordinates(const CLabelRecordNC& r, double& latitude, double& longitude) {
    latitude = longitude = 0;
    const std::string lat(TrimView(r.Value("Latitude"))), lon(TrimView(r.Value("Longitude")));
    if (ReadDouble(lat, latitude) != NumberRead::Ok || ReadDouble(lon, longitude) != NumberRead::Ok)
        return false;
    return std::isfinite(latitude) && std::isfinite(longitude) && !(latitude == 0 && longitude == 0);
}

// Empty text gives no runs, so ComposeBlock skips the part with its prefix, suffix and separator.
std::vector<CTextRunNC> Plain(std::string text) {
    if (text.empty()) return {};
    return {CTextRunNC{std::move(text), false, false, false}};
}

} // namespace

// Caps runs are upper-cased here; the runs themselves keep their stored case.
std::string CComposedBlockNC::PlainText() const {
    std::string s;
    for (const auto& r : runs)
        s += r.caps ? Upper(r.text) : r.text;
    return s;
}

// Built once, from the first kStoredFields names.
const std::vector<std::string>& LabelStoredFields() {
    static const std::vector<std::string> fields(LabelFieldNames().begin(),
                                                 LabelFieldNames().begin() + kStoredFields);
    return fields;
}

// Linear search. An unknown field, or a record with fewer values, gives an empty view.
std::string_view CLabelRecordNC::Value(std::string_view field) const {
    const auto& names = LabelStoredFields();
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == field) return values[i];
    return {};
}

void CLabelRecordNC::Set(std::string_view field, std::string value) {
    const auto& names = LabelStoredFields();
    // values grows to the full stored length so that Value finds the field. An unknown name leaves
    // every value as it was.
    values.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == field) values[i] = std::move(value);
}

int64_t CLabelRecordNC::Id() const {
    int64_t id = 0;
    // An empty or unreadable ID gives 0.
    return ReadInteger(TrimView(Value("ID")), id) == NumberRead::Ok ? id : 0;
}

int CLabelRecordNC::Duplicates() const {
    int32_t n = 0;
    // An empty or unreadable count gives 1, and clamp sends "0" to 1 and 5000 to 999.
    if (ReadInteger(TrimView(Value("Duplicates")), n) != NumberRead::Ok) return 1;
    return std::clamp(n, 1, 999);
}

// Sets epithets in italics and authors and ranks upright. "Quercus robur L. subsp. robur" gives
// italic "Quercus robur ", plain "L. subsp. " and italic "robur".
std::vector<CTextRunNC> ScientificNameRuns(std::string_view name) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < name.size();) {
        while (i < name.size() && (name[i] == ' ' || name[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < name.size() && name[i] != ' ' && name[i] != '\t')
            ++i;
        if (i > start) words.push_back(name.substr(start, i - start));
    }
    std::vector<CTextRunNC> runs;
    if (words.empty()) return runs;
    // A name that does not start with a genus (or a hybrid sign before one) is no name to set in italics.
    std::string_view first = words[0];
    const bool hybridGenus = first.starts_with(kHybridSign) && first.size() > kHybridSign.size();
    if (hybridGenus) first.remove_prefix(kHybridSign.size());
    // A name that starts lower-case, with a digit or a point, or the whole name "unknown" in any
    // case, stays all upright.
    if (!(IsNameWord(first) && IsUpper(first[0])) || SameIgnoringCase(name, "unknown")) {
        for (const auto w : words)
            AddWord(runs, w, false);
        return runs;
    }
    if (hybridGenus) AddWord(runs, kHybridSign, false);
    AddWord(runs, first, true, hybridGenus);
    bool inAuthorship = false, epithetFollows = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view w = words[i];
        // A free-standing "×" or "x" is written as the sign, and the word after it is taken as an
        // epithet.
        if (w == kHybridSign || w == "x") {
            AddWord(runs, kHybridSign, false);
            epithetFollows = true;
            continue;
        }
        bool glued = false;
        if (w.starts_with(kHybridSign)) { // "×boenninghausiana"
            AddWord(runs, kHybridSign, false);
            w.remove_prefix(kHybridSign.size());
            glued = true;
            epithetFollows = true;
        }
        if (const CRankWord* rank = RankWord(w)) {
            AddWord(runs, w, false, glued);
            epithetFollows = rank->epithetFollows;
            continue;
        }
        // In "Abies alba Mill. ex Willd.", "ex" is lower-case but follows an author with no rank
        // before it, so it stays upright.
        if ((!inAuthorship || epithetFollows) && IsNameWord(w) && IsLower(w[0])) {
            AddWord(runs, w, true, glued);
            inAuthorship = false;
        } else {
            AddWord(runs, w, false, glued);
            inAuthorship = true;
        }
        epithetFollows = false;
    }
    return runs;
}

// "19870315" gives "15 March 1987", "198703" gives "March 1987", and "1987" stays "1987".
// Impossible dates such as "19870231" or "19870015", year 0, and any text that is not 4, 6 or 8
// digits come back trimmed and unchanged.
std::string WrittenDate(std::string_view stored) {
    const std::string_view s = TrimView(stored);
    if (!AllDigits(s) || (s.size() != 4 && s.size() != 6 && s.size() != 8)) return std::string(s);
    const int year = Number(s.substr(0, 4));
    const int month = s.size() >= 6 ? Number(s.substr(4, 2)) : 0;
    const int day = s.size() == 8 ? Number(s.substr(6, 2)) : 0;
    if (year == 0 || month > 12 || (month == 0 && day != 0) || (month > 0 && day > DaysIn(year, month)))
        return std::string(s);
    std::string text = std::to_string(year);
    if (month > 0) text = std::string(kMonths[month - 1]) + " " + text;
    if (day > 0) text = std::to_string(day) + " " + text;
    return text;
}

std::string DegreesMinutesSeconds(double latitude, double longitude) {
    if (latitude == 0 && longitude == 0) return {};
    return Dms(latitude, "N", "S") + " " + Dms(longitude, "E", "W");
}

std::string DecimalDegrees(double latitude, double longitude) {
    if (latitude == 0 && longitude == 0) return {};
    return Decimal(latitude) + ", " + Decimal(longitude);
}

std::string AltitudeText(std::string_view stored) {
    int32_t metres = 0;
    // -999 and unreadable text give an empty result; 1250 gives "1250 m".
    if (ReadInteger(TrimView(stored), metres) != NumberRead::Ok || metres == -999) return {};
    return std::to_string(metres) + " m";
}

std::string CollectorAndNumber(std::string_view collector, std::string_view number) {
    const std::string_view c = TrimView(collector), n = TrimView(number);
    if (c.empty()) return std::string(n);
    // "Smith" with no number gives "Smith s.n."; with no collector, only the number is returned.
    return std::string(c) + " " + (n.empty() ? std::string("s.n.") : std::string(n));
}

std::vector<CTextRunNC> FieldRuns(const std::string& field, const CLabelRecordNC& record) {
    if (field == "ScientificName" || field == "SpeciesName" || field == "SpNameOriginal")
        return ScientificNameRuns(record.Value(field == "ScientificName" ? "SpeciesName" : field));
    if (field == "Date" || field == "DeterminationDate") return Plain(WrittenDate(record.Value(field)));
    if (field == "Altitude") return Plain(AltitudeText(record.Value(field)));
    if (field == "CollectorAndNumber")
        return Plain(
            CollectorAndNumber(record.Value("Collector_Observer"), record.Value("CollectionNumber")));
    if (field == "Coordinates" || field == "DecimalCoordinates" || field == "Latitude" ||
        field == "Longitude") {
        double latitude = 0, longitude = 0;
        if (!ReadCoordinates(record, latitude, longitude)) return {};
        if (field == "Latitude") return Plain(Decimal(latitude));
        if (field == "Longitude") return Plain(Decimal(longitude));
        if (field == "DecimalCoordinates") return Plain(DecimalDegrees(latitude, longitude));
        // The Coordinates field gives both forms, for example "51°30′26″N 0°07′39″W (51.50722,
        // -0.1275)".
        return Plain(DegreesMinutesSeconds(latitude, longitude) + " (" + DecimalDegrees(latitude, longitude) +
                     ")");
    }
    if (field == "CoordinateUncertainty") {
        const std::string_view v = TrimView(record.Value(field));
        // An empty or "0" uncertainty leaves the part out.
        return v.empty() || v == "0" ? std::vector<CTextRunNC>{} : Plain(std::string(v) + " m");
    }
    return Plain(std::string(TrimView(record.Value(field))));
}

CComposedBlockNC ComposeBlock(const CLabelBlockNC& block, const CLabelRecordNC& record) {
    CComposedBlockNC out;
    // A barcode block carries only the trimmed data of its field and no text runs.
    if (block.barcode != BarcodeKind::None) {
        out.barcodeData = std::string(TrimView(record.Value(block.barcodeField)));
        return out;
    }
    // Neighbouring runs merge only when italic, bold and caps all match. The block's bold and caps
    // apply to every run, the separator, prefix and suffix included.
    const auto add = [&](std::vector<CTextRunNC> runs, bool italic, bool bold, bool caps) {
        for (auto& r : runs) {
            r.italic = r.italic || italic;
            r.bold = r.bold || bold || block.bold;
            r.caps = r.caps || caps || block.caps;
            if (!out.runs.empty() && out.runs.back().italic == r.italic && out.runs.back().bold == r.bold &&
                out.runs.back().caps == r.caps)
                out.runs.back().text += r.text;
            else
                out.runs.push_back(std::move(r));
        }
    };
    bool any = false;
    for (const auto& part : block.parts) {
        std::vector<CTextRunNC> value;
        const bool name =
            part.field == "ScientificName" || part.field == "SpeciesName" || part.field == "SpNameOriginal";
        if (part.field.empty())
            value = Plain(part.text);
        else
            value = FieldRuns(part.field, record);
        if (value.empty()) continue;
        // The separator stands only between parts that have a value: with parts A (empty), B and
        // C, the block reads B, separator, C.
        if (any) add(Plain(block.separator), block.italic, false, false);
        any = true;
        add(Plain(part.prefix), block.italic, false, false);
        // A name sets its own italics; the block's italic would hide them.
        add(std::move(value), !name && (block.italic || part.italic), part.bold, part.caps);
        add(Plain(part.suffix), block.italic, false, false);
    }
    return out;
}

CComposedLabelNC ComposeLabel(const CLabelTemplateNC& labelTemplate, const CLabelRecordNC& record) {
    CComposedLabelNC label;
    // An unreadable ID gives 0, as Id does.
    label.id = record.Id();
    label.blocks.reserve(labelTemplate.blocks.size());
    for (const auto& b : labelTemplate.blocks)
        label.blocks.push_back(ComposeBlock(b, record));
    return label;
}

} // namespace nc
