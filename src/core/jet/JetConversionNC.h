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

// Writes target, which must not exist; on any outcome but Done nothing is left there. A Done
// outcome's message names what did not come along (indexes the new database lacks).
COutcomeNC ConvertJetFile(const std::string& jetPath, const std::string& target,
                          const JetProgressFn& progress);

// What the reading of one Jet file may take before it counts as stuck in a damaged file.
struct JetLimits {
    int stallSeconds = 60;   // no sign of progress for this long: the reading hangs
    int64_t memoryMb = 2048; // address space of the reading process
};

// As ConvertJetFile, in a child process under the limits, so that a file that makes the reader
// crash, loop or swell ends only that process: such an end is refused, the reason said (a
// limit reached, or the signal). progress is called in the child.
COutcomeNC ConvertJetFileIsolated(const std::string& jetPath, const std::string& target,
                                  const JetProgressFn& progress, const JetLimits& limits);

// Converts in this process, with the port's progress window.
class CJetLibraryConverterNC : public CJetConverterNC {
public:
    COutcomeNC Convert(CUserInteractionNC& port, const std::string& jetPath,
                       const std::string& target) override;
};

// Converts in a child process under limits, with the port's progress (shown by the child).
class CJetIsolatedConverterNC : public CJetConverterNC {
public:
    explicit CJetIsolatedConverterNC(JetLimits limits) : m_limits(limits) {}
    COutcomeNC Convert(CUserInteractionNC& port, const std::string& jetPath,
                       const std::string& target) override;

private:
    JetLimits m_limits;
};

} // namespace nc
