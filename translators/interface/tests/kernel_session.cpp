/*
 * Runs the kernel for a test program and collects the messages it sends to a text window. The
 * window holds a pointer to the session, so a started session must stay at the same address until
 * stop().
 */
#include "kernel_session.h"

#include "keloapi.h"
#include "tzwin32.h"

namespace datamode_test {

int32_t KernelSession::receive(void* context, int32_t, const char* text) {
    // A null text is stored as an empty line, since a string cannot be built from null.
    static_cast<KernelSession*>(context)->messages_.emplace_back(text ? text : "");
    return 1;
}

bool KernelSession::start() {
    if (keloInit(1) != 1)
        return false;
    root_ = keloObjectNew(0, "KELO");
    if (root_ == 0)
        return false;
    window_ = TzCreateTextWindow(&KernelSession::receive, this);
    return window_ != 0 && keloObjectSetLong(root_, "WinCallbackHandle", nullptr, -1, window_);
}

void KernelSession::stop() {
    // The root goes first, while the window named in its WinCallbackHandle still exists.
    if (root_)
        keloObjectDelete(root_);
    if (window_)
        TzDestroyTextWindow(window_);
    root_ = 0;
    window_ = 0;
    keloDestroy();
}

bool KernelSession::reported(const std::string& text) const {
    // A message keeps its commas; a text in another field of the line has
    // them as semicolons.
    std::string wanted = text;
    // For "a,b\nc", wanted becomes "a,b c" and asField "a;b c"; either one found within a line
    // counts.
    for (char& c : wanted)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::string asField = wanted;
    for (char& c : asField)
        if (c == ',')
            c = ';';
    for (const std::string& line : messages_)
        if (line.find(wanted) != std::string::npos || line.find(asField) != std::string::npos)
            return true;
    return false;
}

} // namespace datamode_test
