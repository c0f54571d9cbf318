/*
 * Tests the Prometheus text written from monitor samples: escaping of labels and help texts,
 * sample value formatting, the widening of 32-bit error totals, and whole expositions built from
 * simulated status datagrams. PreparedStatuses lists four receivers on two ports and feeds them
 * datagrams from sim::BuildStatusDatagram through ReceiverMonitor::OnDatagram under a fake clock,
 * so ages and freshness follow from the times set. Samples then goes into WriteMetricsText
 * together with port and build information, and the tests compare the text whole or line by line.
 */
#include "monitor/metrics_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "monitor/receiver_monitor.h"
#include "monitor/widened_counter.h"
#include "platform/tick.h"
#include "q58sim/receiver_state.h"

namespace q58 {
namespace {

// Ports nothing else of the project uses, so that the monitor's own sockets stay quiet.
constexpr std::uint16_t kPortA = 46516;
constexpr std::uint16_t kPortB = 46517;

constexpr MacAddress Mac(std::uint8_t last) {
    return {0x02, 0x51, 0x58, 0x00, 0x00, last};
}

TEST(MetricsText, EscapesLabelValuesAndHelpTexts) {
    struct Case {
        const char* raw;
        const char* label;
        const char* help;
    } cases[] = {
        {"plain 1.0", "plain 1.0", "plain 1.0"},
        {"a\"b", "a\\\"b", "a\"b"},
        {"back\\slash", "back\\\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines", "two\\nlines"},
        {"\\\"\n", "\\\\\\\"\\n", "\\\\\"\\n"},
        {"", "", ""},
    };
    // Labels escape backslash, double quote and newline, while help texts escape only backslash
    // and newline, so a quote stays bare there, as the second and fifth rows show.
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeLabelValue(c.raw), c.label) << c.raw;
        EXPECT_EQ(EscapeHelpText(c.raw), c.help) << c.raw;
    }
}

TEST(MetricsText, SampleValuesReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {100, "100"},
        {2.5e-05, "2.5e-05"},
        {0.1, "0.1"},
        {3.6, "3.6"},
        {4294967301.0, "4294967301"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::nan(""), "NaN"},
    };
    // Each value must be written as text that reads back to the same double: 0.1 stays 0.1,
    // 2.5e-05 keeps its exponent form, whole numbers past 32 bits print in full, and infinities
    // and NaN use +Inf, -Inf and NaN.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSampleValue(c.value), c.text) << c.text;
    }
}

// The running total is a 32-bit number; the counter built on it goes on past its wrap.
TEST(MetricsText, UncorrectableTotalWidenedAcrossTheWrap) {
    struct Step {
        std::uint32_t reading;
        std::uint64_t value;
    } steps[] = {
        {0, 0},
        {200, 200},
        {0xFFFFFF00u, 0xFFFFFF00u},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x00000004u, 0x100000004u},
        {0x00000104u, 0x100000104u},
    };
    // Each reading adds its forward step modulo 2^32: from 0xFFFFFFFF to 4 is a step of 5, giving
    // 0x100000004, and the next reading, 0x104, keeps the high part.
    WidenedCounter counter;
    for (const Step& step : steps) {
        EXPECT_EQ(counter.Observe(step.reading), step.value) << step.reading;
    }
}

TEST(MetricsText, CounterPastTheWrapIsWrittenWhole) {
    ReceiverSample sample;
    sample.mac = Mac(9);
    sample.address = {10, 1, 2, 3};
    sample.statusPort = kPortA;
    // Both totals pass 2^32: 4294967296 + 17 is 4294967313 and + 5 is 4294967301, and both must
    // appear without truncation.
    sample.datagrams = 4294967296ull + 17;
    sample.uncorrectableErrors = 4294967296ull + 5;
    const std::string text = WriteMetricsText({&sample, 1}, {}, {"1", "6"});
    EXPECT_NE(
        text.find("q58_uncorrectable_errors_total{mac=\"02-51-58-00-00-09\",address=\"10.1.2.3\"} "
                  "4294967301\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find("q58_status_datagrams_total{mac=\"02-51-58-00-00-09\",address=\"10.1.2.3\"} "
                  "4294967313\n"),
        std::string::npos)
        << text;
}

// Four listed receivers: A reports twice with errors and is fresh; B reported once and went
// silent; C was never heard; D reports without an RF report. Everything goes through the
// monitor's filters as the status ports hand it over.
class PreparedStatuses : public ::testing::Test {
protected:
    PreparedStatuses() {
        DeviceList devices;
        devices.Append({127, 0, 0, 61}, Mac(1), kPortA);
        devices.Append({127, 0, 0, 62}, Mac(2), kPortA);
        devices.Append({127, 0, 0, 63}, Mac(3), kPortB);
        devices.Append({127, 0, 0, 64}, Mac(4), kPortB);
        // These four become the monitored receivers: A and B on kPortA, C and D on kPortB.
        monitor.ApplyDeviceList(devices);
    }

    // Builds the datagram the simulated receiver would send and hands it to the monitor as
    // arriving on the local port from the receiver's address and sourcePort.
    void Send(const sim::ReceiverState& state, std::uint16_t port, std::uint16_t sourcePort) {
        const StatusDatagram datagram = sim::BuildStatusDatagram(state);
        ReceivedDatagram received{datagram.size(), state.address(), sourcePort};
        monitor.OnDatagram(port, received, datagram);
    }

    // Receiver n sits at 127.0.0.(60+n) with MAC ending n, matching the listed entries; other
    // fields keep ReceiverState's defaults, which the expected text shows as firmware 0x0103 and
    // 0x0207.
    static sim::ReceiverState Receiver(std::uint8_t last) {
        sim::ReceiverState state;
        state.mac = Mac(last);
        state.address() = {127, 0, 0, static_cast<std::uint8_t>(60 + last)};
        return state;
    }

    // Times are in milliseconds: B's report at 10000 is 5.1 s old at 15100.
    ScopedFakeClock clock{10000};
    ReceiverMonitor monitor;
};

TEST_F(PreparedStatuses, ExpositionByteForByte) {
    sim::ReceiverState b = Receiver(2);
    b.signalLevel = 0xFF;
    b.lockFlags = kLockSignal;
    b.rf.flags = kLnbPowerOn | kLnbHorizontal | kLnbHighBand;
    b.rf.symbolRate = 1000;
    b.rf.frequency = 9500;
    b.codeRate = 3;
    b.berMantissa = 0;
    b.berExponent = 0;
    b.uncorrectable = 3;
    Send(b, kPortA, 5000);

    clock.Set(11000);
    sim::ReceiverState a = Receiver(1);
    a.signalLevel = 150;
    a.uncorrectable = 200;
    // A reports at 11000 and again at 11500 with 200 each, and its expected total of 400 is the
    // sum of both.
    Send(a, kPortA, 4000);
    clock.Set(11500);
    Send(a, kPortA, 4000);

    sim::ReceiverState d = Receiver(4);
    d.rfReport = 0x05;
    d.uncorrectable = 7;
    d.dspFirmware = 0x0A0B;
    d.ucFirmware = 0x0001;
    // D's uncorrectable 7 appears as 0 in the expected text, and D gets no signal, lock or BER
    // lines and empty tuner labels.
    Send(d, kPortB, 4001);

    // At 15100 A and D are 3.6 s old and up, B is 5.1 s old and down, past the 4 second limit, and
    // C, never heard, has no age line and counts 0.
    clock.Set(15100);
    const std::vector<ReceiverSample> receivers = monitor.Samples();
    // Port A is held and port B is not, giving listening lines of 1 and 0.
    const PortSample ports[] = {{kPortA, true}, {kPortB, false}};
    // The version string holds a quote, a backslash and a newline, which the build info line must
    // escape as a label value.
    const std::string text =
        WriteMetricsText(receivers, ports, {"0.1.0 \"test\"\\build\nline", "6.4.2"});

    constexpr const char* kA = "{mac=\"02-51-58-00-00-01\",address=\"127.0.0.61\"}";
    constexpr const char* kB = "{mac=\"02-51-58-00-00-02\",address=\"127.0.0.62\"}";
    constexpr const char* kC = "{mac=\"02-51-58-00-00-03\",address=\"127.0.0.63\"}";
    constexpr const char* kD = "{mac=\"02-51-58-00-00-04\",address=\"127.0.0.64\"}";
    const std::string expected =
        std::string() +
        "# HELP q58_up Whether the receiver's status is fresh: 1 when its last status datagram "
        "came within the last 4 seconds.\n"
        "# TYPE q58_up gauge\n" +
        "q58_up" + kA + " 1\n" + "q58_up" + kB + " 0\n" + "q58_up" + kC + " 0\n" + "q58_up" + kD +
        " 1\n" +
        "# HELP q58_status_age_seconds Seconds since the receiver's last status datagram; absent "
        "before the first.\n"
        "# TYPE q58_status_age_seconds gauge\n" +
        "q58_status_age_seconds" + kA + " 3.6\n" + "q58_status_age_seconds" + kB + " 5.1\n" +
        "q58_status_age_seconds" + kD + " 3.6\n" +
        "# HELP q58_status_datagrams_total Status datagrams received from the receiver.\n"
        "# TYPE q58_status_datagrams_total counter\n" +
        "q58_status_datagrams_total" + kA + " 2\n" + "q58_status_datagrams_total" + kB + " 1\n" +
        "q58_status_datagrams_total" + kC + " 0\n" + "q58_status_datagrams_total" + kD + " 1\n" +
        "# HELP q58_uncorrectable_errors_total Uncorrectable errors the receiver reported.\n"
        "# TYPE q58_uncorrectable_errors_total counter\n" +
        "q58_uncorrectable_errors_total" + kA + " 400\n" + "q58_uncorrectable_errors_total" + kB +
        " 3\n" + "q58_uncorrectable_errors_total" + kC + " 0\n" + "q58_uncorrectable_errors_total" +
        kD + " 0\n" +
        "# HELP q58_signal_strength_percent Signal strength in percent, as the status panel's bar "
        "shows it (0 without a reading).\n"
        "# TYPE q58_signal_strength_percent gauge\n" +
        "q58_signal_strength_percent" + kA + " 50\n" +
        "# HELP q58_signal Whether the receiver has a signal (1) or not (0).\n"
        "# TYPE q58_signal gauge\n" +
        "q58_signal" + kA + " 1\n" +
        "# HELP q58_lock Whether the receiver is locked (1) or not (0).\n"
        "# TYPE q58_lock gauge\n" +
        "q58_lock" + kA + " 1\n" +
        "# HELP q58_viterbi_ber Viterbi bit error rate.\n"
        "# TYPE q58_viterbi_ber gauge\n" +
        "q58_viterbi_ber" + kA + " 2.5e-05\n" +
        "# HELP q58_receiver_info The receiver's status port, firmware versions and tuner "
        "settings, as labels.\n"
        "# TYPE q58_receiver_info gauge\n"
        "q58_receiver_info{mac=\"02-51-58-00-00-01\",address=\"127.0.0.61\",status_port=\"46516\","
        "dsp_firmware=\"0x0103\",uc_firmware=\"0x0207\",symbol_rate_msps=\"27.500\","
        "frequency_mhz=\"1234.5\",code_rate=\"3/4\",lnb_power=\"on\",polarity=\"vertical\","
        "band=\"low\"} 1\n"
        "q58_receiver_info{mac=\"02-51-58-00-00-04\",address=\"127.0.0.64\",status_port=\"46517\","
        "dsp_firmware=\"0x0A0B\",uc_firmware=\"0x0001\",symbol_rate_msps=\"\",frequency_mhz=\"\","
        "code_rate=\"\",lnb_power=\"\",polarity=\"\",band=\"\"} 1\n"
        "# HELP q58_status_port_listening Whether the monitor holds the status port (1) or could "
        "not open it (0).\n"
        "# TYPE q58_status_port_listening gauge\n"
        "q58_status_port_listening{port=\"46516\"} 1\n"
        "q58_status_port_listening{port=\"46517\"} 0\n"
        "# HELP q58_monitor_build_info The monitor's version and Qt version, as labels.\n"
        "# TYPE q58_monitor_build_info gauge\n"
        "q58_monitor_build_info{version=\"0.1.0 "
        "\\\"test\\\"\\\\build\\nline\",qt_version=\"6.4.2\"} "
        "1\n";
    // The comparison is byte for byte, so the order of metrics, labels and rows all count; only A
    // has signal, lock and BER lines, and B shows them in the next test while fresh.
    EXPECT_EQ(text, expected);
}

// The silent receiver's tuner while it was fresh: LNB high band, horizontal, no reading.
TEST_F(PreparedStatuses, FreshReceiverWithoutLockOrReading) {
    sim::ReceiverState b = Receiver(2);
    b.signalLevel = 0xFF;
    b.lockFlags = kLockSignal;
    b.rf.flags = kLnbPowerOn | kLnbHorizontal | kLnbHighBand;
    b.rf.symbolRate = 1000;
    b.rf.frequency = 9500;
    b.codeRate = 3;
    Send(b, kPortA, 5000);
    // 3999 ms after B's only report it is still up; one more millisecond makes it down, so fresh
    // means strictly under 4 seconds.
    clock.Advance(3999);
    const std::vector<ReceiverSample> receivers = monitor.Samples();
    const std::string text = WriteMetricsText(receivers, {}, {"v", "q"});
    constexpr const char* kB = "{mac=\"02-51-58-00-00-02\",address=\"127.0.0.62\"}";
    // With lockFlags holding only kLockSignal, signal is 1 and lock 0; a level of 0xFF shows as 0
    // percent, and the tuner reads 1.000 Msps, 950.0 MHz and code rate 7/8.
    for (const std::string& line : {
             std::string("q58_up") + kB + " 1\n",
             std::string("q58_signal_strength_percent") + kB + " 0\n",
             std::string("q58_signal") + kB + " 1\n",
             std::string("q58_lock") + kB + " 0\n",
             std::string("q58_receiver_info{mac=\"02-51-58-00-00-02\",address=\"127.0.0.62\","
                         "status_port=\"46516\",dsp_firmware=\"0x0103\",uc_firmware=\"0x0207\","
                         "symbol_rate_msps=\"1.000\",frequency_mhz=\"950.0\",code_rate=\"7/8\","
                         "lnb_power=\"on\",polarity=\"horizontal\",band=\"high\"} 1\n"),
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    clock.Advance(1);
    EXPECT_NE(WriteMetricsText(monitor.Samples(), {}, {"v", "q"})
                  .find(std::string("q58_up") + kB + " 0\n"),
              std::string::npos);
}

}  // namespace
}  // namespace q58
