#pragma once

// A simulated receiver on loopback, on a thread of its own, and a headless console that has it
// selected and listens on its status port: what the procedure benchmarks run against.

#include <cstdint>

#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "session/console_operations.h"
#include "session/console_state.h"

namespace q58 {

class FollowedReceiver {
public:
    FollowedReceiver(const Ipv4Address& address, std::uint16_t statusPort,
                     const sim::ReceiverThread::Setup& setup)
        : state_(StateAt(address, statusPort)), receiver_(state_, setup), operations_(console_) {
        console_.AddDevice(address, state_.mac, statusPort);
        operations_.ApplySelection();
        operations_.BindStatusPort(statusPort);
    }

    bool started() const { return receiver_.started(); }
    sim::ReceiverThread& receiver() { return receiver_; }
    ConsoleState& console() { return console_; }
    HeadlessConsole& operations() { return operations_; }

private:
    static sim::ReceiverState StateAt(const Ipv4Address& address, std::uint16_t statusPort) {
        sim::ReceiverState state;
        state.address() = address;
        state.network.statusDestIp = {127, 0, 0, 1};
        state.network.statusDestPort = statusPort;
        return state;
    }

    sim::ReceiverState state_;
    sim::ReceiverThread receiver_;
    ConsoleState console_;
    HeadlessConsole operations_;
};

}  // namespace q58
