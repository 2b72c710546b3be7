#pragma once
// The program's general table of cells: every list that is shown, printed or
// exported is assembled here first. A cell never written has the default value.
// Row -1 is a row like any other (the header line of a preview). Lists fill their
// rows densely from -1 on, so those rows are held as one vector of cells per row,
// a few dozen bytes a cell; cells before row -1 or column 0 are rare and kept in a
// map, as are the attributes only a few cells use.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nc {

struct CCellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CCellRect&) const = default;
};

class CTableau {
public:
    using Key = std::pair<int, int>; // (row, column): ordered by row, then column

    std::string GetText(int row, int col) const { return std::string(FindText(row, col).value_or("")); }
    void SetText(int row, int col, std::string_view value) {
        Cell& c = At(row, col);
        if (c.hasText && value.size() <= c.textSize) { // in its own place
            m_unused += c.textSize - value.size();
            m_texts.replace(c.textAt, value.size(), value);
        } else {
            if (c.hasText) m_unused += c.textSize;
            c.textAt = m_texts.size();
            m_texts += value;
        }
        c.textSize = static_cast<uint32_t>(value.size());
        c.hasText = true;
        // A table rewritten over and over (the rows a list window shows) keeps its buffer small.
        if (m_unused > 65536 && m_unused > m_texts.size() / 2) CompactTexts();
    }
    // The cell's text, or nothing when none was written; valid until the next SetText.
    std::optional<std::string_view> FindText(int row, int col) const {
        const Cell* c = Find(row, col);
        if (!c || !c->hasText) return std::nullopt;
        return Text(*c);
    }
    int32_t GetNumber(int row, int col) const {
        const Cell* c = Find(row, col);
        return c ? c->number : 0;
    }
    void SetNumber(int row, int col, int32_t value) { At(row, col).number = value; }
    uint32_t GetColour(int row, int col) const {
        const Cell* c = Find(row, col);
        return c ? c->colour : 0;
    }
    void SetColour(int row, int col, uint32_t value) { At(row, col).colour = value; }
    CCellRect GetRect(int row, int col) const {
        const Cell* c = Find(row, col);
        return c ? c->rect : CCellRect{};
    }
    void SetRect(int row, int col, CCellRect value) { At(row, col).rect = value; }
    bool GetFlag(int row, int col) const {
        const Cell* c = Find(row, col);
        return c && c->flag;
    }
    void SetFlag(int row, int col, bool value) { At(row, col).flag = value; }
    double GetReal(int row, int col) const { return Get(m_real, row, col, 0.0); }
    void SetReal(int row, int col, double value) { m_real[{row, col}] = value; }
    CTableau* GetTable(int row, int col) const {
        return Get(m_table, row, col, static_cast<CTableau*>(nullptr));
    }
    void SetTable(int row, int col, CTableau* value) { m_table[{row, col}] = value; }
    void* GetControl(int row, int col) const { return Get(m_control, row, col, static_cast<void*>(nullptr)); }
    void SetControl(int row, int col, void* value) { m_control[{row, col}] = value; }

    // Empties every cell.
    void Clear() {
        m_rows.clear();
        m_outside.clear();
        m_texts.clear();
        m_unused = 0;
        m_real.clear();
        m_table.clear();
        m_control.clear();
    }
    // Calls f(key, text) for each cell that holds a text, in row-then-column order.
    template <class F> void ForEachText(F&& f) const {
        auto outside = m_outside.begin();
        auto outsideUpTo = [&](const Key& key) {
            for (; outside != m_outside.end() && outside->first < key; ++outside)
                if (outside->second.hasText) f(outside->first, Text(outside->second));
        };
        for (size_t r = 0; r < m_rows.size(); ++r) {
            const int row = static_cast<int>(r) - 1;
            outsideUpTo({row, 0});
            for (size_t c = 0; c < m_rows[r].size(); ++c)
                if (m_rows[r][c].hasText) f(Key{row, static_cast<int>(c)}, Text(m_rows[r][c]));
        }
        outsideUpTo({std::numeric_limits<int>::max(), 0});
    }
    bool HasTexts() const {
        bool any = false;
        ForEachText([&](const Key&, std::string_view) { any = true; });
        return any;
    }
    // The number of data rows (from 0) up to the last one that holds a text.
    int TextRows() const {
        int last = -1;
        ForEachText([&](const Key& key, std::string_view) { last = std::max(last, key.first); });
        return last + 1;
    }

private:
    struct Cell {
        size_t textAt = 0; // the text lies in the one buffer of the table's texts
        CCellRect rect;
        uint32_t textSize = 0;
        int32_t number = 0;
        uint32_t colour = 0;
        bool flag = false;
        bool hasText = false;
    };
    std::string_view Text(const Cell& c) const {
        return std::string_view(m_texts).substr(c.textAt, c.textSize);
    }
    void CompactTexts() {
        std::string texts;
        texts.reserve(m_texts.size() - m_unused);
        auto move = [&](Cell& c) {
            if (!c.hasText) return;
            const size_t at = texts.size();
            texts += Text(c);
            c.textAt = at;
        };
        for (auto& [key, cell] : m_outside)
            move(cell);
        for (auto& row : m_rows)
            for (Cell& cell : row)
                move(cell);
        m_texts = std::move(texts);
        m_unused = 0;
    }

    static bool Dense(int row, int col) { return row >= -1 && col >= 0; }
    const Cell* Find(int row, int col) const {
        if (!Dense(row, col)) {
            auto it = m_outside.find({row, col});
            return it == m_outside.end() ? nullptr : &it->second;
        }
        const auto r = static_cast<size_t>(row + 1);
        const auto c = static_cast<size_t>(col);
        if (r >= m_rows.size() || c >= m_rows[r].size()) return nullptr;
        return &m_rows[r][c];
    }
    Cell& At(int row, int col) {
        if (!Dense(row, col)) return m_outside[{row, col}];
        const auto r = static_cast<size_t>(row + 1);
        const auto c = static_cast<size_t>(col);
        if (r >= m_rows.size()) m_rows.resize(r + 1);
        std::vector<Cell>& cells = m_rows[r];
        // A new row is mostly as wide as the one before it.
        if (cells.empty() && r > 0) cells.reserve(m_rows[r - 1].size());
        if (c >= cells.size()) cells.resize(c + 1);
        return m_rows[r][c];
    }
    template <class T> static T Get(const std::map<Key, T>& map, int row, int col, T def) {
        auto it = map.find({row, col});
        return it == map.end() ? def : it->second;
    }

    std::vector<std::vector<Cell>> m_rows; // row r at r + 1
    std::map<Key, Cell> m_outside;         // before row -1 or column 0
    std::string m_texts;
    size_t m_unused = 0; // bytes of overwritten texts in m_texts
    std::map<Key, double> m_real;
    std::map<Key, CTableau*> m_table; // not owned
    std::map<Key, void*> m_control;   // not owned; a window control placed on the cell
};

} // namespace nc
