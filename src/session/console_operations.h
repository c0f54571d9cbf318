#pragma once

// What a receiver procedure may ask of the console it runs in: the shared state, and the steps
// that make the console follow the selected receiver. The console window implements it; tests
// and other front ends use HeadlessConsole.

#include <cstdint>

#include "config/receiver_link.h"
#include "formats/address_text.h"
#include "session/console_state.h"

namespace q58 {

class ConsoleOperations {
public:
    virtual ~ConsoleOperations() = default;

    virtual ConsoleState& state() = 0;
    // Only the selected entry's datagrams are accepted from now on; the totals start again.
    virtual void ApplySelection() = 0;
    virtual void BindStatusPort(std::uint16_t port) = 0;
    // The selector rebuilt from the device table, the selection kept by MAC address.
    virtual void RebuildDeviceSelector() = 0;

    // Selecting a receiver, the one way every selection is made: the index, then the status
    // record points at that entry and listens on its status port. An index with no entry
    // leaves nothing to follow: the status socket closes.
    void SelectReceiver(std::uint32_t index);
};

// The console follows its selected receiver to a new address and status port: the entry takes
// both, and the status record listens there for that address. False without a selected entry.
bool FollowSelectedReceiver(ConsoleOperations& console, const Ipv4Address& address,
                            std::uint16_t statusPort);

// What a receiver procedure touches when it runs on the console's selected receiver: its address,
// the console's status record and applied settings, and FollowSelectedReceiver.
ReceiverLink LinkToSelected(ConsoleOperations& console);

// The console's operations on a bare state, with no window to update.
class HeadlessConsole final : public ConsoleOperations {
public:
    explicit HeadlessConsole(ConsoleState& state) : state_(state) {}

    ConsoleState& state() override { return state_; }
    void ApplySelection() override;
    void BindStatusPort(std::uint16_t port) override { state_.BindStatusPort(port); }
    void RebuildDeviceSelector() override;

private:
    ConsoleState& state_;
    // The receiver a rebuild keeps selected, as the console's selector remembers it.
    MacAddress selectedMac_{};
};

}  // namespace q58
