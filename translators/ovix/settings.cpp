/*
 * Reads the naming switches from an INI file with Win32-style profile calls and keeps one set for
 * the process. Until readSettingsOnce() has found a folder, namingSettings() returns the built-in
 * defaults.
 */
#include "settings.h"

#include "tzwin32.h"

#include <filesystem>
#include <strings.h>

namespace ovix_exports {

namespace {

ovix::NamingSettings settings;
bool settingsRead = false;

std::string value(const char* key, const char* otherwise, const std::string& path) {
    // Values longer than 99 characters are cut.
    char buffer[100] = {};
    GetPrivateProfileStringA("Main", key, otherwise, buffer, sizeof buffer, path.c_str());
    return buffer;
}

} // namespace

const ovix::NamingSettings& namingSettings() {
    return settings;
}

ovix::NamingSettings readSettingsFile(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        const char* defaults[][2] = {{"Version", "version.dll"},
                                     {"ShowChannelNumber", "On"},
                                     {"ShowDataModeNumber", "On"},
                                     {"ShowRunNumber", "Off"},
                                     {"ShowChannelDescription", "Off"}};
        for (const auto& entry : defaults)
            WritePrivateProfileStringA("Main", entry[0], entry[1], path.c_str());
    }
    ovix::NamingSettings s;
    // The first three switches are on unless the text is "Off", while the last needs "On"; letter
    // case does not matter. A "yes" therefore turns on the first three but not the last.
    s.channelNumber = ::strcasecmp(value("ShowChannelNumber", "On", path).c_str(), "Off") != 0;
    s.dataModeNumber = ::strcasecmp(value("ShowDataModeNumber", "On", path).c_str(), "Off") != 0;
    s.runNumber = ::strcasecmp(value("ShowRunNumber", "Off", path).c_str(), "Off") != 0;
    s.channelDescription =
        ::strcasecmp(value("ShowChannelDescription", "Off", path).c_str(), "On") == 0;
    return s;
}

void readSettingsOnce(KeloHandle caller) {
    if (settingsRead)
        return;
    // Set before the folder is known, so a first call that gets none is final and the defaults
    // stay.
    settingsRead = true;
    std::string folder = appDataDir(caller);
    if (folder.empty())
        return;
    settings = readSettingsFile((std::filesystem::path(folder) / "OvixTranslator.INI").string());
}

} // namespace ovix_exports
