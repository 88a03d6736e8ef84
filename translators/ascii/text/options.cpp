#include "options.h"

#include "tzwin32.h"
#include "tzwin32/replacing_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ascii {

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string profileString(const char* key, const char* fallback, const std::string& file) {
    char value[100] = {};
    GetPrivateProfileStringA("Main", key, fallback, value, sizeof value, file.c_str());
    return value;
}

// Writes the default file under a temporary name and renames it into place,
// so a reader never sees half of it. Failures are not reported: the defaults
// are used all the same.
void writeDefaultFile(const std::string& name) {
    tzwin32::replaceFileSafely(name, defaultOptionsText());
}

Options readOptions(const std::string& file) {
    Options o;
    std::string delimiter = upper(profileString("Delimiter", "TAB", file));
    o.Delimiter = delimiter == "TAB"     ? '\t'
                  : delimiter == "SPACE" ? ' '
                  : delimiter == "COMMA" ? ','
                                         : 0;
    o.SparceMatrix = upper(profileString("SparceMatrix", "No", file)) == "YES";
    o.OverflowBins = upper(profileString("OverflowBins", "Yes", file)) == "YES";
    o.ColumnIsDimension1 = upper(profileString("ColumnIsDimension1", "Yes", file)) == "YES";
    std::optional<double> lines = ParseHeaderNumber(profileString("LinesToCheck", "10", file));
    o.LinesToCheck = 10;
    // At least one pair of lines must be examined, and the count is 16-bit.
    if (lines && *lines >= 1 && *lines <= 32767)
        o.LinesToCheck = roundToInt(*lines);
    std::string format = profileString("Format", "E", file);
    o.Format = NumberFormat::fromOption(format.substr(0, 10));
    return o;
}

} // namespace

std::string optionsFileName(const std::string& folder) {
    return (std::filesystem::path(folder) / "AsciiTranslator.INI").string();
}

const std::string& defaultOptionsText() {
    static const std::string text = "[Main]\r\n"
                                    "Version=v3.0.4\r\n"
                                    "; Delimiter = TAB, SPACE, or COMMA\r\n"
                                    "Delimiter=TAB\r\n"
                                    "; SparceMatrix = Yes / No\r\n"
                                    "SparceMatrix=No\r\n"
                                    "; OverflowBins = Yes / No\r\n"
                                    "OverflowBins=Yes\r\n"
                                    "; ColumnIsDimension1 = Yes / No\r\n"
                                    "ColumnIsDimension1=Yes\r\n"
                                    "LinesToCheck=10\r\n"
                                    "; Format = E or e.g. F10.6\r\n"
                                    "Format=E\r\n";
    return text;
}

void OptionStore::LoadOptions(const std::string& folder) {
    if (loaded_)
        return;
    if (folder.empty()) {
        // No folder to keep the file in: the defaults, until a caller names one.
        options_ = readOptions("");
        return;
    }
    std::string file = optionsFileName(folder);
    if (!std::ifstream(file, std::ios::binary))
        writeDefaultFile(file);
    options_ = readOptions(file);
    loaded_ = true;
}

OptionStore& libraryOptions() {
    static OptionStore store;
    return store;
}

} // namespace ascii
