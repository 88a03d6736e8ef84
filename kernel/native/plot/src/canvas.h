// The plot's drawing through Tormex's exports, with pens and fonts kept per
// surface so that drawing the same plot again makes no new ones.
//
// Tormex has one target surface and transform for the whole process, and a
// drawing is not alone in it: reading the channels reports progress, the
// program runs its events meanwhile, and another plot window shown then draws
// itself to the end before the reads return. So each canvas takes Tormex back,
// its surface and its last transform, before it draws after another one did.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "axis_scale.h"

namespace kelo_plot {

struct Colour {
    double red = 0, green = 0, blue = 0;
};

// A distinct colour for the trace of channel i (from 0).
Colour traceColour(int i);

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct TextSize {
    int width = 0, height = 0;
};

class Canvas {
  public:
    Canvas(KeloHandle errorObject, int32_t surface, int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Model units are pixels of the surface, no clip: frames, ticks and texts.
    bool pixelSpace();
    // Model units are data units of the two axes inside the box.
    bool dataSpace(const Box& box, const plot_core::AxisRange& x, const plot_core::AxisRange& y,
                   bool clip);

    int32_t font(const std::string& face, int points, bool bold, bool italic, bool vertical);
    TextSize measure(int32_t font, const std::string& text, bool vertical);
    // Alignments as MSText takes them: "LEFT", "CENTER", "RIGHT" and "CENTER", "BOTTOM".
    bool text(int32_t font, const std::string& text, double x, double y, bool vertical,
              const char* horizontal, const char* vertical_, Colour colour);

    int32_t pen(Colour colour, int width = 1, const char* style = "SOLID");
    bool strip(int32_t pen, const std::vector<double>& xy);
    bool segments(int32_t pen, const std::vector<double>& xy);
    bool markers(const std::vector<double>& xy, int size, Colour colour);
    bool cells(const std::vector<double>& cells);

  private:
    // The arguments of the last MSSetXForm.
    struct Transform {
        int32_t clip = 0;
        const char* xScale = "LINEAR";
        const char* yScale = "LINEAR";
        int32_t left = 0, right = 0, top = 0, bottom = 0;
        double modelLeft = 0, modelRight = 0, modelTop = 0, modelBottom = 0;
    };
    bool setTransform(const Transform& t);
    bool applyTransform();
    // Makes this canvas's surface and transform Tormex's again when another
    // canvas drew since; false when Tormex refuses them.
    bool bind();

    KeloHandle error_;
    int32_t surface_;
    int width_, height_;
    bool ok_ = false;
    Transform transform_;
};

} // namespace kelo_plot
