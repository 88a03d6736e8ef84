// Where a run keeps its scratch files: the kernel's temporary place where no
// other account can move, replace or write in it, else the user's own folder
// in the system's temporary folder. It is held open as a handle, so the
// folder judged is the folder written; each file made there has no name (or
// loses it at once), so it goes with its descriptor whatever ends the run.
#pragma once

#include <keloapi.h>

#include <string>

namespace morvath {

class ScratchFolder {
  public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Finds the folder for the run of `analysis`; false with the reason.
    bool Open(KeloHandle analysis, std::string& error);
    // A new empty file there for reading and writing, that only this process
    // reaches; -1 with errno set.
    int NewFile() const;
    const std::string& Path() const { return path_; }

  private:
    bool Take(const std::string& folder, std::string& error);

    int folder_ = -1;
    std::string path_;
};

} // namespace morvath
