#pragma once
// Conversion of a Jet file into a new database of ours: every table with its fields,
// indexes and records, the auto-increment counters and the enforced relations.
#include "core/db/JetFilesNC.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nc {

// Called after each record with the records done and the total; false stops the conversion.
using JetProgressFn = std::function<bool(int64_t done, int64_t total)>;

// Writes target, which must not exist; on any outcome but Done nothing is left there.
COutcomeNC ConvertJetFile(const std::string& jetPath, const std::string& target,
                          const JetProgressFn& progress);

// Converts in this process, with the port's progress window.
class CJetLibraryConverterNC : public CJetConverterNC {
public:
    COutcomeNC Convert(CUserInteractionNC& port, const std::string& jetPath,
                       const std::string& target) override;
};

} // namespace nc
