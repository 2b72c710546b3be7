/*
 * Keeps every setting as text in a map keyed by the (section, key) pair. Integers are written as
 * decimal text and parsed back when read, so a key written with WriteText can be read with GetInt
 * and the other way round. The map is public, so tests can prefill it or inspect it directly.
 */
#pragma once
// A settings store held in memory: what the tests use in place of the user's file.
#include "core/app/CSettingsStoreNC.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace nc {

class CMemorySettingsStoreNC : public CSettingsStoreNC {
public:
    std::string GetText(const std::string& section, const std::string& key, const std::string& def) override {
        auto it = values.find({section, key});
        // A stored empty text is returned as it is; def is used only when the pair is absent.
        return it == values.end() ? def : it->second;
    }
    void WriteText(const std::string& section, const std::string& key, const std::string& value) override {
        values[{section, key}] = value;
    }
    int GetInt(const std::string& section, const std::string& key, int def) override {
        auto it = values.find({section, key});
        if (it == values.end()) return def;
        char* end = nullptr;
        long v = std::strtol(it->second.c_str(), &end, 10);
        // Only fully numeric text is taken: "42" gives 42, while "42x" or "" give def. strtol
        // accepts leading spaces and a sign.
        return (end && *end == '\0' && !it->second.empty()) ? static_cast<int>(v) : def;
    }
    void WriteInt(const std::string& section, const std::string& key, int value) override {
        values[{section, key}] = std::to_string(value);
    }
    void DeleteAll() override { values.clear(); }

    std::map<std::pair<std::string, std::string>, std::string> values;
};

} // namespace nc
