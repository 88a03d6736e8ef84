// C++ callers of keloapi: the progress object of one long call, made on a
// root object and, however the call ends, reset to idle (empty text, 0 of
// 100) and deleted, so the program's progress display never stays open.
#pragma once

#include "keloapi.h"

class KeloProgressScope {
  public:
    // A root of 0 makes no progress object; made() then says so.
    KeloProgressScope(KeloHandle root, const char* text)
        : progress_(root ? keloProgressNew(root, text) : 0) {}
    ~KeloProgressScope() {
        if (!progress_)
            return;
        keloObjectSetCString(progress_, "ProgressText", nullptr, -1, "");
        keloProgress(progress_, 0, 100);
        keloObjectDelete(progress_);
    }
    KeloProgressScope(const KeloProgressScope&) = delete;
    KeloProgressScope& operator=(const KeloProgressScope&) = delete;

    bool made() const { return progress_ != 0; }
    // False when the user asked to stop; always true without a progress object.
    bool goOn(double done, double total) {
        return !progress_ || keloProgress(progress_, done, total) != 0;
    }

  private:
    KeloHandle progress_;
};
