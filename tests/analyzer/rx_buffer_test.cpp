/*
 * Checks how a receive buffer turns batches of bytes into lines, with no device and no event loop.
 * Bytes enter either straight through OnRxBuf or through a fake port whose handler AttachPort
 * installs, and lines come out through ReadLine, which returns at once, or GetLine, which waits.
 * Tests that deliver directly pass a null sender, so they need no port. The last test covers the
 * global instance, which exists only while its lifetime object does.
 */
#include "analyzer/rx_buffer.hpp"

#include "core/model/errors.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;

void deliver(TRxBuf& b, std::string_view bytes) {
    // The length is passed explicitly, so a NUL inside a batch is delivered like any other byte.
    b.OnRxBuf(nullptr, bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<std::string> drain(TRxBuf& b) {
    std::vector<std::string> lines;
    std::string line;
    while (b.ReadLine(line))
        lines.push_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

TEST(RxBufLines, SplitsAtCrAndDropsTheLfOfACrLfPair) {
    struct Case {
        std::vector<std::string> batches;
        Lines lines;
    };
    using namespace std::string_literals;
    // One LF at the front of a line is dropped, even with no CR before it: "\n\r" gives one empty
    // line. In "A\r\n" + "\nB\r" the text after the first CR is "\n\nB", so one LF goes and "\nB"
    // remains. The s suffix keeps the bytes after the NUL, which a plain literal would lose on
    // conversion to std::string.
    const Case cases[] = {
        {{"ABC\r\nDEF\r"}, {"ABC", "DEF"}},
        {{"ABC\r\nDEF\r\n"}, {"ABC", "DEF"}},
        {{"\rX"}, {""}},
        {{"\n\r"}, {""}},
        {{"A\nB\r"}, {"A\nB"}},
        {{"ABC\n", "DEF\n"}, {}},           // LF alone never ends a line
        {{"A\r\n", "\nB\r"}, {"A", "\nB"}}, // only the one LF in front is dropped
        {{"AB\rCD", "E\rF"}, {"AB", "CDE"}},
        {{"", "A", "", "B\r"}, {"AB"}},
        {{"A\0B\r"s}, {"A\0B"s}},
        {{"\r\r\r"}, {"", "", ""}},
    };
    // A new buffer for each case keeps an unfinished tail, such as the X of "\rX", out of the next
    // one.
    for (const Case& t : cases) {
        TRxBuf b;
        std::string all;
        for (const std::string& batch : t.batches) {
            deliver(b, batch);
            all += batch;
        }
        SCOPED_TRACE(all);
        EXPECT_EQ(drain(b), t.lines);
    }
}

TEST(RxBufLines, ALineSplitAcrossBatchesWaitsForItsCr) {
    TRxBuf b;
    // A failed ReadLine must leave the caller's string as it was.
    std::string line = "untouched";
    deliver(b, "ABC");
    EXPECT_FALSE(b.ReadLine(line));
    EXPECT_EQ(line, "untouched");
    deliver(b, "\r");
    ASSERT_TRUE(b.ReadLine(line));
    EXPECT_EQ(line, "ABC");
    EXPECT_FALSE(b.ReadLine(line));
}

TEST(RxBufLines, EmptyAndNegativeBatchesAreIgnored) {
    TRxBuf b;
    const char bytes[] = "X\r";
    b.OnRxBuf(nullptr, bytes, 0);
    b.OnRxBuf(nullptr, bytes, -1);
    std::string line;
    EXPECT_FALSE(b.ReadLine(line));
}

// The CR of "AB\r" sits at index 2; if that position outlived the clearing, "CDE" could be cut to
// "CD" before its own CR arrives.
TEST(RxBufLines, ClearBuffersForgetsALineAlreadyFound) {
    TRxBuf b;
    deliver(b, "AB\r");
    b.ClearBuffers();
    deliver(b, "CDE");
    std::string line;
    EXPECT_FALSE(b.ReadLine(line));
    deliver(b, "\r");
    ASSERT_TRUE(b.ReadLine(line));
    EXPECT_EQ(line, "CDE");
}

// A port that delivers whatever the test hands it.
class FakePort : public TRxPort {
public:
    void SetOnRxBuf(TRxBufEvent h) override { handler = std::move(h); }
    void SetTriggersOnRxChar(bool t) override { triggers = t; }
    void receive(std::string_view bytes) {
        if (handler)
            handler(this, bytes.data(), static_cast<int>(bytes.size()));
    }

    TRxBufEvent handler;
    // Starts true so that finding it false after AttachPort proves the buffer switched it off.
    bool triggers = true;
};

TEST(RxBufPort, AttachDiscardsOldBytesAndDetachKeepsWhatIsBuffered) {
    TRxBuf b;
    FakePort port;
    deliver(b, "OLD");
    b.AttachPort(port);
    EXPECT_FALSE(port.triggers);
    ASSERT_TRUE(port.handler);
    port.receive("NEW\r");
    EXPECT_EQ(drain(b), Lines{"NEW"});

    port.receive("KEEP");
    b.DetachPort();
    EXPECT_FALSE(port.handler);
    // The handler is empty by now, so these bytes reach nobody, and the CR delivered below
    // completes "KEEP" alone.
    port.receive("LOST\r");
    b.DetachPort(); // a second time does nothing
    deliver(b, "\r");
    EXPECT_EQ(drain(b), Lines{"KEEP"});
}

TEST(RxBufPort, AttachingAnotherPortDetachesTheFirst) {
    TRxBuf b;
    FakePort first, second;
    b.AttachPort(first);
    b.AttachPort(second);
    EXPECT_FALSE(first.handler);
    first.receive("FIRST\r");
    second.receive("SECOND\r");
    EXPECT_EQ(drain(b), Lines{"SECOND"});
}

TEST(RxBufGetLine, ReturnsABufferedLineAtOnce) {
    TRxBuf b;
    deliver(b, "READY\rNEXT");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.GetLine(), "READY");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(RxBufGetLine, TimesOutAfterFiveSecondsKeepingTheBytes) {
    TRxBuf b;
    deliver(b, "PART");
    const auto start = std::chrono::steady_clock::now();
    try {
        b.GetLine();
        FAIL() << "got a line";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "Timeout while reading com port");
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GT(waited, 5000ms);
    EXPECT_LT(waited, 8000ms);
    // The timeout must not consume the partial line: a late CR still completes it.
    deliver(b, "\r");
    EXPECT_EQ(drain(b), Lines{"PART"});
}

TEST(RxBufInstance, LivesFromCreateToDestroy) {
    ASSERT_EQ(RxBuf, nullptr);
    {
        TRxBufLifetime lifetime;
        ASSERT_NE(RxBuf, nullptr);
        deliver(*RxBuf, "X\r");
        EXPECT_EQ(drain(*RxBuf), Lines{"X"});
    }
    EXPECT_EQ(RxBuf, nullptr);
}

} // namespace
