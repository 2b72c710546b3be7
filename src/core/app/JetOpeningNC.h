#pragma once
// Opening a file that may be a Jet database: such a file is converted first (after
// asking), then identified like any database of ours.
#include <cstdint>
#include <functional>
#include <string>

namespace nc {

class CUserInteractionNC;

// The identification result of the file at path, with its findings shown. A Jet file is
// offered for conversion; once converted, the path names the new database and that is identified.
std::string IdentifyOrConvert(CUserInteractionNC& port, const std::string& path);

// How many Jet files this program has converted so far: a window that opened a file can tell
// whether it was converted on the way (and show its records at once).
int64_t JetConversionsDone();

// "Converted: 1,234 records in 3 tables": what the converted database at path holds.
std::string ConvertedText(const std::string& path);

// A converted database of an older structure version: the place where its structure update
// is offered. Answers the identification result the file then has.
std::string OfferStructureUpdate(CUserInteractionNC& port, const std::string& path,
                                 const std::string& version);

// The structure update lives above this layer: the program installs it at start. Without one,
// the user gets identification's advice on updating.
using StructureUpdateOfferFn =
    std::function<std::string(CUserInteractionNC& port, const std::string& path, const std::string& version)>;
void SetStructureUpdateOffer(StructureUpdateOfferFn offer);

} // namespace nc
