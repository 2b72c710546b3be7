#pragma once
// The notice object that travels with an update request from one view to the
// others of its document: texts of the current record, its ID and bookmark, and,
// when a list is handed to the preview, the list's size and table.
#include <array>
#include <cstdint>
#include <string>

namespace nc {

class CTableau;

struct CZelle {
    static constexpr int TextCount = 17;
    std::array<std::string, TextCount> texts{}; // record identification texts, e.g. the species name
    int64_t id = 0;
    int64_t bookmark = 0;
    int columns = 0;
    int rows = 0;
    int menuResource = 0;
    CTableau* table = nullptr; // not owned
};

} // namespace nc
