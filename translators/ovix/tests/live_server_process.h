// Starts the live server on a file image for one test and stops it (by its
// own process id) when the test is done. The server listens on a socket in
// the test's folder only and ends by itself when idle.
#pragma once

#include <string>
#include <sys/types.h>

namespace ovix_test {

class LiveServerProcess {
  public:
    // Serves image at socket and writes the live file that names it; false
    // when the server did not come up within a few seconds.
    bool start(const std::string& image, const std::string& socket, const std::string& liveFile);
    void stop();
    ~LiveServerProcess() { stop(); }

  private:
    pid_t pid_ = -1;
};

} // namespace ovix_test
