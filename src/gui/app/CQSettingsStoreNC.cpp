/*
 * Maps the section-and-key settings interface onto one QSettings object, joining each pair into a
 * "section/key" path. A value that is missing, or cannot be converted, falls back to the caller's
 * default.
 */
#include "gui/app/CQSettingsStoreNC.h"

#include <stdexcept>

namespace nc {

// For example, section "View" and key "Width" give "View/Width", which QSettings treats as a group
// and a key.
QString CQSettingsStoreNC::Key(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}

std::string CQSettingsStoreNC::GetText(const std::string& section, const std::string& key,
                                       const std::string& def) {
    const QVariant v = m_settings.value(Key(section, key));
    return v.isValid() ? v.toString().toStdString() : def;
}

void CQSettingsStoreNC::WriteText(const std::string& section, const std::string& key,
                                  const std::string& value) {
    m_settings.setValue(Key(section, key), QString::fromStdString(value));
}

int CQSettingsStoreNC::GetInt(const std::string& section, const std::string& key, int def) {
    bool ok = false;
    // toInt leaves ok false when the value is absent or not a number, so both cases return def.
    const int v = m_settings.value(Key(section, key)).toInt(&ok);
    return ok ? v : def;
}

void CQSettingsStoreNC::WriteInt(const std::string& section, const std::string& key, int value) {
    m_settings.setValue(Key(section, key), value);
}

void CQSettingsStoreNC::DeleteAll() {
    m_settings.clear();
    // sync writes the cleared store at once, so status() reports a failed write here rather than
    // later.
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        throw std::runtime_error("the settings file cannot be written");
}

} // namespace nc
