#include "DataGenerator.h"

#include "core/db/CDatabase.h"
#include "core/db/CStatement.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <random>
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

    CTransaction tx(db);
    CStatement ins(db, "INSERT INTO [Collections]([Family],[Genus],[Epithet],[SpeciesName],[SpNameOriginal],"
                       "[Collector_Observer],[CollectionNumber],[Date],[Latitude],[Longitude],[Locality],"
                       "[Altitude],[HerbarID],[HerbarLocation],[Notes]) "
                       "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    std::uniform_real_distribution<double> lat(-28.9, -16.9), lon(11.7, 25.2);
    for (int64_t i = 0; i < records; ++i) {
        const auto& [genus, name] = names[rng() % names.size()];
        const std::string epithet =
            name.substr(name.find(' ') + 1, name.find(' ', name.find(' ') + 1) - name.find(' ') - 1);
        char date[16], number[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", 1950 + static_cast<int>(rng() % 70),
                      1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
        std::snprintf(number, sizeof number, "%d", static_cast<int>(rng() % 20000));
        ins.Reset();
        ins.BindText(1, kFamilies[genus % std::size(kFamilies)]);
        ins.BindText(2, kGenera[genus]);
        ins.BindText(3, epithet);
        ins.BindText(4, name);
        ins.BindText(5, name);
        ins.BindText(6, pick(kCollectors));
        ins.BindText(7, number);
        ins.BindText(8, date);
        ins.BindDouble(9, lat(rng));
        ins.BindDouble(10, lon(rng));
        ins.BindText(11, std::string(pick(kPlaces)) + ", " + std::to_string(rng() % 90 + 1) +
                             " km from the road");
        ins.BindInt(12, static_cast<int64_t>(rng() % 2400));
        ins.BindText(13, "WIND " + std::to_string(100000 + i));
        ins.BindText(14, "National Herbarium of Namibia");
        if (rng() % 3 == 0) ins.BindText(15, "Shrub to 2 m, flowers yellow; common on sandy flats.");
        ins.Step();
    }
    tx.Commit();
    return data;
}

} // namespace nc::bench
