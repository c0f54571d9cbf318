#pragma once

// `q58ctl monitor` as a process of the test's own, on a port of its choosing, with the status
// ports' lock in the test's directory so that nothing else on the host gets in its way.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <chrono>
#include <filesystem>

#include "support/event_pump.h"

namespace q58::test {

class MonitorProcess {
public:
    MonitorProcess() { process_.setProcessChannelMode(QProcess::SeparateChannels); }
    ~MonitorProcess() { Stop(); }
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    // Runs the monitor on the data directory; false when it did not say where it serves.
    bool Start(const std::filesystem::path& dataDir, const std::filesystem::path& lockDir,
               const QString& listen = QStringLiteral("127.0.0.1:0")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("Q58_LOCK_DIR"),
                           QString::fromStdString(lockDir.string()));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(Q58_CTL_PATH),
                       {QStringLiteral("monitor"), QStringLiteral("--listen"), listen,
                        QStringLiteral("--data-dir"), QString::fromStdString(dataDir.string())});
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        const QRegularExpression serving(
            QStringLiteral("serving metrics on http://127.0.0.1:(\\d+)/"));
        PumpEventsUntil(
            [&] {
                Read();
                const auto match = serving.match(QString::fromUtf8(said_));
                if (match.hasMatch()) {
                    port_ = match.captured(1).toUShort();
                }
                return port_ != 0 || process_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(10));
        return port_ != 0;
    }

    // Waits for it to end by itself; false when it is still running after the limit.
    bool WaitForExit(int milliseconds = 5000) {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(milliseconds);
    }

    void Stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }

    // Everything it said on standard error so far.
    const QByteArray& Read() {
        said_ += process_.readAllStandardError();
        return said_;
    }
    QProcess& process() { return process_; }
    quint16 port() const { return port_; }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }

private:
    QProcess process_;
    QByteArray said_;
    quint16 port_ = 0;
};

}  // namespace q58::test
