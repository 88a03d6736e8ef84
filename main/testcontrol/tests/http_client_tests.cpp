// modWinsock against scripted peers on loopback, and its byte handling fed
// directly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "folder_swaps.h"
#include "full_disk.h"
#include "testcontrol/http_client.h"
#include "testcontrol/neighbours.h"

using namespace testcontrol;
namespace fs = std::filesystem;

namespace {

// A peer that answers each request with chunks sent gapMs apart, then
// closes (or stalls).
class Peer {
  public:
    using Script = std::function<std::vector<std::string>(const std::string& path)>;
    // Port 0 lets the system pick a free port, which url() then reports. The peer lives on the
    // test's own thread, so it answers while that thread processes events; the calls under test
    // have to do so as they wait.
    explicit Peer(Script script, bool close = true, int gapMs = 30)
        : script_(std::move(script)), close_(close), gapMs_(gapMs) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            // Collects the bytes of one connection. The readyRead lambda shares ownership, so the
            // buffer lasts as long as that connection's handler.
            auto got = std::make_shared<std::string>();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s, got] {
                *got += s->readAll().toStdString();
                // A request may arrive in pieces; nothing is answered before the blank line that
                // ends its header.
                if (got->find("\r\n\r\n") == std::string::npos || got->empty())
                    return;
                requests.push_back(*got);
                // Skips the four characters of "GET " and takes all up to the next blank: "GET
                // /old HTTP/1.1" gives "/old". Other methods would be cut at the wrong place.
                std::string path = got->substr(4, got->find(' ', 4) - 4);
                got->clear();
                auto chunks = script_(path);
                int delay = 0;
                for (const std::string& c : chunks) {
                    // The socket is the timer's context, so a write still pending when the socket
                    // is destroyed is dropped. With a gap of 30 ms the chunks leave at 0, 30, 60
                    // ms and so on, and the close follows one gap after the last.
                    QTimer::singleShot(delay, s, [s, c] { s->write(c.data(), qint64(c.size())); });
                    delay += gapMs_;
                }
                if (close_)
                    QTimer::singleShot(delay, s, [s] { s->disconnectFromHost(); });
            });
        });
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    std::vector<std::string> requests;

  private:
    QTcpServer server_;
    Script script_;
    bool close_;
    int gapMs_;
};

// Gives the same chunks whatever the path. They are copied into the lambda, so the script outlives
// the argument.
Peer::Script Reply(std::vector<std::string> chunks) {
    return [chunks](const std::string&) { return chunks; };
}

// Reads in binary so that contents compare byte for byte. A file that cannot be opened gives an
// empty string, which differs from the contents the tests expect.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the consumer of a stream: it keeps a copy of what each call offered and reports
// take as the number of bytes used up. With the initial 0 the bytes stay with the request.
class Collector : public SocketOwner {
  public:
    std::vector<std::string> offered;
    int32_t take = 0; // bytes consumed per call; -1 all
    int32_t ProcessBytes(std::span<const uint8_t> b) override {
        offered.emplace_back(b.begin(), b.end());
        return take < 0 ? int32_t(b.size()) : take;
    }
};

// A view, not a copy. A temporary string made from a literal lives until the end of the full
// expression, which covers the ProcessArrival call it is passed to, but the span must not be
// stored beyond that.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace

TEST(HttpClient, UrlsAndRequestBytes) {
    // What a URL leaves out is filled in: no scheme is needed, a missing path becomes "/" and a
    // missing port 80. The query stays part of the path.
    struct Case {
        const char *url, *host, *path;
        int port;
    } cases[] = {{"10.1.2.3", "10.1.2.3", "/", 80},
                 {"http://10.1.2.3:2345/teststatus", "10.1.2.3", "/teststatus", 2345},
                 {"unit/a/b?x=1", "unit", "/a/b?x=1", 80}};
    for (const Case& c : cases) {
        SocketRequest r;
        ASSERT_TRUE(modWinsock::ParseURL(r, c.url)) << c.url;
        EXPECT_EQ(r.Host, c.host) << c.url;
        EXPECT_EQ(r.Path, c.path) << c.url;
        EXPECT_EQ(r.Port, c.port) << c.url;
    }
    SocketRequest bad;
    // 99999 is beyond 65535, the highest port there is.
    EXPECT_FALSE(modWinsock::ParseURL(bad, "http://h:99999/"));

    Peer peer(Reply({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}));
    SocketRequest r;
    r.Timeout = 3000;
    EXPECT_EQ(modWinsock::GetText(r, peer.url("/teststatus?Format=Tab")), "ok");
    ASSERT_EQ(peer.requests.size(), 1u);
    // The whole request is compared, so a change in the order of fields or in line ends shows
    // here. "Connection: close" asks the peer to close after its reply, which also ends a reply
    // without a length.
    EXPECT_EQ(peer.requests[0], "GET /teststatus?Format=Tab HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Connection: close\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(r.Timeout, 3000); // the time-out stays for the next request
}

TEST(HttpClient, RepliesInPiecesWithoutLengthAndRedirected) {
    // The first cut falls between the last \r and \n of the header, so its end has to be found
    // across two arrivals. The peer keeps the connection open, so the length of 5, given in odd
    // letter case, has to end the wait.
    Peer split(Reply({"HTTP/1.1 200 OK\r\nconTENT-length: 5\r\n\r", "\nhel", "lo"}), false);
    SocketRequest r;
    r.Timeout = 3000;
    EXPECT_EQ(modWinsock::GetText(r, split.url("/a")), "hello");
    EXPECT_EQ(r.ContentLength, 5);

    // Without a length the close marks the end, and the two pieces are joined.
    Peer open(Reply({"HTTP/1.0 200 OK\r\n\r\nno length ", "until close"}));
    EXPECT_EQ(modWinsock::GetText(r, open.url("/")), "no length until close");

    // The Location values are bare paths, which have to be resolved against the peer that sent
    // them. "/loop" points to itself, so the request ends only if the number of redirects followed
    // is bounded.
    Peer moved([](const std::string& path) -> std::vector<std::string> {
        if (path == "/old")
            return {"HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n"};
        if (path == "/loop")
            return {"HTTP/1.1 302 Found\r\nLocation: /loop\r\n\r\n"};
        if (path == "/missing")
            return {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"};
        return {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew"};
    });
    EXPECT_EQ(modWinsock::GetText(r, moved.url("/old")), "new");
    EXPECT_EQ(modWinsock::GetText(r, moved.url("/loop")), "");
    EXPECT_EQ(modWinsock::GetText(r, moved.url("/missing")), "");
    // The text of a 404 is withheld, but its announced length is still reported.
    EXPECT_EQ(modWinsock::GetContentLength(r, moved.url("/missing")), 3);
    EXPECT_FALSE(modWinsock::StartRequest(r, moved.url("/loop")));
}

TEST(HttpClient, UnconsumedBytesAreOfferedAgainWithNewerOnes) {
    SocketRequest r;
    Collector owner;
    r.Owner = &owner;
    r.Mode = "Stream";
    modWinsock::ProcessArrival(r, Bytes("HTTP/1.1 200 OK\r\nX: y\r\n"));
    EXPECT_TRUE(owner.offered.empty()); // the header is not whole yet
    // The first two bytes complete the header; just the "abc" after them is body and reaches the
    // owner.
    modWinsock::ProcessArrival(r, Bytes("\r\nabc"));
    ASSERT_EQ(owner.offered.size(), 1u);
    EXPECT_EQ(owner.offered[0], "abc");
    // Nothing of "abc" was taken, so "de" is offered as "abcde". Taking 2 leaves "cde", and the
    // next arrival makes it "cdef". The 99 is then cut to the 4 bytes offered, which empties the
    // buffer.
    owner.take = 2;
    modWinsock::ProcessArrival(r, Bytes("de"));
    EXPECT_EQ(owner.offered[1], "abcde");
    owner.take = 99; // more than offered counts as all
    modWinsock::ProcessArrival(r, Bytes("f"));
    EXPECT_EQ(owner.offered[2], "cdef");
    EXPECT_EQ(r.BufferCount(), 0);
}

TEST(HttpClient, HostilePeersEndInBoundedTimeWithAnError) {
    SocketRequest r;
    // The length of 12 is given because the text starts with a zero byte, at which a plain C
    // string would end.
    Peer garbage(Reply({std::string("\x00\xff\x13garbage\r\n", 12)}));
    r.Timeout = 3000;
    EXPECT_EQ(modWinsock::GetText(r, garbage.url("/")), "");
    EXPECT_FALSE(r.Error.empty());

    // The header stays unfinished and the connection open, so nothing but the time-out of 300 ms
    // can end these requests.
    Peer stall(Reply({"HTTP/1.1 200 OK\r\nContent-Le"}), false);
    QElapsedTimer clock;
    clock.start();
    r.Timeout = 300;
    EXPECT_EQ(modWinsock::GetText(r, stall.url("/")), "");
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(modWinsock::StartRequest(r, stall.url("/")));
    EXPECT_TRUE(r.TimedOut);

    // 2147483648 is one more than a signed 32-bit integer holds. GetText has to turn it down from
    // the header: the bound of 2000 ms is below the time-out of 3000, so waiting for the body
    // would fail the test. GetContentLength still returns the exact number.
    Peer huge(Reply({"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nxx"}), false);
    r.Timeout = 3000;
    clock.restart();
    EXPECT_EQ(modWinsock::GetText(r, huge.url("/")), "");
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(modWinsock::GetContentLength(r, huge.url("/")), 2147483648.0);

    // A close at every byte offset of a short reply: only the whole reply counts.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd";
    // Runs from an empty reply up to and including the whole one, with a new peer for each length.
    // One byte short, the body is "abc", 3 of the 4 bytes announced, and the result must be empty.
    for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
        Peer peer(Reply({reply.substr(0, cut)}));
        EXPECT_EQ(modWinsock::GetText(r, peer.url("/")), cut == reply.size() ? "abcd" : "")
            << "cut at " << cut;
    }
}

TEST(HttpClient, DownloadsReplaceTheOldFileOnlyWhenWhole) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("tz_http_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "run.quf";
    // The unnamed stream is destroyed at the end of the statement, so "old" is written and the
    // file closed before the download starts.
    std::ofstream(file) << "old";
    std::string body(5000, 'q');
    SocketRequest r;
    // The program is told of each file put in place, and only then.
    std::vector<std::string> replaced;
    // The hook refers to the local vector, so it has to be taken out again before the test
    // returns.
    modWinsock::SetFileReplacedHook([&](const std::string& name) { replaced.push_back(name); });

    // Announces 5000 bytes, sends 100 and closes. The old file must stay, the ".part" file must be
    // gone and the hook must not have been called.
    Peer cut(Reply({"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body.substr(0, 100)}));
    EXPECT_FALSE(modWinsock::DownloadToFile(r, file.string(), cut.url("/Ruxa/Data/GetQuf")));
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
    EXPECT_TRUE(replaced.empty());

    Peer whole(Reply({"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body.substr(0, 1000),
                      body.substr(1000)}));
    EXPECT_TRUE(modWinsock::DownloadToFile(r, file.string(), whole.url("/Ruxa/Data/GetQuf")));
    EXPECT_EQ(ReadFile(file), body);
    EXPECT_EQ(replaced, std::vector<std::string>{file.string()});
    modWinsock::SetFileReplacedHook(nullptr);
    EXPECT_FALSE(modWinsock::DownloadToFile(r, "", whole.url("/")));
    fs::remove_all(dir);
}

// A download that cannot be written (a full disk, a folder that is not
// there): one message names the file and the reason, the old file and its
// channels stay, and nothing is left beside it.
TEST(HttpClient, AFailedDownloadSaysWhyAndKeepsTheOldFileAndItsChannels) {
    struct Host : TestControlHost {
        std::vector<std::string> shown;
        void MessageBox(const std::string& text) override { shown.push_back(text); }
    } host;
    // The host is registered by address and lives in this function, so it is set back to null at
    // the end, before it goes out of scope.
    modWinsock::SetHost(&host);
    const fs::path dir = fs::temp_directory_path() / ("tz_http_full_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "run.quf";
    std::ofstream(file) << "old";
    const std::string body(64 * 1024, 'q');
    struct Case {
        const char* what;
        fs::path target;
        const char* reason;
    };
    for (const Case& c : {Case{"a full disk", file, "the disk is full"},
                          Case{"a missing folder", dir / "gone" / "run.quf", "does not exist"}}) {
        SCOPED_TRACE(c.what);
        host.shown.clear();
        SocketRequest r;
        Peer whole(Reply({"HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\n", body}));
        bool ok = true;
        {
            // The block ends the FullDisk object right after the download, so that the checks
            // below run without it. Its 16 KiB are a quarter of the 64 KiB body.
            FullDisk full(16 * 1024);
            ok = modWinsock::DownloadToFile(r, c.target.string(), whole.url("/Ruxa/Data/GetQuf"));
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(host.shown.size(), 1u);
        // rfind with start position 0 can match at the very beginning alone, so this asks whether
        // the message starts with the text.
        EXPECT_EQ(host.shown[0].rfind("Transfer of " + c.target.string() +
                                          " from the unit at 127.0.0.1 failed: ",
                                      0),
                  0u)
            << host.shown[0];
        EXPECT_NE(host.shown[0].find(c.reason), std::string::npos) << host.shown[0];
        EXPECT_EQ(ReadFile(file), "old");
        // run.quf is the one entry allowed: no partial file is left, and the missing folder "gone"
        // was not created.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
    }
    modWinsock::SetHost(nullptr);
    fs::remove_all(dir);
}

// A unit's transfer into the user's folder in a lab's group folder (2775),
// while another member of the group swaps that folder for his link into the
// user's private folder again and again: each transfer lands in the lab's
// folder, or is refused with words naming the link; the private folder is
// not touched.
TEST(HttpClient, ATransferLandsInTheFolderItJudgedWhateverIsRenamedMeanwhile) {
    if (const std::string why = folder_swaps::WhyNot(); !why.empty())
        GTEST_SKIP() << why;
    constexpr uid_t colleague = 64151;
    constexpr gid_t labGroup = 64150;
    struct Host : TestControlHost {
        std::vector<std::string> shown;
        void MessageBox(const std::string& text) override { shown.push_back(text); }
    } host;
    modWinsock::SetHost(&host);
    // mkdtemp writes the name it chose into this array, so it must be writable, and base is taken
    // from it afterwards.
    char pattern[] = "/tmp/tz_http_swaps_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path base = pattern, lab = base / "lab", runs = lab / "runs", own = base / "private";
    ::chmod(base.c_str(), 0755);
    // The leading 2 makes new files take the folder's group. Write permission for the group is
    // what lets its members rename entries here, which the swap depends on.
    for (const fs::path& shared : {lab, runs}) {
        fs::create_directory(shared);
        ::chown(shared.c_str(), 0, labGroup);
        ::chmod(shared.c_str(), 02775);
    }
    fs::create_directory(own);
    ::chmod(own.c_str(), 0700);
    std::ofstream(own / "run.quf") << "the user's own recording";
    ASSERT_EQ(::symlink(own.c_str(), (lab / "runs.x").c_str()), 0);
    // lchown changes the link itself; chown would follow it and give the private folder to the
    // colleague.
    ASSERT_EQ(::lchown((lab / "runs.x").c_str(), colleague, labGroup), 0);
    const std::string before = folder_swaps::Record(own);
    const std::string body(4096, 'q');
    // A gap of 1 ms keeps each round short, so that many transfers fit into the time allowed.
    Peer unit(Reply({"HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + body}), true, 1);
    const std::string stop = (base / "stop").string();
    int landed = 0, refused = 0;
    {
        folder_swaps::Swapper swapper(colleague, labGroup,
                                      {"exchange", runs.string(), (lab / "runs.x").string(), stop},
                                      stop);
        ASSERT_TRUE(swapper.started());
        // Until the race was met both ways, a few rounds more, a bounded time
        // at most: a loaded machine may give the colleague few turns.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Goes on until 40 rounds are done and both outcomes have been seen, but stops at 3000
        // rounds or after 20 s, whichever comes first. If one outcome is still missing then, the
        // counts checked below fail the test.
        for (int i = 0; i < 3000 && !(i >= 40 && landed > 0 && refused > 0) &&
                        std::chrono::steady_clock::now() < until;
             ++i) {
            host.shown.clear();
            SocketRequest r;
            if (modWinsock::DownloadToFile(r, (runs / "run.quf").string(),
                                           unit.url("/Ruxa/Data/GetQuf"))) {
                ++landed;
                continue;
            }
            ASSERT_EQ(host.shown.size(), 1u);
            // A refusal has to be about the link; a transfer that failed for another reason does
            // not count as one.
            EXPECT_NE(host.shown[0].find("' is a link "), std::string::npos) << host.shown[0];
            ++refused;
        }
        EXPECT_GT(swapper.stop(), 0);
    }
    modWinsock::SetHost(nullptr);
    EXPECT_EQ(folder_swaps::Record(own), before) << "the private folder was touched";
    EXPECT_GT(landed, 0);
    EXPECT_GT(refused, 0);
    // The exchange can stop in either position, so the real folder may now bear the link's name.
    // The file is looked for in whichever of the two is not a link.
    const fs::path real = fs::is_symlink(runs) ? lab / "runs.x" : runs;
    EXPECT_EQ(ReadFile(real / "run.quf"), body);
    fs::remove_all(base);
}

TEST(HttpClient, ADownloadGoesOnWhileBytesComeAndEndsWhenTheyStop) {
    fs::path dir = fs::temp_directory_path() / ("tz_http_idle_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "run.quv";
    std::string body;
    // The letters change along the body, so lost or misplaced bytes would show; a run of one
    // letter would show just a wrong length.
    for (int i = 0; i < 1200; ++i)
        body += char('a' + i % 26);
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 1200\r\n\r\n";
    std::vector<std::string> chunks = {header};
    for (int i = 0; i < 12; ++i)
        chunks.push_back(body.substr(std::size_t(i) * 100, 100));
    SocketRequest r;
    r.DownloadIdleMs = 200;

    // Twelve pieces 50 ms apart take 0.6 s, three times the idle limit, but
    // never leave the transfer without a byte for long: it completes.
    Peer slow(Reply(chunks), true, 50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(modWinsock::DownloadToFile(r, file.string(), slow.url("/Ruxa/Data/GetQuv")))
        << r.Error;
    // The last piece leaves 600 ms after the header. The bound of 500 makes sure that the download
    // really went on past the idle limit of 200 ms.
    EXPECT_GT(clock.elapsed(), 500);
    EXPECT_EQ(ReadFile(file), body);

    // A peer that stops halfway and keeps the connection open: abandoned
    // soon after its last byte; the old file stays and no piece is left.
    chunks.resize(4);
    // What is left is the header and three pieces, 300 of 1200 bytes, the last sent after 150 ms.
    // The idle limit should then end the transfer well within the 3000 ms allowed.
    Peer stalled(Reply(chunks), false, 50);
    clock.restart();
    EXPECT_FALSE(modWinsock::DownloadToFile(r, file.string(), stalled.url("/Ruxa/Data/GetQuv")));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_NE(r.Error.find("sent nothing for 200 ms"), std::string::npos) << r.Error;
    // The file still holds the whole body of the first download, not the 300 bytes of this one.
    EXPECT_EQ(ReadFile(file), body);
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
    fs::remove_all(dir);
}

// A stream stopped and started again while its own arrival is being handled
// (the unit's run-stopped status, say, coming in during the frames' handling
// and restarting the live stream): the new reply still arrives. A socket does
// not announce arrivals while one of its announcements is being handled.
TEST(HttpClient, AStreamRestartedWhileItsArrivalIsHandledStillGetsItsReply) {
    Peer frames(
        [](const std::string& path) -> std::vector<std::string> {
            // Header and frames are separate chunks, and neither a length nor a close ends the
            // reply, so both requests stay open as live streams.
            return {"HTTP/1.1 200 OK\r\n\r\n", path == "/first" ? "old frames" : "new frames"};
        },
        false);
    class Restarter : public SocketOwner {
      public:
        SocketRequest* request = nullptr;
        std::string url;
        bool restarted = false, started = false, nested = false;
        std::string seen;
        int32_t ProcessBytes(std::span<const uint8_t> b) override {
            seen.append(b.begin(), b.end());
            if (!restarted) {
                // Set before the restart is scheduled, so the arrival of the new frames does not
                // start the stream a third time.
                restarted = true;
                // Runs in the arrival's own handling, as other events do.
                QTimer::singleShot(0, [this] {
                    // Records whether the restart really ran inside the arrival's handling.
                    // Without this the test could pass without having met the case it is about.
                    nested = request->InArrival;
                    QElapsedTimer clock;
                    clock.start();
                    started = modWinsock::StartRequest(*request, url);
                    startMs = clock.elapsed();
                });
            }
            return int32_t(b.size());
        }
        int64_t startMs = -1;
    } owner;
    SocketRequest r;
    r.Owner = &owner;
    r.Mode = "Stream";
    r.Timeout = 3000;
    owner.request = &r;
    owner.url = frames.url("/second");
    ASSERT_TRUE(modWinsock::StartRequest(r, frames.url("/first")));
    QElapsedTimer clock;
    clock.start();
    // Client and peer share this thread, so events have to be processed here for either to get on.
    // The loop ends with the new frames or after 5 s.
    while (owner.seen.find("new frames") == std::string::npos && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(owner.nested) << "the restart did not run inside the arrival's handling";
    EXPECT_TRUE(owner.started) << r.Error;
    // Below the time-out of 3000 ms, so the start must have seen the reply arrive and not have
    // waited the time out.
    EXPECT_LT(owner.startMs, 2000);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_NE(owner.seen.find("new frames"), std::string::npos) << owner.seen;
}

// Header fields as HTTP writes them: any case, blanks about the value or
// none. Only decimal digits make a length.
TEST(HttpClient, HeaderFieldsReadWithOrWithoutBlanks) {
    // lengthGiven tells a stated length of 0 from none at all. "12abc", "-5" and "1e3" count as
    // not given rather than being read up to the first odd character. The 31-digit number is
    // compared as a double, 1e30, where an integer would overflow. Names that merely contain
    // "Content-Length" must not match.
    struct Case {
        const char* field;
        bool lengthGiven;
        double length;
        const char* location;
    } cases[] = {
        {"Content-Length:1234", true, 1234, ""},
        {"content-LENGTH:   1234  ", true, 1234, ""},
        {"Content-Length:\t77", true, 77, ""},
        {"Content-Length: 0", true, 0, ""},
        {"Content-Length: 1000000000000000000000000000000", true, 1e30, ""},
        {"Content-Length: 12abc", false, 0, ""},
        {"Content-Length: -5", false, 0, ""},
        {"Content-Length: 1e3", false, 0, ""},
        {"Content-Length:", false, 0, ""},
        {"Content-Length-Range: 5", false, 0, ""},
        {"X-Content-Length: 5", false, 0, ""},
        {"Location:/new", false, 0, "/new"},
        {"LOCATION:  http://u/x ", false, 0, "http://u/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SocketRequest r;
        r.Mode = "Modal";
        // The header is handed over directly, without a connection, so each field is judged by the
        // parsing alone.
        modWinsock::ProcessArrival(
            r, Bytes(std::string("HTTP/1.1 200 OK\r\n") + c.field + "\r\n\r\n"));
        ASSERT_TRUE(r.HeadersDone);
        EXPECT_EQ(r.StatusCode, 200);
        EXPECT_EQ(r.LengthGiven, c.lengthGiven);
        EXPECT_EQ(r.ContentLength, c.length);
        EXPECT_EQ(r.Location, c.location);
    }
}

// What a download may write: no more than its format holds nor than its
// disk has free, announced or sent; a reply without a length is read to the
// close only when a check can tell a whole file from a cut one.
TEST(HttpClient, ADownloadStaysWithinItsLimitsAndReadsToTheCloseOnlyWithACheck) {
    struct Host : TestControlHost {
        std::vector<std::string> shown;
        void MessageBox(const std::string& text) override { shown.push_back(text); }
    } host;
    modWinsock::SetHost(&host);
    const fs::path dir =
        fs::temp_directory_path() / ("tz_http_limit_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "run.quf";
    const std::string body(2000, 'b');
    // 200 pieces of 100 bytes make 20000 bytes, twenty times the limit of 1000, with no length
    // announced. The limit must therefore be applied to the bytes as they come.
    std::vector<std::string> endless{"HTTP/1.1 200 OK\r\n\r\n"};
    for (int i = 0; i < 200; ++i)
        endless.push_back(std::string(100, 'e'));
    const auto accepts = [](const std::string&, const std::string&) { return std::string(); };
    // A check returns an empty string to accept the written file, or else the reason for refusing
    // it, which ends up in the message. This one compares the file with the full body, so the 1500
    // bytes of the cut reply are refused.
    const auto refusesCut = [&](const std::string& written, const std::string&) {
        return ReadFile(written) == body ? std::string() : std::string("it is cut short");
    };
    const modWinsock::FormatLimit small{1000, "a test file"};
    // Each case is set up so that one rule decides it. The length of 1e17 bytes, for example, is
    // within its format limit of 1e18, so the free space on the disk has to refuse it. A reply
    // without a length is tried whole and cut with a check, and whole without one.
    struct Case {
        const char* what;
        std::vector<std::string> reply;
        bool closes;
        modWinsock::DownloadCheck check;
        modWinsock::FormatLimit format;
        bool taken;
        std::string cause;
    } cases[] = {
        {"a length past the format's",
         {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", body},
         true,
         accepts,
         small,
         false,
         "it announced 5000 bytes, more than a test file can hold (1000 bytes)."},
        {"a length past the free space",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100000000000000000\r\n\r\n", body},
         true,
         accepts,
         {1e18, "a huge file"},
         false,
         "bytes free on the disk of " + dir.string() + "."},
        {"no length, sending on past the format's", endless, false, accepts, small, false,
         "it sent more than a test file can hold (1000 bytes)."},
        {"no length, whole, with a check",
         {"HTTP/1.1 200 OK\r\n\r\n", body},
         true,
         refusesCut,
         {},
         true,
         ""},
        {"no length, cut, with a check",
         {"HTTP/1.1 200 OK\r\n\r\n", body.substr(0, 1500)},
         true,
         refusesCut,
         {},
         false,
         "it is cut short."},
        {"no length, no check",
         {"HTTP/1.1 200 OK\r\n\r\n", body},
         true,
         {},
         {},
         false,
         "did not say how long its reply is"},
        {"the right length, blank-less",
         {"HTTP/1.1 200 OK\r\nContent-Length:2000\r\n\r\n", body},
         true,
         {},
         {},
         true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because a case that succeeds leaves the downloaded body in
        // the file.
        std::ofstream(file, std::ios::trunc) << "old";
        host.shown.clear();
        Peer peer(Reply(c.reply), c.closes, 5);
        SocketRequest r;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(modWinsock::DownloadToFile(r, file.string(), peer.url("/Ruxa/Data/GetQuf"),
                                             c.check, c.format),
                  c.taken)
            << r.Error;
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(ReadFile(file), c.taken ? body : "old");
        // The folder must hold run.quf and nothing else, whether the download was taken or
        // refused.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "nothing left beside it";
        // A download that succeeds shows no message; the checks after this block are for refused
        // ones, which show exactly one.
        if (c.taken) {
            EXPECT_TRUE(host.shown.empty());
            continue;
        }
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].rfind(
                      "Transfer of " + file.string() + " from the unit at 127.0.0.1 failed: ", 0),
                  0u)
            << host.shown[0];
        EXPECT_NE(host.shown[0].find(c.cause), std::string::npos) << host.shown[0];
    }
    // Taken out before the local host object ends, since it was registered by address.
    modWinsock::SetHost(nullptr);
    fs::remove_all(dir);
}
