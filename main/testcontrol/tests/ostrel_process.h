// Starts sim/ostrel on a socket of its own in a temporary folder and stops
// it again; its log holds every line the server received.
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

class OstrelProcess {
  public:
    explicit OstrelProcess(QStringList extra = {}) { start(extra); }
    ~OstrelProcess() { stop(); }

    void start(QStringList extra = {}) {
        QStringList args = {"--socket", QString::fromStdString(socket()), "--log",
                            dir_.filePath("ostrel.log")};
        args += extra;
        process_.start(OSTREL_SIM, args);
        process_.waitForStarted(5000);
        process_.waitForReadyRead(5000); // "ready"
    }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }
    bool waitForExit() { return process_.waitForFinished(5000); }

    std::string socket() const { return dir_.filePath("ovixserver.sock").toStdString(); }
    QString dir() const { return dir_.path(); }

    // Lines the server logged, read afresh each call.
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        QFile f(dir_.filePath("ostrel.log"));
        if (!f.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        return lines;
    }
    void clearLog() const { QFile::remove(dir_.filePath("ostrel.log")); }

  private:
    QTemporaryDir dir_;
    QProcess process_;
};
