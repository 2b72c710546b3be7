#pragma once
// The program's general table of cells: every list that is shown, printed or
// exported is assembled here first. Sparse: each attribute is a map keyed by
// (row, column); a cell never written has the default value. Row -1 is a row
// like any other (the header line of a preview).
#include <cstdint>
#include <map>
#include <string>
#include <utility>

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

    std::string GetText(int row, int col) const { return Get(m_text, row, col, std::string()); }
    void SetText(int row, int col, std::string value) { m_text[{row, col}] = std::move(value); }
    int32_t GetNumber(int row, int col) const { return Get(m_number, row, col, int32_t{0}); }
    void SetNumber(int row, int col, int32_t value) { m_number[{row, col}] = value; }
    uint32_t GetColour(int row, int col) const { return Get(m_colour, row, col, uint32_t{0}); }
    void SetColour(int row, int col, uint32_t value) { m_colour[{row, col}] = value; }
    CCellRect GetRect(int row, int col) const { return Get(m_rect, row, col, CCellRect{}); }
    void SetRect(int row, int col, CCellRect value) { m_rect[{row, col}] = value; }
    bool GetFlag(int row, int col) const { return Get(m_flag, row, col, false); }
    void SetFlag(int row, int col, bool value) { m_flag[{row, col}] = value; }
    double GetReal(int row, int col) const { return Get(m_real, row, col, 0.0); }
    void SetReal(int row, int col, double value) { m_real[{row, col}] = value; }
    CTableau* GetTable(int row, int col) const {
        return Get(m_table, row, col, static_cast<CTableau*>(nullptr));
    }
    void SetTable(int row, int col, CTableau* value) { m_table[{row, col}] = value; }
    void* GetControl(int row, int col) const { return Get(m_control, row, col, static_cast<void*>(nullptr)); }
    void SetControl(int row, int col, void* value) { m_control[{row, col}] = value; }

    // Empties every attribute map.
    void Clear() {
        m_text.clear();
        m_number.clear();
        m_colour.clear();
        m_rect.clear();
        m_flag.clear();
        m_real.clear();
        m_table.clear();
        m_control.clear();
    }
    // Keys of the cells that hold a text, in row-then-column order.
    const std::map<Key, std::string>& Texts() const { return m_text; }

private:
    template <class T> static T Get(const std::map<Key, T>& map, int row, int col, T def) {
        auto it = map.find({row, col});
        return it == map.end() ? def : it->second;
    }

    std::map<Key, std::string> m_text;
    std::map<Key, int32_t> m_number;
    std::map<Key, uint32_t> m_colour;
    std::map<Key, CCellRect> m_rect;
    std::map<Key, bool> m_flag;
    std::map<Key, double> m_real;
    std::map<Key, CTableau*> m_table; // not owned
    std::map<Key, void*> m_control;   // not owned; a window control placed on the cell
};

} // namespace nc
