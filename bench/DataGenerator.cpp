/*
 * Builds a new benchmark database filled with pseudo-random Collections records and returns a
 * description of it. GenerateDatabase first creates the database. It then fills WorkNames with one
 * name for each genus and epithet pair, some with a subspecies, and drops the table's indexes.
 * Next it inserts the records sixteen to a statement inside one transaction, and finally recreates
 * the indexes from their saved SQL before committing. The generator has a fixed seed, so in a
 * given build the same record count always yields the same contents. GenusName and the
 * GeneratedData counts read from the same genus list the records are drawn from.
 */
#include "DataGenerator.h"

#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/port/CScriptedInteractionNC.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace nc::bench {

namespace {

// A work name keeps its genus as an index into this list. The family of a record is that index
// modulo the family count, so each genus always maps to the same family.
const char* const kGenera[] = {
    "Acacia",           "Abrus",       "Adansonia",  "Aloe",        "Albizia",      "Aristida",
    "Asparagus",        "Barleria",    "Bauhinia",   "Blepharis",   "Boscia",       "Cadaba",
    "Capparis",         "Cenchrus",    "Combretum",  "Commiphora",  "Crotalaria",   "Cyperus",
    "Dichrostachys",    "Diospyros",   "Eragrostis", "Euphorbia",   "Ficus",        "Grewia",
    "Heliotropium",     "Hermannia",   "Hibiscus",   "Indigofera",  "Ipomoea",      "Justicia",
    "Kalanchoe",        "Lycium",      "Maerua",     "Monechma",    "Mundulea",     "Ozoroa",
    "Pechuel-loeschea", "Peltophorum", "Petalidium", "Phaeoptilum", "Rhigozum",     "Salsola",
    "Searsia",          "Senegalia",   "Sesamum",    "Sida",        "Stipagrostis", "Tephrosia",
    "Terminalia",       "Ziziphus"};
// Each epithet is joined to every genus, and is also drawn again as the subspecies epithet of
// about a quarter of the names.
const char* const kEpithets[] = {"erioloba",   "mellifera",   "tortilis",  "precatorius", "digitata",
                                 "littoralis", "hereroensis", "pubescens", "capensis",    "africana",
                                 "namibensis", "albida",      "glabra",    "hirsuta",     "angustifolia",
                                 "latifolia",  "robusta",     "spinosa",   "damarana",    "kaokoensis",
                                 "virgata",    "tenuis",      "gracilis",  "senegalensis"};
const char* const kFamilies[] = {"Fabaceae",     "Malvaceae",    "Asphodelaceae", "Poaceae",
                                 "Asparagaceae", "Acanthaceae",  "Capparaceae",   "Combretaceae",
                                 "Burseraceae",  "Euphorbiaceae"};
// One entry is drawn for the collector field of each record.
const char* const kCollectors[] = {"Mannheimer, C.",  "Strohbach, B.", "Giess, W.",   "Seydel, R.",
                                   "Merxmueller, H.", "Craven, P.",    "Kolberg, H.", "Rodin, R.J.",
                                   "Dinter, K.",      "Volk, O.H."};
// Each entry begins a locality text. Even the longest, at 19 characters, plus ", 90" and " km from
// the road" makes 40 characters, well within the 64-byte locality buffer.
const char* const kPlaces[] = {"Namib dunes",     "Brandberg west",      "Kuiseb canyon",
                               "Etosha pan edge", "Okavango floodplain", "Waterberg plateau",
                               "Auas mountains",  "Fish river canyon",   "Khomas highland",
                               "Kaokoveld",       "Sperrgebiet",         "Zambezi region"};

} // namespace

// The 15 numbered parameters follow the column order. bindRecord fills the same positions 1 to 15,
// offset by its base, and the sixteen-record statement reuses this text up to "VALUES ".
const char* const kInsertCollection =
    "INSERT INTO [Collections]([Family],[Genus],[Epithet],[SpeciesName],[SpNameOriginal],"
    "[Collector_Observer],[CollectionNumber],[Date],[Latitude],[Longitude],[Locality],"
    "[Altitude],[HerbarID],[HerbarLocation],[Notes]) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)";

// The index wraps around the 50 genera, so index 53 gives kGenera[3], "Aloe".
std::string GenusName(int index) {
    return kGenera[index % std::size(kGenera)];
}

GeneratedData GenerateDatabase(const std::string& path, int64_t records) {
    CScriptedInteractionNC port;
    // Any file already at path is removed first, so the database always starts empty. A failure to
    // create it throws with the port's last text.
    std::remove(path.c_str());
    if (!CreateDatabase(port, path, true))
        throw std::runtime_error("cannot create " + path + ": " + port.LastText());
    GeneratedData data;
    data.path = path;
    data.records = records;
    data.genera = static_cast<int>(std::size(kGenera));

    CDatabase db;
    db.Open(path);
    // The file is rebuilt from scratch on each run, so commits do not wait for the disk.
    db.Execute("PRAGMA synchronous=OFF");
    // Every run draws the same sequence from this fixed seed, so the records repeat from run to
    // run.
    std::mt19937_64 rng(20100114);
    // Picks one array element using a 64-bit draw modulo the array size.
    auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };

    // Work names: every genus with a set of epithets, a few subspecies.
    std::vector<std::pair<int, std::string>> names; // genus index, name
    {
        CTransaction tx(db);
        // OR IGNORE keeps a name already in the table from failing the insert. The names vector
        // still receives every generated name, so workNames is 50 × 24 = 1200.
        CStatement ins(db, "INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (?1)");
        for (int g = 0; g < data.genera; ++g)
            for (const char* e : kEpithets) {
                std::string name = std::string(kGenera[g]) + " " + e;
                // About one name in four gets a subspecies.
                if (rng() % 4 == 0) name += " subsp. " + std::string(pick(kEpithets));
                ins.Reset();
                ins.BindText(1, name);
                ins.Step();
                names.emplace_back(g, name);
            }
        tx.Commit();
    }
    data.workNames = static_cast<int>(names.size());

    // Names and their epithets are made once; each record's values are bound from fixed
    // buffers and constant texts, without an allocation per record.
    std::vector<std::string> epithets;
    // This vector runs parallel to names: bindRecord uses the same index n in both.
    epithets.reserve(names.size());
    for (const auto& [genus, name] : names) {
        // The epithet is the second word. For "Acacia erioloba subsp. tortilis", a is 7 and the
        // next space is at 15, giving "erioloba". Without a subspecies, find returns npos and
        // substr takes the rest.
        const size_t a = name.find(' ') + 1;
        epithets.push_back(name.substr(a, name.find(' ', a) - a));
    }
    // A single transaction covers all the inserts and the index rebuild.
    CTransaction tx(db);
    // Random values land all over every index of the table: the indexes are made once the
    // records are in, each from one sort, with room for the sort in memory.
    db.Execute("PRAGMA cache_size=-262144");
    // The index definitions are saved before the drop so they can be recreated once all the
    // records are in.
    std::vector<std::string> indexes, indexNames;
    {
        // Indexes that SQLite makes itself for constraints have NULL sql and cannot be dropped, so
        // they stay in place.
        CStatement q(db, "SELECT [name],[sql] FROM sqlite_master WHERE [type]='index' AND "
                         "[tbl_name]='Collections' AND [sql] IS NOT NULL");
        while (q.Step()) {
            indexNames.push_back(q.ColumnText(0));
            indexes.push_back(q.ColumnText(1));
        }
    }
    for (const auto& name : indexNames)
        db.Execute("DROP INDEX [" + name + "]");
    // Sixteen records to a statement: one statement per record costs about as much as the record.
    constexpr int kPerInsert = 16, kParameters = 15;
    std::string many = kInsertCollection;
    // Cuts the text just after "VALUES " (7 characters) and keeps the column list.
    many.erase(many.find("VALUES ") + 7);
    // This builds 240 parameters: field k of record r is r*15+k, matching bindRecord's base + k.
    // For example, the latitude of record 2 is ?39.
    for (int r = 0; r < kPerInsert; ++r) { // plain "?" are numbered on: record r from r * 15 + 1
        many += r == 0 ? "(" : ",(";
        for (int p = 0; p < kParameters; ++p)
            many += p == 0 ? "?" : ",?";
        many += ")";
    }
    // The single-record statement handles whatever is left after the full groups of sixteen.
    CStatement one(db, kInsertCollection), sixteen(db, many);
    std::uniform_real_distribution<double> lat(-28.9, -16.9), lon(11.7, 25.2);
    // The texts of the records waiting for their statement.
    struct CTexts {
        // The texts are bound without a copy, so they must stay unchanged until their statement
        // steps. That is why each waiting record has its own buffers. The date is eight digits,
        // yyyymmdd, with no terminator.
        char date[8], number[8], locality[64], herbarId[32];
    };
    CTexts waiting[kPerInsert];
    const char* const notes = "Shrub to 2 m, flowers yellow; common on sandy flats.";
    // Writes the last width digits of value from right to left, zero-padded and without a
    // terminator: digits(out, 7, 2) writes "07".
    const auto digits = [](char* out, int value, int width) {
        for (int k = width - 1; k >= 0; --k, value /= 10)
            out[k] = static_cast<char>('0' + value % 10);
    };
    // base is 0 for the single statement and r*15 for record r of the sixteen.
    const auto bindRecord = [&](CStatement& st, int base, CTexts& t, int64_t i) {
        auto text = [&](int k, const char* s, size_t n) {
            st.BindTextNoCopy(base + k, std::string_view(s, n));
        };
        auto ctext = [&](int k, const char* s) { text(k, s, std::strlen(s)); };
        const size_t n = rng() % names.size();
        const auto& [genus, name] = names[n];
        // Years run from 1950 to 2019 and days from 1 to 28, so every generated date exists.
        digits(t.date, 1950 + static_cast<int>(rng() % 70), 4);
        digits(t.date + 4, 1 + static_cast<int>(rng() % 12), 2);
        digits(t.date + 6, 1 + static_cast<int>(rng() % 28), 2);
        // Numbers run from 0 to 19999, at most five digits in an eight-byte buffer.
        const char* numberEnd = std::to_chars(t.number, t.number + sizeof t.number, rng() % 20000).ptr;
        ctext(1, kFamilies[static_cast<size_t>(genus) % std::size(kFamilies)]);
        ctext(2, kGenera[genus]);
        text(3, epithets[n].data(), epithets[n].size());
        text(4, name.data(), name.size());
        // SpeciesName and SpNameOriginal get the same name.
        text(5, name.data(), name.size());
        ctext(6, pick(kCollectors));
        text(7, t.number, static_cast<size_t>(numberEnd - t.number));
        text(8, t.date, sizeof t.date);
        st.BindDouble(base + 9, lat(rng));
        st.BindDouble(base + 10, lon(rng));
        const char* place = pick(kPlaces);
        static const char kRoad[] = " km from the road";
        // strcpy returns the buffer start, so adding the place length points just past the copied
        // place.
        char* at = std::strcpy(t.locality, place) + std::strlen(place);
        *at++ = ',';
        *at++ = ' ';
        at = std::to_chars(at, t.locality + sizeof t.locality, rng() % 90 + 1).ptr;
        // sizeof - 1 leaves out the terminator of kRoad.
        at = std::copy(kRoad, kRoad + sizeof kRoad - 1, at);
        text(11, t.locality, static_cast<size_t>(at - t.locality));
        st.BindInt(base + 12, static_cast<int64_t>(rng() % 2400));
        std::memcpy(t.herbarId, "WIND ", 5);
        // The number is 100000 + i, unique to each record: record 0 gets 100000.
        at = std::to_chars(t.herbarId + 5, t.herbarId + sizeof t.herbarId, 100000 + i).ptr;
        text(13, t.herbarId, static_cast<size_t>(at - t.herbarId));
        ctext(14, "National Herbarium of Namibia");
        // About a third of the records get the note; the rest get NULL.
        if (rng() % 3 == 0)
            ctext(15, notes);
        else
            st.BindNull(base + 15);
    };
    int64_t i = 0;
    // Full groups of sixteen come first, then the remainder one by one. For 1,000,005 records that
    // is 62,500 sixteen-record statements and 5 single inserts.
    for (; i + kPerInsert <= records; i += kPerInsert) {
        for (int r = 0; r < kPerInsert; ++r)
            bindRecord(sixteen, r * kParameters, waiting[r], i + r);
        sixteen.Step();
        // After Reset, the next group's bindings overwrite these.
        sixteen.Reset();
    }
    for (; i < records; ++i) {
        bindRecord(one, 0, waiting[0], i);
        one.Step();
        one.Reset();
    }
    {
        // The sort of each index in a second thread too, in runs the size of a small page cache:
        // small runs sort faster.
        const CPragmaGuard threads(db, "threads", kIndexSortThreads);
        // These settings are held only around the index creation.
        const CPragmaGuard runs(db, "cache_size", kIndexSortCacheKb);
        for (const auto& sql : indexes)
            db.Execute(sql);
    }
    tx.Commit();
    // A negative cache_size counts KiB, so the connection goes on with an 8 MiB cache.
    db.Execute("PRAGMA cache_size=-8192");
    return data;
}

} // namespace nc::bench
