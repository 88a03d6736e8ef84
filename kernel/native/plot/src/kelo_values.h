// Reading and writing kernel values through keloapi, with a fallback for a
// value that cannot be read.
#pragma once

#include <keloapi.h>

#include <string>

namespace kelo_plot {

std::string text(KeloHandle object, const char* name, int32_t index,
                 const std::string& otherwise = "");
double real(KeloHandle object, const char* name, int32_t index, double otherwise = 0);
int32_t whole(KeloHandle object, const char* name, int32_t index, int32_t otherwise = 0);
bool flag(KeloHandle object, const char* name, int32_t index, bool otherwise = false);
int32_t size(KeloHandle object, const char* name);
// A borrowed handle of an object property (0 when there is none).
KeloHandle object(KeloHandle parent, const char* name, int32_t index);

} // namespace kelo_plot
