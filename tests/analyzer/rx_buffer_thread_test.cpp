// The line buffer fed from another thread, as a port with its own event thread does.
#include "analyzer/rx_buffer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void deliver(TRxBuf& b, std::string_view bytes) {
    b.OnRxBuf(nullptr, bytes.data(), static_cast<int>(bytes.size()));
}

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
