/*
 * Probes for files, finds unused output names, converts small text records, and provides a timed
 * wait and a queue of window closes. FileExists and DirExists both rest on listingFinds, and the
 * writability check and the searches for free names build on FileExists. Font descriptions pass
 * through SplitFields into typed fields and are written back in the same order. A name found free
 * is not reserved, so it can be taken before the caller creates the file.
 */
#include "services/utilities.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tzwin32/entries.h"
#include "tzwin32/held_folder.h"
#include "vbrt/conversions.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

bool hasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// A listing of the path's folder for the name pattern: the wildcard search
// the probes are defined by. Names are the file system's bytes: a name that
// is no valid UTF-8 (Latin-1 "Mess\xfcng.quf") is found as it is.
bool listingFinds(const std::string& path, bool folders) {
    if (path.empty())
        return false;
    const fs::path given(path);
    const std::string name = given.filename().string();
    // Names starting with a dot are never found, and a path ending in a slash has no name to look
    // for.
    if (name.empty() || name.front() == '.')
        return false;
    auto wanted = [folders](const fs::path& candidate) {
        std::error_code ec;
        const fs::file_status status = fs::status(candidate, ec);
        // The folders flag adds directories to regular files and does not replace them, so
        // DirExists is also true for a plain file. Links are followed, so one that leads nowhere
        // counts as absent.
        return !ec && (fs::is_regular_file(status) || (folders && fs::is_directory(status)));
    };
    if (!hasWildcard(path))
        return wanted(given);
    if (hasWildcard(given.parent_path().string()))
        return false;
    // Case does not count in a pattern, as in the listing it stands for.
    const NamePattern pattern(name);
    // A bare pattern such as "*.quf" is looked for in the current folder. If the folder cannot be
    // opened, ec ends the loop before its first pass and the answer is false.
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    std::error_code ec;
    for (auto entry = fs::directory_iterator(folder, ec); !ec && entry != fs::directory_iterator();
         entry.increment(ec)) {
        const std::string entryName = entry->path().filename().string();
        if (entryName.front() != '.' && pattern.matches(entryName) && wanted(entry->path()))
            return true;
    }
    return false;
}

} // namespace

// The expression must match the whole name, not a part of it. Bytes that are no valid UTF-8 turn
// into replacement characters, which * and ? still match.
NamePattern::NamePattern(const std::string& pattern)
    : expression_(std::make_shared<const QRegularExpression>(
          QRegularExpression::wildcardToRegularExpression(QString::fromUtf8(pattern)),
          QRegularExpression::CaseInsensitiveOption)) {}

bool NamePattern::matches(const std::string& name) const {
    return expression_->match(QString::fromUtf8(name)).hasMatch();
}

bool FileExists(const std::string& path) {
    return listingFinds(path, false);
}

bool DirExists(const std::string& path) {
    return listingFinds(path, true);
}

std::string CheckFileWritable(const std::string& path) {
    if (FileExists(path))
        return "File Exists";
    // The trial file is made and removed in the folder held, never through
    // a name that may lead elsewhere by then, and only where none was.
    const tzwin32::HeldFolder place(path);
    if (!place.refusal().empty())
        return place.refusal();
    if (place.folder() < 0)
        return std::strerror(place.error());
    const int made = tzwin32::makeFileAt(place.folder(), place.name(), O_WRONLY, 0666);
    // FileExists misses dot names and whatever is not a regular file, so a taken name can also
    // show up here, as a negated EEXIST.
    if (made < 0)
        return made == -EEXIST ? "File Exists" : std::strerror(-made);
    // Only the file this check made goes; one put in its place stays.
    const int removed = tzwin32::removeMadeFileAt(place.folder(), place.name(), made);
    ::close(made);
    if (removed != 0 && removed != EEXIST && removed != ENOENT)
        return std::strerror(removed);
    return "";
}

std::string FormatCounter5(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", n);
    return text;
}

std::string NextFreeOutputName(const std::string& outputFilesDir, const std::string& stem) {
    for (int n = 0; n <= 32767; ++n) {
        std::string name = outputFilesDir + "/" + stem + "_" + FormatCounter5(n) + ".quf";
        if (!FileExists(name))
            return name;
    }
    return "";
}

std::string NextFreeOutputStem(const std::string& outputFilesDir, const std::string& stem) {
    for (int n = 0; n <= 32767; ++n) {
        std::string name = outputFilesDir + "/" + stem + "_" + FormatCounter5(n);
        // A number is free when no file with a dot after that beginning exists: "run_00003.txt" or
        // "run_00003b.log" alone rules out run_00003.
        if (!FileExists(name + "*.*"))
            return name;
    }
    return "";
}

std::string ParseKeyValue(const std::string& text, const std::string& key) {
    QString haystack = QString::fromStdString(text);
    // The first occurrence counts, in upper or lower case and even inside a longer word: "Width="
    // is also found in "LineWidth=".
    qsizetype at = haystack.indexOf(QString::fromStdString(key + "="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return "";
    std::string rest = haystack.mid(at + qsizetype(key.size()) + 1).toStdString();
    std::size_t comma = rest.find(','), crlf = rest.find("\r\n");
    std::size_t cut = std::string::npos;
    if (comma != std::string::npos && crlf == std::string::npos)
        cut = comma;
    else if (crlf != std::string::npos && comma == std::string::npos)
        cut = crlf;
    else if (comma == std::string::npos && crlf == std::string::npos)
        cut = rest.find('\n') != std::string::npos ? rest.find('\n') : rest.find('\r');
    if (cut != std::string::npos)
        rest.resize(cut);
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    return rest;
}

std::vector<std::string> SplitFields(std::string text, char separator) {
    if (std::size_t cr = text.find('\r'); cr != std::string::npos)
        text.resize(cr);
    // The added separator closes the last field: "a|b" becomes "a|b|" and gives a and b. The loop
    // stops at one remaining character, so a final empty field is dropped, "a|b|" gives the same
    // two, and an empty text gives none.
    text += separator;
    std::vector<std::string> fields;
    while (text.size() > 1 && fields.size() < 1000) {
        std::size_t at = text.find(separator);
        fields.push_back(text.substr(0, at));
        text.erase(0, at + 1);
    }
    return fields;
}

int FilterNumericKey(int keyAscii, const std::string& text) {
    if (keyAscii == 8 || keyAscii == 9 || (keyAscii >= '0' && keyAscii <= '9'))
        return keyAscii;
    if (keyAscii == '.')
        return text.find('.') == std::string::npos ? keyAscii : 0;
    return 0;
}

namespace {

bool fieldBool(const std::string& field) {
    QString f = QString::fromStdString(field).trimmed();
    if (f.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    if (f.compare("False", Qt::CaseInsensitive) == 0)
        return false;
    // Other text is read as a number: "-1" is true, while "0", an empty field and unreadable text
    // are false.
    bool ok = false;
    double v = f.toDouble(&ok);
    return ok && v != 0;
}

int32_t fieldLong(const std::vector<std::string>& fields, std::size_t i) {
    if (i >= fields.size())
        return 0;
    try {
        // Text that makes CLng throw becomes 0, the same as a missing field, so a damaged or short
        // description still yields a font.
        return vb::CLng(vb::Variant(fields[i]));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

FontDescription ParseFontDescription(const std::string& text) {
    std::vector<std::string> f =
        SplitFields(text.empty() ? "Courier New|10|False|False|False|False|0" : text, '|');
    auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    FontDescription font;
    font.Name = at(0);
    font.Size = fieldLong(f, 1);
    font.Bold = fieldBool(at(2));
    font.Italic = fieldBool(at(3));
    font.Underline = fieldBool(at(4));
    font.Strikethru = fieldBool(at(5));
    font.Color = fieldLong(f, 6);
    return font;
}

std::string FormatFontDescription(const FontDescription& font) {
    auto b = [](bool v) { return v ? "True" : "False"; };
    // The order must match ParseFontDescription, which reads by position; a bar inside the name
    // would shift the fields after it.
    return font.Name + "|" + std::to_string(font.Size) + "|" + b(font.Bold) + "|" + b(font.Italic) +
           "|" + b(font.Underline) + "|" + b(font.Strikethru) + "|" + std::to_string(font.Color);
}

void WaitWithEvents(int32_t milliseconds, const std::function<bool()>& stop) {
    if (milliseconds <= 0)
        return;
    QDeadlineTimer deadline(milliseconds);
    // stop is asked before each pass, so one that is true at the start ends the wait without
    // handling events. Event handlers run inside this call and may change the caller's state
    // meanwhile.
    while (!deadline.hasExpired() && !(stop && stop())) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int PendingCloses::QueueWindowClose(const std::string& key, int unloadMode) {
    // Mode 0 alone is queued and answered with 1. Keys leave through take in the order queued, and
    // a key queued twice comes back twice.
    if (unloadMode != 0)
        return 0;
    keys_.push_back(key);
    return 1;
}

std::string PendingCloses::take() {
    if (keys_.empty())
        return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
}

} // namespace shell
