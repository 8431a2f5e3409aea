// A stop request after a time limit, for the benchmarks that give each search run a budget.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

// Requests a stop after `limit` seconds unless the run ends first.
class Deadline {
public:
    Deadline(std::stop_source stop, double limit)
        : m_thread([stop, limit](std::stop_token own) mutable {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              if (!wake.wait_for(lock, own, std::chrono::duration<double>(limit),
                                 [] { return false; }))
                  stop.request_stop();
          }) {}

private:
    std::jthread m_thread;
};
