#pragma once
// Fill country from co-ordinates: the empty country code and country of the filter's records
// taken from their latitude and longitude and the country outlines the program ships. Offered,
// never forced: a field that holds a value keeps it, and the run can be undone.
#include "core/app/CCommandContextNC.h"
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <string>

namespace nc {

class CRecordSet;
class CUserInteractionNC;

inline constexpr const char* kFillCountryCaption = "Fill country from co-ordinates";

// What a run did with the records it read.
struct CCountryFillCountsNC {
    int64_t filled = 0;
    int64_t sea = 0;           // co-ordinates in no country's outline
    int64_t noCoordinates = 0; // 0/0, or a co-ordinate not given
    int64_t outsideRange = 0;  // latitude outside -90..90 or longitude outside -180..180
    int64_t disagreeing = 0;   // the country code names another country than the co-ordinates
    int64_t hadCountry = 0;    // both fields filled, or the country named without a code
};

// The question before a run, naming the records of the filter; Yes runs it.
std::string FillCountryQuestion(int64_t records);
bool ConfirmFillCountry(CUserInteractionNC& port, int64_t records);

// Fills the empty CountryCode and Country of the records of the set's filter, in one undoable
// run with progress and Stop. A record keeps what it has: with a country code, only an empty
// country is filled, and only where the code is that of the co-ordinates; with a country but no
// code, only the code, and only where the country is the outline's own name. Records without
// co-ordinates, outside the range or in the sea are counted and left.
COutcomeNC FillCountryFromCoordinates(const CCommandContextNC& ctx, CRecordSet& set,
                                      CCountryFillCountsNC& counts);

// "Filled 812 records; 23 in the sea and 40 without co-ordinates were left."
std::string FillCountryDoneText(const CCountryFillCountsNC& counts);

// The menu command: the question, the run, the views told, and the closing text.
bool FillCountryCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
