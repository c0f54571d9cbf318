/*
 * Runs the monitor until a stop signal: parses the listen address, reads the device list into a
 * ReceiverMonitor, serves WriteMetricsText of its samples over HTTP, reads the list again when it
 * changes, and refreshes the ports and clock on a timer. The monitor, server, poll and timer are
 * locals of RunMonitor whose lambdas refer to one another by reference; declaring the monitor
 * first makes it outlive the others.
 */
#include "monitor/run_monitor.h"

#include <signal.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTimer>
#include <QtGlobal>
#include <charconv>
#include <cstdio>

#include "monitor/file_change_poll.h"
#include "monitor/metrics_server.h"
#include "monitor/metrics_text.h"
#include "monitor/receiver_monitor.h"
#include "platform/signal_pipe.h"

#ifndef Q58_MONITOR_VERSION
#define Q58_MONITOR_VERSION "unknown"
#endif

namespace q58 {
namespace {

// Accepts only plain decimal digits that fill the whole text: "9558x" stops short of the end,
// "70000" is above 65535, and from_chars takes no sign, so "-1" and "+1" fail.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string UrlHost(const ListenAddress& listen) {
    return listen.host.find(':') == std::string::npos ? listen.host : "[" + listen.host + "]";
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    // The last colon splits off the port, so "[::1]:9558" gives host "[::1]" and port 9558.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
    }
    const auto port = ParsePort(text.substr(colon + 1));
    QHostAddress address;
    const QString hostText = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
    if (!port || !address.setAddress(hostText)) {
        return std::nullopt;
    }
    // An IPv6 address needs its brackets, so that its own colons are not read as the port's.
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    // "::1:9558" would split into host "::1" and port 9558 and is refused here, as is a bracketed
    // IPv4 address.
    if (v6 != bracketed) {
        return std::nullopt;
    }
    return ListenAddress{hostText.toStdString(), *port};
}

MonitorOutcome RunMonitor(const MonitorOptions& options) {
    const auto log = [&](const std::string& line) {
        if (options.log) {
            options.log(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    };
    const std::optional<ListenAddress> listen = ParseListenAddress(options.listen);
    if (!listen) {
        log("not an address and port to listen on: " + options.listen +
            " (give ADDR:PORT with a numeric address, e.g. " + std::string(kDefaultMonitorListen) +
            ")");
        return MonitorOutcome::BadListenAddress;
    }

    ReceiverMonitor monitor(log);
    // Runs once at start and again on each change the poll sees; a failed read leaves the followed
    // receivers as they are.
    const auto readDeviceList = [&] {
        const std::optional<DeviceListFile> file = ReadDeviceListFile(options.deviceList);
        if (!file) {
            // A list that is missing or cut short for a moment must not end the watch.
            log("no usable device list at " + options.deviceList.string() +
                (monitor.receiverCount() != 0 ? "; keeping the receivers already followed"
                                              : "; waiting for one"));
            return;
        }
        monitor.ApplyDeviceList(file->devices);
        log("following " + std::to_string(monitor.receiverCount()) + " receiver(s) of " +
            options.deviceList.string());
    };
    readDeviceList();

    // Plain HTTP only: without plugin paths Qt cannot load its TLS backends, which would bring
    // in OpenSSL (4 MB of resident memory) for nothing, and it need not say that it has none.
    QCoreApplication::setLibraryPaths({});
    QLoggingCategory::setFilterRules(QStringLiteral("qt.network.ssl.warning=false"));
    const BuildInfo build{Q58_MONITOR_VERSION, qVersion()};
    // Each scrape samples the monitor afresh, with receivers in device list order.
    MetricsServer server([&] {
        const std::vector<ReceiverSample> receivers = monitor.Samples();
        const std::vector<PortSample> ports = monitor.PortSamples();
        return WriteMetricsText(receivers, ports, build);
    });
    // Listen returns the port actually bound, so a listen port of 0 is logged as the one the
    // system chose, and 0 means failure.
    const quint16 port =
        server.Listen(QHostAddress(QString::fromStdString(listen->host)), listen->port);
    if (port == 0) {
        log("cannot listen on " + options.listen + " for HTTP");
        return MonitorOutcome::ListenFailed;
    }
    log("serving metrics on http://" + UrlHost(*listen) + ":" + std::to_string(port) + "/metrics");

    FileChangePoll poll(options.deviceList, options.pollPeriod, readDeviceList);
    QTimer upkeep;
    QObject::connect(&upkeep, &QTimer::timeout, [&] { monitor.Refresh(); });
    // The same period drives the list poll, so busy status ports are retried and the clock is read
    // at that pace.
    upkeep.start(options.pollPeriod);

    QEventLoop loop;
    SignalPipe stopSignals;
    stopSignals.Install({SIGINT, SIGTERM}, [&](int) { loop.quit(); });
    loop.exec();
    log("stopped");
    return MonitorOutcome::Stopped;
}

}  // namespace q58
