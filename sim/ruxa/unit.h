// A simulated Ruxa unit on loopback: the test server, the web server, the
// continuous status and real-time streams, run files, and the discovery reply.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QTcpSocket;

namespace ruxasim {

struct Options {
    quint16 testPort = 2345, webPort = 80, udpPort = 7734;
    // Simulated seconds per real second: frames and status come this much faster.
    double timeScale = 1;
    std::string serial = "QDNTW-SIM-0001";
    std::string dataDir; // where run files are written
};

class Unit : public QObject {
  public:
    explicit Unit(Options options);
    bool listen(std::string& error);
    quint16 testPort() const { return test_.serverPort(); }
    quint16 webPort() const { return web_.serverPort(); }
    quint16 udpPort() const { return udp_.localPort(); }
    // A cut link: what arrives is lost and nothing is sent, on every socket,
    // while the unit goes on as it was (a run goes on recording).
    void setCut(bool cut) { cut_ = cut; }

  private:
    void accept(QTcpServer& server, bool web);
    void answer(QTcpSocket* s, const std::string& path, bool web);
    std::string testServer(QTcpSocket* s, const std::string& path);
    std::string webServer(const std::string& path, int& code);
    int reportedRun() const;
    std::string statusText() const;
    std::string statusValues() const;
    void startStatusStream(QTcpSocket* s);
    void startFrames(QTcpSocket* s, const std::string& query);
    void startQuvStream(QTcpSocket* s, const std::string& path);
    void refuse(QTcpSocket* s, const std::string& why);
    // Sends the reply header and `opening`, then every intervalMs the items
    // due at `rate` a simulated second: make(first, end) gives their bytes.
    void stream(QTcpSocket* s, const std::string& opening, double rate, int intervalMs,
                std::function<std::string(int64_t, int64_t)> make);
    // A run as the unit recorded it: every scan from its start to its stop.
    struct Run {
        int number = 0;
        std::string description;
        std::vector<std::string> channels;
        int64_t firstScan = 0, endScan = 0;
    };
    // The scan the unit is at now, counted from its start at the setup's rate.
    int64_t scanNow() const;
    double scanRate() const;
    std::string unitsOf(const std::string& channel) const;
    // The value of a channel (its place in the run's list) at a scan.
    static double sample(int64_t scan, std::size_t channel);
    void writeRunFiles();
    bool writeQuvFile(const std::string& file, const std::vector<const Run*>& runs);
    bool writeQufFile(const std::string& file, const std::vector<const Run*>& runs);
    void discovery();
    std::string initialise(const std::string& path);

    Options o_;
    QTcpServer test_, web_;
    QUdpSocket udp_;
    int init_ = 0, started_ = 0, preview_ = 0;
    // The run being recorded, or the last one; the run the next start makes.
    int run_ = 0, nextRun_ = 1;
    double runTime_ = 0;
    std::string description_;
    std::vector<std::string> channels_{"ch1", "ch2"};
    std::map<std::string, std::string> keywords_;
    // Setup files of the RAM disk by name, and the one the test runs with.
    std::map<std::string, std::string> setups_;
    std::string setupFile_;
    std::map<int, std::string> runFiles_; // run -> Quv file (the Quf file beside it)
    // Every run of the session: the unit's current data file holds them all.
    std::map<int, Run> runs_;
    int64_t runFirstScan_ = 0;
    QElapsedTimer clock_;
    bool cut_ = false;
};

} // namespace ruxasim
