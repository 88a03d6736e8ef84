#include "unit.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <memory>

#include "quv/quv_writer.h"

namespace ruxasim {

namespace {

std::string Reply(int code, const std::string& body) {
    const char* reason = code == 200 ? "OK" : "Not Found";
    return "HTTP/1.1 " + std::to_string(code) + " " + reason +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The value of `key` in a query ("" when absent).
std::string QueryValue(const std::string& path, const std::string& key) {
    std::size_t q = path.find('?');
    if (q == std::string::npos)
        return "";
    std::string query = "&" + path.substr(q + 1);
    std::size_t at = query.find("&" + key + "=");
    if (at == std::string::npos)
        return "";
    std::string v = query.substr(at + key.size() + 2);
    return v.substr(0, v.find('&'));
}

void Put(std::string& out, float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((w >> shift) & 0xff);
}

} // namespace

Unit::Unit(Options options) : o_(std::move(options)) {}

bool Unit::listen(std::string& error) {
    if (!test_.listen(QHostAddress::LocalHost, o_.testPort) ||
        !web_.listen(QHostAddress::LocalHost, o_.webPort)) {
        error =
            "cannot listen: " + (test_.isListening() ? web_ : test_).errorString().toStdString();
        return false;
    }
    if (!udp_.bind(QHostAddress::Any, o_.udpPort, QUdpSocket::ShareAddress)) {
        error = "cannot bind UDP: " + udp_.errorString().toStdString();
        return false;
    }
    accept(test_, false);
    accept(web_, true);
    connect(&udp_, &QUdpSocket::readyRead, this, [this] { discovery(); });
    return true;
}

void Unit::accept(QTcpServer& server, bool web) {
    connect(&server, &QTcpServer::newConnection, this, [this, &server, web] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            auto got = std::make_shared<std::string>();
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, s, [this, s, got, web] {
                *got += s->readAll().toStdString();
                if (got->size() > 65536) {
                    s->abort();
                    return;
                }
                std::size_t end = got->find("\r\n\r\n");
                if (end == std::string::npos || got->compare(0, 4, "GET ") != 0)
                    return;
                std::string path = got->substr(4, got->find(' ', 4) - 4);
                got->clear();
                answer(s, path, web);
            });
        }
    });
}

void Unit::answer(QTcpSocket* s, const std::string& path, bool web) {
    std::string reply;
    if (web) {
        int code = 200;
        std::string body = webServer(path, code);
        if (path.rfind("/-/test/", 0) == 0)
            code = 404; // no Quv data stream here
        reply = Reply(code, code == 200 ? body : "not found");
    } else {
        reply = testServer(s, path);
        if (reply.empty())
            return; // a stream now owns the socket
    }
    s->write(reply.data(), qint64(reply.size()));
    s->disconnectFromHost();
}

std::string Unit::statusText() const {
    char runTime[32];
    std::snprintf(runTime, sizeof runTime, "%.2f", runTime_);
    return "TestInitialized=" + std::to_string(init_) +
           "\r\nRunStarted=" + std::to_string(started_) +
           "\r\nRunPreview=" + std::to_string(preview_) + "\r\nRun=" + std::to_string(run_) +
           "\r\nRunTime=" + runTime +
           "\r\nRamDiskUsed=1000\r\nRamDiskTotal=100000\r\nErrorFlags=0\r\n"
           "SetupFile=sim.yol\r\nSetupFileLong=sim.yol\r\nPCCardUsed=10K\r\nPCCardTotal=100K\r\n";
}

std::string Unit::statusValues() const {
    char runTime[32];
    std::snprintf(runTime, sizeof runTime, "%.2f", runTime_);
    return std::to_string(init_) + "\t" + std::to_string(started_) + "\t" +
           std::to_string(preview_) + "\t" + std::to_string(run_) + "\t" + runTime +
           "\t1000\t100000\t0\tsim.yol\tsim.yol\r\n";
}

std::string Unit::testServer(QTcpSocket* s, const std::string& path) {
    std::string route = path.substr(0, path.find('?'));
    if (route == "/teststatus") {
        if (QueryValue(path, "Format") == "Tab") {
            startStatusStream(s);
            return "";
        }
        return Reply(200, statusText());
    }
    if (route == "/testreinit") {
        init_ = 1;
        return Reply(200, "OK\r\n");
    }
    if (route == "/teststart") {
        if (QueryValue(path, "Preview") == "1") {
            preview_ = 1;
            started_ = 0;
        } else {
            started_ = 1;
            preview_ = 0;
            description_ = QueryValue(path, "Description");
            ++run_;
            recorded_.clear();
        }
        init_ = 1;
        runTime_ = 0;
        return Reply(200, "Test Started\r\n");
    }
    if (route == "/teststop") {
        if (started_)
            writeRunFile();
        started_ = preview_ = 0;
        return Reply(200, "Test Stopped\r\n");
    }
    if (route == "/testend") {
        init_ = started_ = preview_ = 0;
        return Reply(200, "OK\r\n");
    }
    if (route == "/getversions")
        return Reply(200, "SystemVersion=sim-1.0\r\n");
    if (route == "/interactivetriggers") {
        std::string body;
        for (int i = 1; i <= 8; ++i) {
            std::string key = "Trigger" + std::to_string(i);
            std::string v = QueryValue(path, key);
            if (!v.empty())
                keywords_[key] = v;
            body += key + "=" + (keywords_.count(key) ? keywords_[key] : "0") + "\r\n";
        }
        return Reply(200, body);
    }
    if (route == "/expmod2packet")
        return Reply(200, "OK\r\n");
    if (route == "/realtime") {
        startFrames(s, path);
        return "";
    }
    return Reply(404, "unknown request\r\n");
}

void Unit::startStatusStream(QTcpSocket* s) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                       "TestInitialized\tRunStarted\tRunPreview\tRun\tRunTime\tRamDiskUsed\t"
                       "RamDiskTotal\tErrorFlags\tSetupFile\tSetupFileLong\r\n" +
                       statusValues();
    s->write(head.data(), qint64(head.size()));
    auto* timer = new QTimer(s);
    connect(timer, &QTimer::timeout, s, [this, s] {
        if (started_ || preview_)
            runTime_ += 1;
        std::string line = statusValues();
        s->write(line.data(), qint64(line.size()));
    });
    timer->start(int(std::max(10.0, 1000 / o_.timeScale)));
}

void Unit::startFrames(QTcpSocket* s, const std::string& path) {
    double rate = std::atof(QueryValue(path, "Rate").c_str());
    bool minMax = QueryValue(path, "MinMax") == "1";
    std::string map = QueryValue(path, "ChannelMap");
    channels_.clear();
    for (std::size_t a = 0; !map.empty();) {
        std::size_t comma = map.find(',', a);
        channels_.push_back(map.substr(a, comma == std::string::npos ? comma : comma - a));
        if (comma == std::string::npos)
            break;
        a = comma + 1;
    }
    if (rate <= 0 || channels_.empty()) {
        std::string r = Reply(404, "bad realtime request\r\n");
        s->write(r.data(), qint64(r.size()));
        s->disconnectFromHost();
        return;
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    s->write(head.data(), qint64(head.size()));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto sent = std::make_shared<int64_t>(0);
    auto* timer = new QTimer(s);
    connect(timer, &QTimer::timeout, s, [=, this] {
        int64_t due = int64_t(double(clock->elapsed()) * 0.001 * o_.timeScale * rate);
        std::string out;
        for (; *sent < due; ++*sent) {
            // Every 100th record is a sentinel: the unit had no data for it.
            if (*sent % 100 == 99) {
                for (std::size_t c = 0; c < channels_.size() * (minMax ? 3 : 1); ++c)
                    out += std::string("\xFF\xC0\x00\x00", 4);
                continue;
            }
            for (std::size_t c = 0; c < channels_.size(); ++c) {
                float v = float(std::sin(double(*sent) * 0.05 + double(c)) * 10);
                Put(out, v);
                if (minMax) {
                    Put(out, v - 1);
                    Put(out, v + 1);
                }
                if (c == 0 && started_)
                    recorded_.push_back(v);
            }
        }
        if (!out.empty())
            s->write(out.data(), qint64(out.size()));
    });
    timer->start(10);
}

void Unit::writeRunFile() {
    std::string file = o_.dataDir + "/run" + std::to_string(run_) + ".quv";
    quv::Writer w(file);
    uint32_t test = w.test({{"run", std::to_string(run_)}, {"description", description_}});
    std::vector<quv::WriterDimension> two(2);
    std::vector<double> values = recorded_;
    if (values.empty())
        for (int i = 0; i < 100; ++i)
            values.push_back(std::sin(i * 0.05) * 10);
    for (const std::string& name : channels_) {
        uint32_t ch = w.channel(name, test, two, {{"core:schema", "kavro:sequential"}});
        w.block(ch, uint32_t(values.size()),
                {quv::WriterColumn::linear(0, 0.01),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, values)});
    }
    if (w.finish())
        runFiles_[run_] = file;
}

std::string Unit::webServer(const std::string& path, int& code) {
    auto readFile = [&](int run) -> std::string {
        auto it = runFiles_.find(run);
        if (it == runFiles_.end()) {
            code = 404;
            return "";
        }
        std::FILE* f = std::fopen(it->second.c_str(), "rb");
        std::string bytes;
        if (!f) {
            code = 404;
            return "";
        }
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
        return bytes;
    };
    std::string route = path.substr(0, path.find('?'));
    if (route == "/Ruxa/Data/GetQuv")
        return readFile(run_);
    if (route == "/Ruxa/Data/Quv_Extract") {
        int run = std::atoi(QueryValue(path, "run").c_str());
        return readFile(run == -1 ? run_ : run);
    }
    if (route == "/Ruxa/System/RamDiskFile")
        return "[NetNode1]\r\nIP=127.0.0.1\r\n";
    if (route == "/Ruxa/System/File/Get") {
        std::string file = QueryValue(path, "File");
        if (file == "%2Fvar%2Fstate%2Fhw.txt")
            return "Connector\tA\tB\tC\tD\tType\tSerial\tCode\nDIO_1\t\t\t\t\tDIO\t0042\t7\n";
        return keywords_[file];
    }
    if (route == "/Ruxa/System/File/Edit") {
        keywords_["%2F" + QueryValue(path, "File").substr(3)] = QueryValue(path, "Content");
        return "Saved\r\n";
    }
    if (route == "/Ruxa/System/Shell")
        return "OK\r\n";
    code = 404; // Quf run files are not made by this simulator
    return "";
}

void Unit::discovery() {
    while (udp_.hasPendingDatagrams()) {
        QNetworkDatagram d = udp_.receiveDatagram();
        if (d.data().startsWith("GET /serial"))
            udp_.writeDatagram(QByteArray::fromStdString(o_.serial), d.senderAddress(),
                               quint16(d.senderPort()));
    }
}

} // namespace ruxasim
