// Fuzz inputs of the test-control side: setup and network files, their XML
// form, and the byte streams the data-acquisition units send. Kept apart from
// inputs.h so that the readers' targets need no Qt. Each answers whether the
// input got through to what it feeds (a network built, frames or live values
// taken), so the replay can check that its seeds reach that far.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// The bytes as a setup file: its INI text to XML and back, the same bytes as
// an XML document, and the file loaded into a network as the program loads it
// (and saved again when it loads).
bool runSetupInput(const uint8_t* data, size_t size);
// A Ruxa unit's two streams: byte 0 gives the live channels (low 4 bits) and
// the record kind (bit 4: value, minimum and maximum), byte 1 where the status
// text ends and the real-time frames begin; each arrives in pieces whose
// sizes come from the bytes themselves.
bool runRuxaStreamInput(const uint8_t* data, size_t size);
// The bytes as everything the Ovix server sends on its local socket while a
// driver connects, starts its live stream, maps its channels and is served the
// server's calls (live values, messages).
bool runOvixStreamInput(const uint8_t* data, size_t size);

} // namespace fuzzing
