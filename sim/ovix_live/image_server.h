// Serving a file image sector by sector to clients of a local socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovix_live {

// The 512-byte answer to one request line, or false for a malformed request.
bool answerRequest(const std::vector<uint8_t>& image, const std::string& line, uint8_t* sector);

// Serves image at socketPath until stop is set, a signal ends it, or no
// request came for idleSeconds. Answers the exit status.
int serve(const std::vector<uint8_t>& image, const std::string& socketPath, int idleSeconds);

// The local file that names the server for a live open.
bool writeLiveFile(const std::string& path, const std::string& socketPath);

} // namespace ovix_live
