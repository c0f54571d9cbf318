#pragma once

// The request/echo exchanges every change to a receiver goes through, and the two procedures
// callers wrap around them: the retry loop and the confirmation by a fresh status datagram.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace q58 {

class ReceiverStatus;

inline constexpr int kExchangeAttempts = 4;
// The receiver needs a moment before it echoes; the receive then waits at most this long.
inline constexpr std::chrono::milliseconds kPauseAfterSend{30};
inline constexpr std::uint32_t kEchoTimeoutMs = 1000;
// Echoes longer than this are cut, so a longer command can never succeed.
inline constexpr std::size_t kCommandReplyBufferSize = 120;

namespace detail {

// One exchange on a fresh socket: connect to host:port from an ephemeral port, send the request,
// pause, and block for one reply of at most reply.size() bytes. The reply's full length (also
// when it was cut), or nothing on a connect, send or receive failure or a time-out. The socket is
// closed on every path. Blocks the calling (UI) thread by design: callers update their progress
// window explicitly between attempts.
std::optional<std::size_t> ExchangeDatagram(const std::string& host, std::uint16_t port,
                                            std::span<const std::uint8_t> request,
                                            std::span<std::uint8_t> reply);

}  // namespace detail

// Sends one command datagram and reports whether the receiver echoed it byte for byte. The caller
// sets host, port and data before each call and keeps the bytes alive during it.
class CommandChannel {
public:
    bool send();

    std::string host;  // dotted decimal
    std::uint16_t port = 0;
    std::span<const std::uint8_t> data;  // borrowed
};

// Calls exchange up to attempts times and stops at the first success; afterAttempt(k) runs after
// attempt k (1-based), whatever its outcome, so the caller can advance its progress window.
bool RetryExchange(int attempts, const std::function<bool()>& exchange,
                   const std::function<void(int attempt)>& afterAttempt);

// An echo proves only receipt; whether the receiver applied a change shows in its next status
// datagram. Drains the queued datagrams and lets one arrive (its outcome unused), then waits for
// the one that counts. True when it arrived; the caller then compares status fields.
bool confirmByStatus(ReceiverStatus& status);

}  // namespace q58
