/*
 * Simulates a measuring unit on loopback with two HTTP servers and a UDP discovery socket.
 * accept() gathers a request, answer() passes it to testServer() or webServer(), and the reply
 * closes the connection unless a stream has taken over the socket. Signal values are computed from
 * a scan number, so a run is kept as a range of scans and its files are worked out when it stops.
 * The handlers run in Qt's event loop and share the state members, so a request on one connection,
 * such as a start or a new setup, shows in the status streams open on others.
 */
#include "unit.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "quf_file.h"
#include "quv/quv_writer.h"
#include "setup.h"

namespace ruxasim {

namespace {

// Content-Length counts the bytes of the body, so a binary file with zero bytes in it travels
// whole. A code other than 200 gets the "Not Found" phrase.
std::string Reply(int code, const std::string& body) {
    const char* reason = code == 200 ? "OK" : "Not Found";
    return "HTTP/1.1 " + std::to_string(code) + " " + reason +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// A query value as sent: "+" a blank, %XX a byte.
std::string Decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // Both hex digits must be there: "a%2Cb" becomes "a,b", while a cut-off "%2" at the
            // end stays as it is. The casts matter because isxdigit must not be given a negative
            // char.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(uint8_t(text[i + 1])) &&
                   std::isxdigit(uint8_t(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The value of `key` in a query, decoded ("" when absent).
std::string QueryValue(const std::string& path, const std::string& key) {
    std::size_t q = path.find('?');
    if (q == std::string::npos)
        return "";
    // With "&" put in front, the first key looks like the later ones, and a search for "&Run="
    // cannot match the tail of a longer key such as "PreRun=".
    std::string query = "&" + path.substr(q + 1);
    std::size_t at = query.find("&" + key + "=");
    if (at == std::string::npos)
        return "";
    std::string v = query.substr(at + key.size() + 2);
    // Cut at "&" before decoding, so that a %26 inside a value stays part of it.
    return Decoded(v.substr(0, v.find('&')));
}

// An empty list gives no names, but an empty place in a list counts: "a,,b" gives three names and
// "a," gives two, the last one empty.
std::vector<std::string> SplitCommas(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t a = 0; !list.empty();) {
        std::size_t comma = list.find(',', a);
        names.push_back(list.substr(a, comma == std::string::npos ? comma : comma - a));
        if (comma == std::string::npos)
            break;
        a = comma + 1;
    }
    return names;
}

// A file that cannot be opened gives "", just as an empty one does; the callers take both as no
// data.
std::string ReadWhole(const std::string& file) {
    std::string bytes;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// The setup's scan rate when it names none.
constexpr double kDefaultScanRate = 100;

std::string RateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

// The records of a Quv data stream, made with the container writer: the
// opening (header, test, channels) and then data blocks one at a time. Each
// piece is a container written to a scratch file; the stream takes the bytes
// that piece adds before its END record.
class QuvStreamPieces {
  public:
    QuvStreamPieces(std::string scratch, std::vector<std::string> names, double rate)
        : scratch_(std::move(scratch)), names_(std::move(names)), rate_(rate) {
        // Made last, since write() uses the scratch name, the channel names and the rate set
        // above.
        opening_ = write(nullptr);
    }
    const std::string& opening() const { return opening_; }
    // One block per channel of `rows` samples from point `first` on.
    std::string blocks(int64_t first, uint32_t rows) {
        // The names and rate are the same as for the opening, so the container starts with the
        // same records and what follows opening_.size() is the blocks alone. A failed write is
        // shorter than the opening and gives "".
        std::string all = write([&](quv::Writer& w, const std::vector<uint32_t>& ids) {
            for (std::size_t c = 0; c < ids.size(); ++c) {
                std::vector<double> v(rows);
                // Ten times a sine that moves 0.05 rad a point, with channel c ahead by c rad.
                // Points count from the start of this stream, not from the unit's scan clock.
                for (uint32_t r = 0; r < rows; ++r)
                    v[r] = std::sin(double(first + r) * 0.05 + double(c)) * 10;
                w.block(ids[c], rows,
                        {quv::WriterColumn::linear(double(first), 1),
                         quv::WriterColumn::of(quv::WriterColumn::Float64, v)});
            }
        });
        return all.size() >= opening_.size() ? all.substr(opening_.size()) : "";
    }

  private:
    // Given nullptr, this writes header, test and channels only, and the call of add is compiled
    // out. The inner block destroys the writer before the scratch file is read back. Failure gives
    // "".
    template <class Add> std::string write(Add add) {
        {
            quv::Writer w(scratch_);
            uint32_t test = w.test({{"core:test_count", "1"}});
            std::vector<quv::WriterDimension> dims(2);
            // The time step of a point in seconds: 0.01 at rate 100.
            dims[0].scale = 1 / rate_;
            std::vector<uint32_t> ids;
            for (const std::string& name : names_)
                ids.push_back(w.channel(
                    name, test, dims,
                    {{"core:schema", "kavro:sequential"}, {"core:sample_rate", RateText(rate_)}}));
            if constexpr (!std::is_same_v<Add, std::nullptr_t>)
                add(w, ids);
            if (!w.finish())
                return "";
        }
        std::string bytes = ReadWhole(scratch_);
        return bytes.size() >= 8 ? bytes.substr(0, bytes.size() - 8) : ""; // less END
    }
    std::string scratch_;
    std::vector<std::string> names_;
    double rate_;
    std::string opening_;
};

// The name of a file without its folder (either separator).
std::string BaseName(const std::string& file) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    return file.substr(file.find_last_of("/\\") + 1);
}

// Appends the float's four bytes with the highest first, whatever the host's byte order: 1.0 goes
// out as 3F 80 00 00.
void Put(std::string& out, float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((w >> shift) & 0xff);
}

} // namespace

Unit::Unit(Options options) : o_(std::move(options)), setupFile_(kSetupFile) {
    setups_[setupFile_] = SetupText();
    // Scan 0 of the unit. scanNow() counts from here whether or not a run is being recorded.
    clock_.start();
}

bool Unit::listen(std::string& error) {
    if (!test_.listen(QHostAddress::LocalHost, o_.testPort) ||
        !web_.listen(QHostAddress::LocalHost, o_.webPort)) {
        // The test above stops at the first failure, so if test_ is listening it was web_ that
        // failed.
        error =
            "cannot listen: " + (test_.isListening() ? web_ : test_).errorString().toStdString();
        return false;
    }
    // Discovery answers come from the loopback address, where the servers
    // listen: a question sent from the machine's network address would
    // otherwise be answered from that address, which serves nothing.
    if (!udp_.bind(QHostAddress::LocalHost, o_.udpPort, QUdpSocket::ShareAddress)) {
        error = "cannot bind UDP: " + udp_.errorString().toStdString();
        return false;
    }
    // Requests are taken only once all three sockets are bound.
    accept(test_, false);
    accept(web_, true);
    connect(&udp_, &QUdpSocket::readyRead, this, [this] { discovery(); });
    return true;
}

void Unit::accept(QTcpServer& server, bool web) {
    connect(&server, &QTcpServer::newConnection, this, [this, &server, web] {
        // One newConnection signal may stand for several waiting sockets, so all are fetched. Each
        // gets a buffer of its own, held by its readyRead handler, and deletes itself on
        // disconnect.
        while (QTcpSocket* s = server.nextPendingConnection()) {
            auto got = std::make_shared<std::string>();
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, s, [this, s, got, web] {
                if (cut_) {
                    s->readAll(); // lost on the way: never answered
                    return;
                }
                *got += s->readAll().toStdString();
                // A setup programmed by YOL comes whole in one request.
                if (got->size() > (1 << 22)) {
                    s->abort();
                    return;
                }
                // A request may arrive in pieces; nothing is answered until the blank line that
                // ends its headers has come.
                std::size_t end = got->find("\r\n\r\n");
                if (end == std::string::npos || got->compare(0, 4, "GET ") != 0)
                    return;
                // The path lies between "GET " and the next blank: in "GET /teststatus HTTP/1.1"
                // that blank is at 15, so 11 characters are taken from 4.
                std::string path = got->substr(4, got->find(' ', 4) - 4);
                got->clear();
                answer(s, path, web);
            });
        }
    });
}

void Unit::answer(QTcpSocket* s, const std::string& path, bool web) {
    std::string reply;
    // Looked at before webServer(), which can only return a finished body, while a stream keeps
    // the socket open.
    if (web && path.rfind("/-/test/_DEFAULT_/data/stream.quv", 0) == 0) {
        startQuvStream(s, path);
        return;
    }
    if (web) {
        int code = 200;
        std::string body = webServer(path, code);
        reply = Reply(code, code == 200 ? body : "not found");
    } else {
        reply = testServer(s, path);
        // Reply() always yields at least a status line, so an empty string can mark a socket that
        // was handed to a stream or already refused.
        if (reply.empty())
            return; // a stream now owns the socket
    }
    s->write(reply.data(), qint64(reply.size()));
    // Qt sends what is still buffered before it closes, so the reply is not cut short.
    s->disconnectFromHost();
}

// A unit reports the run it records and, between runs, the run it will record next.
int Unit::reportedRun() const {
    return started_ ? run_ : nextRun_;
}

std::string Unit::statusText() const {
    char runTime[32];
    std::snprintf(runTime, sizeof runTime, "%.2f", runTime_);
    return "TestInitialized=" + std::to_string(init_) +
           "\r\nRunStarted=" + std::to_string(started_) +
           "\r\nRunPreview=" + std::to_string(preview_) +
           "\r\nRun=" + std::to_string(reportedRun()) + "\r\nRunTime=" + runTime +
           "\r\nRamDiskUsed=1000\r\nRamDiskTotal=100000\r\nErrorFlags=0\r\nSetupFile=" +
           setupFile_ + "\r\nSetupFileLong=" + setupFile_ +
           "\r\nPCCardUsed=10K\r\nPCCardTotal=100K\r\n";
}

// The same ten values as statusText(), tab-separated. Their order must match the heading line that
// startStatusStream() sends.
std::string Unit::statusValues() const {
    char runTime[32];
    std::snprintf(runTime, sizeof runTime, "%.2f", runTime_);
    return std::to_string(init_) + "\t" + std::to_string(started_) + "\t" +
           std::to_string(preview_) + "\t" + std::to_string(reportedRun()) + "\t" + runTime +
           "\t1000\t100000\t0\t" + setupFile_ + "\t" + setupFile_ + "\r\n";
}

// Gives a complete HTTP reply, or "" when the socket has been dealt with by startStatusStream() or
// startFrames().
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
        // A preview records nothing: run_ and runFirstScan_ stay as they were, and with started_
        // at 0 the stop request writes no files.
        if (QueryValue(path, "Preview") == "1") {
            preview_ = 1;
            started_ = 0;
        } else {
            started_ = 1;
            preview_ = 0;
            description_ = QueryValue(path, "Description");
            // A missing RunNumber reads as 0, so it falls back to nextRun_, as do 0 and negative
            // numbers.
            int wanted = std::atoi(QueryValue(path, "RunNumber").c_str());
            run_ = wanted > 0 ? wanted : nextRun_;
            runFirstScan_ = scanNow();
        }
        init_ = 1;
        runTime_ = 0;
        return Reply(200, "Test Started\r\n");
    }
    if (route == "/teststop") {
        if (started_) {
            // A number used before has its earlier run replaced. The range is half open: started
            // at scan 500 and stopped at 800, a run has 300 scans, 3 s at 100 scans a second. The
            // entry must be stored before writeRunFiles(), which reads it from runs_.
            Run& run = runs_[run_];
            run = Run{run_, description_, channels_, runFirstScan_, scanNow()};
            writeRunFiles();
            nextRun_ = run_ + 1;
        }
        // Outside the condition, so that a stop ends a preview too.
        started_ = preview_ = 0;
        return Reply(200, "Test Stopped\r\n");
    }
    if (route == "/testend") {
        init_ = started_ = preview_ = 0;
        return Reply(200, "OK\r\n");
    }
    if (route == "/yolinit")
        return initialise(path);
    if (route == "/getversions")
        return Reply(200, "SystemVersion=sim-1.0\r\n");
    if (route == "/interactivetriggers") {
        std::string body;
        // Triggers named in the query are set and all eight are reported. count() is asked first
        // so that reading an unset trigger, shown as "0", does not create it.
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

// No Content-Length is sent, so the stream lasts as long as the connection. The current values go
// out with the heading, and a client need not wait for the first tick.
void Unit::startStatusStream(QTcpSocket* s) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                       "TestInitialized\tRunStarted\tRunPreview\tRun\tRunTime\tRamDiskUsed\t"
                       "RamDiskTotal\tErrorFlags\tSetupFile\tSetupFileLong\r\n" +
                       statusValues();
    s->write(head.data(), qint64(head.size()));
    // Owned by the socket, so the ticking ends when the socket is deleted.
    auto* timer = new QTimer(s);
    connect(timer, &QTimer::timeout, s, [this, s] {
        // Before the check of cut_, so the run time goes on while the link is cut and the first
        // line after the mend shows it.
        if (started_ || preview_)
            runTime_ += 1;
        if (cut_)
            return;
        std::string line = statusValues();
        s->write(line.data(), qint64(line.size()));
    });
    // One tick is a second of simulated time: 250 ms at time scale 4. Ticks come no faster than
    // every 10 ms, which is reached at scale 100.
    timer->start(int(std::max(10.0, 1000 / o_.timeScale)));
}

void Unit::startFrames(QTcpSocket* s, const std::string& path) {
    double rate = std::atof(QueryValue(path, "Rate").c_str());
    bool minMax = QueryValue(path, "MinMax") == "1";
    std::vector<std::string> names = SplitCommas(QueryValue(path, "ChannelMap"));
    // A missing Rate reads as 0 and is refused, which also keeps the division by rate below sound.
    if (rate <= 0 || names.empty()) {
        refuse(s, "bad realtime request");
        return;
    }
    // These are also the channels that a stop request stores with the run, so they are set only
    // after the request has passed the check.
    channels_ = names;
    const bool mm = minMax;
    // Record r of the stream is the scan the unit was at then: what the
    // monitors show is what the run records.
    const int64_t firstScan = scanNow();
    // With 100 scans a second and a Rate of 25 this is 4, so record 3 shows scan firstScan + 12.
    const double scansPerRecord = scanRate() / rate;
    stream(s, "", rate, 10, [this, mm, firstScan, scansPerRecord](int64_t from, int64_t to) {
        std::string out;
        for (int64_t r = from; r < to; ++r) {
            const int64_t scan = firstScan + int64_t(double(r) * scansPerRecord);
            // Every 100th scan is a sentinel in the stream: the unit had no
            // live data for it (the run still records it).
            if (scan % 100 == 99) {
                // The sentinel fills every value of the record, so records keep one length: two
                // channels with MinMax take 2 * 3 * 4 = 24 bytes. The explicit 4 is needed because
                // the text contains zero bytes.
                for (std::size_t c = 0; c < channels_.size() * (mm ? 3 : 1); ++c)
                    out += std::string("\xFF\xC0\x00\x00", 4);
                continue;
            }
            for (std::size_t c = 0; c < channels_.size(); ++c) {
                float v = float(sample(scan, c));
                Put(out, v);
                // With MinMax a channel has three values in a row: the sample, then 1 below it,
                // then 1 above it.
                if (mm) {
                    Put(out, v - 1);
                    Put(out, v + 1);
                }
            }
        }
        return out;
    });
}

// For the functions that start a stream: answer() sends nothing after them, so the refusal has to
// be written and the socket closed here.
void Unit::refuse(QTcpSocket* s, const std::string& why) {
    std::string r = Reply(404, why + "\r\n");
    s->write(r.data(), qint64(r.size()));
    s->disconnectFromHost();
}

// Sends the head and the opening, then at each tick asks make for the records from the first
// unsent one up to, but not including, the one now due. make must give them in that order.
void Unit::stream(QTcpSocket* s, const std::string& opening, double rate, int intervalMs,
                  std::function<std::string(int64_t, int64_t)> make) {
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + opening;
    s->write(head.data(), qint64(head.size()));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto sent = std::make_shared<int64_t>(0);
    auto* timer = new QTimer(s);
    connect(timer, &QTimer::timeout, s, [=, this] {
        // Worked out from the whole time since the start, so a late tick is made up by the next.
        // At scale 1 and rate 100, 250 ms make 25 due; with 20 sent, make gets 20 and 25.
        int64_t due = int64_t(double(clock->elapsed()) * 0.001 * o_.timeScale * rate);
        if (due <= *sent)
            return;
        std::string out = make(*sent, due);
        *sent = due;
        // Records that fall due during a cut are made and counted but dropped, so after the mend
        // the stream goes on at the present with a gap.
        if (!out.empty() && !cut_)
            s->write(out.data(), qint64(out.size()));
    });
    timer->start(intervalMs);
}

void Unit::startQuvStream(QTcpSocket* s, const std::string& path) {
    std::vector<std::string> names = SplitCommas(QueryValue(path, "channels"));
    if (names.empty()) {
        refuse(s, "no channels");
        return;
    }
    const double rate = 100;
    // The socket's address in the scratch name keeps streams open at the same time from writing to
    // one file. The handler below shares ownership, so the pieces live as long as the stream.
    auto pieces = std::make_shared<QuvStreamPieces>(
        o_.dataDir + "/stream" + std::to_string(reinterpret_cast<uintptr_t>(s)) + ".quv", names,
        rate);
    stream(s, pieces->opening(), rate, 100, [pieces](int64_t from, int64_t to) {
        return pieces->blocks(from, uint32_t(to - from));
    });
}

// Scans since the unit was made, in simulated time: 2500 ms at time scale 2 and 100 scans a second
// give scan 500.
int64_t Unit::scanNow() const {
    return int64_t(double(clock_.elapsed()) * 0.001 * o_.timeScale * scanRate());
}

// The setup's scan rate: its channels' "SampleRate".
double Unit::scanRate() const {
    auto setup = setups_.find(setupFile_);
    if (setup != setups_.end()) {
        // The first rate in the text counts for all channels. The leading newline keeps out longer
        // keys that merely end in SampleRate, and 12 is the length of the searched text.
        std::size_t at = setup->second.find("\nSampleRate=");
        if (at != std::string::npos) {
            double rate = std::atof(setup->second.c_str() + at + 12);
            if (rate > 0)
                return rate;
        }
    }
    return kDefaultScanRate;
}

// A channel's units as the setup gives them ("ID_k=" name, then "Units_k=").
std::string Unit::unitsOf(const std::string& channel) const {
    auto setup = setups_.find(setupFile_);
    if (setup == setups_.end())
        return "V";
    const std::string& text = setup->second;
    // Goes through the ID lines until one names the channel. For "ID_1=ch1" the text between "ID_"
    // and "=" is "1", so the units are looked for under "Units_1=".
    for (std::size_t at = text.find("\nID_"); at != std::string::npos;
         at = text.find("\nID_", at + 1)) {
        std::size_t equals = text.find('=', at);
        std::size_t end = text.find_first_of("\r\n", equals);
        if (equals == std::string::npos || text.substr(equals + 1, end - equals - 1) != channel)
            continue;
        std::string key = "\nUnits_" + text.substr(at + 4, equals - at - 4) + "=";
        std::size_t units = text.find(key, at);
        // Each channel section may use the same number, so a match beyond the next "[" belongs to
        // another channel; "V" is given instead.
        std::size_t section = text.find("\n[", at);
        if (units == std::string::npos || (section != std::string::npos && units > section))
            break;
        units += key.size();
        return text.substr(units, text.find_first_of("\r\n", units) - units);
    }
    return "V";
}

// The value depends only on the scan and the channel's place in the list, so the live frames and
// both kinds of run file agree without anything being stored. It stays within -10 to 10 and
// repeats about every 126 scans.
double Unit::sample(int64_t scan, std::size_t channel) {
    return std::sin(double(scan) * 0.05 + double(channel)) * 10;
}

// Each run in a file of its own, and the unit's current data file with every
// run of the session.
void Unit::writeRunFiles() {
    const Run& run = runs_[run_];
    std::string file = o_.dataDir + "/run" + std::to_string(run_) + ".quv";
    // The run is offered for download only when both files are written, because webServer()
    // derives the .quf name from the .quv name kept here.
    if (writeQuvFile(file, {&run}) &&
        writeQufFile(o_.dataDir + "/run" + std::to_string(run_) + ".quf", {&run}))
        runFiles_[run_] = file;
    std::vector<const Run*> all;
    for (const auto& [number, each] : runs_)
        all.push_back(&each);
    if (writeQuvFile(o_.dataDir + "/all.quv", all))
        writeQufFile(o_.dataDir + "/all.quf", all);
}

// Writes one test per run, and in it one channel with a single block for each of the run's
// channels.
bool Unit::writeQuvFile(const std::string& file, const std::vector<const Run*>& runs) {
    quv::Writer w(file);
    const double rate = scanRate();
    for (const Run* run : runs) {
        uint32_t test =
            w.test({{"run", std::to_string(run->number)}, {"description", run->description}});
        for (std::size_t c = 0; c < run->channels.size(); ++c) {
            std::vector<quv::WriterDimension> two(2);
            // Turns a point's number into seconds: at rate 100 point 250 lies at 2.50 s. Points
            // start at 0 in each run, whatever its first scan was.
            two[0].scale = 1 / rate;
            two[0].tags = {{"core:units", "Secs"}, {"core:label", "Time"}};
            two[1].tags = {{"core:units", unitsOf(run->channels[c])},
                           {"core:label", run->channels[c]}};
            uint32_t ch = w.channel(
                run->channels[c], test, two,
                {{"core:schema", "kavro:sequential"}, {"core:sample_rate", RateText(rate)}});
            std::vector<double> values;
            values.reserve(std::size_t(run->endScan - run->firstScan));
            for (int64_t scan = run->firstScan; scan < run->endScan; ++scan)
                values.push_back(sample(scan, c));
            // Taken before values is moved into the column below, after which its size could no
            // longer be relied on.
            const auto rows = uint32_t(values.size());
            w.block(ch, rows,
                    {quv::WriterColumn::linear(0, 1),
                     quv::WriterColumn::of(quv::WriterColumn::Float64, std::move(values))});
        }
    }
    std::string error;
    if (w.finish(&error))
        return true;
    std::fprintf(stderr, "ruxa_sim: %s not written: %s\n", file.c_str(), error.c_str());
    return false;
}

bool Unit::writeQufFile(const std::string& file, const std::vector<const Run*>& runs) {
    quf::QufFile f([](const char* message) { std::fprintf(stderr, "ruxa_sim: %s\n", message); });
    if (!f.create(file))
        return false;
    // Channels are numbered through all runs: with two channels a run, the second run has 3 and 4.
    // The file is given up if the library hands out another number.
    int32_t number = 0;
    for (const Run* run : runs) {
        for (std::size_t c = 0; c < run->channels.size(); ++c) {
            std::vector<float> v;
            v.reserve(std::size_t(run->endScan - run->firstScan));
            for (int64_t scan = run->firstScan; scan < run->endScan; ++scan)
                v.push_back(float(sample(scan, c)));
            if (f.AddLogicalChannel() != ++number)
                return false;
            f.PutChannelName(RecordedName(run->channels[c]).c_str());
            f.PutChannelType(1);
            f.PutNoOfDimensions(2);
            f.PutLabels(1, "Time");
            f.PutUnits(1, "Secs");
            f.PutLabels(2, run->channels[c].c_str());
            f.PutUnits(2, unitsOf(run->channels[c]).c_str());
            f.PutNumberOfPoints(int32_t(v.size()));
            f.PutSampleRate(float(scanRate()));
            // Ties the running number back to its run and to the channel's place in it, counted
            // from 1.
            f.PutCurrentRunAndPhysicalChannel(run->number, int32_t(c + 1));
            f.Put4ByteScaledBuffer(v.data(), int32_t(v.size()));
        }
    }
    f.close(0);
    return true;
}

// Gives the bare body for answer() to wrap. The caller sets code to 200 beforehand; it is changed
// here only to report 404.
std::string Unit::webServer(const std::string& path, int& code) {
    auto readFile = [&](int run, bool quf) -> std::string {
        auto it = runFiles_.find(run);
        std::string bytes;
        if (it != runFiles_.end()) {
            std::string file = it->second;
            // Both files of a run differ only in the last three letters: run3.quv becomes
            // run3.quf.
            if (quf)
                file.replace(file.size() - 3, 3, "quf");
            bytes = ReadWhole(file);
        }
        // An unknown run and a file that cannot be read end the same way, as 404.
        if (bytes.empty())
            code = 404;
        return bytes;
    };
    std::string route = path.substr(0, path.find('?'));
    int run = std::atoi(QueryValue(path, "run").c_str());
    // Run -1 asks for the run started last; its files are there once it has been stopped.
    if (run == -1)
        run = run_;
    if (route == "/Ruxa/Data/GetQuv" || route == "/Ruxa/Data/GetQuf") {
        std::string bytes =
            runs_.empty()
                ? std::string()
                : ReadWhole(o_.dataDir + (route == "/Ruxa/Data/GetQuf" ? "/all.quf" : "/all.quv"));
        if (bytes.empty())
            code = 404;
        return bytes;
    }
    if (route == "/Ruxa/Data/Quv_Extract" || route == "/Ruxa/Data/Extract")
        return readFile(run, route == "/Ruxa/Data/Extract");
    if (route == "/Ruxa/System/RamDiskFile") {
        // Only the name counts, so a File value with a folder in front finds the setup as well.
        // The text comes from setups_ in memory, not from a file on disk.
        auto setup = setups_.find(BaseName(QueryValue(path, "File")));
        if (setup != setups_.end())
            return setup->second;
        code = 404;
        return "";
    }
    if (route == "/Ruxa/System/File/Get") {
        std::string file = QueryValue(path, "File");
        if (file == "/var/state/hw.txt")
            return "Connector\tA\tB\tC\tD\tType\tSerial\tCode\nDIO_1\t\t\t\t\tDIO\t0042\t7\n";
        // Gives what an Edit request stored under this name. A name without content answers with
        // an empty body and code 200, not 404.
        return keywords_[file];
    }
    if (route == "/Ruxa/System/File/Edit") {
        keywords_[QueryValue(path, "File")] = QueryValue(path, "Content");
        return "Saved\r\n";
    }
    if (route == "/Ruxa/System/Shell")
        return "OK\r\n";
    code = 404;
    return "";
}

// What YOL does to a unit it initialises: the setup goes to the RAM disk
// under its file name and the test is set up with it.
std::string Unit::initialise(const std::string& path) {
    std::string name = BaseName(QueryValue(path, "Setup"));
    std::string text = QueryValue(path, "Content");
    if (name.empty() || text.empty())
        return Reply(404, "no setup\r\n");
    // Earlier setups stay in the RAM disk under their own names and can still be fetched.
    setups_[name] = text;
    // From here on scanRate() and unitsOf() read the new text, so the scan count from scanNow()
    // follows the new rate too.
    setupFile_ = name;
    init_ = 1;
    started_ = preview_ = 0;
    return Reply(200, "OK\r\n");
}

void Unit::discovery() {
    // One readyRead may stand for several datagrams, so all are read. During a cut they are still
    // taken off the queue, unanswered, and do not get a late reply after the mend.
    while (udp_.hasPendingDatagrams()) {
        QNetworkDatagram d = udp_.receiveDatagram();
        if (!cut_ && d.data().startsWith("GET /serial"))
            udp_.writeDatagram(QByteArray::fromStdString(o_.serial), d.senderAddress(),
                               quint16(d.senderPort()));
    }
}

} // namespace ruxasim
