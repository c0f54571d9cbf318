/*
 * Renders the monitor's scrape as Prometheus text exposition. Each metric family gets HELP and
 * TYPE lines, then one sample per receiver. MetricsWriter appends into the caller's string and
 * remembers the name given to Family, so each following Sample begins with it. Receivers' MAC and
 * address texts are formatted once and carried as labels on every receiver series. Series needing
 * an RF or status report are skipped for receivers without one, though the family header is still
 * written; port samples and one build-info sample close the text.
 */
#include "monitor/metrics_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "status/signal_history.h"

namespace q58 {
namespace {

using Label = std::pair<std::string_view, std::string>;

// Family must come before its Samples; name_ is a view, and every call in this file passes a
// string literal, so it stays valid.
class MetricsWriter {
public:
    explicit MetricsWriter(std::string& out) : out_(out) {}

    void Family(std::string_view name, std::string_view type, std::string_view help) {
        name_ = name;
        out_ += "# HELP ";
        out_ += name;
        out_ += ' ';
        out_ += EscapeHelpText(help);
        out_ += "\n# TYPE ";
        out_ += name;
        out_ += ' ';
        out_ += type;
        out_ += '\n';
    }

    // With labels mac "m" and address "a" and value "1", this writes q58_up{mac="m",address="a"}
    // 1; with no labels the braces are left out.
    void Sample(std::initializer_list<Label> labels, std::string_view value) {
        out_ += name_;
        if (labels.size() != 0) {
            char separator = '{';
            for (const Label& label : labels) {
                out_ += separator;
                out_ += label.first;
                out_ += "=\"";
                out_ += EscapeLabelValue(label.second);
                out_ += '"';
                separator = ',';
            }
            out_ += '}';
        }
        out_ += ' ';
        out_ += value;
        out_ += '\n';
    }

private:
    std::string& out_;
    std::string_view name_;
};

std::string Integer(std::uint64_t value) {
    return std::to_string(value);
}

std::string Flag(bool set) {
    return set ? "1" : "0";
}

// Removes only leading spaces, the padding that "%6.3f" and "%6.1f" add: " 2.500" becomes "2.500".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Four uppercase hex digits with a prefix: 298 gives "0x012A".
std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The tuner as the panel shows it; polarity and band mean nothing without LNB power.
struct TunerLabels {
    std::string symbolRate, frequency, codeRate, lnbPower, polarity, band;
};

// Without an RF report every label stays empty, so the info sample still carries the same label
// names.
TunerLabels TunerOf(const std::optional<StatusPacket>& rf) {
    TunerLabels tuner;
    if (!rf) {
        return tuner;
    }
    tuner.symbolRate = Trimmed(FormatSymbolRate(rf->symbolRate()));
    tuner.frequency = Trimmed(FormatFrequency(rf->frequency()));
    tuner.codeRate = CodeRateText(rf->codeRate());
    const bool powered = (rf->lnbFlags() & kLnbPowerOn) != 0;
    tuner.lnbPower = powered ? "on" : "off";
    // Polarity and band stay empty when the LNB is unpowered.
    if (powered) {
        tuner.polarity = (rf->lnbFlags() & kLnbHorizontal) != 0 ? "horizontal" : "vertical";
        tuner.band = (rf->lnbFlags() & kLnbHighBand) != 0 ? "high" : "low";
    }
    return tuner;
}

}  // namespace

// Escapes backslash, double quote and newline, the three characters a label value may not hold
// raw.
std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '"':
                escaped += "\\\"";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Help text escapes only backslash and newline; a double quote passes unchanged.
std::string EscapeHelpText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// NaN and the infinities use the spellings the text format expects; other values use to_chars'
// shortest round-trip form, so 2.5e-5 gives "2.5e-05".
std::string FormatSampleValue(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string WriteMetricsText(std::span<const ReceiverSample> receivers,
                             std::span<const PortSample> ports, const BuildInfo& build) {
    std::string out;
    // Only a first guess at the size; the string grows past it if needed.
    out.reserve(2048 + receivers.size() * 1024);
    MetricsWriter w(out);
    struct Named {
        std::string mac, address;
    };
    // names is filled in receiver order, so index i of names belongs to receivers[i] in each
    // below.
    std::vector<Named> names;
    names.reserve(receivers.size());
    for (const ReceiverSample& r : receivers) {
        names.push_back({FormatMac(r.mac), FormatIpv4(r.address)});
    }
    // The labels every series of a receiver carries.
    const auto each = [&](auto&& write) {
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            write(receivers[i], names[i]);
        }
    };

    w.Family("q58_up", "gauge",
             "Whether the receiver's status is fresh: 1 when its last status datagram came within "
             "the last 4 seconds.");
    each([&](const ReceiverSample& r, const Named& n) {
        w.Sample({{"mac", n.mac}, {"address", n.address}}, Flag(r.up));
    });

    // The sample is omitted, not written as 0, until a first datagram has come.
    w.Family("q58_status_age_seconds", "gauge",
             "Seconds since the receiver's last status datagram; absent before the first.");
    each([&](const ReceiverSample& r, const Named& n) {
        if (r.secondsSinceStatus) {
            w.Sample({{"mac", n.mac}, {"address", n.address}},
                     FormatSampleValue(*r.secondsSinceStatus));
        }
    });

    w.Family("q58_status_datagrams_total", "counter",
             "Status datagrams received from the receiver.");
    each([&](const ReceiverSample& r, const Named& n) {
        w.Sample({{"mac", n.mac}, {"address", n.address}}, Integer(r.datagrams));
    });

    w.Family("q58_uncorrectable_errors_total", "counter",
             "Uncorrectable errors the receiver reported.");
    each([&](const ReceiverSample& r, const Named& n) {
        w.Sample({{"mac", n.mac}, {"address", n.address}}, Integer(r.uncorrectableErrors));
    });

    w.Family("q58_signal_strength_percent", "gauge",
             "Signal strength in percent, as the status panel's bar shows it (0 without a "
             "reading).");
    each([&](const ReceiverSample& r, const Named& n) {
        if (r.rfStatus) {
            // A signal level with no percent is written as 0, matching the help text.
            const int percent = StrengthPercentOf(r.rfStatus->signalLevel()).value_or(0);
            w.Sample({{"mac", n.mac}, {"address", n.address}}, Integer(percent));
        }
    });

    w.Family("q58_signal", "gauge", "Whether the receiver has a signal (1) or not (0).");
    each([&](const ReceiverSample& r, const Named& n) {
        if (r.rfStatus) {
            w.Sample({{"mac", n.mac}, {"address", n.address}},
                     Flag((r.rfStatus->lockFlags() & kLockSignal) != 0));
        }
    });

    w.Family("q58_lock", "gauge", "Whether the receiver is locked (1) or not (0).");
    each([&](const ReceiverSample& r, const Named& n) {
        if (r.rfStatus) {
            w.Sample({{"mac", n.mac}, {"address", n.address}},
                     Flag((r.rfStatus->lockFlags() & kLockLocked) != 0));
        }
    });

    w.Family("q58_viterbi_ber", "gauge", "Viterbi bit error rate.");
    each([&](const ReceiverSample& r, const Named& n) {
        if (r.rfStatus) {
            w.Sample({{"mac", n.mac}, {"address", n.address}},
                     FormatSampleValue(r.rfStatus->viterbiBer()));
        }
    });

    w.Family("q58_receiver_info", "gauge",
             "The receiver's status port, firmware versions and tuner settings, as labels.");
    each([&](const ReceiverSample& r, const Named& n) {
        // Receivers without a status report get no info sample; tuner labels come from the RF
        // report separately and may be empty.
        if (!r.status) {
            return;
        }
        const TunerLabels tuner = TunerOf(r.rfStatus);
        w.Sample({{"mac", n.mac},
                  {"address", n.address},
                  {"status_port", Integer(r.statusPort)},
                  {"dsp_firmware", Hex4(r.status->dspFirmware())},
                  {"uc_firmware", Hex4(r.status->ucFirmware())},
                  {"symbol_rate_msps", tuner.symbolRate},
                  {"frequency_mhz", tuner.frequency},
                  {"code_rate", tuner.codeRate},
                  {"lnb_power", tuner.lnbPower},
                  {"polarity", tuner.polarity},
                  {"band", tuner.band}},
                 "1");
    });

    w.Family("q58_status_port_listening", "gauge",
             "Whether the monitor holds the status port (1) or could not open it (0).");
    // One sample per status port, labelled by port number alone, not by receiver.
    for (const PortSample& port : ports) {
        w.Sample({{"port", Integer(port.port)}}, Flag(port.listening));
    }

    w.Family("q58_monitor_build_info", "gauge", "The monitor's version and Qt version, as labels.");
    // A single unlabelled-by-receiver sample whose value is always 1; the information is in its
    // labels.
    w.Sample({{"version", build.version}, {"qt_version", build.qtVersion}}, "1");
    return out;
}

}  // namespace q58
