#pragma once

// The one place where a receiver procedure waits for the receiver: for the echo of a command or
// a PID table, and for a status datagram. Every procedure's waits come through here, so how the
// console waits (blocking, or in slices with a pump between them so that windows stay drawn) is
// decided in this class alone.
//
// Without a pump each wait is one blocking call with the receive time-out. With a pump the wait
// runs in slices of at most kWaitSliceMs and calls the pump between them; it accepts and stores
// exactly what the blocking wait would. The pump must not read the waiting socket.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "formats/status_packet.h"

namespace q58 {

class DetectorSocket;
class ReceiverStatus;
class UdpSocket;

using WaitPump = std::function<void()>;

// Short enough for a window to look alive, long enough not to spin.
inline constexpr std::uint32_t kWaitSliceMs = 20;

class ReceiverWait {
public:
    ReceiverWait() = default;
    explicit ReceiverWait(WaitPump pump) : pump_(std::move(pump)) {}

    // One reply on a connected socket, kept up to reply.size() bytes: its whole length (also
    // when it was cut), or none on a receive error or after timeoutMs. The socket is switched to
    // blocking reads for the wait; a mode change that fails does not stop it.
    std::optional<std::size_t> ForReply(UdpSocket& socket, std::span<std::uint8_t> reply,
                                        std::uint32_t timeoutMs) const;

    // One status datagram that the record accepts, within timeoutMs, stored in it. A datagram
    // that the record's MAC filter drops ends the wait as a failure; a closed socket fails at
    // once.
    bool ForStatus(ReceiverStatus& status, std::uint32_t timeoutMs) const;
    // Discards what is queued; when the queue ended empty, waits up to kConfirmWaitMs for one
    // status. True when that one came.
    bool DrainAndWait(ReceiverStatus& status) const;

    // Any 138-byte datagram on a detector socket, from sourceAddress only when requireAddress
    // is set.
    bool ForDetectorStatus(DetectorSocket& socket, const std::string& sourceAddress,
                           bool requireAddress, StatusDatagram& out, std::uint32_t timeoutMs) const;

    // A pause the protocol asks for, pumped like a wait.
    void Pause(std::chrono::milliseconds pause) const;

    const WaitPump& pump() const { return pump_; }

private:
    // Calls receive(slice) until it succeeds or timeoutMs have passed, pumping between the
    // slices. receive returns true when it ended the wait, with `done` set to its outcome.
    bool Sliced(std::uint32_t timeoutMs,
                const std::function<bool(std::uint32_t slice, bool& done)>& receive) const;

    WaitPump pump_;
};

}  // namespace q58
