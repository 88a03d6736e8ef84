// A piece of work that writes data files through the kernel (an analysis's
// run, a save, a script): the files it begins are its own, and only it
// finishes or drops them. Work of others that runs meanwhile (a script's
// form timer writing a file across its calls, a dialog's analysis) neither
// finishes nor drops them, and a read the kernel refuses counts against the
// run that read. Runs nest: a run that ends leaves what it still writes to
// the run around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace objects {

class OutputRun {
  public:
    // Begins a run inside the current one.
    OutputRun();
    // Ends the run; the run that was current before it is current again.
    ~OutputRun();
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

    // Puts the run's files in place when `whole`, else drops them (the files
    // they were to replace stay as they were; dropped() names them). true
    // when whole and every file is in place: the kernel told the user why not.
    bool finish(bool whole);
    const std::vector<std::string>& dropped() const { return dropped_; }

  private:
    int32_t previous_ = 0;
    int32_t run_ = 0;
    std::vector<std::string> dropped_;
};

// The kernel's runs as the script host drives them: a script's run outlives
// its Main while its forms may still call it, and its procedures go on in it.
namespace runs {
// The run whose work the kernel does now; 0 outside every run or without a kernel.
int32_t current();
// Makes `run` current; false when it has ended (nothing changes then).
bool enter(int32_t run);
// Begins a run inside the current one and answers it (0 without a kernel).
int32_t begin();
// The files `run` writes live with their channels (a script's run): each is
// finished as soon as no channel writes it.
void keepWithChannels(int32_t run);
// Ends the current run: what it still writes goes to the run around it.
void end();
// The current run's work returned, but what it writes stays its own: the
// run around it becomes current. Files whose channels are gone already are
// finished now; false when one could not be put in place whole.
bool leave();
// Finishes (whole) or drops the current run's files as OutputRun::finish.
// Finishing answers false also when the run, or one ended within it, left a
// file unwritten before (a write that failed or was refused, told then).
bool finish(bool whole, std::vector<std::string>* dropped = nullptr);
// The program's own write of `path` failed or was refused (the user was
// told): the current run and those around it fail for it at their end, as
// for a file the kernel could not write, unless `path` is written whole later.
void noteUnwritten(const std::string& path);
// The program's own write of `path` put it in place whole: earlier failures
// of it count no more.
void noteWritten(const std::string& path);
} // namespace runs

} // namespace objects
