// The sample Quv file of the translator's tests, made with our writer.
//
// File tags: keyword:Operator = Ann, kavro:yol_setup in a group ("setup-",
// "text"), quv:block_index, core:description = Mixed.
// Test: core:test_count = 12, core:start_time = 2011-10-26T10:00:00-0500.
// Channels, in order (the kernel numbers them from 1):
//  1 seq     sequential, 100 Hz; raw points 0-9, 10-19, 30-39 (20-29 missing);
//            value = point x 0.5 + 1; units s / ue, label Strain, range -100..100;
//            keyword:Operator = Bob, keyword:Gauge = G1 and keyword:Gauge = G2
//  2 burst   two bursts: raw 100-109 (trigger at row 2), raw 1000-1249 (trigger
//            at row 200, split over two blocks); value = raw index
//  3 tal1    time at level, one axis of 3 counted bins (5 with the end bins)
//  4 tal2    time at level, axes of 2 and 3 counted bins
//  5 rf      rainflow/range_mean, 2 x 2 counted bins, residue 1.5 -2 3
//  -         empty: a histogram without bins (omitted)
//  6 msgs    messages at 1..5 s ("one" .. "five"), blocks of 3 and 2
//  7 pv      peak_valley, sample rate 50, core:output_samples 1000, 4 points
//  8 custom  data mode custom/x, sample rate text "fast"
#pragma once

#include <string>
#include <vector>

namespace quvtest {

void writeMixedSample(const std::string& path);

// Seq's values as read: NaN for the missing points.
std::vector<double> sequentialValues();

} // namespace quvtest
