/*
 * Keeps one sim::ReceiverThread per bed host index, each built from the bed's starting state and
 * its host hooks. Start fills or replaces a slot. With and StateOf pass work to that slot's
 * thread, and they report an empty or out-of-range slot as false or as a default state.
 */
#include "q58bed/bed_receivers.h"

namespace q58::bed {

bool BedReceivers::Start(std::size_t index, const Setup& setup) {
    return Start(index, bed_.StateFor(index), setup);
}

bool BedReceivers::Start(std::size_t index, sim::ReceiverState state, const Setup& setup) {
    if (index >= bed_.hostCount()) {
        return false;
    }
    // The vector grows so the index becomes a valid slot: index 3 in an empty vector gives four
    // empty slots.
    if (receivers_.size() <= index) {
        receivers_.resize(index + 1);
    }
    // The one before gives up the host's sockets first.
    receivers_[index].reset();
    state.mac = bed_.host(index).mac;
    state.address() = bed_.host(index).address;
    auto receiver =
        std::make_unique<sim::ReceiverThread>(state, setup, bed_.ReceiverHostFor(index));
    // On failure the slot stays empty, because the earlier receiver was already reset.
    if (!receiver->started()) {
        return false;
    }
    receivers_[index] = std::move(receiver);
    return true;
}

bool BedReceivers::With(std::size_t index, const Setup& f) {
    if (index >= receivers_.size() || !receivers_[index]) {
        return false;
    }
    receivers_[index]->With(f);
    return true;
}

sim::ReceiverState BedReceivers::StateOf(std::size_t index) {
    if (index >= receivers_.size() || !receivers_[index]) {
        return {};
    }
    return receivers_[index]->state();
}

}  // namespace q58::bed
