// Ctrl+C, and what a session's end or a `kill` sends, as a stop of the command's work: so that
// a run writes what it found and an engine's folder goes before the command exits.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>
#include <stop_token>
#include <thread>

// Ctrl+C, a kill's TERM and a closed session's HUP.
inline constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While it lives, the first of these signals asks `stop` to end the work; a second one of the
// same kind ends the process as usual (SA_RESETHAND). A hangup ignored when the command
// started (under nohup) stays ignored. One at a time.
class InterruptGuard {
public:
    explicit InterruptGuard(std::stop_source stop);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Whether one of the signals came since the guard began.
    static bool Interrupted();

private:
    struct sigaction m_previous[std::size(InterruptSignals)]{};
    std::jthread m_watcher;
};
