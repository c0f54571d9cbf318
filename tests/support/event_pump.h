#pragma once

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace q58::test {

// Runs the Qt event loop until `done` holds or the time limit passes; true when done.
template <typename Done>
bool PumpEventsUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        if (!done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Runs the Qt event loop for the whole duration.
inline void PumpEventsFor(std::chrono::milliseconds duration) {
    PumpEventsUntil([] { return false; }, duration);
}

}  // namespace q58::test
