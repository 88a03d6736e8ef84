// One fuzz input of each kind, run the way its fuzz target runs it; the
// targets and the replay of the corpora in the test suite share these.
#pragma once

#include "translator_driver.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// The bytes as a data file with that extension (".quf"), probed, opened and
// read; 1 when the translator opened it.
int32_t runTranslatorInput(TranslatorDriver& driver, const std::string& extension,
                           const uint8_t* data, size_t size);
// An MDAS recording is two files: the first byte picks the kind of the data
// file, the next 6144 bytes are the ID file (cut short when the input is),
// the rest is the data file.
int32_t runMdasInput(TranslatorDriver& driver, const uint8_t* data, size_t size);
// The bytes as a Quv container, walked through the container library alone.
void runQuvContainerInput(const uint8_t* data, size_t size);
// The bytes as a Basic module and as a class module, compiled but not run.
void runBasicInput(const uint8_t* data, size_t size);
// The bytes as a file of the kernel's objects (an analysis, a material, a
// plot, a workspace): restored as a load does and saved again, then rescued
// as the workspace's start does. True when the restore took it.
bool runObjectFileInput(const uint8_t* data, size_t size);

} // namespace fuzzing
