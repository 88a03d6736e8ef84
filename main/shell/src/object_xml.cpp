/*
 * Turns a kernel object tree into XML text and can write it to a file. writeNode walks the tree
 * depth first, appending to one string: plain properties become attributes, object properties
 * become nested elements. WriteObjectXml builds the whole text before it touches the file, so a
 * walk that throws leaves the file as it was.
 */
#include "shell/object_xml.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "objects/kelo_api.h"
#include "objects/kelo_object.h"
#include "testcontrol/ini_xml.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace shell {

namespace {

using objects::modKELOapi::GetPropObject;
using objects::modKELOapi::GetPropSize;
using objects::modKELOapi::GetPropString;

constexpr int maxDepth = 200;
constexpr int32_t errPathFileAccess = 75;
const char* const source = "Tazmero.Application";

// Kernel names are identifiers; keyword objects may hold names with blanks,
// which the setup files' own encoding turns into XML names reversibly.
std::string xmlName(const std::string& name) {
    // An XML element needs a name, so an empty one is written as Object.
    return name.empty() ? std::string("Object") : testcontrol::EncodeXmlName(name);
}

// The object a property (element) holds, or 0; an empty one is asked for
// its size first, since reading it as an object would be a failed read.
KeloHandle objectAt(KeloHandle handle, const std::string& name, int32_t index) {
    return GetPropSize(handle, name, "", index) > 0 ? GetPropObject(handle, name, "", index, 0) : 0;
}

void writeNode(std::string& out, KeloHandle handle, int depth) {
    // An empty property or collection element arrives as 0 and leaves nothing in the output.
    if (handle == 0)
        return;
    // The root has depth 0, so depth 200 is still written and 201 throws; without the limit a
    // circle of references would recurse until the stack ran out.
    if (depth > maxDepth)
        throw vb::Error(vb::errInvalidProcedureCall, source,
                        "The object tree is more than " + std::to_string(maxDepth) +
                            " levels deep; its objects refer to each other in a circle.");
    objects::keloObject object;
    object.setHandle(handle);
    const std::string type = xmlName(object.ObjectType());
    const int32_t count = GetPropSize(handle, "!_!AllProperties", "", -1);
    std::vector<std::string> objectProperties;
    out += '<';
    out += type;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = GetPropString(handle, "!_!AllProperties", "", i, "");
        if (object.etype(name) == "OBJECT") {
            // Held back for the second loop, since all attributes must be out before the start tag
            // closes.
            objectProperties.push_back(name);
            continue;
        }
        out += ' ';
        out += xmlName(name);
        out += "=\"";
        out += testcontrol::EscapeXmlText(vb::CStr(object.StrValue(name)));
        out += '"';
    }
    // Decided by the property names, not their values: an object whose object properties are all
    // empty still gets separate start and end tags.
    if (objectProperties.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (const std::string& name : objectProperties) {
        const std::string order = object.Order(name);
        // A scalar's element is named after the held object's type, so the property name is not
        // written; a collection is wrapped in an element named after the property, even when it
        // has no elements. Any other order writes nothing.
        if (order == "SCALAR") {
            writeNode(out, objectAt(handle, name, -1), depth + 1);
        } else if (order == "COLLECTION") {
            const std::string element = xmlName(name);
            out += '<' + element + ">\r\n";
            const int32_t n = GetPropSize(handle, name, "", -1);
            for (int32_t j = 0; j < n; ++j)
                writeNode(out, objectAt(handle, name, j), depth + 1);
            out += "</" + element + ">\r\n";
        }
    }
    out += "</" + type + ">\r\n";
}

[[noreturn]] void fileError(const std::string& path, const std::string& reason) {
    throw vb::Error(errPathFileAccess, source, "Cannot write " + path + ": " + reason + ".");
}

} // namespace

std::string ObjectXmlText(KeloHandle handle) {
    std::string out;
    writeNode(out, handle, 0);
    return out;
}

void WriteObjectXml(KeloHandle handle, const std::string& path) {
    const std::string text = ObjectXmlText(handle);
    std::string reason;
    // Failure reaches the caller as a thrown vb::Error carrying the reason filled in here.
    if (!tzwin32::replaceFileSafely(path, text, &reason))
        fileError(path, reason);
}

} // namespace shell
