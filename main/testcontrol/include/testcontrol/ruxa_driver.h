// frmRUXA: the driver of one Ruxa (or Ruxa Classic) unit, as a model without
// widgets. It talks to the unit's test server (port 2345) and web server
// (port 80) through modWinsock, keeps the continuous status and real-time
// streams, and stands in for the unit when the node simulates.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "testcontrol/fc_chan.h"
#include "testcontrol/http_client.h"
#include "testcontrol/node_driver.h"

#include <QElapsedTimer>

class QTimer;

namespace testcontrol {

class FCNode;

// What the driver takes from the program's settings.
struct RuxaSettings {
    int32_t TimeoutMs = 5000;  // the TestControl "Timeout" setting
    bool MaxMinStream = false; // workspace option "MaxMinStream"
    int32_t TestServerPort = 2345;
    int32_t WebServerPort = 80; // a simulator on loopback uses other ports
    std::function<std::string(const std::string&, const std::string&)> ParseKeyValue;
    // The program's settings, read at each use when given (else the values above).
    std::function<int32_t()> ReadTimeoutMs;
    std::function<bool()> ReadMaxMinStream;
    // Why a downloaded file (`written`, to be put in the place of `fileName`)
    // is not a data file of `type` ("QUF" or "QUV") as the program reads
    // them; empty when it is. The program opens it through its translators.
    std::function<std::string(const std::string& written, const std::string& fileName,
                              const std::string& type)>
        CheckDataFile;
};
RuxaSettings& RuxaConfig();
int32_t TimeoutSetting();
bool MaxMinSetting();
// Ports of a simulated unit from TZ_RUXA_TEST_PORT and TZ_RUXA_WEB_PORT.
void ConfigureRuxaFromEnvironment();

class frmRUXA : public RuxaDriver, public SocketOwner {
  public:
    explicit frmRUXA(FCNode& owner);
    ~frmRUXA() override;

    // Public values the node reads.
    std::string FileTypeChosen = "QUF";
    double RAMUsed_ = 0, RAMTotal_ = 100, PCCardUsed_ = 0, PCCardTotal_ = 100;
    std::string RunTime_;
    int32_t RunNumber_ = 0;
    int32_t ErrorCode_ = 0;
    std::string ErrorString_;

    // NodeDriver
    int16_t CurrentStatus() override { return status_; }
    std::string TestStatus(const vb::Variant& timeout) override;
    std::string TestInit() override;
    std::string TestStart(const std::string& runDesc, int16_t& runNum) override;
    std::string TestPreview() override;
    std::string TestStop() override;
    void EndTest() override;
    bool StartStream() override;
    void StopStream() override;
    bool Streaming() override;
    bool GetDataFile(const std::string& filename, int16_t run, bool testing) override;
    void FindPossibleTransfers() override;
    double RAMUsed() override { return RAMUsed_; }
    double RAMTotal() override { return RAMTotal_; }
    double PCCardUsed() override { return PCCardUsed_; }
    double PCCardTotal() override { return PCCardTotal_; }
    int32_t RunNumber() override { return RunNumber_; }
    std::string Concern() const override;
    bool StopUnconfirmed() const override { return stopUnconfirmed_; }
    bool RecordingWhenLastHeard() const override;

    // RuxaDriver
    bool StartContinuousStatus() override;
    void StopContinuousStatus() override;
    void setFileTypeChosen(const std::string& type) override { FileTypeChosen = type; }
    double DataFileSize(int16_t& run) override;
    std::string RunTime() override { return RunTime_; }
    int32_t ErrorCode() override { return ErrorCode_; }
    std::string ErrorString() override { return ErrorString_; }
    void WebCommand(const std::string& cmd) override;
    void WriteKeyWord(const std::string& key, const std::string& value) override;
    std::string ReadKeyWord(const std::string& key) override;
    std::string GetHardwareInfo() override;
    std::string GetYOLFileString() override;
    // Why the last GetYOLFileString gave no setup although the unit
    // answered, naming the unit; empty when it gave one or the unit has none.
    std::string SetupFailure() const override { return setupFailure_; }
    // The unit as messages name it: "the Ruxa unit <name> at <address>".
    std::string UnitName() const;
    std::string GetYOLFilename() override { return setupFileLong_; }
    void SetTrigger(int16_t index, bool value) override;
    bool GetTrigger(int16_t index) override;
    void SetTriggers(int16_t mask, int16_t value) override;
    int16_t GetTriggers() override;
    void ClearErrorFlags() override;
    void SetBaseTime() override { lastRecordTime_ = 0; }
    std::string StopClock() override;
    std::string StartClock() override;

    // Byte callbacks of the streams.
    int32_t ProcessBytes(std::span<const uint8_t> bytes) override;
    int32_t ProcessStatusBytes(std::span<const uint8_t> bytes) override;
    int32_t ProcessQuvBytes(std::span<const uint8_t> bytes) override;
    void SocketError(const std::string& description) override;
    void PeerClosed(SocketRequest& request) override;

    // Pieces the tests and the panel reach.
    std::string ParseStatus(const std::string& text);
    bool RunStopped() const { return runStopped_; }
    std::string ChannelList(int16_t mode);
    static std::string JoinWords(const std::string& text);
    static std::string TriggerList(int16_t mask, int16_t value);
    static std::string ParseHardwareInfo(const std::string& ip, const std::string& text);
    std::string LastReply() const { return lastReply_; }
    int64_t RecordsDecoded() const { return recordsDecoded_; }
    // Record kind (1 values, 3 value/min/max) and period, as a stream start sets them.
    void SetRealtimeFormat(int kind, int32_t periodMs, int32_t width);
    SocketRequest& Request(int index) { return ws_[std::size_t(index)]; }
    // The path a request is sent to (for tests of the exact bytes).
    std::string LastPath() const { return lastPath_; }
    // How long a stream may stay silent while the unit previews or records
    // before the driver asks whether the unit is still there (ms): five of
    // the unit's status lines (one a second), or five real-time records
    // where they come more slowly.
    int32_t SilenceBoundMs(int stream) const;

    // The Quv data stream (channels selected for stream 1) and the
    // real-time stream on their own, as the test panel starts them.
    void StartQuvStream();
    void StopQuvStream();
    bool StartRealtimeStream();
    void StopRealtimeStream();
    bool QuvStreamRuns() const { return !ws_[4].SocketClosed(); }
    void* QuvStreamHandle() const { return quvStream_; }
    FCNode& Node() { return node_; }
    // The driver's window (FCNode.Show), when the program has windows.
    void Show() override;
    void Unload() override;
    // The libquv handle behind a channel's 32-bit QuvChannel or QuvSpigot.
    void* QuvHandle(int32_t value) const;
    // Quv handles held now (stream, channels, spigots); 0 once all are freed.
    int32_t QuvHandlesHeld() const;
    std::string Version();
    // The panel's strip chart: the live view draws Quv blocks here instead of
    // storing them in the channels.
    bool LiveView = false;
    std::function<void()> ChartClear;
    std::function<void(const double* x, const double* y, uint32_t rows)> ChartPoints;

  private:
    TestControlHost& host();
    // The units told to be out of reach (the network's, shared by every
    // driver of a unit, the passing ones that read a unit's setup too).
    std::set<std::string>& unreachableUnits();
    std::string TestServerURL(const std::string& path) const;
    std::string WebServerURL(const std::string& path) const;
    std::string RequestText(const std::string& path);
    std::string SimulatedStatus() const;
    bool StartStatusStream();
    void StopStatusStream();
    bool StatusStreamRuns() const;
    int32_t KeepQuvHandle(void* handle);
    void FreeQuvChannel(FCChan& chan);
    void FreeQuvStream();
    bool AnySelected(int16_t mode) const;
    void StatusTick();
    void ScanTick();
    void ApplyStatusTimeout(const vb::Variant& timeout);
    // The unit's loss (ruxa_loss.cpp): a stream that ended or fell silent
    // while the unit ran is followed by one status request of its own, whose
    // answer the watch reads; no answer means the unit is lost. Until it
    // answers again it is asked every few seconds.
    void StreamEnded(SocketRequest& request);
    void CheckUnitAnswers();
    void ReadUnitAnswer();
    void UnitLost();
    void UnitAnswers(const std::string& reply);
    // After a status the unit answered: what its silence had held back (a
    // stop to send again, a run's end to process, the monitors to resume).
    void Answered(bool wasLost, bool stopWasUnconfirmed);
    void SendStopAgain();
    void StopUnconfirmedTold(int16_t confirmed);
    // A warning box, shown once the code that met the loss has returned.
    void Tell(const std::string& text);
    void DropStreams();
    bool Running() const { return runStarted_ || runPreview_; }
    bool Unsure() const { return lost_ || silent_ || unanswered_ || stopUnconfirmed_; }
    void Heard(int stream);
    bool CommandWaits() const;
    void Watch();
    void WatchTick();

    FCNode& node_;
    std::array<SocketRequest, 5> ws_;
    int16_t status_ = -1, previousStatus_ = -1;
    bool testInitialized_ = false, runStarted_ = false, runPreview_ = false;
    bool runStopped_ = false, continuousRequested_ = false;
    std::string setupFile_, setupFileLong_, lastReply_, lastPath_, setupFailure_;
    // Streams.
    bool streaming_ = false;
    int32_t width_ = 0;
    int kind_ = 1;
    int32_t periodMs_ = 0;
    double lastRecordTime_ = 0, baseTime_ = 0;
    int64_t consecutive_ = 0, recordsDecoded_ = 0;
    std::vector<std::string> statusKeys_;
    std::vector<std::shared_ptr<FCChan>> rtTargets_;
    // Scratch of one arrival's records: values, sentinel flags, times.
    std::vector<float> decoded_;
    std::vector<char> sentinel_;
    std::vector<double> times_;
    // Quv data stream: libquv context and stream, the next channel id, and
    // the handles channels hold by number (1-based; 0 none).
    void* quvContext_ = nullptr;
    void* quvStream_ = nullptr;
    int32_t nextQuvId_ = 0;
    std::vector<void*> quvHandles_;
    // Simulated unit.
    int simInit_ = 0, simStarted_ = 0, simPreview_ = 0, simRun_ = 0;
    double simRunTime_ = 0;
    bool simStreaming_ = false;
    int simPhase_ = 0;
    std::unique_ptr<QTimer> statusTimer_, scanTimer_;
    // The unit's loss: from the moment it stopped answering during a preview
    // or a recording until it answers a status request again; meanwhile its
    // sockets' failures are not reported one by one.
    bool lost_ = false, checkingLoss_ = false;
    SocketRequest probe_;
    // The watch over the streams of a running unit: when each last brought
    // bytes (by socket), the stream found silent (0 none), a status request
    // the running unit left unanswered, a stop it never confirmed, and when
    // it was last asked. Commands that wait on the unit hold it off.
    std::array<QElapsedTimer, 5> heard_;
    int silentStream_ = 0;
    bool silent_ = false, unanswered_ = false, stopUnconfirmed_ = false;
    // The stop is being sent again (its status answer is read there).
    bool resendingStop_ = false;
    // Warnings of this driver waiting for the user's OK.
    int telling_ = 0;
    QElapsedTimer sinceAsked_;
    int requesting_ = 0;
    // Test-server requests made, and their count when the check was sent.
    uint64_t requestsMade_ = 0, probeRequests_ = 0;
    std::string realtimeURL_;
    std::unique_ptr<QTimer> watch_;
};

// Installs the Ruxa driver factory in a network.
void InstallRuxaDriver(struct DriverFactories& factories);

// RuxaDiscovery: broadcasts "GET /serial" and gathers the answers until 2000 ms
// pass after the last datagram (never beyond `deadlineMs`). Returns the bind
// or send error, empty when the discovery ran.
struct DiscoveredUnit {
    std::string address, serial;
};
std::string DiscoverRuxas(const std::string& localIP, std::vector<DiscoveredUnit>& found,
                          const std::string& target = "255.255.255.255", int port = 7734,
                          int localPort = 7734, int quietMs = 2000, int deadlineMs = 10000);

} // namespace testcontrol
