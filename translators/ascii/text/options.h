// The translator's options, read once from AsciiTranslator.INI in the
// per-user data folder (written with its defaults when missing).
#pragma once

#include "numbers.h"

#include <cstdint>
#include <string>

namespace ascii {

struct Options {
    // The separator of written data lines; 0 when the option names none of
    // TAB, SPACE and COMMA (the writer then uses a tab).
    char Delimiter = 0;
    bool SparceMatrix = false;
    bool OverflowBins = false;
    bool ColumnIsDimension1 = false;
    int32_t LinesToCheck = 10;
    NumberFormat Format;
};

// The options file's name in folder.
std::string optionsFileName(const std::string& folder);
// The default options file, byte for byte.
const std::string& defaultOptionsText();

// The library's options: loaded at the first LoadOptions with a folder, and
// then kept for the library's life.
class OptionStore {
  public:
    // Reads the options of folder on the first call (writing the default file
    // there first when it cannot be read); later calls do nothing. An empty
    // folder gives the defaults of a missing file and does not count as loaded.
    void LoadOptions(const std::string& folder);
    const Options& options() const { return options_; }
    bool loaded() const { return loaded_; }
    // For tests of the format code: these options, as if loaded.
    void set(const Options& options) {
        options_ = options;
        loaded_ = true;
    }

  private:
    Options options_;
    bool loaded_ = false;
};

// The store of the loaded library.
OptionStore& libraryOptions();

} // namespace ascii
