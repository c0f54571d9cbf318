#pragma once

// The step set every receiver procedure is made of: the request/echo exchange of one command,
// its retry loop with the procedure's progress plan, and the confirmation by a fresh status
// datagram. All of them wait through ReceiverWait, the one place that decides how the console
// waits.
//
//     ProgressScope progress(reporter);                     // closes on every way out
//     const CommandChannel channel(host, kRfSettingsPort, wait);
//     if (!channel.send(command, progress, kCommandProgressStep)) ...   // 20, 40, 60, 80
//     if (!confirmByStatus(status, wait)) ...
//     progress.Advance(kConfirmedProgressStep);

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "config/progress_scope.h"
#include "config/receiver_wait.h"

namespace q58 {

class ReceiverStatus;

inline constexpr int kExchangeAttempts = 4;
// The receiver needs a moment before it echoes; the receive then waits at most this long.
inline constexpr std::chrono::milliseconds kPauseAfterSend{30};
inline constexpr std::uint32_t kEchoTimeoutMs = 1000;
// Echoes longer than this are cut, so a longer command can never succeed.
inline constexpr std::size_t kCommandReplyBufferSize = 120;

// The progress plans: after attempt k of a retry loop the progress shows step * k.
// Network, RF and PID table uploads, and each pass of a restore.
inline constexpr int kCommandProgressStep = 20;
// The PID table download when the Content dialog opens.
inline constexpr int kOpeningDownloadProgressStep = 25;
// The reset command.
inline constexpr int kResetProgressStep = 7;
// Downloads that only read or verify, and sends without a progress window.
inline constexpr int kNoProgressStep = 0;
// Once the receiver's report has arrived.
inline constexpr int kConfirmedProgressStep = 20;

namespace detail {

// One exchange on a fresh socket: connect to host:port from an ephemeral port, send the request,
// pause, and wait for one reply of at most reply.size() bytes. The reply's full length (also
// when it was cut), or nothing on a connect, send or receive failure or a time-out. The socket is
// closed on every path.
std::optional<std::size_t> ExchangeDatagram(const std::string& host, std::uint16_t port,
                                            std::span<const std::uint8_t> request,
                                            std::span<std::uint8_t> reply,
                                            const ReceiverWait& wait = {});

}  // namespace detail

// Calls exchange up to attempts times and stops at the first success; afterAttempt(k) runs after
// attempt k (1-based), whatever its outcome.
bool RetryExchange(int attempts, const std::function<bool()>& exchange,
                   const std::function<void(int attempt)>& afterAttempt);

// Up to four exchanges, stopping at the first success; after attempt k the progress shows
// step * k (a step of 0, or no progress, leaves it alone).
bool RetryWithProgress(const std::function<bool()>& exchange, ProgressReporter* progress, int step);

// Sends command datagrams to one port of one receiver and reports whether the receiver echoed
// them byte for byte. The command bytes are only read during a call.
class CommandChannel {
public:
    CommandChannel(std::string host, std::uint16_t port, ReceiverWait wait = {})
        : host_(std::move(host)), port_(port), wait_(std::move(wait)) {}

    // One exchange.
    bool send(std::span<const std::uint8_t> command) const;
    // The retry loop: up to four exchanges with the progress plan `step`.
    bool send(std::span<const std::uint8_t> command, ProgressReporter& progress, int step) const;
    // The retry loop without a progress window.
    bool sendWithTries(std::span<const std::uint8_t> command) const;

    const std::string& host() const { return host_; }  // dotted decimal
    std::uint16_t port() const { return port_; }

private:
    std::string host_;
    std::uint16_t port_;
    ReceiverWait wait_;
};

// An echo proves only receipt; whether the receiver applied a change shows in its next status
// datagram. Drains the queued datagrams and lets one arrive (its outcome unused), then waits up
// to kConfirmWaitMs for the one that counts. True when it arrived; the caller then compares
// status fields.
bool confirmByStatus(ReceiverStatus& status, const ReceiverWait& wait = {});

}  // namespace q58
