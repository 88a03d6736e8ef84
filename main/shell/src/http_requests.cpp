/*
 * Performs HTTP transfers by setting properties on a kernel object of type HTTP and calling its
 * CreateRequestProcess sub. The public functions differ only in their property lists and in
 * whether they want the reply; one shared helper creates, runs and deletes the object, so no state
 * is kept between calls.
 */
#include "shell/http_requests.h"

#include <utility>
#include <vector>

#include "objects/kelo_api.h"
#include "objects/kelo_object.h"

namespace shell {

namespace {

using Properties = std::vector<std::pair<const char*, std::string>>;

// Runs one request object; the object is gone before this returns, whatever
// the transfer did. `reply` receives "Destination" when it worked.
bool runRequest(const Properties& properties, std::string* reply = nullptr) {
    objects::keloObject http;
    if (!http.Create("HTTP"))
        return false;
    KeloHandle h = http.Handle();
    for (const auto& [name, value] : properties)
        objects::modKELOapi::SetPropString(h, name, "", -1, value);
    bool worked = http.CallSub("CreateRequestProcess");
    // The reply is read before Delete, while the handle still stands for the object; on failure
    // the caller's string is left untouched.
    if (worked && reply)
        *reply = objects::modKELOapi::GetPropString(h, "Destination", "", -1, "");
    http.Delete();
    return worked;
}

} // namespace

bool HttpDownloadFile(const std::string& filename, const std::string& url) {
    return runRequest(
        {{"Request", "GET"}, {"URL", url}, {"FileName", filename}, {"ReturnType", "FILE"}});
}

bool HttpUploadFile(const std::string& filename, const std::string& url) {
    return runRequest(
        {{"Request", "POST"}, {"URL", url}, {"filename", filename}, {"ReturnType", "FILE"}});
}

std::string HttpGetText(const std::string& url) {
    std::string text;
    // An empty result can mean a failed transfer or an empty reply; the caller cannot tell the two
    // apart.
    if (!runRequest({{"Request", "GET"}, {"URL", url}, {"ReturnType", "STREAM"}}, &text))
        return "";
    return text;
}

} // namespace shell
