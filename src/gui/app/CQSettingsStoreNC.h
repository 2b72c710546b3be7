/*
 * Implements the settings-store interface over one QSettings object, opened with a fixed
 * organisation and application name. The .cpp does all reading, writing and clearing through it.
 */
#pragma once
// The settings store on QSettings: the user's Kestrano/NerivoCollections.conf.
#include "core/app/CSettingsStoreNC.h"

#include <QSettings>

namespace nc {

class CQSettingsStoreNC : public CSettingsStoreNC {
public:
    // These two names decide which per-user settings file QSettings reads and writes.
    CQSettingsStoreNC() : m_settings("Kestrano", "NerivoCollections") {}
    std::string GetText(const std::string& section, const std::string& key, const std::string& def) override;
    void WriteText(const std::string& section, const std::string& key, const std::string& value) override;
    int GetInt(const std::string& section, const std::string& key, int def) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    void DeleteAll() override;

private:
    static QString Key(const std::string& section, const std::string& key);
    QSettings m_settings;
};

} // namespace nc
