#pragma once
// Check data: the suspect values of the Collections records of a filter, each finding a flag with
// a short stable name, a sentence and the fields it looks at. Read-only: the checks never write a
// record. One forward pass reads the fields; the values several records share are found by GROUP
// BY; the co-ordinates are tested against the country outlines the program ships.
#include "core/port/COutcomeNC.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

class CDatabase;
class CSettingsStoreNC;
class CUserInteractionNC;

enum class CheckFlag {
    CoordinatesMissing,
    CoordinatesOutOfRange,
    InSea,
    OutsideCountry,
    GridDisagrees,
    DateImpossible,
    DateFuture,
    DateTooEarly,
    DeterminedBeforeCollected,
    AltitudeImplausible,
    GenusDiffers,
    FamilyDiffers,
    InfraspecificMismatch,
    HerbarIdShared,
    OccurrenceIdMissing,
    OccurrenceIdShared,
    CountryCodeUnknown,
    BasisOfRecordUnknown,
    CollectorMissing,
    NumberMissing,
};
inline constexpr std::size_t kCheckFlags = 20;

struct CCheckFlagInfoNC {
    CheckFlag flag;
    const char* name;     // "in-sea": on the command line, in the settings and in the report
    const char* sentence; // what the flag says of a record
    const char* fields;   // the fields it looks at, as the report names them
};

// Every flag in report order.
const std::array<CCheckFlagInfoNC, kCheckFlags>& CheckFlagTable();
const CCheckFlagInfoNC& FlagInfo(CheckFlag flag);
// The flag of a short name (exact, lower case); none for a name the checks do not know.
std::optional<CheckFlag> CheckFlagNamed(std::string_view name);

// Within this distance of a country's outline a point counts as on its land: the outlines are
// drawn at a scale that cuts off spits and small islands, and a coastal find may lie just off them.
inline constexpr double kCoastToleranceKm = 2.0;

// The altitudes a place on earth can have, in metres; -999 says that no altitude is given.
inline constexpr int kLowestAltitude = -430;
inline constexpr int kHighestAltitude = 8850;
inline constexpr int kNoAltitude = -999;

inline constexpr int kDefaultEarliestYear = 1750;

struct CDataCheckOptionsNC {
    std::bitset<kCheckFlags> flags = std::bitset<kCheckFlags>().set(); // the flags to run
    int earliestYear = kDefaultEarliestYear; // a collection date before this year is flagged
    std::string today;                       // yyyymmdd; empty: the local date of the clock
};

// The flags chosen and the earliest year as the settings keep them (section "CheckData", one key
// per flag by its short name, 1 on and 0 off, and "EarliestYear").
CDataCheckOptionsNC LoadCheckOptions(CSettingsStoreNC& settings);
void SaveCheckOptions(CSettingsStoreNC& settings, const CDataCheckOptionsNC& options);
inline constexpr const char* kCheckSettingsSection = "CheckData";

// One flag of one record: the record's ID, and the fields concerned with their values
// ("Latitude=0; Longitude=0; GridRef=E017S22CA"), with a hint where the flag has one.
struct CCheckFindingNC {
    int64_t id = 0;
    CheckFlag flag = CheckFlag::CoordinatesMissing;
    std::string fields;
};

struct CDataCheckResultNC {
    std::vector<CCheckFindingNC> findings; // by ID, then in report order of the flags
    std::array<int64_t, kCheckFlags> counts{};
    int64_t records = 0;        // records of the filter read
    int64_t flaggedRecords = 0; // records with at least one flag
    int64_t Count(CheckFlag f) const { return counts[static_cast<std::size_t>(f)]; }
};

inline constexpr const char* kCheckDataCaption = "Check data";

// Runs the chosen checks over the Collections records that filter (a WHERE text without WHERE;
// empty for all) selects, with progress and Stop through the port. Done with the records read as
// its count; Empty where the filter selects no record; Stopped or Failed after the port was told.
COutcomeNC RunDataChecks(CUserInteractionNC& port, CDatabase& db, const std::string& filter,
                         const CDataCheckOptionsNC& options, CDataCheckResultNC& result);

// The date checks on their own, for a Date field of the form yyyymmdd with 00 for an open month
// or day: whether it names a day, month or year the calendar has.
bool IsRealDate(std::string_view yyyymmdd);

// The outline tests of the checks, shared with the tests that compare them to the plain ones.
// Whether the point lies within km of the outline of the country (index into the outlines'
// countries), or of any country for -1; measured to the nearest edge of the outline's rings.
bool NearOutline(double latitude, double longitude, int country, double km);

} // namespace nc
