#pragma once
// The per-user settings store: named sections holding text and integer values.
#include <string>

namespace nc {

class CSettingsStoreNC {
public:
    virtual ~CSettingsStoreNC() = default;
    virtual std::string GetText(const std::string& section, const std::string& key,
                                const std::string& def) = 0;
    virtual void WriteText(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual int GetInt(const std::string& section, const std::string& key, int def) = 0;
    virtual void WriteInt(const std::string& section, const std::string& key, int value) = 0;
    // Removes every section and key.
    virtual void DeleteAll() = 0;
};

} // namespace nc
