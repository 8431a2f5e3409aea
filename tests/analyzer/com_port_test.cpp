// TComPort on the slave side of a real pseudo-terminal, feeding a TRxBuf; the test plays the
// analyzer on the master side.
#include "analyzer/com_port.hpp"
#include "analyzer/rx_buffer.hpp"

#include "core/model/errors.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
        ASSERT_EQ(openpty(&m_master, &m_slave, name, startsRaw() ? &raw : nullptr, nullptr), 0)
            << std::strerror(errno);
        m_port.Open(name);
        attach();
    }

    // False: the line starts with the system's defaults (canonical input, echo, CR read as LF,
    // control characters that mean something), which Open must undo.
    virtual bool startsRaw() const { return true; }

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

// "L" and the number: built by appending, since g++ 12 at -O2 takes "L" + std::to_string(n)
// for an overlapping copy.
std::string lineName(int n) {
    std::string name = "L";
    name += std::to_string(n);
    return name;
}

TEST_F(ComPortOnPty, BatchesArriveInOrder) {
    std::string all;
    for (int n = 0; n < 400; ++n) {
        const std::string line = lineName(n) + "\r\n";
        send(line);
        all += line;
        if (n % 50 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(pumpUntil([&] { return m_delivered == static_cast<long>(all.size()); }));
    const Lines got = drain();
    ASSERT_EQ(got.size(), 400u);
    for (int n = 0; n < 400; ++n)
        EXPECT_EQ(got[static_cast<std::size_t>(n)], lineName(n));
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

// More than one read chunk (4096 bytes) waiting in the port when the buffer is attached: the
// port hands it over chunk by chunk, and the line across the chunk boundary arrives whole.
TEST_F(ComPortOnPty, ABacklogOfSeveralReadChunksKeepsItsLines) {
    m_buf.DetachPort();
    m_port.SetTriggersOnRxChar(true);
    long waiting = 0;
    m_port.SetOnRxChar([&](TComPort*, int count) { waiting = count; });
    // Lines of 99 bytes with CR LF: line 41 runs across byte 4096, line 82 across byte 8192.
    std::string backlog;
    for (int n = 0; n < 100; ++n) {
        std::string line = lineName(n) + ":";
        line.resize(97, static_cast<char>('a' + n % 26));
        backlog += line + "\r\n";
    }
    send(backlog);
    ASSERT_TRUE(pumpUntil([&] { return waiting == static_cast<long>(backlog.size()); }))
        << waiting << " of " << backlog.size() << " bytes waiting";

    std::vector<int> batches;
    m_buf.AttachPort(m_port);
    const TRxPort::TRxBufEvent toBuffer = m_port.OnRxBuf();
    long delivered = 0;
    m_port.SetOnRxBuf([&](TRxPort* sender, const void* bytes, int count) {
        batches.push_back(count);
        delivered += count;
        toBuffer(sender, bytes, count);
    });
    send("END\r"); // new bytes make the port read, and so deliver the backlog
    const long total = static_cast<long>(backlog.size()) + 4;
    ASSERT_TRUE(pumpUntil([&] { return delivered == total; })) << delivered << " of " << total;

    ASSERT_GE(batches.size(), 3u);
    EXPECT_EQ(batches[0], 4096);
    EXPECT_EQ(batches[1], 4096);
    const Lines got = drain();
    ASSERT_EQ(got.size(), 101u);
    for (int n = 0; n < 100; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const std::string& line = got[static_cast<std::size_t>(n)];
        ASSERT_EQ(line.size(), 97u);
        EXPECT_EQ(line.substr(0, line.find(':')), lineName(n));
        EXPECT_EQ(line.back(), static_cast<char>('a' + n % 26));
    }
    EXPECT_EQ(got[100], "END");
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

// The analyzer is connected from the user interface while a reader already waits in the
// default waiter's event loop: the line the port then delivers ends the wait.
TEST_F(ComPortOnPty, GetLineGoesOnWithAPortAttachedWhileItWaits) {
    m_buf.DetachPort();
    m_buf.SetDefaultWaiter(MakeEventLoopRxWaiter());
    QTimer::singleShot(100, &m_port, [this] {
        attach();
        send("HELLO\r");
    });
    const auto start = Clock::now();
    EXPECT_EQ(m_buf.GetLine(), "HELLO");
    EXPECT_LT(Clock::now() - start, 3s); // woken by the bytes, not by the time limit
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

// A port that delivers from a thread of its own and so names no waiter.
class TPortWithoutWaiter : public TRxPort {
public:
    void SetOnRxBuf(TRxBufEvent) override {}
    void SetTriggersOnRxChar(bool) override {}
};

// The desktop program's set-up: a line awaited on the user-interface thread keeps the event
// loop running whatever is attached. The line comes from a timer of this thread, which fires
// only while the loop runs.
TEST(RxBufDefaultWaiter, GetLineKeepsTheEventLoopRunningWithoutAPortThatWaitsInIt) {
    const struct {
        const char* name;
        void (*setUp)(TRxBuf&, TComPort&, TPortWithoutWaiter&);
    } cases[] = {
        {"before AttachPort", [](TRxBuf&, TComPort&, TPortWithoutWaiter&) {}},
        {"after DetachPort",
         [](TRxBuf& b, TComPort& port, TPortWithoutWaiter&) {
             b.AttachPort(port);
             b.DetachPort();
         }},
        {"with a port that names no waiter",
         [](TRxBuf& b, TComPort&, TPortWithoutWaiter& port) { b.AttachPort(port); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRxBuf buf;
        buf.SetDefaultWaiter(MakeEventLoopRxWaiter());
        TComPort comPort;
        TPortWithoutWaiter otherPort;
        c.setUp(buf, comPort, otherPort);
        QObject timers; // takes a timer that has not fired with it
        QTimer::singleShot(100, &timers, [&] { buf.OnRxBuf(nullptr, "LINE\r", 5); });
        try {
            EXPECT_EQ(buf.GetLine(), "LINE");
        } catch (const AppError& e) {
            ADD_FAILURE() << e.what() << ": the event loop stood still";
        }
        buf.DetachPort();
    }
}

class ComPortOnCookedPty : public ComPortOnPty {
protected:
    bool startsRaw() const override { return false; }
};

// Every byte value but CR, then CR: in the line's default mode CR would arrive as LF, the
// control characters would erase, end, stop or interrupt, and the device would hear its own
// text echoed back.
TEST_F(ComPortOnCookedPty, OpenMakesTheLineRaw) {
    std::string every;
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            every += static_cast<char>(b);
    sendAndPump(every + "\r");
    const Lines got = drain();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(got[0][i]), static_cast<unsigned char>(every[i]))
            << "at " << i;

    pollfd echo{m_master, POLLIN, 0};
    EXPECT_EQ(::poll(&echo, 1, 0), 0) << "the analyzer would read its own bytes back";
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
