// A site as the operations team sees it: three simulated receivers, the monitor program, and
// Debian's Prometheus server scraping it every second with the shipped rules loaded.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrlQuery>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "formats/device_list.h"
#include "monitor/http_get.h"
#include "monitor/monitor_process.h"
#include "q58sim/receiver_thread.h"
#include "support/event_pump.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// The first two receivers share port A and the third uses port B, so the monitor must tell apart
// receivers that arrive on the same port.
constexpr std::uint16_t kStatusPortA = 46546;
constexpr std::uint16_t kStatusPortB = 46547;

// Full path of the program found on PATH, or an empty string, on which the callers skip their
// test.
QString Program(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Stops and reaps a program the test started, whatever the test's outcome.
class Child {
public:
    // Asks the child to end and waits up to 5 s. Only then does it kill the child and wait another
    // 2 s, so no program outlives the test even when an assertion returned early.
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// Lets the system choose a free local port. The probe closes on return, which leaves the port for
// Prometheus to bind; 0 means listening failed.
std::uint16_t FreeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

using Values = std::map<std::string, std::string>;

struct Series {
    Values labels;
    std::string value;
};

class PrometheusSite : public ::testing::Test {
protected:
    // Skips every test of the fixture when no prometheus executable is on PATH.
    void SetUp() override {
        prometheus = Program("prometheus");
        if (prometheus.isEmpty()) {
            GTEST_SKIP() << "prometheus is not installed (Debian package prometheus, which "
                            "scripts/install-deps.sh installs)";
        }
    }

    // The three receivers: two share a status port, as a detected list often has them.
    void StartReceivers() {
        // These are raw levels, and the comment gives the percentages the monitor should report:
        // later checked as 90, 50 and 30. The BER mantissas are later expected as 0.000025,
        // 0.00031 and 0.000007.
        const int levels[] = {100, 150, 200};  // 90 %, 50 %, 30 % on the panel's bar
        const std::uint32_t bers[] = {25, 310, 7};
        DeviceListFile file;
        for (std::uint8_t i = 0; i < 3; ++i) {
            sim::ReceiverState state;
            state.mac = {0x02, 0x51, 0x58, 0x00, 0x01, static_cast<std::uint8_t>(i + 1)};
            state.address() = {127, 0, 0, static_cast<std::uint8_t>(111 + i)};
            state.network.statusDestPort = i < 2 ? kStatusPortA : kStatusPortB;
            state.signalLevel = static_cast<std::uint8_t>(levels[i]);
            state.berMantissa = bers[i];
            state.dspFirmware = static_cast<std::uint16_t>(0x0110 + i);
            file.devices.Append(state.address(), state.mac, state.network.statusDestPort);
            // Each receiver runs on its own thread, set up with a status period of 100.
            receivers.push_back(std::make_unique<sim::ReceiverThread>(
                state, [](sim::SimulatedReceiver& r) { r.SetStatusPeriod(100); }));
            ASSERT_TRUE(receivers.back()->started());
        }
        // The list is written only after all three receivers have started.
        ASSERT_TRUE(WriteDeviceListFile(file, dir / "DeviceList.cfg"));
    }

    void StartMonitor() {
        ASSERT_TRUE(monitor.Start(dir.path(), dir.path())) << monitor.Read().toStdString();
        monitorPort = monitor.port();
    }

    // Must run after StartMonitor, because the scrape target is the monitor's port. Prometheus
    // scrapes and evaluates rules every second, keeps its data inside the temporary directory and
    // listens on a free local port.
    void StartPrometheus() {
        prometheusPort = FreeTcpPort();
        ASSERT_NE(prometheusPort, 0);
        const auto config = dir / "prometheus.yml";
        // The temporary stream is closed at the end of the statement, before Prometheus starts and
        // reads the file.
        std::ofstream(config) << "global:\n"
                                 "  scrape_interval: 1s\n"
                                 "  evaluation_interval: 1s\n"
                                 "rule_files:\n"
                                 "  - " Q58_RULES_FILE
                                 "\n"
                                 "scrape_configs:\n"
                                 "  - job_name: q58\n"
                                 "    static_configs:\n"
                                 "      - targets: ['127.0.0.1:"
                              << monitorPort << "']\n";
        QProcess& p = server.process();
        p.start(prometheus,
                {QStringLiteral("--config.file=%1").arg(QString::fromStdString(config.string())),
                 QStringLiteral("--storage.tsdb.path=%1")
                     .arg(QString::fromStdString((dir / "data").string())),
                 QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(prometheusPort),
                 QStringLiteral("--log.level=warn")});
        // Only checks that the process started. Query returns no value until Prometheus answers,
        // so readiness is left to the callers' polling.
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    // The series of an instant query, or none while Prometheus does not answer.
    std::optional<std::vector<Series>> Query(const QString& expression) {
        // Percent-encoding keeps the braces and quotes of label matchers intact in the URL.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("query"), expression);
        const test::HttpReply reply =
            test::HttpGet(QStringLiteral("http://127.0.0.1:%1/api/v1/query?%2")
                              .arg(prometheusPort)
                              .arg(query.toString(QUrl::FullyEncoded)),
                          2s);
        // Any reply other than 200, including no reply while Prometheus is still starting, counts
        // as no answer rather than an empty result.
        if (reply.status != 200) {
            return std::nullopt;
        }
        std::vector<Series> result;
        const QJsonObject root = QJsonDocument::fromJson(reply.body).object();
        // A missing data.result gives an empty array and so an empty vector. Each entry's value is
        // a [time, text] pair, so element 1 is the sample as a string.
        for (const QJsonValue& item : root["data"].toObject()["result"].toArray()) {
            Series series;
            const QJsonObject metric = item.toObject()["metric"].toObject();
            for (auto it = metric.begin(); it != metric.end(); ++it) {
                series.labels[it.key().toStdString()] = it.value().toString().toStdString();
            }
            series.value = item.toObject()["value"].toArray().at(1).toString().toStdString();
            result.push_back(series);
        }
        return result;
    }

    // Each receiver's value of a metric, by MAC, once Prometheus has all three.
    Values ValuesByMac(const QString& expression, std::chrono::milliseconds limit = 20s) {
        Values values;
        // Repeats the query every 200 ms until three distinct MACs appear or the limit passes. It
        // then returns whatever the last poll held, which may be fewer than three. Series are
        // keyed by their mac label, and `at` throws for a series that lacks one.
        test::PumpEventsUntil(
            [&] {
                values.clear();
                if (const auto series = Query(expression)) {
                    for (const Series& s : *series) {
                        values[s.labels.at("mac")] = s.value;
                    }
                }
                if (values.size() < 3) {
                    test::PumpEventsFor(200ms);
                    return false;
                }
                return true;
            },
            limit);
        return values;
    }

    test::TempDir dir;
    QString prometheus;
    std::vector<std::unique_ptr<sim::ReceiverThread>> receivers;
    test::MonitorProcess monitor;
    Child server;
    quint16 monitorPort = 0;
    quint16 prometheusPort = 0;
};

// Order matters: the receivers and their list come first, then the monitor that reads them, then
// Prometheus, which scrapes the monitor's port.
TEST_F(PrometheusSite, PrometheusScrapesEachReceiverAndSeesOneGoSilent) {
    ASSERT_NO_FATAL_FAILURE(StartReceivers());
    ASSERT_NO_FATAL_FAILURE(StartMonitor());
    ASSERT_NO_FATAL_FAILURE(StartPrometheus());

    const std::string first = "02-51-58-00-01-01";
    const std::string second = "02-51-58-00-01-02";
    const std::string third = "02-51-58-00-01-03";
    const Values strength = ValuesByMac(QStringLiteral("q58_signal_strength_percent"));
    EXPECT_EQ(strength, (Values{{first, "90"}, {second, "50"}, {third, "30"}}));
    EXPECT_EQ(ValuesByMac(QStringLiteral("q58_viterbi_ber")),
              (Values{{first, "0.000025"}, {second, "0.00031"}, {third, "0.000007"}}));
    EXPECT_EQ(ValuesByMac(QStringLiteral("q58_lock")),
              (Values{{first, "1"}, {second, "1"}, {third, "1"}}));
    EXPECT_EQ(ValuesByMac(QStringLiteral("q58_up")),
              (Values{{first, "1"}, {second, "1"}, {third, "1"}}));

    // Info carries its data in labels. The uc_firmware, symbol rate and frequency expected here
    // are values this test does not set on the receiver state.
    const auto info = Query(QStringLiteral("q58_receiver_info{mac=\"02-51-58-00-01-03\"}"));
    ASSERT_TRUE(info && info->size() == 1);
    const Values& labels = info->front().labels;
    EXPECT_EQ(labels.at("address"), "127.0.0.113");
    EXPECT_EQ(labels.at("status_port"), std::to_string(kStatusPortB));
    EXPECT_EQ(labels.at("dsp_firmware"), "0x0112");
    EXPECT_EQ(labels.at("uc_firmware"), "0x0207");
    EXPECT_EQ(labels.at("symbol_rate_msps"), "27.500");
    EXPECT_EQ(labels.at("frequency_mhz"), "1234.5");

    // The shipped rules are loaded: Prometheus evaluates them against the site.
    const test::HttpReply rules =
        test::HttpGet(QStringLiteral("http://127.0.0.1:%1/api/v1/rules").arg(prometheusPort));
    // Only checks that Prometheus reports a rule named Q58LockLost, not what it evaluates to.
    EXPECT_TRUE(rules.body.contains("\"name\":\"Q58LockLost\"")) << rules.body.toStdString();

    // The second receiver stops sending: its q58_up goes to 0, the others stay up.
    receivers[1]->With([](sim::SimulatedReceiver& r) { r.StopStatus(); });
    Values up;
    // Each try queries with a 2 s limit and pauses 300 ms before the next, within 15 s in all. The
    // silent receiver's q58_up turns 0 only once its status is no longer fresh.
    EXPECT_TRUE(test::PumpEventsUntil(
        [&] {
            up = ValuesByMac(QStringLiteral("q58_up"), 2s);
            if (up[second] != "0") {
                test::PumpEventsFor(300ms);
                return false;
            }
            return true;
        },
        15s));
    EXPECT_EQ(up, (Values{{first, "1"}, {second, "0"}, {third, "1"}}));
    // Signal strength now has two series: the silent receiver loses its signal figures but keeps
    // its q58_up series.
    const auto silent = Query(QStringLiteral("q58_signal_strength_percent"));
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->size(), 2u) << "no signal figures for a receiver without fresh status";
}

// Runs promtool's check on the shipped rules and its test on their rule tests. Each must exit 0
// within 30 s, and the test is skipped without promtool on PATH.
TEST(PrometheusRules, PromtoolAcceptsTheShippedRulesAndTheirTests) {
    const QString promtool = Program("promtool");
    if (promtool.isEmpty()) {
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus, which "
                        "scripts/install-deps.sh installs)";
    }
    struct Case {
        QStringList arguments;
    } cases[] = {
        {{QStringLiteral("check"), QStringLiteral("rules"), QStringLiteral(Q58_RULES_FILE)}},
        {{QStringLiteral("test"), QStringLiteral("rules"), QStringLiteral(Q58_RULES_TEST_FILE)}},
    };
    for (const Case& c : cases) {
        QProcess p;
        // Merging standard error into the output means a failure message carries everything
        // promtool printed.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(promtool, c.arguments);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << c.arguments.join(' ').toStdString() << "\n"
                                   << p.readAll().toStdString();
    }
}

}  // namespace
}  // namespace q58
