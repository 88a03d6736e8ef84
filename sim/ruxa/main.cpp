// ruxa_sim: a simulated Ruxa unit on loopback.
//   ruxa_sim [--test-port N] [--web-port N] [--udp-port N] [--time-scale X]
// Port 0 takes any free port; the ports in use are printed on one line.
// SIGUSR1 cuts the unit's link and SIGUSR2 mends it (see Unit::setCut).
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unit.h"

namespace {

volatile std::sig_atomic_t linkCut = 0;

extern "C" void onSignal(int signal) {
    linkCut = signal == SIGUSR1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ruxasim::Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--test-port")
            o.testPort = quint16(std::atoi(value));
        else if (key == "--web-port")
            o.webPort = quint16(std::atoi(value));
        else if (key == "--udp-port")
            o.udpPort = quint16(std::atoi(value));
        else if (key == "--time-scale")
            o.timeScale = std::atof(value);
        else {
            std::fprintf(stderr, "ruxa_sim: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (o.timeScale <= 0) {
        std::fprintf(stderr, "ruxa_sim: --time-scale must be above 0\n");
        return 2;
    }
    QTemporaryDir data;
    o.dataDir = data.path().toStdString();
    ruxasim::Unit unit(o);
    std::string error;
    if (!unit.listen(error)) {
        std::fprintf(stderr, "ruxa_sim: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGUSR2, onSignal);
    QTimer link;
    QObject::connect(&link, &QTimer::timeout, [&unit] { unit.setCut(linkCut != 0); });
    link.start(10);
    std::printf("ruxa_sim test=%u web=%u udp=%u\n", unit.testPort(), unit.webPort(),
                unit.udpPort());
    std::fflush(stdout);
    return app.exec();
}
