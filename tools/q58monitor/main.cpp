// q58-monitor: the Prometheus monitor on its own, until q58ctl carries it as `q58ctl monitor`.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "monitor/run_monitor.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("q58-monitor"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the status of the device list's receivers to Prometheus."));
    parser.addHelpOption();
    // The default is read from kDefaultMonitorListen by pointer and length, so the help text
    // follows it.
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port for HTTP (default %1).")
                                        .arg(QString::fromUtf8(q58::kDefaultMonitorListen.data(),
                                                               q58::kDefaultMonitorListen.size())),
                                    QStringLiteral("ADDR:PORT"));
    const QCommandLineOption deviceList(QStringLiteral("device-list"),
                                        QStringLiteral("The device list (default DeviceList.cfg)."),
                                        QStringLiteral("FILE"));
    parser.addOptions({listen, deviceList});
    // process answers --help and ends the program on unknown options, before any option is read.
    parser.process(app);

    // Each field keeps MonitorOptions' default unless its option is given.
    q58::MonitorOptions options;
    if (parser.isSet(listen)) {
        options.listen = parser.value(listen).toStdString();
    }
    if (parser.isSet(deviceList)) {
        options.deviceList = parser.value(deviceList).toStdString();
    }
    // Every log line goes to stderr with the program's prefix and is flushed at once.
    options.log = [](const std::string& line) {
        std::fprintf(stderr, "q58-monitor: %s\n", line.c_str());
        std::fflush(stderr);
    };
    // Exit codes: 0 when the monitor stopped, 2 for an unusable listen address, and 1 for every
    // other outcome.
    switch (q58::RunMonitor(options)) {
        case q58::MonitorOutcome::Stopped:
            return 0;
        case q58::MonitorOutcome::BadListenAddress:
            return 2;
        default:
            return 1;
    }
}
