/*
 * Copies a listed set of properties from one kernel object to another, and puts into words why an
 * object file would not load. The copying first asks the source what it holds, so a listed name it
 * lacks is passed over. The explaining goes from cheap tests to the costly one: whether the path
 * is a file, whether it opens, and last a rescue read by the kernel, whose findings become one
 * phrase of the message.
 */
#include "analysis/listed_properties.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "tzwin32/file_kind.h"
#include "vbrt/conversions.h"

namespace analysis {

using namespace objects::modKELOapi;

namespace {
// What the object holds, by its self-description: asking for a property it
// lacks would report an error.
std::set<std::string> propertyNames(KeloHandle h) {
    std::set<std::string> names;
    const int32_t n = GetPropSize(h, "!_!AllProperties", "", -1);
    for (int32_t i = 0; i < n; ++i)
        names.insert(GetPropString(h, "!_!AllProperties", "", i, ""));
    return names;
}
} // namespace

int32_t CopyListedProperties(objects::keloObject& listOwner, const std::string& listName,
                             objects::keloObject& from, objects::keloObject& to) {
    if (listOwner.Handle() == 0 || from.Handle() == 0 || to.Handle() == 0)
        return 0;
    // Gathered once, before the loop, so that each listed name costs one lookup in the set and not
    // a new walk through the source's properties.
    const std::set<std::string> held = propertyNames(from.Handle());
    const int32_t n = listOwner.size(listName, -1);
    int32_t copied = 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = vb::CStr(listOwner.value(listName, i));
        if (name.empty() || !held.count(name))
            continue;
        to.setValue(name, -1, from.value(name, -1));
        // Counts copies, not different names: a name listed twice is copied and counted twice.
        ++copied;
    }
    return copied;
}

std::string ObjectFileProblem(const std::string& file) {
    namespace fs = std::filesystem;
    if (std::string why = tzwin32::whyNotAFile(file); !why.empty())
        return why;
    if (!std::ifstream(file, std::ios::binary))
        return std::string("it cannot be read: ") + std::strerror(errno);
    // The kernel's reading entry by entry says what it met.
    const KeloHandle rescue = NewObject(objects::context().root, "KELO::ObjectFileRescue");
    // An empty answer means that no reason was found, not that the file is good. NotLoadedMessage
    // then leaves the reason out.
    if (rescue == 0)
        return "";
    SetPropString(rescue, "Source", "", -1, file);
    std::string problem;
    if (keloObjectCallSub(rescue, "Rescue") == 1) {
        const std::string reason = GetPropString(rescue, "Reason", "", -1, "");
        const std::string note = GetPropSize(rescue, "Ignored", "", -1) > 0
                                     ? GetPropString(rescue, "Ignored", "", 0, "")
                                     : "";
        // Compared at position 0, so the note must begin with these words. This case comes first
        // and wins over whatever the reason says; where none of the cases fits, the first ignored
        // entry is the answer, and it may be empty.
        if (note.rfind("the file ends early", 0) == 0)
            problem = "the file ends early: it was not written whole";
        else if (reason.find("is not a Kelo object file") != std::string::npos)
            problem = "it is not a file of this program's objects";
        else if (const std::string named = "'" + file + "' "; reason.rfind(named, 0) == 0)
            problem = reason.substr(named.size()); // the kernel's words after the file's name
        else
            problem = note;
    }
    DeleteObject(rescue);
    return problem;
}

std::string NotLoadedMessage(const std::string& file) {
    const std::string why = ObjectFileProblem(file);
    return file + " was not loaded" + (why.empty() ? "" : ": " + why) +
           ". The dialog keeps the values it had.";
}

} // namespace analysis
