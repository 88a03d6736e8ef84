// Drives one translator library through the calls the kernel makes on a file a
// user opens: the probe, the open, every channel's texts, numbers and
// keywords, reads across the whole channel, fast-plot reads, the bins of
// histograms, message channels, and the close. Used by the fuzz targets and by
// the replay of their corpora in the normal test suite.
#pragma once

#include "datamode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

class TranslatorDriver {
  public:
    // Loads the library file as the kernel does, export by export.
    explicit TranslatorDriver(const std::string& libraryPath);
    ~TranslatorDriver();
    bool loaded() const { return library_ != nullptr; }

    // Probes and, when the probe says yes or force is set, opens and walks the
    // file; 1 when it opened. caller is the Kelo object messages go to.
    int32_t drive(KeloHandle caller, const std::string& path, bool force = true);

    // The export of that name, or null when the library has none.
    void* symbol(const char* name) const;
    template <typename F> F* get(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }

  private:
    void walkChannel(TranslatorHandle h, int32_t channel);
    void readValues(TranslatorHandle h, int32_t points);
    void readFastPlot(TranslatorHandle h, int32_t points);
    void readBins(TranslatorHandle h, int32_t dimensions);
    void readBursts(TranslatorHandle h);
    void readMessages(TranslatorHandle h);
    void readKeywords(TranslatorHandle h, bool general);

    void* library_ = nullptr;
    // Scratch buffers of every walk, made once: a wide file's walk fills them
    // for each of its channels, and fresh ones cost page faults every time
    // (most of an input's time under the sanitizers).
    std::vector<char> text_;
    std::vector<double> values_;
    std::vector<float> floats_;
};

// The kernel a fuzz target opens its files for: started once per process,
// its messages dropped.
KeloHandle fuzzKernelCaller();

// A scratch folder of this process, emptied at the end.
const std::string& scratchFolder();
void writeFile(const std::string& path, const uint8_t* data, size_t size);

} // namespace fuzzing
