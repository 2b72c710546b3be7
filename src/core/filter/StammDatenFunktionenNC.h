#pragma once
// Master-data functions shared by the views and commands: applying a new
// filter or sort to a set.
#include <cstdint>
#include <string>

namespace nc {

class CRecordSet;
class CUserInteractionNC;
class CViewNC;

enum class ResultMode : int { Filter = -1, Sort = -2 };

// Applies text as the set's filter (mode -1) or sort (mode -2) and requeries. Keeps the
// current record when it is still in the set, else the first becomes current; writes
// the record count and the current bookmark, and tells the sender's other views. On
// failure the set keeps the text the engine last accepted.
bool BereiteDasErgebnisAuf(CUserInteractionNC& port, ResultMode mode, const std::string& text,
                           CRecordSet& set, CViewNC* sender, std::string& recordCount, int64_t& bookmark);

} // namespace nc
