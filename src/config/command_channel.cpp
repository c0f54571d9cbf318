/*
 * Carries out one command exchange on a fresh UDP socket, repeats it with progress after each
 * attempt, and confirms a change by waiting for a new status datagram. CommandChannel::send checks
 * the echo against the command; the retrying overloads wrap that single send in RetryWithProgress,
 * and all waiting goes through the given ReceiverWait.
 */
#include "config/command_channel.h"

#include <algorithm>
#include <array>

#include "platform/prompts.h"
#include "platform/udp_socket.h"
#include "status/receiver_status.h"

namespace q58 {

namespace detail {

std::optional<std::size_t> ExchangeDatagram(const std::string& host, std::uint16_t port,
                                            std::span<const std::uint8_t> request,
                                            std::span<std::uint8_t> reply,
                                            const ReceiverWait& wait) {
    UdpSocket socket;  // closes itself on every way out
    // A failed open or send returns at once, skipping both the pause and the wait.
    if (!socket.OpenConnected(host, port) || !socket.Send(request)) {
        return std::nullopt;
    }
    wait.Pause(kPauseAfterSend);
    return wait.ForReply(socket, reply, kEchoTimeoutMs);
}

}  // namespace detail

bool RetryExchange(int attempts, const std::function<bool()>& exchange,
                   const std::function<void(int attempt)>& afterAttempt) {
    // With step 20, attempts 1 to 4 show 20, 40, 60 and 80; a success on attempt 2 leaves the
    // progress at 40.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const bool succeeded = exchange();
        // Runs before the success test, so the attempt that succeeds also advances the progress.
        if (afterAttempt) {
            afterAttempt(attempt);
        }
        if (succeeded) {
            return true;
        }
        // A console that is ending tries no more.
        if (ApplicationExiting()) {
            return false;
        }
    }
    return false;
}

bool RetryWithProgress(const std::function<bool()>& exchange, ProgressReporter* progress,
                       int step) {
    return RetryExchange(kExchangeAttempts, exchange, [progress, step](int attempt) {
        if (progress != nullptr && step != kNoProgressStep) {
            progress->SetProgress(step * attempt);
        }
    });
}

bool CommandChannel::send(std::span<const std::uint8_t> command) const {
    std::array<std::uint8_t, kCommandReplyBufferSize> reply{};
    const auto length = detail::ExchangeDatagram(host_, port_, command, reply, wait_);
    // A cut echo reports its full length, so the size test keeps std::equal within the 120-byte
    // buffer; a command longer than that can never pass.
    return length && *length == command.size() && command.size() <= reply.size() &&
           std::equal(command.begin(), command.end(), reply.begin());
}

bool CommandChannel::send(std::span<const std::uint8_t> command, ProgressReporter& progress,
                          int step) const {
    return RetryWithProgress([&] { return send(command); }, &progress, step);
}

bool CommandChannel::sendWithTries(std::span<const std::uint8_t> command) const {
    return RetryWithProgress([&] { return send(command); }, nullptr, kNoProgressStep);
}

bool confirmByStatus(ReceiverStatus& status, const ReceiverWait& wait) {
    wait.DrainAndWait(status);
    return wait.ForStatus(status, kConfirmWaitMs);
}

}  // namespace q58
