// Application's web requests through the real stack: the type library calls
// Application, which drives the kernel's "KELO::HTTP" object against a
// loopback server; the kernel's progress and error messages come back
// through the callback window to the progress display and the UI services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "automation/type_library.h"
#include "fakes.h"
#include "loopback_http_server.h"
#include "tzwin32.h"

// The number of live handles, exported by keloapi for tests.
extern "C" int32_t keloapiLiveHandleCount(void);

namespace {

namespace fs = std::filesystem;
using vb::Variant;

// The seed is fixed, so each call gives the same bytes and a failure can be repeated. The unsigned
// 32-bit arithmetic wraps modulo 2^32, which the sequence relies on.
std::string payload() {
    // 200 kB that are not a repeated pattern, so a lost or doubled chunk shows.
    std::string bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is kept because the low bits of such a generator have short periods: its
        // lowest byte would repeat every 256 steps.
        bytes.push_back(char(x >> 24));
    }
    return bytes;
}

// Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty string,
// so a missing download shows up as a failed comparison.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int closedPort() {
    shell_test::LoopbackHttpServer probe({});
    return probe.port(); // nobody listens there once the probe is gone
}

class HttpRequestTest : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        start();
        session->RestoreSession("tester");
        // The window keeps a bare pointer to the session as its context, so it must be destroyed
        // while the session still exists; TearDown does that.
        window = TzCreateTextWindow(
            [](void* context, TzHwnd, const char* text) {
                return static_cast<shell::Session*>(context)->callbacks.OnCallbackText(text);
            },
            session.get());
        session->SetCallbackWindow(window);
        // Counted last, so that handles opened by the start of the session and by the window
        // belong to the baseline and only those a request leaves behind make a difference.
        liveHandles = keloapiLiveHandleCount();
    }
    void TearDown() override {
        // Each request deletes its object before it returns.
        EXPECT_EQ(keloapiLiveHandleCount(), liveHandles);
        // The session is told to forget the window before it is destroyed, so it never holds the
        // handle of a window that is gone.
        session->SetCallbackWindow(0);
        TzDestroyTextWindow(window);
    }
    // Members are found by name, as text, so a misspelt member fails when the test runs and not
    // when it is built.
    Variant call(const char* member, std::vector<Variant> args) {
        return automation::typeLibrary().invoke(*session->app, member,
                                                automation::InvokeKind::Method, args);
    }
    std::vector<std::string> progressShown() {
        std::vector<std::string> shown;
        for (auto& c : display.calls)
            if (c.rfind("show ", 0) == 0)
                shown.push_back(c);
        return shown;
    }

    // Members are initialised in the order they are declared: the server's pages are built from
    // these bytes, so they must stay above it.
    const std::string bytes = payload();
    shell_test::LoopbackHttpServer server{
        {{"/data.bin", bytes}, {"/text", "line one\r\nline two"}}};
    TzHwnd window = 0;
    int32_t liveHandles = 0;
};

TEST_F(HttpRequestTest, DownloadFileWritesTheBytesAndShowsProgress) {
    fs::path file = home / "data.bin";
    display.calls.clear();
    EXPECT_TRUE(call("DownloadFile", {Variant(file.string()), Variant(server.url("/data.bin"))})
                    .get<bool>());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 bytes of binary data.
    EXPECT_TRUE(readFile(file) == bytes);
    auto shown = progressShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "show Downloading " + server.url("/data.bin") + " 100");
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(HttpRequestTest, FailuresAnswerFalseWithOneErrorAndNoFile) {
    struct Case {
        const char* label;
        std::string url, reason;
    };
    std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/data.bin";
    for (const Case& c :
         {Case{"error status", server.url("/missing"), "404 Not Found"},
          Case{"refused connection", refused, refused.substr(7, refused.find('/', 7) - 7)}}) {
        SCOPED_TRACE(c.label);
        ui.shown.clear();
        fs::path file = home / "failed.bin";
        EXPECT_FALSE(call("DownloadFile", {Variant(file.string()), Variant(c.url)}).get<bool>());
        EXPECT_FALSE(fs::exists(file));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, shell::titleError);
        EXPECT_NE(ui.shown[0].text.find(c.reason), std::string::npos) << ui.shown[0].text;
    }
    // Nothing but the file itself is left in the folder.
    for (auto& entry : fs::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().rfind(".http", 0), std::string::npos)
            << entry.path();
}

TEST_F(HttpRequestTest, UploadFileToRuxaSendsTheFileBytes) {
    fs::path file = home / "setup.bin";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the upload reads it.
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_TRUE(call("UploadFileToRuxa", {Variant(file.string()), Variant(server.url("/upload"))})
                    .get<bool>());
    EXPECT_TRUE(server.posted() == bytes);

    ui.shown.clear();
    EXPECT_FALSE(call("UploadFileToRuxa",
                      {Variant((home / "absent.bin").string()), Variant(server.url("/upload"))})
                     .get<bool>());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, shell::titleError);
}

TEST_F(HttpRequestTest, OpenURLperlAnswersTheTextAndClosesProgress) {
    display.calls.clear();
    EXPECT_EQ(call("OpenURLperl", {Variant(server.url("/text"))}).get<std::string>(),
              "line one\r\nline two");
    ASSERT_FALSE(display.calls.empty());
    // The display must be closed after a failed request as well as after a good one, or it would
    // stay on the screen.
    EXPECT_EQ(display.calls.back(), "close");
    EXPECT_FALSE(display.visible);

    ui.shown.clear();
    EXPECT_EQ(call("OpenURLperl", {Variant(server.url("/missing"))}).get<std::string>(), "");
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(display.calls.back(), "close");
}

TEST_F(HttpRequestTest, OpenURLReadsTheBodyOnTheMainWindowsSocket) {
    EXPECT_EQ(call("OpenURL", {Variant(server.url("/text"))}).get<std::string>(),
              "line one\r\nline two");
    EXPECT_EQ(call("OpenURL", {Variant(server.url("/missing"))}).get<std::string>(), "");
    EXPECT_EQ(call("OpenURL", {Variant("http://127.0.0.1:" + std::to_string(closedPort()) + "/")})
                  .get<std::string>(),
              "");
}

} // namespace
