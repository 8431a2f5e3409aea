// A stop request after a time limit, for the benchmarks that give each search run a budget.
#pragma once

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

// The processor time this process has used, in seconds.
inline double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Requests a stop after `limit` seconds unless the run ends first: seconds on the clock, or,
// with `processorTime`, seconds of this process's processor time, which a machine shared with
// other work does not shorten (for runs on one thread, where the two agree on a quiet machine).
class Deadline {
public:
    Deadline(std::stop_source stop, double limit, bool processorTime = false)
        : m_thread([stop, limit, processorTime](std::stop_token own) mutable {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              if (!processorTime) {
                  if (!wake.wait_for(lock, own, std::chrono::duration<double>(limit),
                                     [] { return false; }))
                      stop.request_stop();
                  return;
              }
              const double end = ProcessSeconds() + limit;
              while (!wake.wait_for(lock, own, std::chrono::milliseconds(5), [] { return false; }))
                  if (ProcessSeconds() >= end) {
                      stop.request_stop();
                      return;
                  }
          }) {}

private:
    std::jthread m_thread;
};
