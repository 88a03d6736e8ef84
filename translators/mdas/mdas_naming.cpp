// Data-file names and the ID files they are read through: the split of a
// name, the ID files a reader finds for it, and the check that a save never
// writes or removes an ID file that another recording is read through.
#include "mdas_file.h"

#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

namespace mdas {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// The first count characters of a UTF-8 text: a cut never splits one. A
// byte that is no part of a UTF-8 sequence counts as a character.
std::string firstCharacters(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        if (!continuation && seen++ == count)
            break;
    }
    return text.substr(0, at);
}

// The longest start of a UTF-8 text of at most count bytes that splits no
// character.
std::string firstBytes(const std::string& text, size_t count) {
    if (text.size() <= count)
        return text;
    size_t at = count;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return text.substr(0, at);
}

// The names of folders by their upper-case form, each folder listed once
// for all the names a check looks at.
class Listings {
  public:
    const std::multimap<std::string, std::string>& of(const fs::path& folder) {
        auto [at, fresh] = folders_.try_emplace(folder.empty() ? "." : folder.string());
        if (fresh) {
            std::error_code error;
            for (fs::directory_iterator it(at->first, error), end; !error && it != end;
                 it.increment(error)) {
                std::string name = it->path().filename().string();
                at->second.emplace(upper(name), name);
            }
        }
        return at->second;
    }

  private:
    std::map<std::string, std::multimap<std::string, std::string>> folders_;
};

// The files there whose name is that of path but for case, path itself
// first: names are compared without case, as where the recordings come from.
std::vector<std::string> caseVariants(const std::string& path, Listings& listings) {
    std::vector<std::string> found;
    std::error_code error;
    if (fs::exists(path, error))
        found.push_back(path);
    const fs::path folder = fs::path(path).parent_path();
    auto [first, last] = listings.of(folder).equal_range(upper(fs::path(path).filename().string()));
    for (auto it = first; it != last; ++it) {
        std::string name = folder.empty() ? it->second : (folder / it->second).string();
        if (name != path)
            found.push_back(name);
    }
    return found;
}

// The ID files there are for a data file, in the order the reader tries
// them: its ID file named by ten characters of its name, then the one the
// earlier release named by ten bytes.
std::vector<std::string> idFilesThere(const NameParts& parts, Listings& listings) {
    std::vector<std::string> found;
    for (const std::string& cut : {parts.base, parts.whole.substr(0, 10)})
        for (const std::string& name : caseVariants(parts.folder + cut + ".ID", listings))
            if (std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    return found;
}

// The file a name stands for once links are followed, for comparing names.
fs::path identity(const std::string& name) {
    std::error_code error;
    const fs::path file = tzwin32::replacedFile(name);
    fs::path canonical = fs::weakly_canonical(file, error);
    return error ? fs::absolute(file, error) : canonical;
}

// The names a data file is read by, in the order its ID file is looked for:
// the file a link leads to, then the link's own name.
std::vector<std::string> namesOfDataFile(const std::string& name) {
    const std::string resolved = tzwin32::replacedFile(name).string();
    if (resolved == name)
        return {name};
    return {resolved, name};
}

// The ID files there are for a data file by any of its names, in the order
// the reader tries them.
std::vector<std::string> idFilesOfData(const std::string& dataName, Listings& listings) {
    std::vector<std::string> found;
    for (const std::string& name : namesOfDataFile(dataName))
        for (const std::string& id : idFilesThere(splitName(name), listings))
            if (std::find(found.begin(), found.end(), id) == found.end())
                found.push_back(id);
    return found;
}

} // namespace

int16_t NameParts::kind() const {
    static const char* const kinds[] = {"TH", "PV", "1D", "2D", "MD"};
    for (int16_t k = 0; k < 5; ++k)
        if (extension == kinds[k])
            return int16_t(k + 1);
    return kNone;
}

NameParts splitName(const std::string& name) {
    NameParts parts;
    size_t separator = name.find_last_of(":\\/");
    size_t start = separator == std::string::npos ? 0 : separator + 1;
    parts.folder = name.substr(0, start);
    // In the file name, everything from the first "-" on is a suffix of the
    // recorder's (RUN7.TH-2). Folders may hold "-" freely.
    std::string file = name.substr(start);
    file = file.substr(0, file.find('-'));
    size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        parts.extension = upper(file.substr(dot + 1, 3));
        file.erase(dot);
    }
    parts.whole = file;
    parts.base = firstCharacters(file, 10);
    return parts;
}

std::string idFileOf(const std::string& dataName) {
    const std::vector<std::string> names = namesOfDataFile(dataName);
    // Mostly the ID file is there under its own name: no folder is listed.
    std::error_code error;
    if (const std::string exact = splitName(names.front()).idFile(); fs::exists(exact, error))
        return exact;
    Listings listings;
    std::vector<std::string> there = idFilesOfData(dataName, listings);
    return there.empty() ? splitName(names.front()).idFile() : there.front();
}

std::string idFileToWrite(const std::string& dataName) {
    Listings listings;
    const std::string named = splitName(namesOfDataFile(dataName).front()).idFile();
    std::vector<std::string> there = caseVariants(named, listings);
    return there.empty() ? named : there.front();
}

std::vector<std::string> idFilesReplaced(const std::string& dataName) {
    Listings listings;
    std::vector<std::string> replaced;
    const fs::path written = identity(idFileToWrite(dataName));
    std::set<fs::path> seen{written};
    for (const std::string& id : idFilesOfData(dataName, listings))
        if (identity(id).parent_path() == written.parent_path() && seen.insert(identity(id)).second)
            replaced.push_back(id);
    return replaced;
}

std::string placeOf(const std::string& written) {
    const fs::path file(written);
    fs::path folder = file.parent_path();
    // A file written through the handle held on its hidden folder
    // ("/proc/self/fd/<n>/<name>") is named from where that folder is.
    std::error_code error;
    if (folder.parent_path() == "/proc/self/fd")
        if (const fs::path real = fs::read_symlink(folder, error); !error && real.is_absolute())
            folder = real;
    const std::string hidden = tzwin32::temporaryStem(file.filename().string()) + ".writing-";
    if (folder.filename().string().rfind(hidden, 0) != 0)
        return written;
    // An analysis result is held in a hidden folder from its start, and the
    // kernel writes it in one of its own within that: the place is beside
    // the outermost.
    while (folder.filename().string().rfind(hidden, 0) == 0)
        folder = folder.parent_path();
    return (folder / file.filename()).string();
}

namespace {

// A recording that a save would take the ID file of.
struct Conflict {
    std::string idFile;    // the ID file the save writes
    std::string recording; // the data file read through it
    bool replaced = false; // an old ID file the save writes over (else its own)
    std::string through;   // the file the name given leads to, when it is a link
};

std::optional<Conflict> conflictOfSave(const std::string& dataName) {
    Listings listings;
    const fs::path own = identity(dataName);
    const std::string resolved = namesOfDataFile(dataName).front();
    const std::string through = resolved == dataName ? "" : resolved;
    // What the save writes, by the files they are.
    struct Touched {
        std::string name;
        bool replaced;
    };
    std::map<fs::path, Touched> touched;
    const std::string written = idFileToWrite(dataName);
    touched[identity(written)] = {written, false};
    for (const std::string& id : idFilesReplaced(dataName))
        touched.try_emplace(identity(id), Touched{id, true});
    std::set<fs::path> folders;
    for (const auto& [file, what] : touched) {
        folders.insert(file.parent_path());
        const fs::path named = fs::path(what.name).parent_path();
        folders.insert(identity(named.empty() ? "." : named.string()));
    }
    for (const fs::path& folder : folders)
        for (const auto& [key, entry] : listings.of(folder)) {
            const std::string name = (folder / entry).string();
            if (splitName(name).kind() == kNone || identity(name) == own)
                continue;
            // A data file is a recording when an ID file is there for it; a
            // save beside it may give it one under its name too.
            std::vector<std::string> ids = idFilesOfData(name, listings);
            if (ids.empty())
                continue;
            for (const std::string& alias : namesOfDataFile(name))
                ids.push_back(splitName(alias).idFile());
            for (const std::string& id : ids)
                if (auto hit = touched.find(identity(id)); hit != touched.end())
                    return Conflict{hit->second.name, name, hit->second.replaced, through};
        }
    return std::nullopt;
}

// The data files among names that read through the ID file of base (names
// compare without case), but for the one named own.
std::vector<std::string> recordingsOf(const std::string& base,
                                      const std::vector<std::string>& names,
                                      const std::string& own) {
    std::vector<std::string> found;
    for (const std::string& name : names) {
        NameParts parts = splitName(name);
        if (name != own && parts.kind() != kNone && upper(parts.base) == upper(base))
            found.push_back(name);
    }
    return found;
}

// A name beside path that no file of the folder reads through, nor names as
// its ID file, and whose save takes no recording's ID file: from the wanted
// base, cut to ten characters where it must be.
std::string freeBase(const std::string& folder, const std::string& wanted,
                     const std::string& extension, const std::vector<std::string>& names) {
    auto isFree = [&](const std::string& base) {
        return !base.empty() && recordingsOf(base, names, "").empty() &&
               std::none_of(
                   names.begin(), names.end(),
                   [&](const std::string& name) { return upper(name) == upper(base + ".ID"); }) &&
               !conflictOfSave(folder + base + extension);
    };
    if (wanted.empty())
        return freeBase(folder, "MDAS", extension, names);
    std::string cut = firstCharacters(wanted, 10);
    if (cut == wanted && isFree(cut))
        return cut;
    // The names offered keep to ten bytes, so that both cuts of a name
    // (ours by characters, the earlier release's by bytes) are one.
    // A long name's own end often tells the recordings apart (_A, _B).
    size_t last = wanted.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(wanted[last]) & 0xC0) == 0x80)
        --last;
    const std::string end = wanted.substr(last);
    if (cut != wanted && isFree(firstBytes(wanted, 10 - end.size()) + end))
        return firstBytes(wanted, 10 - end.size()) + end;
    for (int n = 2; n < 10000; ++n) {
        std::string number = std::to_string(n);
        std::string numbered = firstBytes(wanted, 10 - number.size()) + number;
        if (isFree(numbered))
            return numbered;
    }
    return cut;
}

} // namespace

std::optional<NameRefusal> refusalOfOutputName(const std::string& path) {
    NameParts parts = splitName(path);
    std::string file = path.substr(parts.folder.size());
    // The folder the file is in, whatever the name holds that the split
    // takes for one (a ":" or "\"): its names are what the ID file meets.
    std::vector<std::string> names;
    {
        Listings listings;
        const fs::path folder = fs::path(parts.idFile()).parent_path();
        for (const auto& [key, name] : listings.of(folder))
            names.push_back(name);
    }
    // The name that would serve: no "-" (it would end the name), the .TH
    // extension, and a base name of its own.
    std::string stem = file;
    std::replace(stem.begin(), stem.end(), '-', '_');
    std::string extension = ".TH";
    if (size_t dot = stem.rfind('.'); dot != std::string::npos) {
        if (upper(stem.substr(dot)) == ".TH")
            extension = stem.substr(dot);
        stem.erase(dot);
    }
    auto refusal = [&](const std::string& why) {
        return NameRefusal{why, parts.folder + freeBase(parts.folder, stem, extension, names) +
                                    extension};
    };
    if (!file.empty() && file[0] == '-')
        return refusal("an MDAS file is named by what comes before the first \"-\" of its name "
                       "and this name has nothing there");
    if (parts.base.empty() || parts.kind() != kTH)
        return refusal(
            file.find('-') != std::string::npos
                ? "an MDAS file is named by what comes before the first \"-\" of its name and "
                  "there this name has no .TH extension: the file could not be read back"
                : "an MDAS time history is read by its .TH extension: the file could not be "
                  "read back");
    // Through a link the file written is the one it leads to, and the
    // recording is read back by that name: it must serve as one too.
    if (const std::string resolved = namesOfDataFile(path).front(); resolved != path) {
        const NameParts target = splitName(resolved);
        if (target.base.empty() || target.kind() != kTH)
            if (std::optional<NameRefusal> through = refusalOfOutputName(resolved)) {
                through->why = "it is a link to " + resolved + ", and " + through->why;
                return through;
            }
    }
    std::optional<Conflict> conflict = conflictOfSave(path);
    if (!conflict)
        return std::nullopt;
    // Files beside the one named are named without their folder.
    const fs::path here = identity(fs::path(parts.idFile()).parent_path().empty()
                                       ? "."
                                       : fs::path(parts.idFile()).parent_path().string());
    auto shown = [&](const std::string& name) {
        const fs::path folder = fs::path(name).parent_path();
        return identity(folder.empty() ? "." : folder.string()) == here
                   ? fs::path(name).filename().string()
                   : name;
    };
    const std::string id = shown(conflict->idFile), recording = shown(conflict->recording);
    const std::string link =
        conflict->through.empty() ? "" : "it is a link to " + shown(conflict->through) + ", and ";
    if (conflict->replaced)
        return refusal(link + "the save would write over " + id + ", the ID file of " + recording +
                       ", which this name is read through too");
    return refusal(link + "its ID file " + id + " would be the header of " + recording +
                   " too: an MDAS recording's ID file is named by the first 10 characters of "
                   "its name");
}

} // namespace mdas
