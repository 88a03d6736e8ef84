// An owned libquv reference, given back with quv_release when it goes.
#pragma once

#include "quv/quv.h"

#include <utility>

namespace quvreader {

class QuvRef {
  public:
    QuvRef() = default;
    // Takes over an owned handle.
    static QuvRef own(quv_handle h) {
        QuvRef r;
        r.h_ = h;
        return r;
    }
    // Adds a reference to a borrowed handle.
    static QuvRef retain(quv_handle h) { return own(h ? quv_retain(h) : nullptr); }
    QuvRef(QuvRef&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    QuvRef& operator=(QuvRef&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    QuvRef(const QuvRef&) = delete;
    QuvRef& operator=(const QuvRef&) = delete;
    ~QuvRef() { reset(); }
    void reset() {
        quv_release(h_);
        h_ = nullptr;
    }
    quv_handle get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    quv_handle h_ = nullptr;
};

// The library's one context, made when the library is loaded.
quv_handle context();

} // namespace quvreader
