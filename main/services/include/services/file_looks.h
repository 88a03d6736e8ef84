// Looks at data files without holding the window: a process of its own
// takes what the kernel notes of each file (its KELO::FileIdentity, run by
// perl with the kernel's own packages), so a share that answers each
// look-up in a second holds that process, not the window; the answers come
// back through the event loop on the window's thread. The paths go to the
// process as the bytes they are.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

class QProcess;

namespace shell {

// Kills a process nobody waits for any more, and lets it go once it has
// ended: one in the middle of a look-up on a share ends only when the share
// answers that look-up, which the window does not wait for.
void AbandonProcess(std::unique_ptr<QProcess> process);

class FileLooks : public QObject {
  public:
    // Each path's identity as the kernel notes it; "" for a file that is
    // not there (gone, a dangling link, a share that failed the look).
    using Answer = std::function<void(const std::map<std::string, std::string>&)>;
    // `kernelPackages`: the folder of the kernel's Perl packages.
    explicit FileLooks(std::string kernelPackages);
    ~FileLooks() override;
    FileLooks(const FileLooks&) = delete;
    FileLooks& operator=(const FileLooks&) = delete;

    // Starts a look at `paths`: `answer` runs from the event loop once every
    // file was looked at. False, with nothing started, while a look is under
    // way. A look that fails (perl or the packages missing) never answers.
    bool Look(const std::vector<std::string>& paths, Answer answer);
    bool looking() const { return process_ != nullptr; }
    // Ends a look under way; its answer never comes.
    void Cancel();

  private:
    void finished();
    std::string packages_;
    std::unique_ptr<QProcess> process_;
    std::vector<std::string> paths_;
    Answer answer_;
};

} // namespace shell
