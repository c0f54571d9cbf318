#include "config/command_channel.h"

#include <algorithm>
#include <array>
#include <thread>

#include "platform/udp_socket.h"
#include "status/receiver_status.h"

namespace q58 {

namespace detail {

std::optional<std::size_t> ExchangeDatagram(const std::string& host, std::uint16_t port,
                                            std::span<const std::uint8_t> request,
                                            std::span<std::uint8_t> reply) {
    UdpSocket socket;  // closes itself on every way out
    if (!socket.OpenConnected(host, port) || !socket.Send(request)) {
        return std::nullopt;
    }
    std::this_thread::sleep_for(kPauseAfterSend);
    // A mode change that fails does not stop the exchange: the receive below still ends, at worst
    // at once with an error, which counts as a failed attempt.
    BlockingReadScope blocking(socket, kEchoTimeoutMs);
    ReceivedDatagram received;
    if (!socket.Receive(reply, received)) {
        return std::nullopt;
    }
    return received.length;
}

}  // namespace detail

bool CommandChannel::send() {
    std::array<std::uint8_t, kCommandReplyBufferSize> reply{};
    const auto length = detail::ExchangeDatagram(host, port, data, reply);
    return length && *length == data.size() && data.size() <= reply.size() &&
           std::equal(data.begin(), data.end(), reply.begin());
}

bool RetryExchange(int attempts, const std::function<bool()>& exchange,
                   const std::function<void(int attempt)>& afterAttempt) {
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const bool succeeded = exchange();
        if (afterAttempt) {
            afterAttempt(attempt);
        }
        if (succeeded) {
            return true;
        }
    }
    return false;
}

bool confirmByStatus(ReceiverStatus& status) {
    status.DrainAndWait();
    return status.WaitForStatus(kConfirmWaitMs);
}

}  // namespace q58
