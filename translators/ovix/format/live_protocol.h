// The live-read protocol between the translator and the server that stands
// for the unit's automation server: over a local stream socket, each request
// is one line "getsector <byte offset>\n" with an offset that is a multiple of
// 512, and each answer is exactly 512 bytes of the unit's data image from that
// offset (zeros beyond the end of the image).
#pragma once

#include <cstddef>

namespace ovix {

constexpr size_t kSectorSize = 512;
constexpr const char* kGetSectorCommand = "getsector ";
// The longest request line a server accepts.
constexpr size_t kLongestRequest = 64;

} // namespace ovix
