// The stored setup text: the INI-style text that the logger keeps in the file
// keyword "DF_SetupFile", read with the platform's profile-string call through
// a scratch copy of its own.
#include "quf_file.h"

#include "bounded_copy.h"
#include "tzwin32.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace quf {

namespace {

// A directory that belongs to this process alone, so that the scratch copy
// never overwrites or deletes a file of anyone else. It is made on first use
// and removed when the process ends.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        std::string pattern = (base / "tazmero-vesk-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDirectory() {
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const std::string& scratchDirectory() {
    static const ScratchDirectory directory;
    return directory.path();
}

std::string profileString(const char* section, const char* entry, const char* fallback,
                          uint32_t size, const std::string& file) {
    std::string value(size, '\0');
    uint32_t n =
        GetPrivateProfileStringA(section, entry, fallback, value.data(), size, file.c_str());
    value.resize(std::min(n, size > 0 ? size - 1 : 0));
    return value;
}

bool isNotAvailable(const std::string& text) {
    return strcasecmp(text.c_str(), "N/A") == 0;
}

} // namespace

int32_t QufFile::clsExtractYOLFile(std::string& scratch, bool quiet) {
    std::optional<std::string> setup = lookupKeyword(nullptr, "DF_SetupFile");
    if (!setup) {
        if (!quiet)
            report("clsExtractYOLFile\n\nclsFindKeyword failed (probably keyword not there)");
        return 0;
    }
    const std::string& directory = scratchDirectory();
    scratch = directory.empty() ? std::string() : directory + "/yol.ini";
    std::FILE* file = scratch.empty() ? nullptr : std::fopen(scratch.c_str(), "wb");
    if (!file) {
        report("clsExtractYOLFile\n\nCreateVesk failed");
        return 0;
    }
    bool written = std::fwrite(setup->data(), 1, setup->size(), file) == setup->size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(scratch.c_str());
        report("clsExtractYOLFile\n\nWriteVesk failed");
        return 0;
    }
    return 1;
}

int32_t QufFile::readSetupEntry(std::string_view sectionAndEntry, char* buffer, int32_t length) {
    size_t slash = sectionAndEntry.find('\\');
    if (slash == std::string_view::npos || buffer == nullptr || length < 1)
        return 0;
    std::string section(sectionAndEntry.substr(0, std::min<size_t>(slash, 127)));
    std::string entry(sectionAndEntry.substr(slash + 1, 63));
    std::string scratch;
    if (!clsExtractYOLFile(scratch))
        return 0;
    GetPrivateProfileStringA(section.c_str(), entry.c_str(), "N/A", buffer, uint32_t(length),
                             scratch.c_str());
    std::remove(scratch.c_str());
    return strcasecmp(buffer, "N/A") == 0 ? 0 : 1;
}

int32_t QufFile::setupTextKeywords(int32_t token, char* buffer, int32_t length, bool& answered) {
    answered = false;
    if (lookupKeyword(nullptr, "DM_Operator"))
        return 0;
    // Most files have no stored setup; asking for their operator or title is
    // no error.
    std::string scratch;
    if (!clsExtractYOLFile(scratch, true)) {
        // Remembered, so that the setup text is not searched again.
        storeDerivedKeyword(nullptr, "DM_Operator", "N/A");
        return 0;
    }
    std::string operatorName = profileString("IdenInfo", "Operator", "N/A", 128, scratch);
    std::string title = profileString("IdenInfo", "Title", "N/A", 128, scratch);
    long lines = std::atol(profileString("IdenInfo", "NumCommLines", "0", 128, scratch).c_str());
    std::string comments;
    constexpr size_t kMaxComments = 8191;
    for (long i = 1; i <= lines && comments.size() < kMaxComments; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "CommLine_%li", i);
        std::string line = profileString("IdenInfo", entry, "N/A", 128, scratch);
        if (isNotAvailable(line))
            break;
        comments += (i > 1 ? "\r\n" : "") + line;
    }
    if (comments.size() > kMaxComments)
        comments.resize(kMaxComments);
    if (comments.empty())
        comments = "N/A";
    std::remove(scratch.c_str());
    storeDerivedKeyword(nullptr, "DM_Operator", operatorName);
    storeDerivedKeyword(nullptr, "DM_TestTitle", title);
    storeDerivedKeyword(nullptr, "DM_Comments", comments);
    const std::string& asked = token == 26 ? operatorName : token == 27 ? title : comments;
    datamode::copyBounded(buffer, length, asked);
    answered = true;
    return 1;
}

} // namespace quf
