// The real Kelo kernel for tests of translator libraries: started once per
// test program, with a root object that files are opened for, and the
// callback window that the kernel's messages go to, so that tests can read
// what a translator reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datamode_test {

class KernelSession {
  public:
    // keloInit(1), the root object "KELO" and its callback window; false
    // when any of them fails.
    bool start();
    void stop();
    uint32_t root() const { return root_; }

    // Message lines received since the last clear: "Callback=MESSAGE,Type=...".
    const std::vector<std::string>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }
    // True when a message holds text; the kernel shows each line break of a
    // message as a blank, and each comma of a text in another field of the
    // line as a semicolon.
    bool reported(const std::string& text) const;

  private:
    static int32_t receive(void* context, int32_t window, const char* text);

    uint32_t root_ = 0;
    int32_t window_ = 0;
    std::vector<std::string> messages_;
};

} // namespace datamode_test
