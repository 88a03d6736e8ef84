// What the Tormex tests share: the kernel's root as error object, messages
// read from standard error, and a target surface with a plain transform.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include <unistd.h>

#include "gdi/gdi.h"
#include "kelo_stack.h"
#include "tormex.h"

namespace tormex_test {

// A file name of this test program alone: other programs may run the same tests.
inline std::string scratch(const std::string& name) {
    return ::testing::TempDir() + "tormex-" + std::to_string(::getpid()) + "-" + name;
}

inline TormexHandle errorObject() {
    return kelo_stack::root();
}

// The messages the body sent (the kernel prints them without a callback window).
template <typename F> std::string messagesOf(F&& body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

// A white 32-bit surface made the target, with model units equal to pixels
// (y downward) and no clip. Deleted by the destructor.
class Target {
  public:
    Target(int width, int height, int bits = 32)
        : id_(gdi::createImageSurface(width, height, bits)) {
        EXPECT_EQ(MSEnable(errorObject(), id_), 1);
        EXPECT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 0, width, 0, height, 0, width, 0,
                             height),
                  1);
    }
    ~Target() { gdi::deleteSurface(id_); }
    gdi::SurfaceId id() const { return id_; }
    const QImage& image() const { return *gdi::surfaceImage(id_); }
    bool white(int x, int y) const { return (image().pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }
    // Pixels that are not white.
    int inked() const {
        int n = 0;
        for (int y = 0; y < image().height(); ++y)
            for (int x = 0; x < image().width(); ++x)
                n += white(x, y) ? 0 : 1;
        return n;
    }
    // The smallest rectangle holding every pixel that is not white.
    QRect inkBounds() const {
        QRect r;
        for (int y = 0; y < image().height(); ++y)
            for (int x = 0; x < image().width(); ++x)
                if (!white(x, y))
                    r |= QRect(x, y, 1, 1);
        return r;
    }

  private:
    gdi::SurfaceId id_;
};

} // namespace tormex_test
