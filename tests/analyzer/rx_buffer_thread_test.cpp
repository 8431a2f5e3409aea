// The line buffer fed from another thread, as a port with its own event thread does.
#include "analyzer/rx_buffer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

void deliver(TRxBuf& b, std::string_view bytes) {
    b.OnRxBuf(nullptr, bytes.data(), static_cast<int>(bytes.size()));
}

// A blocking waiter that tells how often a reader has started to wait on it.
class TCountingWaiter : public TRxWaiter {
public:
    void Wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(m_mutex);
        ++m_waits;
        m_changed.notify_all();
        m_changed.wait_for(lock, timeout, [this] { return m_woken; });
        m_woken = false;
    }

    void Wake() override {
        std::lock_guard lock(m_mutex);
        m_woken = true;
        m_changed.notify_all();
    }

    // Whether a reader starts its n-th wait here within a time far below GetLine's limit.
    bool waitsReach(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 4s, [&] { return m_waits >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    int m_waits = 0;
};

// A port with a waiter of its own; it delivers nothing.
class TFakePort : public TRxPort {
public:
    explicit TFakePort(std::shared_ptr<TRxWaiter> waiter) : m_waiter(std::move(waiter)) {}
    void SetOnRxBuf(TRxBufEvent) override {}
    void SetTriggersOnRxChar(bool) override {}
    std::shared_ptr<TRxWaiter> RxWaiter() override { return m_waiter; }

private:
    std::shared_ptr<TRxWaiter> m_waiter;
};

TEST(RxBufThreads, GetLineWakesWhenAnotherThreadDeliversTheLine) {
    TRxBuf b;
    std::thread port([&] {
        std::this_thread::sleep_for(100ms);
        deliver(b, "AB");
        std::this_thread::sleep_for(100ms);
        deliver(b, "C\r\n");
    });
    const auto start = std::chrono::steady_clock::now();
    const std::string line = b.GetLine();
    const auto waited = std::chrono::steady_clock::now() - start;
    port.join();
    EXPECT_EQ(line, "ABC");
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 3s); // woken, not timed out
}

// One GetLine while the way of waiting changes under it three times: each change wakes it,
// and it goes on waiting where the bytes will now wake it.
TEST(RxBufThreads, AWaitingGetLineMovesToTheWaiterThatTakesOver) {
    const auto first = std::make_shared<TCountingWaiter>();
    const auto ofPort = std::make_shared<TCountingWaiter>();
    const auto second = std::make_shared<TCountingWaiter>();
    TFakePort port(ofPort);
    TRxBuf b;
    b.SetDefaultWaiter(first);
    std::string line;
    std::jthread reader([&] {
        try {
            line = b.GetLine();
        } catch (const std::exception& e) {
            line = e.what();
        }
    });
    ASSERT_TRUE(first->waitsReach(1));
    b.AttachPort(port);
    ASSERT_TRUE(ofPort->waitsReach(1)) << "still waiting on the default waiter";
    b.SetDefaultWaiter(second); // the port's waiter stays in charge
    b.DetachPort();
    ASSERT_TRUE(second->waitsReach(1)) << "still waiting on the detached port's waiter";
    // Back to the blocking wait, which only the buffer itself wakes.
    b.SetDefaultWaiter(nullptr);
    deliver(b, "OK\r");
    reader.join();
    EXPECT_EQ(line, "OK");
}

TEST(RxBufThreads, EveryLineArrivesWholeAndInOrderWhileBothSidesRace) {
    constexpr int lineCount = 3000;
    std::string stream;
    for (int n = 0; n < lineCount; ++n)
        stream += "line " + std::to_string(n) + (n % 3 ? "\r\n" : "\r");

    TRxBuf b;
    std::thread port([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<std::size_t> size(1, 40);
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min(size(random), stream.size() - at);
            deliver(b, std::string_view(stream).substr(at, n));
            at += n;
            if (random() % 16 == 0)
                std::this_thread::yield();
        }
    });
    std::vector<std::string> got;
    std::string line;
    while (static_cast<int>(got.size()) < lineCount) {
        // Alternate polling and waiting, the two ways a reader takes lines.
        if (got.size() % 2 == 0 && b.ReadLine(line))
            got.push_back(line);
        else
            got.push_back(b.GetLine());
    }
    port.join();
    for (int n = 0; n < lineCount; ++n)
        ASSERT_EQ(got[static_cast<std::size_t>(n)], "line " + std::to_string(n));
    EXPECT_FALSE(b.ReadLine(line));
}

} // namespace
