// The stored setup text: the INI-style text that the logger keeps in the file
// keyword "DF_SetupFile", read with the platform's profile-string call through
// a scratch copy of its own that no one else can reach.
#include "quf_file.h"

#include "bounded_copy.h"
#include "tzwin32.h"
#include "tzwin32/entries.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace quf {

namespace {

// Reads one entry as a string. The call returns the length without the terminating zero, and the
// resize drops the unused rest. A size of 128 therefore yields at most 127 characters; longer text
// is cut.
std::string profileString(const char* section, const char* entry, const char* fallback,
                          uint32_t size, const std::string& file) {
    std::string value(size, '\0');
    uint32_t n =
        GetPrivateProfileStringA(section, entry, fallback, value.data(), size, file.c_str());
    value.resize(std::min(n, size > 0 ? size - 1 : 0));
    return value;
}

// "N/A" is the fallback passed to the profile call, so a missing entry and one that holds this
// text count as the same.
bool isNotAvailable(const std::string& text) {
    return strcasecmp(text.c_str(), "N/A") == 0;
}

} // namespace

// The path leads through this descriptor, so it must not be used once the scratch object is gone.
SetupScratch::~SetupScratch() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

// Writes the stored setup text to an unnamed file and gives scratch its descriptor and path. Pass
// a fresh scratch: a descriptor already in it would be overwritten without being closed. quiet
// silences only the report of a missing keyword.
int32_t QufFile::clsExtractYOLFile(SetupScratch& scratch, bool quiet) {
    std::optional<std::string> setup = lookupKeyword(nullptr, "DF_SetupFile");
    if (!setup) {
        if (!quiet)
            report("clsExtractYOLFile\n\nclsFindKeyword failed (probably keyword not there)");
        return 0;
    }
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    const int descriptor = tzwin32::makeUnnamedFile(base, 0600);
    if (descriptor < 0) {
        report("clsExtractYOLFile\n\nCreateVesk failed");
        return 0;
    }
    // Handed over before writing, so that the destructor closes it when the write fails.
    scratch.descriptor_ = descriptor;
    // Opening this path starts reading at the beginning, although the descriptor itself stands at
    // the end after the write.
    scratch.path_ = "/proc/self/fd/" + std::to_string(descriptor);
    size_t written = 0;
    while (written < setup->size()) {
        const ssize_t n = ::write(descriptor, setup->data() + written, setup->size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    if (written != setup->size()) {
        report("clsExtractYOLFile\n\nWriteVesk failed");
        return 0;
    }
    return 1;
}

// Splits at the first backslash: "IdenInfo\Operator" asks for entry Operator in section IdenInfo.
// Longer names are cut to 127 and 63 characters. Each call extracts the setup text anew.
int32_t QufFile::readSetupEntry(std::string_view sectionAndEntry, char* buffer, int32_t length) {
    size_t slash = sectionAndEntry.find('\\');
    if (slash == std::string_view::npos || buffer == nullptr || length < 1)
        return 0;
    std::string section(sectionAndEntry.substr(0, std::min<size_t>(slash, 127)));
    std::string entry(sectionAndEntry.substr(slash + 1, 63));
    SetupScratch scratch;
    if (!clsExtractYOLFile(scratch))
        return 0;
    GetPrivateProfileStringA(section.c_str(), entry.c_str(), "N/A", buffer, uint32_t(length),
                             scratch.path().c_str());
    return strcasecmp(buffer, "N/A") == 0 ? 0 : 1;
}

int32_t QufFile::setupTextKeywords(int32_t token, char* buffer, int32_t length, bool& answered) {
    answered = false;
    // DM_Operator doubles as the mark that the setup text was already handled. answered then stays
    // false, which tells the caller that buffer was not filled here.
    if (lookupKeyword(nullptr, "DM_Operator"))
        return 0;
    // Most files have no stored setup; asking for their operator or title is
    // no error.
    SetupScratch scratch;
    if (!clsExtractYOLFile(scratch, true)) {
        // Remembered, so that the setup text is not searched again.
        storeDerivedKeyword(nullptr, "DM_Operator", "N/A");
        return 0;
    }
    const std::string& setup = scratch.path();
    std::string operatorName = profileString("IdenInfo", "Operator", "N/A", 128, setup);
    std::string title = profileString("IdenInfo", "Title", "N/A", 128, setup);
    long lines = std::atol(profileString("IdenInfo", "NumCommLines", "0", 128, setup).c_str());
    std::string comments;
    constexpr size_t kMaxComments = 8191;
    // Bounded by length as well as by the stored line count, which may be far too large.
    for (long i = 1; i <= lines && comments.size() < kMaxComments; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "CommLine_%li", i);
        std::string line = profileString("IdenInfo", entry, "N/A", 128, setup);
        // The first missing line ends the comments, even if NumCommLines promises more.
        if (isNotAvailable(line))
            break;
        comments += (i > 1 ? "\r\n" : "") + line;
    }
    // The loop tests the length before adding a line, so the last one can overshoot: 8190
    // characters plus a line break and 127 more make 8319.
    if (comments.size() > kMaxComments)
        comments.resize(kMaxComments);
    if (comments.empty())
        comments = "N/A";
    // All three are stored whichever was asked for, so one extraction serves them all.
    storeDerivedKeyword(nullptr, "DM_Operator", operatorName);
    storeDerivedKeyword(nullptr, "DM_TestTitle", title);
    storeDerivedKeyword(nullptr, "DM_Comments", comments);
    const std::string& asked = token == 26 ? operatorName : token == 27 ? title : comments;
    datamode::copyBounded(buffer, length, asked);
    answered = true;
    return 1;
}

} // namespace quf
