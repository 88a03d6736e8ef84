#include "services/file_looks.h"

#include <QCoreApplication>
#include <QProcess>

namespace shell {

void AbandonProcess(std::unique_ptr<QProcess> process) {
    if (!process)
        return;
    QObject::disconnect(process.get(), nullptr, nullptr, nullptr);
    process->kill();
    // Killed, it ends at once: it is waited for here, so that none is left
    // running for the program's end to destroy (which Qt tells on the
    // console).
    if (process->state() == QProcess::NotRunning || process->waitForFinished(2000))
        return;
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    // One that has not ended when the program does goes with the application.
    if (QCoreApplication* application = QCoreApplication::instance())
        running->setParent(application);
}

FileLooks::FileLooks(std::string kernelPackages) : packages_(std::move(kernelPackages)) {}

FileLooks::~FileLooks() {
    Cancel();
}

void FileLooks::Cancel() {
    AbandonProcess(std::move(process_));
    answer_ = nullptr;
}

bool FileLooks::Look(const std::vector<std::string>& paths, Answer answer) {
    if (process_)
        return false;
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process_.get(), &QProcess::finished, this, [this] { finished(); });
    QObject::connect(process_.get(), &QProcess::errorOccurred, this,
                     [this](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             finished();
                     });
    paths_ = paths;
    answer_ = std::move(answer);
    // The paths come in on standard input, each ended by a NUL; each answer
    // goes out the same way, in their order.
    process_->start("perl", {"-I" + QString::fromLocal8Bit(packages_), "-MKELO::FileIdentity", "-0",
                             "-ne", "chomp; print KELO::FileIdentity::of($_), qq(\\0)"});
    QByteArray names;
    for (const std::string& path : paths) {
        names.append(path.data(), qsizetype(path.size()));
        names.append('\0');
    }
    process_->write(names);
    process_->closeWriteChannel();
    return true;
}

void FileLooks::finished() {
    if (!process_)
        return;
    const bool whole = process_->error() != QProcess::FailedToStart &&
                       process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    const QByteArray bytes = process_->readAllStandardOutput();
    // It is in its own signal: it goes once the event loop has left it.
    QObject::disconnect(process_.get(), nullptr, this, nullptr);
    process_.release()->deleteLater();
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (!whole || !answer)
        return;
    std::map<std::string, std::string> identities;
    std::size_t at = 0;
    for (const std::string& path : paths_) {
        const qsizetype end = bytes.indexOf('\0', qsizetype(at));
        if (end < 0)
            return;
        identities[path] = bytes.mid(qsizetype(at), end - qsizetype(at)).toStdString();
        at = std::size_t(end) + 1;
    }
    if (at != std::size_t(bytes.size()))
        return;
    answer(identities);
}

} // namespace shell
