#pragma once

// q58ctl run as a real process, with a data directory, a lock directory and a store of the
// test's own, so that it never meets the host's console or files.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <vector>

#include "formats/device_list.h"
#include "support/temp_dir.h"

namespace q58::test {

struct CtlResult {
    int exitCode = -1;
    std::string out;
    std::string err;

    // Standard output as the one JSON object --json prints; empty when it is not one.
    QJsonObject json() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }
};

class CtlProcessTest : public ::testing::Test {
protected:
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("Q58_LOCK_DIR", QString::fromStdString(locks_.path().string()));
        environment.insert("Q58_STORE_PATH",
                           QString::fromStdString((store_ / "registry.sqlite3").string()));
        // Never the user's own data directory, whatever a test forgets to pass.
        environment.insert("XDG_DATA_HOME", QString::fromStdString((data_ / "xdg").string()));
        return environment;
    }

    // The arguments after the command get --data-dir; bounded in time.
    CtlResult Run(const QStringList& arguments,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
        QProcess process;
        Start(process, arguments);
        CtlResult result;
        EXPECT_TRUE(process.waitForFinished(static_cast<int>(timeout.count())))
            << arguments.join(' ').toStdString();
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    void Start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(Environment());
        QStringList withData = arguments;
        withData << "--data-dir" << QString::fromStdString(data_.path().string());
        if (netns_.empty()) {
            process.start(Q58_CTL_PATH, withData);
        } else {
            process.start(
                "ip", QStringList{"netns", "exec", QString::fromStdString(netns_), Q58_CTL_PATH} +
                          withData);
        }
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // From now on q58ctl runs inside this network namespace.
    void RunIn(std::string netns) { netns_ = std::move(netns); }

    void WriteList(const std::vector<DeviceEntry>& entries, std::uint32_t selected = 0) const {
        DeviceListFile file;
        file.selectedIndex = selected;
        for (const DeviceEntry& entry : entries) {
            ASSERT_TRUE(file.devices.Append(entry.ipAddress, entry.macAddress, entry.statusPort));
        }
        ASSERT_TRUE(WriteDeviceListFile(file, data_ / kDeviceListFileName));
    }

    const std::filesystem::path& data() const { return data_.path(); }
    const std::filesystem::path& locks() const { return locks_.path(); }
    std::filesystem::path storePath() const { return store_ / "registry.sqlite3"; }

private:
    std::string netns_;
    TempDir data_;
    TempDir locks_;
    TempDir store_;
};

}  // namespace q58::test
