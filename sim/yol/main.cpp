// yol_sim: stands in for the YOL program. Started with two arguments,
// "-w <work folder>" and "-b <batch file>", it reads the batch file and, for
// "InitTest=<setup>", initialises every Ruxa unit of the setup with it and
// answers in <work folder>/batch1.log: "OK" when that worked, else a line
// saying why. A setup line "YOLReply=<text>" makes it answer that text
// without asking any unit (tests). Every start is appended to
// <work folder>/yol_starts.log.
#include <QByteArray>
#include <QTcpSocket>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Value(const std::string& arg, const char* flag) {
    std::string prefix = std::string(flag) + " ";
    return arg.rfind(prefix, 0) == 0 ? arg.substr(prefix.size()) : "";
}

std::string Line(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The network names of the setup's Ruxa units ([NetNode_n] NodeName).
std::vector<std::string> UnitNames(const std::string& setup) {
    std::vector<std::string> names;
    std::istringstream in(setup);
    bool netNode = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            netNode = line.rfind("[NetNode_", 0) == 0;
        else if (netNode && line.rfind("NodeName=", 0) == 0)
            names.push_back(line.substr(9));
    }
    return names;
}

// Hands the setup to the unit's test server, which the simulated unit takes
// as YOL's programming of a test; "" when the unit took it, else why not.
std::string InitialiseUnit(const std::string& unit, const std::string& setupFile,
                           const std::string& setup) {
    const char* port = std::getenv("TZ_RUXA_TEST_PORT");
    QTcpSocket socket;
    socket.connectToHost(QString::fromStdString(unit),
                         quint16(port && std::atoi(port) > 0 ? std::atoi(port) : 2345));
    if (!socket.waitForConnected(5000))
        return "Cannot communicate with Ruxa " + unit;
    QByteArray request =
        "GET /yolinit?Setup=" + QByteArray::fromStdString(setupFile).toPercentEncoding() +
        "&Content=" + QByteArray::fromStdString(setup).toPercentEncoding() +
        " HTTP/1.1\r\nHost: " + QByteArray::fromStdString(unit) + "\r\n\r\n";
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    if (!reply.startsWith("HTTP/1.1 200"))
        return "Ruxa " + unit + " refused the setup";
    return "";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: yol_sim \"-w <work folder>\" \"-b <batch file>\"\n");
        return 2;
    }
    std::string work = Value(argv[1], "-w"), batch = Value(argv[2], "-b");
    if (work.empty() || batch.empty()) {
        std::fprintf(stderr, "yol_sim: expected \"-w <folder>\" and \"-b <file>\"\n");
        return 2;
    }
    std::ofstream(work + "/yol_starts.log", std::ios::app) << argv[1] << "|" << argv[2] << "\n";

    std::ifstream in(batch, std::ios::binary);
    std::string exitMode = Line(in), action = Line(in);
    if (action.rfind("InitTest=", 0) != 0)
        return 0; // OpenSetup: a user would now edit it; nothing to answer
    std::string setup = action.substr(9);
    std::ifstream file(setup, std::ios::binary);
    std::string reply = "Setup file cannot be read: " + setup;
    if (file) {
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        bool told = false;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("YOLReply=", 0) == 0) {
                reply = line.substr(9);
                if (!reply.empty() && reply.back() == '\r')
                    reply.pop_back();
                told = true;
            }
        if (!told) {
            reply = "OK";
            for (const std::string& unit : UnitNames(text)) {
                std::string failed = InitialiseUnit(unit, setup, text);
                if (!failed.empty()) {
                    reply = failed;
                    break;
                }
            }
        }
    }
    // Written whole under another name first, so a reader never sees half a line.
    std::string log = work + "/batch1.log";
    {
        std::ofstream out(log + ".part", std::ios::binary);
        out << reply << "\r\n";
    }
    std::rename((log + ".part").c_str(), log.c_str());
    return 0;
}
