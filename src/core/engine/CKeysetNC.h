#pragma once
// The rowids of a record set in its order, kept small: runs of consecutive rowids
// (an unsorted table is one run or a few) until runs stop paying off, then 32-bit
// rowids while every rowid fits, 64-bit beyond.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nc {

class CKeysetNC {
public:
    void Clear();
    void Append(int64_t key);
    int64_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    int64_t At(int64_t index) const;
    // The index of key at or nearest to hint for which accept(index) holds; -1 when none.
    template <class Accept> int64_t Find(int64_t key, int64_t hint, Accept accept) const;
    // Bytes the keys take (for benchmarks and tests of the representation).
    size_t MemoryBytes() const;

    enum class Form { Runs, Packed32, Packed64 };
    Form Representation() const { return m_form; }

private:
    struct Run {
        int64_t firstKey;
        int64_t firstIndex;
    };
    size_t RunOf(int64_t index) const;
    void Pack();
    template <class T> static void Push(std::vector<std::vector<T>>& blocks, T key);

    Form m_form = Form::Runs;
    std::vector<Run> m_runs;
    // Blocks of a fixed size: growing never copies the keys, and no doubled array
    // stands beside the old one while it grows.
    static constexpr int kBlockShift = 16;
    static constexpr int64_t kBlock = int64_t{1} << kBlockShift;
    std::vector<std::vector<uint32_t>> m_keys32;
    std::vector<std::vector<int64_t>> m_keys64;
    int64_t m_size = 0;
    int64_t m_lastKey = 0;
    mutable size_t m_runHint = 0; // sequential access stays O(1)
};

template <class Accept> int64_t CKeysetNC::Find(int64_t key, int64_t hint, Accept accept) const {
    if (m_form == Form::Runs) {
        for (size_t r = 0; r < m_runs.size(); ++r) {
            const int64_t end = r + 1 < m_runs.size() ? m_runs[r + 1].firstIndex : m_size;
            const int64_t offset = key - m_runs[r].firstKey;
            if (offset >= 0 && offset < end - m_runs[r].firstIndex && accept(m_runs[r].firstIndex + offset))
                return m_runs[r].firstIndex + offset;
        }
        return -1;
    }
    // Look near the hint first: views return to bookmarks close by.
    const int64_t start = hint < 0 ? 0 : hint > m_size ? m_size : hint;
    for (int64_t d = 0; d < m_size; ++d) {
        const int64_t up = start + d, down = start - d - 1;
        if (up < m_size && At(up) == key && accept(up)) return up;
        if (down >= 0 && At(down) == key && accept(down)) return down;
        if (up >= m_size && down < 0) break;
    }
    return -1;
}

} // namespace nc
