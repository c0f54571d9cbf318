#pragma once

// The one tick of the console's status display. It brings the StatusView up to date from the
// ReceiverStatus, then lets every reader (the panel with its statistics page, the history page,
// the console's tray and firmware versions) take what changed. Datagrams drive it: a stored
// datagram ticks at once when the last tick is 200 ms old, else within 200 ms, and the moment
// the status stops being current is one more tick. Only while a window that shows the status
// is open and no status is current does a 200 ms timer run, for the blink and the history's
// gaps. With no window shown and no status arriving nothing runs at all.

#include <cstdint>
#include <functional>
#include <list>
#include <optional>

#include <QTimer>

#include "formats/address_text.h"
#include "status/status_view.h"

namespace q58 {

class ReceiverStatus;
class SignalHistory;

inline constexpr std::uint32_t kStatusTickMs = 200;

class StatusTicker {
public:
    using AddressSource = std::function<std::optional<Ipv4Address>()>;
    using Reader = std::function<void(const StatusView& view, const StatusViewChanges& changes)>;
    class Subscription;

private:
    struct ReaderEntry {
        Reader reader;
        ViewDetail detail = ViewDetail::Texts;
        bool watching = false;
        Subscription* owner = nullptr;
        // Cancelled during a tick: skipped, and erased once the readers have run.
        bool cancelled = false;
    };

public:
    // A reader for as long as its subscription lives.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { Cancel(); }
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        // A shown window that displays the status wants the tick without datagrams too.
        void SetWatching(bool watching);
        // A reader that stops showing the texts lets the ticks pass them over; when it wants
        // them again, the view makes what it passed over at once.
        void SetDetail(ViewDetail detail);
        void Cancel();
        bool active() const { return ticker_ != nullptr; }

    private:
        friend class StatusTicker;

        StatusTicker* ticker_ = nullptr;
        std::list<ReaderEntry>::iterator entry_;
    };

    // Becomes the record's one store observer; `history`, when given, takes every stored
    // datagram. `selectedAddress` gives the panel's "Receiver IP Address".
    StatusTicker(ReceiverStatus& status, AddressSource selectedAddress,
                 SignalHistory* history = nullptr);
    ~StatusTicker();
    StatusTicker(const StatusTicker&) = delete;
    StatusTicker& operator=(const StatusTicker&) = delete;

    // Readers run in the order they subscribed. The view's texts are made while at least one
    // reader wants them.
    [[nodiscard]] Subscription Subscribe(Reader reader, ViewDetail detail = ViewDetail::Texts);

    // One tick now: the view is updated, every reader runs, the next tick is planned.
    void TickNow();
    // A tick as soon as the event loop runs: something the view shows changed without a
    // datagram (another receiver was selected).
    void RequestTick();

    StatusView& view() { return view_; }
    const StatusView& view() const { return view_; }
    ReceiverStatus& status() { return status_; }
    std::uint64_t ticks() const { return ticks_; }
    // Whether a tick is planned, and for which millisecond tick.
    bool tickPlanned() const { return timer_.isActive(); }
    std::optional<std::uint32_t> plannedTick() const {
        return timer_.isActive() ? std::optional(plannedFor_) : std::nullopt;
    }

private:
    void OnStored(std::uint32_t receivedAt);
    // Arms the timer for the earliest tick still wanted, or stops it.
    void Plan();
    bool Watched() const;
    ViewDetail Detail() const;
    std::optional<Ipv4Address> Selected() const;
    void CatchUpTexts();
    void Remove(std::list<ReaderEntry>::iterator entry);

    ReceiverStatus& status_;
    AddressSource selectedAddress_;
    SignalHistory* history_;
    StatusView view_;
    std::list<ReaderEntry> readers_;
    QTimer timer_;
    std::uint32_t lastTickAt_ = 0;
    bool ticked_ = false;
    bool ticking_ = false;
    // A stored datagram waits for its tick, since this tick.
    bool pending_ = false;
    std::uint32_t pendingSince_ = 0;
    bool requested_ = false;
    // The tick the timer is armed for.
    std::uint32_t plannedFor_ = 0;
    std::uint64_t ticks_ = 0;
};

}  // namespace q58
