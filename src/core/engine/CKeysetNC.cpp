/*
 * Keeps a record set's rowids in order: Append adds them one at a time and At reads one back by
 * position. Storage starts as runs of consecutive keys. Once there are too many runs for the keys
 * they hold, Append calls Pack, which rewrites them as 32-bit or 64-bit keys in fixed blocks. A
 * later key past 32 bits widens the 32-bit blocks to 64-bit.
 */
#include "core/engine/CKeysetNC.h"

#include <algorithm>
#include <limits>

namespace nc {

// Returns to the empty Runs form and frees the storage itself, not just its contents.
void CKeysetNC::Clear() {
    m_form = Form::Runs;
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_keys32.clear();
    m_keys32.shrink_to_fit();
    m_keys64.clear();
    m_keys64.shrink_to_fit();
    m_size = 0;
    m_lastKey = 0;
    m_runHint = 0;
}

namespace {
bool Fits32(int64_t key) {
    return key >= 0 && key <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max());
}
} // namespace

// A new block opens only when the last holds kBlock keys; reserving it whole means it never
// reallocates while filling.
template <class T> void CKeysetNC::Push(std::vector<std::vector<T>>& blocks, T key) {
    if (blocks.empty() || static_cast<int64_t>(blocks.back().size()) == kBlock) {
        blocks.emplace_back();
        blocks.back().reserve(static_cast<size_t>(kBlock));
    }
    blocks.back().push_back(key);
}

void CKeysetNC::Append(int64_t key) {
    switch (m_form) {
    case Form::Runs:
        // Only the next consecutive key extends the current run; with m_size 0 a run always
        // starts.
        if (m_size > 0 && key == m_lastKey + 1) break;
        m_runs.push_back({key, m_size});
        // A run costs 16 bytes: once they average fewer than four keys, packed keys are smaller.
        if (m_runs.size() > 64 && static_cast<int64_t>(m_runs.size()) * 4 > m_size) {
            // The key is counted before Pack, because Pack ends the last run at m_size. For
            // example, 65 runs over 200 keys gives 260 > 200, so they are packed.
            m_lastKey = key;
            ++m_size;
            Pack();
            return;
        }
        break;
    case Form::Packed32:
        if (Fits32(key)) {
            Push(m_keys32, static_cast<uint32_t>(key));
            break;
        }
        // Each block is widened and then freed, so the peak cost is one extra block rather than a
        // second array. The reserve lets Push keep filling a partial last block.
        for (auto& block : m_keys32) {
            m_keys64.emplace_back(block.begin(), block.end());
            m_keys64.back().reserve(static_cast<size_t>(kBlock));
            block = {};
        }
        m_keys32.clear();
        m_form = Form::Packed64;
        Push(m_keys64, key);
        break;
    case Form::Packed64:
        Push(m_keys64, key);
        break;
    }
    m_lastKey = key;
    ++m_size;
}

void CKeysetNC::Pack() {
    bool small = true;
    // A run's keys are consecutive, so checking its first and last key covers them all.
    for (size_t r = 0; r < m_runs.size() && small; ++r) {
        const int64_t end = r + 1 < m_runs.size() ? m_runs[r + 1].firstIndex : m_size;
        small = Fits32(m_runs[r].firstKey) && Fits32(m_runs[r].firstKey + (end - m_runs[r].firstIndex) - 1);
    }
    m_form = small ? Form::Packed32 : Form::Packed64;
    // Indexes rise one by one, so RunOf's hint answers nearly every lookup here.
    for (int64_t i = 0; i < m_size; ++i) {
        const size_t r = RunOf(i);
        const int64_t key = m_runs[r].firstKey + (i - m_runs[r].firstIndex);
        if (small)
            Push(m_keys32, static_cast<uint32_t>(key));
        else
            Push(m_keys64, key);
    }
    m_runs.clear();
    m_runs.shrink_to_fit();
}

size_t CKeysetNC::RunOf(int64_t index) const {
    if (m_runHint < m_runs.size() && m_runs[m_runHint].firstIndex <= index &&
        (m_runHint + 1 == m_runs.size() || m_runs[m_runHint + 1].firstIndex > index))
        return m_runHint;
    // Finds the first run starting after index and steps back one. With runs starting at 0, 5 and
    // 9, index 7 gives run 1. index must lie in [0, Size()).
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                               [](int64_t i, const Run& run) { return i < run.firstIndex; });
    m_runHint = static_cast<size_t>(it - m_runs.begin()) - 1;
    return m_runHint;
}

int64_t CKeysetNC::At(int64_t index) const {
    switch (m_form) {
    case Form::Runs: {
        const Run& run = m_runs[RunOf(index)];
        return run.firstKey + (index - run.firstIndex);
    }
    case Form::Packed32:
        // The block is index >> kBlockShift and the offset is the low bits: index 70000 reads
        // block 1, offset 4464.
        return m_keys32[static_cast<size_t>(index >> kBlockShift)][static_cast<size_t>(index & (kBlock - 1))];
    case Form::Packed64:
        break;
    }
    return m_keys64[static_cast<size_t>(index >> kBlockShift)][static_cast<size_t>(index & (kBlock - 1))];
}

size_t CKeysetNC::MemoryBytes() const {
    size_t bytes = m_runs.capacity() * sizeof(Run);
    for (const auto& block : m_keys32)
        bytes += block.capacity() * sizeof(uint32_t);
    for (const auto& block : m_keys64)
        bytes += block.capacity() * sizeof(int64_t);
    return bytes;
}

} // namespace nc
