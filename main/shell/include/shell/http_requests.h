// Web requests through the kernel's "KELO::HTTP" object: each call makes the
// object, sets its properties, runs its transfer and deletes it again. The
// kernel reports progress and failures through callback messages.
#pragma once

#include <string>

namespace shell {

// GET of url into filename; true when the transfer worked.
bool HttpDownloadFile(const std::string& filename, const std::string& url);
// POST of the bytes of filename to url; true when the transfer worked.
bool HttpUploadFile(const std::string& filename, const std::string& url);
// GET of url; the reply's text, or an empty text when the transfer failed.
std::string HttpGetText(const std::string& url);

} // namespace shell
