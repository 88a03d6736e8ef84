#include "units.h"

#include "translator_driver.h"

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ini_xml.h"
#include "testcontrol/ovix_driver.h"
#include "testcontrol/ovix_server.h"
#include "testcontrol/ruxa_driver.h"
#include "testcontrol/xml_document.h"
#include "tzwin32/user_only.h"

#include <QCoreApplication>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace fuzzing {

namespace {

// The sockets and timers of the drivers want an application object.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// A host that keeps quiet: messages and progress go nowhere.
struct QuietHost : testcontrol::TestControlHost {};

// Counts the live arrays the server's calls deliver.
class CountingOvixDriver : public testcontrol::OvixNodeDriver {
  public:
    using OvixNodeDriver::OvixNodeDriver;
    std::string ProcessArray(const std::vector<double>& values) override {
        std::string answer = OvixNodeDriver::ProcessArray(values);
        ++arrays;
        return answer;
    }
    int64_t arrays = 0;
};

// A decoder must never claim more bytes than it was offered.
void checkUsed(int32_t used, size_t offered) {
    if (used < 0 || size_t(used) > offered)
        std::abort();
}

// Feeds bytes to a decoder in pieces, as arrivals from a socket: what the
// decoder leaves stays for the next arrival.
template <typename Decode> void arrive(std::span<const uint8_t> bytes, Decode decode) {
    std::vector<uint8_t> pending;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t piece = std::min<size_t>(1 + bytes[at] % 97, bytes.size() - at);
        pending.insert(pending.end(), bytes.begin() + long(at), bytes.begin() + long(at + piece));
        at += piece;
        int32_t used = decode(std::span<const uint8_t>(pending.data(), pending.size()));
        checkUsed(used, pending.size());
        pending.erase(pending.begin(), pending.begin() + used);
    }
}

} // namespace

bool runSetupInput(const uint8_t* data, size_t size) {
    using namespace testcontrol;
    std::string text(reinterpret_cast<const char*>(data), size);

    // INI -> XML -> INI keeps every section, key and value, so a second round
    // gives the same text again.
    XMLDoc doc;
    if (doc.LoadXML(ConvertINIToXML("TCNSetup", text))) {
        std::string once = ConvertXMLToINI(doc);
        XMLDoc again;
        if (!again.LoadXML(ConvertINIToXML("TCNSetup", once)) || ConvertXMLToINI(again) != once)
            std::abort();
    }
    // The bytes as a document of their own.
    XMLDoc xml;
    if (xml.LoadXML(text))
        ConvertXMLToINI(xml);

    // The bytes as a setup file, read into a network.
    static const std::string path = scratchFolder() + "/setup.tcn";
    writeFile(path, data, size);
    QuietHost host;
    auto net = std::make_shared<FCNodesCollection>();
    net->Host = &host;
    const bool loaded = net->LoadSetup(path) && net->Count() > 0;
    // Saved again as the user's Save does: the program's sections written
    // anew from what was read.
    if (loaded)
        net->SaveSetup(scratchFolder() + "/saved.tcn");
    return loaded;
}

bool runRuxaStreamInput(const uint8_t* data, size_t size) {
    using namespace testcontrol;
    if (size < 2)
        return false;
    ensureApplication();
    int channels = data[0] & 15;
    int kind = data[0] & 16 ? 3 : 1;
    // The unit may send frames wider or narrower than the channels asked for.
    int width = std::max(0, channels + ((data[0] >> 5) & 3) - 1);
    std::span<const uint8_t> rest(data + 2, size - 2);
    size_t split = rest.size() * data[1] / 255;

    auto net = std::make_shared<FCNodesCollection>();
    QuietHost host;
    net->Host = &host;
    auto node = net->Add(fcruxa);
    node->IP = "127.0.0.1";
    for (int i = 0; i < channels; ++i) {
        auto c = node->RTChans()->Add();
        c->ChanName = "ch" + std::to_string(i + 1);
        c->setBufSize(64);
        c->setStreamSelected(0, true);
    }
    frmRUXA driver(*node);
    driver.SetRealtimeFormat(kind, 10, width);
    arrive(rest.first(split),
           [&](std::span<const uint8_t> bytes) { return driver.ProcessStatusBytes(bytes); });
    arrive(rest.subspan(split),
           [&](std::span<const uint8_t> bytes) { return driver.ProcessBytes(bytes); });
    return driver.RecordsDecoded() > 0 && driver.CurrentStatus() >= 0;
}

bool runOvixStreamInput(const uint8_t* data, size_t size) {
    using namespace testcontrol;
    ensureApplication();
    // The server's side: a local socket that sends the bytes, then reads
    // whatever the program says until it hangs up.
    static const std::string path = scratchFolder() + "/ovix.sock";
    static const int listener = [] {
        std::string error;
        int fd = tzwin32::ListenPrivate(path, error);
        if (fd < 0)
            std::abort();
        return fd;
    }();
    std::thread serverSide([&] {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1)
            return;
        int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        for (size_t at = 0; at < size;) {
            ssize_t n = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += size_t(n);
        }
        ::shutdown(fd, SHUT_WR);
        char sink[4096];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        ::close(fd);
    });
    bool delivered = false;
    {
        OvixServerConnection server;
        server.serverName = path;
        server.replyTimeoutMs = 2000;
        server.maxBusyPolls = 16;
        server.hooks.wait = [](int32_t) {};
        server.hooks.message = [](const std::string&) {};
        server.hooks.callbackBox = [](const std::string& text) { return !text.empty(); };
        auto net = std::make_shared<FCNodesCollection>();
        QuietHost host;
        net->Host = &host;
        auto node = net->Add(fcOvix);
        node->NodeName = node->IP = "ovix1";
        if (server.ConnectServer()) {
            CountingOvixDriver driver(*node, server);
            driver.ChannelMap();
            // A live monitor gives the mapped channels their buffers.
            for (const auto& chan : node->RTChans()->items())
                chan->setBufSize(64);
            driver.StartStream();
            server.ServePending();
            driver.RefreshStatus();
            server.RemoveCallback(&driver);
            delivered = driver.arrays > 0 && node->RTChans()->Count() > 0;
        }
        server.DisconnectServer();
    }
    serverSide.join();
    return delivered;
}

} // namespace fuzzing
