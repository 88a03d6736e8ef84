// ostrel_sim: stands in for the Ostrel program and its automation server
// "OvixServer". It keeps a few simulated field computers and answers the
// command texts the program sends, with the busy protocol and the calls back
// into the program. The line protocol is in README.md.
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "testcontrol/ovix_wire.h"
#include "tzwin32/user_only.h"

namespace {

using testcontrol::ovixwire::Escape;
using testcontrol::ovixwire::JoinFields;
using testcontrol::ovixwire::SplitAt;
using testcontrol::ovixwire::SplitWord;
using testcontrol::ovixwire::Unescape;

// State of one simulated field computer. The defaults describe a unit nobody has touched yet, and
// RESET puts a unit back to them.
struct Unit {
    int status = 7; // ONLINE
    int run = 0;
    int testInitialized = 0;
    double ramUsed = 0, ramTotal = 1024, flashUsed = 0, flashTotal = 4096;
};

// Settings from the command line, fixed once the server is built. An empty `dieOn` means no
// command ends the process, and an empty `log` turns logging off.
struct Options {
    QString socket, log;
    std::string version = "v2.1.4";
    int busyPolls = 2;
    std::string dieOn;
    int chans = 2;
    std::string resetReply = "True", uploadReply = "TRUE";
};

// Serves one program at a time from the Qt event loop, so no locking is needed. Units, the chosen
// node and a deferred result outlive a connection, while callbacks and the live stream end with
// it.
class Server : public QObject {
  public:
    explicit Server(Options options) : options_(std::move(options)) {
        connect(&server_, &QLocalServer::newConnection, this, &Server::accept);
        connect(&streamTimer_, &QTimer::timeout, this, [this] { sendLiveValues(); });
    }

    // Listens at `path`, in a folder of the user's own.
    bool listen(const std::string& path, std::string& error) {
        // A descriptor that is already listening is handed to Qt, instead of letting QLocalServer
        // create the socket from a name.
        int listener = tzwin32::ListenPrivate(path, error);
        if (listener < 0)
            return false;
        // Until Qt has accepted the descriptor it is still ours, so the failure path must close
        // it.
        if (!server_.listen(listener)) {
            ::close(listener);
            error = server_.errorString().toStdString();
            return false;
        }
        return true;
    }

  private:
    void accept() {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            // Serves the user it runs as, no other account: not a line of a
            // stranger's is read or answered.
            std::string stranger = tzwin32::PeerProblem(int(s->socketDescriptor()));
            if (!stranger.empty())
                log("REFUSED a program that " + stranger);
            // A further program is dropped at once, not queued. The socket must be deleted here
            // because it would otherwise live as long as the server object.
            if (client_ || !stranger.empty()) { // one program at a time
                s->abort();
                s->deleteLater();
                continue;
            }
            client_ = s;
            connect(s, &QLocalSocket::readyRead, this, &Server::readLines);
            // The registered ids belong to the connection that sent them and must not be called on
            // the next one. `deleteLater` is needed since the signal comes from the socket itself.
            connect(s, &QLocalSocket::disconnected, this, [this, s] {
                if (client_ == s)
                    client_ = nullptr;
                callbacks_.clear();
                streamTimer_.stop();
                s->deleteLater();
            });
        }
    }

    void log(const std::string& line) {
        if (options_.log.isEmpty())
            return;
        // Opened and closed for each line, so a command is already in the file when `--die-on`
        // ends the process without any cleanup.
        QFile f(options_.log);
        if (f.open(QIODevice::Append))
            f.write(QByteArray::fromStdString(line + "\n"));
    }

    // Does nothing without a program connected, so timers may call it at any time. The newline
    // added here ends the message.
    void send(const std::string& line) {
        if (client_)
            client_->write(QByteArray::fromStdString(line + "\n"));
    }

    void readLines() {
        // `client_` is tested again each round because handling CLOSE can disconnect and null it
        // inside the loop. An incomplete line stays buffered until more data arrives.
        while (client_ && client_->canReadLine()) {
            std::string line = client_->readLine().toStdString();
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            handle(line);
        }
    }

    // CMD, CALLBACK, CLOSE and unknown kinds get one REPLY each. ANSWER and ERROR are the
    // program's responses to our CALL lines and are only logged; replying to them would put the
    // exchange out of step.
    void handle(const std::string& line) {
        std::string kind, rest;
        SplitWord(line, kind, rest);
        if (kind == "CMD") {
            std::string text = Unescape(rest);
            log("CMD " + text);
            std::string word, arg;
            SplitWord(text, word, arg);
            // Only the first word is compared, after logging and before any reply, so the program
            // sees the connection drop while it waits.
            if (!options_.dieOn.empty() && word == options_.dieOn)
                std::_Exit(3); // a server that goes away mid-command
            // `command` runs first, so CALL and MESSAGE lines it sends during a BUSY poll go out
            // ahead of this REPLY.
            send("REPLY " + Escape(command(word, arg, text)));
        } else if (kind == "CALLBACK") {
            std::string id, name;
            SplitWord(rest, id, name);
            log("CALLBACK " + Unescape(name));
            // A name can hold several ids, and each is called in order of registration.
            // Registering the same id twice makes it called twice.
            callbacks_[Unescape(name)].push_back(id);
            send("REPLY ");
        } else if (kind == "CLOSE") {
            log("CLOSE");
            send("REPLY ");
            client_->flush();
            // This can run the disconnected handler, which nulls `client_`, so nothing may use the
            // pointer afterwards.
            client_->disconnectFromServer();
        } else if (kind == "ANSWER" || kind == "ERROR") {
            log(kind + " " + Unescape(rest));
        } else {
            send("REPLY Unknown message: " + Escape(kind));
        }
    }

    // The unit of the node last chosen with NODE, created with its defaults on first use. There is
    // no list of known nodes: any name works.
    Unit& unit() { return units_[node_]; }

    std::string status() {
        Unit& u = unit();
        char text[256];
        // `%g` keeps whole figures short, 128 prints as "128", but gives six significant digits,
        // so 1234567 comes out as 1.23457e+06.
        std::snprintf(text, sizeof text,
                      "Status=%d, Run=%d, TestInitialized=%d, RAMUsed=%g, RAMTotal=%g, "
                      "FLASHSectorsUsed=%g, FLASHSectorsTotal=%g",
                      u.status, u.run, u.testInitialized, u.ramUsed, u.ramTotal, u.flashUsed,
                      u.flashTotal);
        return text;
    }

    // Starts a deferred command: "BUSY" now, the result after the polls.
    std::string busy(std::string result) {
        // With two polls the sequence is BUSY as the reply, then TRUE, TRUE and FALSE to the
        // polls, then RESULT fetches the text. There is one slot, so a second deferred command
        // replaces the first one's result and count.
        busyLeft_ = options_.busyPolls;
        deferred_ = std::move(result);
        return "BUSY";
    }

    // Returns the reply text; an empty string is still sent as a reply. Words are matched exactly,
    // case included, and `text` serves only the unknown-command answer.
    std::string command(const std::string& word, const std::string& arg, const std::string& text) {
        if (word == "VERSION")
            return options_.version;
        if (word == "NODE") {
            node_ = arg;
            return "";
        }
        if (word == "TazmeroCallback") {
            callbackBox_ = arg;
            return "";
        }
        if (word == "STATUS")
            return status();
        if (word == "INIT") {
            // The state changes at once; only the result is deferred. A STATUS sent between the
            // polls already shows the initialized unit.
            unit().status = 0;
            unit().testInitialized = 1;
            return busy("");
        }
        if (word == "NEWRUN") {
            unit().status = 1;
            unit().run += 1;
            // Each run takes 128 until memory is full: from 0 of 1024 the eighth run reaches 1024
            // and later ones stay there.
            unit().ramUsed = std::min(unit().ramTotal, unit().ramUsed + 128);
            return "";
        }
        if (word == "PREVIEW") {
            unit().status = 9;
            return "";
        }
        if (word == "STOP") {
            unit().status = 3;
            return "";
        }
        if (word == "ENDTEST") {
            unit().status = 7;
            unit().testInitialized = 0;
            return "";
        }
        if (word == "RESET") {
            // Run number and memory figures go back too, whatever text `--reset-reply` makes the
            // command answer.
            unit() = Unit();
            return options_.resetReply;
        }
        if (word == "UPLOAD")
            return busy(arg.empty() ? "FALSE" : options_.uploadReply);
        if (word == "RTCHAN")
            return channels();
        if (word == "RTSTREAM") {
            // Starting a running timer restarts it, so repeating RTSTREAM does not double the
            // stream.
            streamTimer_.start(100);
            return "";
        }
        if (word == "RTSTREAMOFF") {
            streamTimer_.stop();
            return "";
        }
        if (word == "BUSY") {
            if (busyLeft_ <= 0)
                return "FALSE";
            // Counted down before the calls back, so the message gives the polls left after this
            // one: 1, then 0, for a count of two.
            --busyLeft_;
            callDuringWait();
            return "TRUE";
        }
        if (word == "RESULT") {
            // Handed out once; a second RESULT gets an empty text. The poll count is not consulted
            // here.
            std::string result = deferred_;
            deferred_.clear();
            return result;
        }
        if (word == "ECHO") // answers its argument as it stands
            return arg;
        if (word == "SIMSET") // tests set a unit's figures: SIMSET Status=5, Run=3
            return simset(arg);
        if (word == "SIMCALL") // tests: SIMCALL <name> <method> <arguments, tab-separated>
            return simcall(arg);
        // Accepted with an empty reply and no change of state.
        static const char* silent[] = {"HIDE",    "SHOW",   "STAYOPEN", "LOGIN",
                                       "MAINWND", "LOGOUT", "LDINI",    "RELOAD"};
        for (const char* s : silent)
            if (word == s)
                return "";
        return "Unknown command: " + text;
    }

    // For one channel the text is "NumChans=1, Chan1=SG1, Units1=ue, Min1=-1000, Max1=1000"; the
    // range grows by 1000 with each channel number.
    std::string channels() const {
        std::string text = "NumChans=" + std::to_string(options_.chans);
        for (int i = 1; i <= options_.chans; ++i) {
            std::string n = std::to_string(i);
            text += ", Chan" + n + "=SG" + n + ", Units" + n + "=ue, Min" + n + "=-" +
                    std::to_string(1000 * i) + ", Max" + n + "=" + std::to_string(1000 * i);
        }
        return text;
    }

    // Pairs are applied from left to right. A bad one gives FALSE, but those before it have
    // already taken effect.
    std::string simset(const std::string& arg) {
        Unit& u = unit();
        std::map<std::string, double*> doubles = {{"RAMUsed", &u.ramUsed},
                                                  {"RAMTotal", &u.ramTotal},
                                                  {"FLASHSectorsUsed", &u.flashUsed},
                                                  {"FLASHSectorsTotal", &u.flashTotal}};
        std::map<std::string, int*> ints = {
            {"Status", &u.status}, {"Run", &u.run}, {"TestInitialized", &u.testInitialized}};
        std::size_t at = 0;
        while (at < arg.size()) {
            std::size_t comma = arg.find(',', at);
            std::string pair =
                arg.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            // Moves past the comma, or to the end to stop the loop. In "Status=5, Run=3" the comma
            // is at 8, so the next pair starts at 9 with a blank, which is stripped below.
            at = comma == std::string::npos ? arg.size() : comma + 1;
            while (!pair.empty() && pair.front() == ' ')
                pair.erase(0, 1);
            std::size_t eq = pair.find('=');
            if (eq == std::string::npos)
                return "FALSE";
            std::string key = pair.substr(0, eq);
            // Text that is no number counts as 0, and the integer fields drop the fraction, so
            // Run=3.7 stores 3.
            double value = std::atof(pair.c_str() + eq + 1);
            if (auto d = doubles.find(key); d != doubles.end())
                *d->second = value;
            else if (auto i = ints.find(key); i != ints.end())
                *i->second = int(value);
            else
                return "FALSE";
        }
        return "TRUE";
    }

    // Calls a method of every object registered under a name, as the real
    // server does on its own: after the reply, while the program does
    // something else (idles, sleeps in a script).
    std::string simcall(const std::string& arg) {
        std::string name, call, method, arguments;
        // Two splits take off the name and the method; what remains, blanks included, is the
        // argument text.
        SplitWord(arg, name, call);
        SplitWord(call, method, arguments);
        if (method.empty() || callbacks_[name].empty())
            return "FALSE";
        // The command's text came unescaped: its tabs separate the arguments.
        std::string tail = arguments.empty() ? "" : " " + JoinFields(SplitAt(arguments, '\t'));
        // The zero timer fires only once control is back in the event loop, after the TRUE reply
        // is written. The lambda holds its own copy of the line, so later changes to the
        // registrations don't matter.
        for (const std::string& id : callbacks_[name])
            QTimer::singleShot(0, this, [this, line = "CALL " + id + " " + method + tail] {
                log("SENT " + line);
                send(line);
            });
        return "TRUE";
    }

    // While the program polls, the server checks it is still there, writes
    // to its callback box and hands live values to the registered nodes.
    void callDuringWait() {
        for (const std::string& id : callbacks_["Tazmero"])
            send("CALL " + id + " AreYouThere");
        // The box name only switches this message on; it is not part of the text.
        if (!callbackBox_.empty())
            send("MESSAGE " + Escape("Callback=MESSAGE,Type=STATUS,Message=Ostrel: node " + node_ +
                                     " working (" + std::to_string(busyLeft_) + " polls to go)"));
        sendLiveValues();
    }

    // Used by both the stream timer and the BUSY polls, which share `tick_`, so either one moves
    // the values on.
    void sendLiveValues() {
        ++tick_;
        for (const std::string& id : callbacks_["NODE"]) {
            std::string line = "CALL " + id + " ProcessArray";
            // Three numbers per channel, the last one cycling over five ticks: channel 2 at tick 7
            // sends "20 -20 4".
            for (int k = 1; k <= options_.chans; ++k) {
                line += " " + std::to_string(10 * k) + " " + std::to_string(-10 * k) + " " +
                        std::to_string(k + tick_ % 5);
            }
            send(line);
        }
    }

    Options options_;
    QLocalServer server_;
    // Null while no program is connected, which is what lets `accept` take the next one.
    QLocalSocket* client_ = nullptr;
    QTimer streamTimer_;
    std::map<std::string, Unit> units_;
    std::map<std::string, std::vector<std::string>> callbacks_;
    std::string node_, callbackBox_, deferred_;
    int busyLeft_ = 0;
    long tick_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    QStringList args = app.arguments();
    // Arguments are read as key and value pairs; the bound keeps `args[i + 1]` in range.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == "--socket")
            options.socket = value;
        else if (key == "--log")
            options.log = value;
        else if (key == "--version")
            options.version = value.toStdString();
        else if (key == "--busy-polls")
            options.busyPolls = value.toInt();
        else if (key == "--die-on")
            options.dieOn = value.toStdString();
        else if (key == "--reset-reply")
            options.resetReply = value.toStdString();
        else if (key == "--upload-reply")
            options.uploadReply = value.toStdString();
        else if (key == "--chans")
            options.chans = value.toInt();
        else {
            std::fprintf(stderr, "ostrel_sim: unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (options.socket.isEmpty())
        options.socket = "OvixServer";
    std::string path, error;
    // The server takes a copy of the options, so they must be complete by now.
    Server server(options);
    // `path` is filled by the first call and used by the second, which runs only if the first
    // succeeded.
    if (!tzwin32::PrivatePath(options.socket.toStdString(), path, error) ||
        !server.listen(path, error)) {
        std::fprintf(stderr, "ostrel_sim: cannot listen on %s: %s\n", qPrintable(options.socket),
                     error.c_str());
        return 1;
    }
    // Printed only once the socket is listening, so whoever started the process can wait for it
    // before connecting. The flush matters when stdout is a pipe and therefore buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
