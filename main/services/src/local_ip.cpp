/*
 * Keeps a list of this machine's IPv4 addresses, read by a one-based index. EnumerateLocalIPs
 * empties list_, asks its source for the addresses and fills the list again, or tells the report
 * callback why it could not. LocalIPByIndex only reads that list, so after a failed enumeration it
 * gives "" for every index.
 */
#include "services/local_ip.h"

#include <unistd.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>
#include <cerrno>

namespace shell {

HostAddresses SystemAddressSource::lookUp() {
    HostAddresses found;
    char name[256] = {};
    // The name itself goes unused; a failure here ends the look-up and carries errno to the
    // report.
    if (::gethostname(name, sizeof name - 1) != 0) {
        found.nameRead = false;
        found.errorCode = errno;
        return found;
    }
    // The interfaces, not the resolution of the name: on Linux the host name
    // usually resolves to a loopback address only.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        found.addresses.push_back(a.toString().toStdString());
    return found;
}

namespace {

// Four decimal numbers of 0 to 255 joined by ".".
bool isIPv4(const std::string& text) {
    QHostAddress a;
    // The text must equal its own printed form, so another spelling of the same address is
    // refused.
    return a.setAddress(QString::fromStdString(text)) &&
           a.protocol() == QAbstractSocket::IPv4Protocol && a.toString().toStdString() == text;
}

bool isLoopback(const std::string& text) {
    return QHostAddress(QString::fromStdString(text)).isLoopback();
}

} // namespace

LocalIPs::LocalIPs(std::function<void(const std::string&)> report)
    : report_(std::move(report)), source_(std::make_shared<SystemAddressSource>()) {}

void LocalIPs::EnumerateLocalIPs() {
    list_.clear();
    HostAddresses host = source_->lookUp();
    if (!host.nameRead) {
        report_("Windows Sockets Error " + std::to_string(host.errorCode));
        return;
    }
    std::vector<std::string> outside, loopback;
    for (const std::string& a : host.addresses) {
        if (!isIPv4(a))
            continue;
        auto& into = isLoopback(a) ? loopback : outside;
        if (std::find(into.begin(), into.end(), a) == into.end())
            into.push_back(a);
    }
    if (outside.empty() && loopback.empty()) {
        report_("Winsock.dll is Not responding.");
        return;
    }
    // Loopback counts only when nothing else was found: one loopback and two outside addresses
    // leave the two, at indexes 1 and 2.
    list_ = outside.empty() ? loopback : outside;
}

std::string LocalIPs::LocalIPByIndex(int32_t index) const {
    if (index < 1 || index > int32_t(list_.size()))
        return "";
    return list_[std::size_t(index - 1)];
}

} // namespace shell
