#include "status/status_ticker.h"

#include <algorithm>

#include "platform/tick.h"
#include "status/receiver_status.h"
#include "status/signal_history.h"

namespace q58 {

StatusTicker::StatusTicker(ReceiverStatus& status, AddressSource selectedAddress,
                           SignalHistory* history)
    : status_(status), selectedAddress_(std::move(selectedAddress)), history_(history) {
    timer_.setSingleShot(true);
    // The end of a status's four seconds is a rule, not a hint.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TickNow(); });
    status_.SetStoreObserver([this](const StatusPacket& packet, std::uint32_t receivedAt) {
        if (history_ != nullptr) {
            history_->Add(packet, receivedAt);
        }
        OnStored(receivedAt);
    });
}

StatusTicker::~StatusTicker() {
    status_.SetStoreObserver({});
    for (ReaderEntry& entry : readers_) {
        if (entry.owner != nullptr) {
            entry.owner->ticker_ = nullptr;
        }
    }
}

StatusTicker::Subscription StatusTicker::Subscribe(Reader reader, ViewDetail detail) {
    if (detail == ViewDetail::Texts) {
        CatchUpTexts();
    }
    readers_.push_back(ReaderEntry{std::move(reader), detail});
    Subscription subscription;
    subscription.ticker_ = this;
    subscription.entry_ = std::prev(readers_.end());
    // Moved out of here as the return value; the move re-points the entry.
    subscription.entry_->owner = &subscription;
    return subscription;
}

StatusTicker::Subscription& StatusTicker::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Cancel();
        ticker_ = other.ticker_;
        entry_ = other.entry_;
        other.ticker_ = nullptr;
        if (ticker_ != nullptr) {
            entry_->owner = this;
        }
    }
    return *this;
}

void StatusTicker::Subscription::SetWatching(bool watching) {
    if (ticker_ != nullptr && entry_->watching != watching) {
        entry_->watching = watching;
        ticker_->Plan();
    }
}

void StatusTicker::Subscription::SetDetail(ViewDetail detail) {
    if (ticker_ == nullptr || entry_->detail == detail) {
        return;
    }
    entry_->detail = detail;
    if (detail == ViewDetail::Texts) {
        ticker_->CatchUpTexts();
    }
}

void StatusTicker::Subscription::Cancel() {
    if (ticker_ != nullptr) {
        StatusTicker* ticker = ticker_;
        ticker_ = nullptr;
        ticker->Remove(entry_);
    }
}

void StatusTicker::Remove(std::list<ReaderEntry>::iterator entry) {
    if (ticking_) {
        // The tick's loop stands on it, and it may be the reader running now: it goes once the
        // readers have run.
        entry->cancelled = true;
        entry->watching = false;
        entry->owner = nullptr;
    } else {
        readers_.erase(entry);
    }
    Plan();
}

void StatusTicker::OnStored(std::uint32_t receivedAt) {
    if (!ticked_ || receivedAt - lastTickAt_ >= kStatusTickMs) {
        TickNow();
        return;
    }
    // A flood only sets the flag: the tick it waits for is planned once.
    if (!pending_) {
        pending_ = true;
        pendingSince_ = receivedAt;
        Plan();
    }
}

void StatusTicker::TickNow() {
    if (ticking_) {
        return;
    }
    ticking_ = true;
    lastTickAt_ = q58::Tick();
    ticked_ = true;
    pending_ = false;
    requested_ = false;
    ++ticks_;
    const StatusViewChanges changes = view_.Update(status_, Selected(), Detail());
    for (ReaderEntry& entry : readers_) {
        if (!entry.cancelled) {
            entry.reader(view_, changes);
        }
    }
    ticking_ = false;
    readers_.remove_if([](const ReaderEntry& entry) { return entry.cancelled; });
    Plan();
}

void StatusTicker::RequestTick() {
    requested_ = true;
    Plan();
}

bool StatusTicker::Watched() const {
    return std::any_of(readers_.begin(), readers_.end(),
                       [](const ReaderEntry& entry) { return entry.watching && !entry.cancelled; });
}

std::optional<Ipv4Address> StatusTicker::Selected() const {
    return selectedAddress_ ? selectedAddress_() : std::nullopt;
}

void StatusTicker::CatchUpTexts() {
    view_.CatchUp(status_, Selected());
}

ViewDetail StatusTicker::Detail() const {
    const bool texts = std::any_of(readers_.begin(), readers_.end(), [](const ReaderEntry& entry) {
        return entry.detail == ViewDetail::Texts && !entry.cancelled;
    });
    return texts ? ViewDetail::Texts : ViewDetail::Summary;
}

void StatusTicker::Plan() {
    if (ticking_) {
        return;
    }
    const std::uint32_t now = q58::Tick();
    // The earliest tick wanted, as a signed distance from now, so that the wrap does no harm.
    std::optional<std::int32_t> wait;
    const auto want = [&](std::uint32_t at) {
        const auto in = static_cast<std::int32_t>(at - now);
        wait = wait ? std::min(*wait, in) : in;
    };
    if (requested_) {
        want(now);
    }
    if (pending_) {
        // Room for the next datagram to tick first, as it does when they come steadily.
        want(pendingSince_ + kStatusTickMs);
    }
    if (view_.current()) {
        // The moment the status stops being current.
        want(status_.receivedAt() + kStatusFreshMs);
    } else if (Watched()) {
        want(lastTickAt_ + kStatusTickMs);
    }
    if (!wait) {
        timer_.stop();
        return;
    }
    const std::uint32_t due = now + static_cast<std::uint32_t>(*wait);
    if (timer_.isActive() && plannedFor_ == due) {
        return;
    }
    plannedFor_ = due;
    timer_.start(std::max(*wait, 0));
}

}  // namespace q58
