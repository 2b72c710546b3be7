#pragma once
// Copies of a whole database made by the engine itself: a copy taken while another connection
// writes holds only committed data, which a copy of the file's bytes cannot promise.
#include <cstdint>
#include <functional>
#include <string>

namespace nc {

// Called after each step of a copy with the pages copied so far and the pages in all; false stops
// the copy.
using BackupStep = std::function<bool(int64_t copied, int64_t total)>;

// Copies the database at source into the file target, which is created or overwritten. Waits a
// while for a writer that holds the source. Raises CEngineError with the engine's reason when the
// copy fails, and the "stopped" error when step stopped it; target may then hold a part.
void BackupDatabase(const std::string& source, const std::string& target, const BackupStep& step = {});

// True when the file starts as a database of this engine does.
bool IsDatabaseFile(const std::string& path);

} // namespace nc
