#pragma once

// A receiver stand-in on loopback for the command and PID table channel tests.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"

namespace q58::test {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

inline constexpr const char* kLoopback = "127.0.0.1";
inline constexpr std::uint16_t kPeerPort = 47101;
inline constexpr std::uint16_t kOtherPeerPort = 47102;
inline constexpr std::uint16_t kStatusPort = 47103;

// A socket on loopback that a test thread reads and writes with blocking calls.
inline void OpenBlockingPeer(UdpSocket& socket, std::uint16_t port) {
    ASSERT_TRUE(socket.OpenBoundTo(kLoopback, port)) << "port " << port;
    ASSERT_TRUE(socket.SetBlocking(true));
    ASSERT_TRUE(socket.SetReceiveTimeout(50));
}

// A receiver stand-in on loopback: answers every request with what `answer` makes of it (nothing
// for std::nullopt), after `delay`, from its own port or from a second socket. Runs in its own
// thread with a hard time limit, so a test never hangs on it.
class EchoPeer {
public:
    using Answer = std::function<std::optional<Bytes>(const Bytes& request)>;

    explicit EchoPeer(Answer answer, std::chrono::milliseconds delay = 0ms,
                      bool answerFromOtherPort = false)
        : answer_(std::move(answer)), delay_(delay) {
        OpenBlockingPeer(socket_, kPeerPort);
        if (answerFromOtherPort) {
            OpenBlockingPeer(otherSocket_, kOtherPeerPort);
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~EchoPeer() {
        stop_ = true;
        thread_.join();
    }

    std::vector<Bytes> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::uint16_t> sourcePorts() const {
        std::lock_guard lock(mutex_);
        return sourcePorts_;
    }

private:
    void Run() {
        const auto deadline = Clock::now() + 20s;
        Bytes buffer(512);
        while (socket_.isOpen() && !stop_ && Clock::now() < deadline) {
            ReceivedDatagram received;
            if (!socket_.Receive(buffer, received)) {
                continue;
            }
            const Bytes request(buffer.begin(), buffer.begin() + received.length);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                sourcePorts_.push_back(received.sourcePort);
            }
            const auto reply = answer_(request);
            if (!reply) {
                continue;
            }
            std::this_thread::sleep_for(delay_);
            UdpSocket& from = otherSocket_.isOpen() ? otherSocket_ : socket_;
            from.SendTo(received.sourceAddress, received.sourcePort, *reply);
        }
    }

    Answer answer_;
    std::chrono::milliseconds delay_;
    UdpSocket socket_;
    UdpSocket otherSocket_;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::vector<std::uint16_t> sourcePorts_;
    std::thread thread_;
};

inline std::optional<Bytes> Echo(const Bytes& request) {
    return request;
}
inline std::optional<Bytes> Silent(const Bytes&) {
    return std::nullopt;
}

}  // namespace q58::test
