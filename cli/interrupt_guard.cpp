#include "interrupt_guard.hpp"

#include <atomic>
#include <chrono>

namespace {

// Set by the handler of the signals. Only a lock-free atomic may be touched there.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    interrupted.store(true);
}

} // namespace

InterruptGuard::InterruptGuard(std::stop_source stop) {
    interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(InterruptSignals); ++i) {
        sigaction(InterruptSignals[i], nullptr, &m_previous[i]);
        if (InterruptSignals[i] != SIGHUP || m_previous[i].sa_handler != SIG_IGN)
            sigaction(InterruptSignals[i], &action, nullptr);
    }
    // A signal handler may not request a stop (that takes locks): this thread does, within a
    // few milliseconds of the signal, wherever the work is.
    m_watcher = std::jthread([stop](std::stop_token own) {
        while (!own.stop_requested() && !interrupted.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (interrupted.load())
            stop.request_stop();
    });
}

InterruptGuard::~InterruptGuard() {
    m_watcher = {}; // stopped and joined
    for (std::size_t i = 0; i < std::size(InterruptSignals); ++i)
        sigaction(InterruptSignals[i], &m_previous[i], nullptr);
}

bool InterruptGuard::Interrupted() {
    return interrupted.load();
}
