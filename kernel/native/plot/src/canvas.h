// The plot's drawing through Tormex's exports, with pens and fonts kept per
// surface so that drawing the same plot again makes no new ones.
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
    KeloHandle error_;
    int32_t surface_;
    int width_, height_;
    bool ok_ = false;
};

} // namespace kelo_plot
