// TComPort on the slave side of a real pseudo-terminal, feeding a TRxBuf; the test plays the
// analyzer on the master side.
#include "analyzer/com_port.hpp"
#include "analyzer/rx_buffer.hpp"

#include "core/errors.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <pty.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class ComPortOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, &raw, nullptr), 0) << std::strerror(errno);
        m_port.Open(name);
        attach();
    }

    void TearDown() override {
        m_buf.DetachPort();
        m_port.Close();
        ::close(m_master);
        ::close(m_slave);
    }

    // Attaches the buffer and counts what the port delivers through it.
    void attach() {
        m_buf.AttachPort(m_port);
        TRxPort::TRxBufEvent toBuffer = m_port.OnRxBuf();
        m_port.SetOnRxBuf([this, toBuffer](TRxPort* sender, const void* bytes, int count) {
            m_delivered += count;
            ++m_batches;
            toBuffer(sender, bytes, count);
        });
    }

    void send(std::string_view bytes) {
        m_sent += static_cast<long>(bytes.size());
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
            ASSERT_GT(n, 0) << std::strerror(errno);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Runs the event loop until done() or five seconds have passed.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + 5s;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Sends bytes and waits until the port has delivered everything sent so far, including
    // bytes that an earlier send left on the way.
    void sendAndPump(std::string_view bytes) {
        send(bytes);
        ASSERT_TRUE(pumpUntil([&] { return m_delivered == m_sent; }))
            << m_delivered << " of " << m_sent << " bytes delivered";
    }

    std::vector<std::string> drain() {
        std::vector<std::string> lines;
        std::string line;
        while (m_buf.ReadLine(line))
            lines.push_back(line);
        return lines;
    }

    int m_master = -1;
    int m_slave = -1;
    TComPort m_port;
    TRxBuf m_buf;
    long m_sent = 0;
    long m_delivered = 0;
    int m_batches = 0;
};

using Lines = std::vector<std::string>;

TEST_F(ComPortOnPty, CrLfEndsLinesAndALineWaitsAcrossBatchesForItsCr) {
    sendAndPump("ABC\r\nDEF\r");
    EXPECT_EQ(drain(), (Lines{"ABC", "DEF"}));

    sendAndPump("\nGH");
    EXPECT_EQ(drain(), Lines{});
    sendAndPump("I\r");
    EXPECT_EQ(drain(), Lines{"GHI"});
}

TEST_F(ComPortOnPty, AnLfInsideALineStaysAndLfAloneEndsNothing) {
    sendAndPump("A\nB\rXYZ\n");
    EXPECT_EQ(drain(), Lines{"A\nB"});
    sendAndPump("\r");
    EXPECT_EQ(drain(), Lines{"XYZ\n"});
}

TEST_F(ComPortOnPty, BatchesArriveInOrder) {
    std::string all;
    for (int n = 0; n < 400; ++n) {
        const std::string line = "L" + std::to_string(n) + "\r\n";
        send(line);
        all += line;
        if (n % 50 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(pumpUntil([&] { return m_delivered == static_cast<long>(all.size()); }));
    const Lines got = drain();
    ASSERT_EQ(got.size(), 400u);
    for (int n = 0; n < 400; ++n)
        EXPECT_EQ(got[static_cast<std::size_t>(n)], "L" + std::to_string(n));
}

TEST_F(ComPortOnPty, AttachPortDiscardsOldBytesAndDetachStopsDelivery) {
    sendAndPump("OLD");
    attach();
    EXPECT_FALSE(m_port.TriggersOnRxChar());
    sendAndPump("NEW\rKEEP");
    EXPECT_EQ(drain(), Lines{"NEW"});

    m_buf.DetachPort();
    EXPECT_FALSE(m_port.OnRxBuf());
    // Whatever the port now receives goes to the one handler it has, not to the buffer.
    long probed = 0;
    m_port.SetOnRxBuf([&](TRxPort*, const void*, int count) { probed += count; });
    send("LOST\r");
    ASSERT_TRUE(pumpUntil([&] { return probed == 5; }));
    m_buf.OnRxBuf(nullptr, "\r", 1);
    EXPECT_EQ(drain(), Lines{"KEEP"});
}

TEST_F(ComPortOnPty, WithTriggersOnRxCharTheBytesWaitForRead) {
    m_buf.DetachPort();
    m_port.SetTriggersOnRxChar(true);
    int announced = 0;
    m_port.SetOnRxChar([&](TComPort* sender, int count) {
        EXPECT_EQ(sender, &m_port);
        announced += count;
    });
    bool rxBufFired = false;
    m_port.SetOnRxBuf([&](TRxPort*, const void*, int) { rxBufFired = true; });
    send("XYZ");
    ASSERT_TRUE(pumpUntil([&] { return announced >= 3; }));
    char got[8] = {};
    EXPECT_EQ(m_port.Read(got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "XYZ");
    EXPECT_FALSE(rxBufFired);
}

TEST_F(ComPortOnPty, GetLineReturnsALineThatArrivesWhileItWaits) {
    QTimer::singleShot(300, &m_port, [this] { send("HELLO\r\n"); });
    const auto start = Clock::now();
    EXPECT_EQ(m_buf.GetLine(), "HELLO");
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s); // woken by the bytes, not by the time limit
}

TEST_F(ComPortOnPty, GetLineTimesOutWhileTheEventLoopKeepsRunningAndTheCpuIdles) {
    sendAndPump("PART");
    // A timer of the same thread stands for the user interface; every tenth tick the analyzer
    // also sends a byte that ends no line, which must not extend the limit.
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&] {
        if (++ticks % 10 == 0)
            send("x");
    });
    ui.start(50);
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    try {
        m_buf.GetLine();
        FAIL() << "got a line";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "Timeout while reading com port");
    }
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = seconds(Clock::now() - start);
    ui.stop();
    EXPECT_GT(wall, 5.0);
    EXPECT_LT(wall, 10.0); // generous: a loaded machine delays the wake-up, not the limit
    EXPECT_GE(ticks, 50) << "the event loop stalled during the wait";
    EXPECT_LT(cpu, wall / 10) << "cpu " << cpu << " s during a wait of " << wall << " s";
    EXPECT_GT(m_batches, 5); // the stray bytes did arrive meanwhile

    sendAndPump("\r");
    const Lines got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 5), "PARTx");
}

TEST_F(ComPortOnPty, APortWhoseDeviceVanishesClosesKeepingWhatArrived) {
    sendAndPump("LAST\r");
    ::close(m_master);
    m_master = -1;
    EXPECT_TRUE(pumpUntil([&] { return !m_port.Connected(); }));
    EXPECT_EQ(drain(), Lines{"LAST"});
}

TEST(ComPortOpen, ADeviceThatCannotBeOpenedFails) {
    TComPort port;
    try {
        port.Open("/dev/korvane-no-such-port");
        FAIL() << "opened";
    } catch (const AppError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("Cannot open port \"/dev/korvane-no-such-port\". ", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(port.Connected());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
