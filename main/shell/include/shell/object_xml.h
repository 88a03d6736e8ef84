// modObject: a Kelo object tree as XML, read through the object's own
// self-description ("!_!AllProperties" and each property's "Type" and
// "Order"). An object is one element named by its "ObjectType"; its values
// are attributes in property order, its objects child elements (a list of
// objects inside an element named by the list property).
#pragma once

#include <string>

#include "keloapi.h"

namespace shell {

// The XML text of the tree under `handle`, every line ended by CR LF, no
// declaration (the text is UTF-8). Values are escaped; a property that
// holds no object writes nothing; a name that is not an XML name has its
// offending characters written as _xHHHH_ (as the setup files' XML form
// does). Raises an automation error when the
// tree is deeper than 200 levels, which only a cycle of objects makes.
std::string ObjectXmlText(KeloHandle handle);

// Writes ObjectXmlText to `path` through a temporary file, so a failure
// leaves an existing file whole; raises the file system's error.
void WriteObjectXml(KeloHandle handle, const std::string& path);

} // namespace shell
