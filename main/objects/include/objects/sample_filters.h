// Filters over a block of single-precision samples that a script read from a
// channel: clipping to bounds, replacing outliers outside a band around a
// local weighted straight-line fit (LOESS with tricube weights), and the mean.
// They belong to the Application object; addSampleFilterMembers adds them to
// its class in the type library.
#pragma once

#include <cstdint>
#include <span>

#include "automation/type_library.h"
#include "vbrt/array.h"

namespace objects::filters {

// Limits of the inputs: a wider window overflows the 16-bit squares of the fit,
// a narrower one leaves a single weighted sample.
inline constexpr int32_t minWindowSize = 4;
inline constexpr int32_t maxWindowSize = 181;

void ClipChannel(vb::Array& y, int32_t numPoints, float upper, float lower, int32_t& numupper,
                 int32_t& numlower);
void LoessChannel(vb::Array& y, int32_t numPoints, int32_t windowSize, float upper, float lower,
                  float sdthresh, float sigma, int32_t& numupper, int32_t& numlower);
float Avg(const vb::Array& x, int32_t num);

double LocalLinearFit(std::span<const float> window, int32_t windowSize, int32_t position);
float TricubeWeight(float u);
float ClampedPower(float p, float q);

// The three public members ClipChannel, LoessChannel and Avg, for the class
// that hosts them.
void addSampleFilterMembers(automation::ClassInfo& host);

} // namespace objects::filters
