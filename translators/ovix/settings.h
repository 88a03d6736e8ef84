// The naming settings of OvixTranslator.INI (section "Main") in the caller's
// AppDataDir, read once per process at the first probe; the defaults are
// written when the file cannot be read.
#pragma once

#include "keloapi_binding.h"
#include "ovix_file.h"

namespace ovix_exports {

const ovix::NamingSettings& namingSettings();
void readSettingsOnce(KeloHandle caller);
// Reads the settings of the INI file at path (tests).
ovix::NamingSettings readSettingsFile(const std::string& path);

} // namespace ovix_exports
