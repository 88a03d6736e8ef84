#include "analysis/listed_properties.h"

#include <set>

#include "objects/kelo_api.h"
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
    const std::set<std::string> held = propertyNames(from.Handle());
    const int32_t n = listOwner.size(listName, -1);
    int32_t copied = 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = vb::CStr(listOwner.value(listName, i));
        if (name.empty() || !held.count(name))
            continue;
        to.setValue(name, -1, from.value(name, -1));
        ++copied;
    }
    return copied;
}

} // namespace analysis
