#include "DataGenerator.h"

#include "core/db/CDatabase.h"
#include "core/db/CStatement.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace nc::bench {

namespace {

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
const char* const kEpithets[] = {"erioloba",   "mellifera",   "tortilis",  "precatorius", "digitata",
                                 "littoralis", "hereroensis", "pubescens", "capensis",    "africana",
                                 "namibensis", "albida",      "glabra",    "hirsuta",     "angustifolia",
                                 "latifolia",  "robusta",     "spinosa",   "damarana",    "kaokoensis",
                                 "virgata",    "tenuis",      "gracilis",  "senegalensis"};
const char* const kFamilies[] = {"Fabaceae",     "Malvaceae",    "Asphodelaceae", "Poaceae",
                                 "Asparagaceae", "Acanthaceae",  "Capparaceae",   "Combretaceae",
                                 "Burseraceae",  "Euphorbiaceae"};
const char* const kCollectors[] = {"Mannheimer, C.",  "Strohbach, B.", "Giess, W.",   "Seydel, R.",
                                   "Merxmueller, H.", "Craven, P.",    "Kolberg, H.", "Rodin, R.J.",
                                   "Dinter, K.",      "Volk, O.H."};
const char* const kPlaces[] = {"Namib dunes",     "Brandberg west",      "Kuiseb canyon",
                               "Etosha pan edge", "Okavango floodplain", "Waterberg plateau",
                               "Auas mountains",  "Fish river canyon",   "Khomas highland",
                               "Kaokoveld",       "Sperrgebiet",         "Zambezi region"};

} // namespace

const char* const kInsertCollection =
    "INSERT INTO [Collections]([Family],[Genus],[Epithet],[SpeciesName],[SpNameOriginal],"
    "[Collector_Observer],[CollectionNumber],[Date],[Latitude],[Longitude],[Locality],"
    "[Altitude],[HerbarID],[HerbarLocation],[Notes]) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)";

std::string GenusName(int index) {
    return kGenera[index % std::size(kGenera)];
}

GeneratedData GenerateDatabase(const std::string& path, int64_t records) {
    CScriptedInteractionNC port;
    std::remove(path.c_str());
    if (!CreateDatabase(port, path, true))
        throw std::runtime_error("cannot create " + path + ": " + port.LastText());
    GeneratedData data;
    data.path = path;
    data.records = records;
    data.genera = static_cast<int>(std::size(kGenera));

    CDatabase db;
    db.Open(path);
    db.Execute("PRAGMA synchronous=OFF");
    std::mt19937_64 rng(20100114);
    auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };

    // Work names: every genus with a set of epithets, a few subspecies.
    std::vector<std::pair<int, std::string>> names; // genus index, name
    {
        CTransaction tx(db);
        CStatement ins(db, "INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (?1)");
        for (int g = 0; g < data.genera; ++g)
            for (const char* e : kEpithets) {
                std::string name = std::string(kGenera[g]) + " " + e;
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
    epithets.reserve(names.size());
    for (const auto& [genus, name] : names) {
        const size_t a = name.find(' ') + 1;
        epithets.push_back(name.substr(a, name.find(' ', a) - a));
    }
    CTransaction tx(db);
    // Random values land all over every index of the table: the indexes are made once the
    // records are in, each from one sort, with room for the sort in memory.
    db.Execute("PRAGMA cache_size=-262144");
    std::vector<std::string> indexes, indexNames;
    {
        CStatement q(db, "SELECT [name],[sql] FROM sqlite_master WHERE [type]='index' AND "
                         "[tbl_name]='Collections' AND [sql] IS NOT NULL");
        while (q.Step()) {
            indexNames.push_back(q.ColumnText(0));
            indexes.push_back(q.ColumnText(1));
        }
    }
    for (const auto& name : indexNames)
        db.Execute("DROP INDEX [" + name + "]");
    CStatement ins(db, kInsertCollection);
    sqlite3_stmt* st = ins.Handle();
    auto text = [st](int i, const char* t, size_t n) {
        sqlite3_bind_text(st, i, t, static_cast<int>(n), SQLITE_STATIC);
    };
    auto ctext = [&](int i, const char* t) { text(i, t, std::strlen(t)); };
    std::uniform_real_distribution<double> lat(-28.9, -16.9), lon(11.7, 25.2);
    char date[16], number[16], locality[64], herbarId[32];
    const char* const notes = "Shrub to 2 m, flowers yellow; common on sandy flats.";
    for (int64_t i = 0; i < records; ++i) {
        const size_t n = rng() % names.size();
        const auto& [genus, name] = names[n];
        const int dateLen =
            std::snprintf(date, sizeof date, "%04d%02d%02d", 1950 + static_cast<int>(rng() % 70),
                          1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
        const int numberLen = std::snprintf(number, sizeof number, "%d", static_cast<int>(rng() % 20000));
        sqlite3_reset(st);
        ctext(1, kFamilies[static_cast<size_t>(genus) % std::size(kFamilies)]);
        ctext(2, kGenera[genus]);
        text(3, epithets[n].data(), epithets[n].size());
        text(4, name.data(), name.size());
        text(5, name.data(), name.size());
        ctext(6, pick(kCollectors));
        text(7, number, static_cast<size_t>(numberLen));
        text(8, date, static_cast<size_t>(dateLen));
        sqlite3_bind_double(st, 9, lat(rng));
        sqlite3_bind_double(st, 10, lon(rng));
        const char* place = pick(kPlaces);
        const int localityLen = std::snprintf(locality, sizeof locality, "%s, %d km from the road", place,
                                              static_cast<int>(rng() % 90 + 1));
        text(11, locality, static_cast<size_t>(localityLen));
        sqlite3_bind_int64(st, 12, static_cast<int64_t>(rng() % 2400));
        const int idLen =
            std::snprintf(herbarId, sizeof herbarId, "WIND %lld", static_cast<long long>(100000 + i));
        text(13, herbarId, static_cast<size_t>(idLen));
        ctext(14, "National Herbarium of Namibia");
        if (rng() % 3 == 0)
            ctext(15, notes);
        else
            sqlite3_bind_null(st, 15);
        ins.Step();
    }
    sqlite3_reset(st);
    for (const auto& sql : indexes)
        db.Execute(sql);
    tx.Commit();
    db.Execute("PRAGMA cache_size=-8192");
    return data;
}

} // namespace nc::bench
