// Writes StrainGaugeRecording.quf: 20 s of a road-load test of a suspension
// arm at 500 samples per second, four strain gauges in microstrain. Each
// gauge sees the quasi-static load of the vehicle, a road-input random
// process (white noise through a second-order filter at the arm's 14 Hz
// mode), a 1.6 Hz body bounce, and two pothole impacts; a seeded generator
// makes the file the same on every run.
//
// Run once from the build's stage folder: make_strain_recording <output.quf>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "keloapi.h"

namespace {

constexpr double sampleRate = 500;
constexpr int points = 10000;
constexpr double pi = 3.14159265358979323846;

struct Gauge {
    const char* name;
    const char* description;
    double mean;    // static load, microstrain
    double road;    // road-input response, microstrain (standard deviation)
    double bounce;  // body-bounce amplitude, microstrain
    double pothole; // peak of a pothole impact, microstrain
};

const Gauge gauges[] = {
    {"SG1_Axial", "Lower arm axial, front face", 185, 42, 60, 610},
    {"SG2_Bending", "Lower arm bending, top flange", -240, 75, 95, -980},
    {"SG3_Torsion", "Lower arm torsion, 45 deg", 35, 28, 12, 260},
    {"SG4_Bushing", "Bushing housing hoop", 410, 18, 30, 320},
};

std::vector<float> signal(const Gauge& g, std::mt19937& random) {
    std::normal_distribution<double> noise(0, 1);
    // Resonator at 14 Hz, damping ratio 0.08, by the bilinear transform.
    const double f0 = 14, zeta = 0.08, dt = 1 / sampleRate;
    const double w = 2 * pi * f0, k = 2 / dt;
    const double a0 = k * k + 2 * zeta * w * k + w * w;
    const double b0 = w * w / a0, b1 = 2 * w * w / a0, b2 = w * w / a0;
    const double a1 = (2 * w * w - 2 * k * k) / a0, a2 = (k * k - 2 * zeta * w * k + w * w) / a0;
    std::vector<double> y(points);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < points; ++i) {
        double x = noise(random);
        double v = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = v;
        y[i] = v;
    }
    double sum = 0;
    for (double v : y)
        sum += v * v;
    double scale = g.road / std::sqrt(sum / points);
    std::vector<float> out(points);
    for (int i = 0; i < points; ++i) {
        double t = i / sampleRate;
        double value = g.mean + scale * y[i] + g.bounce * std::sin(2 * pi * 1.6 * t);
        // Potholes at 6.2 s and 13.75 s: a decaying 14 Hz ring-down.
        for (double at : {6.2, 13.75}) {
            if (t >= at) {
                double s = t - at;
                value += g.pothole * std::exp(-s / 0.09) * std::cos(2 * pi * 14 * s);
            }
        }
        out[i] = float(value);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_strain_recording <output.quf>\n");
        return 2;
    }
    if (keloInit(1) != 1) {
        std::fprintf(stderr, "make_strain_recording: the kernel did not start\n");
        return 1;
    }
    KeloHandle root = keloObjectNew(0, "KELO");
    std::mt19937 random(20260412);
    bool first = true;
    int rc = 0;
    for (const Gauge& g : gauges) {
        std::vector<float> values = signal(g, random);
        KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
        keloObjectSetCString(c, "ChanName", nullptr, -1, g.name);
        keloObjectSetCString(c, "FullDescription", nullptr, -1, g.description);
        keloObjectSetCString(c, "FullUnits", nullptr, -1, "microstrain");
        keloObjectSetCString(c, "TestTitle", nullptr, -1, "Suspension arm road load, rough track");
        keloObjectSetCString(c, "Operator", nullptr, -1, "Test lab");
        keloObjectSetDouble(c, "SampleRate", nullptr, -1, sampleRate);
        keloObjectSetDouble(c, "SampleInc", nullptr, -1, 1 / sampleRate);
        // Axis titles of the plots: time in seconds against strain.
        const char* const axes[2][2] = {{"Time", "s"}, {"Strain", "microstrain"}};
        for (int d = 0; d < 2; ++d) {
            KeloHandle dimension = 0;
            if (keloObjectGetObject(c, "Dimensions", nullptr, d, &dimension) != 1 ||
                keloObjectSetCString(dimension, "AxisLabel", nullptr, -1, axes[d][0]) != 1 ||
                keloObjectSetCString(dimension, "AxisUnits", nullptr, -1, axes[d][1]) != 1)
                rc = 1;
        }
        if (keloChannelWriteHeader(c, argv[1], first ? "WRITE" : "APPEND") != 1 ||
            keloChannelSetDataFloat(c, points, values.data()) != points)
            rc = 1;
        keloObjectDelete(c);
        first = false;
    }
    if (keloObjectCallSub(root, "CloseOutputFiles") != 1)
        rc = 1;
    keloObjectDelete(root);
    keloDestroy();
    if (rc != 0)
        std::fprintf(stderr, "make_strain_recording: writing %s failed\n", argv[1]);
    return rc;
}
