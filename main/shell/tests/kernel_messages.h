// The kernel's messages shown as the program's main window shows them, for
// tests that count what the user is told.
#pragma once

#include "shell/session.h"
#include "tzwin32.h"

class KernelMessagesShown {
  public:
    explicit KernelMessagesShown(shell::Session& session) : session_(session) {
        window_ = TzCreateTextWindow(
            [](void* context, TzHwnd, const char* text) {
                return static_cast<shell::Session*>(context)->callbacks.OnCallbackText(text);
            },
            &session);
        session.SetCallbackWindow(window_);
    }
    ~KernelMessagesShown() {
        session_.SetCallbackWindow(0);
        TzDestroyTextWindow(window_);
    }
    KernelMessagesShown(const KernelMessagesShown&) = delete;
    KernelMessagesShown& operator=(const KernelMessagesShown&) = delete;

  private:
    shell::Session& session_;
    TzHwnd window_ = 0;
};
