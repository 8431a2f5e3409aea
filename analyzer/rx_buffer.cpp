#include "rx_buffer.hpp"

#include "core/model/errors.hpp"

#include <condition_variable>
#include <utility>

namespace {

// Blocks the calling thread; right for ports that deliver from a thread of their own, and for
// a buffer with no port at all.
class TBlockingRxWaiter : public TRxWaiter {
public:
    void Wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, timeout, [this] { return m_woken; });
        m_woken = false;
    }

    void Wake() override {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

constexpr std::chrono::milliseconds GetLineTimeout{5000};

} // namespace

TRxBuf* RxBuf = nullptr;

void CreateRxBuf() {
    if (!RxBuf)
        RxBuf = new TRxBuf;
}

void DestroyRxBuf() {
    TRxBuf* const old = RxBuf;
    RxBuf = nullptr;
    delete old;
}

TRxBuf::TRxBuf()
    : m_blockingWaiter(std::make_shared<TBlockingRxWaiter>()), m_defaultWaiter(m_blockingWaiter),
      m_waiter(m_defaultWaiter) {}

TRxBuf::~TRxBuf() = default;

void TRxBuf::AttachPort(TRxPort& ComPort) {
    // A second port feeding the same buffer would interleave two byte streams.
    TRxPort* previous;
    {
        std::lock_guard lock(CS);
        previous = this->ComPort;
    }
    if (previous && previous != &ComPort)
        DetachPort();
    ClearBuffers();
    std::shared_ptr<TRxWaiter> waiter = ComPort.RxWaiter();
    ComPort.SetOnRxBuf(
        [this](TRxPort* Sender, const void* Buffer, int Count) { OnRxBuf(Sender, Buffer, Count); });
    ComPort.SetTriggersOnRxChar(false);
    std::unique_lock lock(CS);
    this->ComPort = &ComPort;
    m_portWaiter = std::move(waiter);
    chooseWaiter(std::move(lock));
}

void TRxBuf::DetachPort() {
    std::unique_lock lock(CS);
    TRxPort* const port = std::exchange(ComPort, nullptr);
    if (!port)
        return;
    m_portWaiter = nullptr;
    chooseWaiter(std::move(lock));
    port->SetOnRxBuf({});
}

void TRxBuf::SetDefaultWaiter(std::shared_ptr<TRxWaiter> waiter) {
    std::unique_lock lock(CS);
    m_defaultWaiter = waiter ? std::move(waiter) : m_blockingWaiter;
    chooseWaiter(std::move(lock));
}

void TRxBuf::chooseWaiter(std::unique_lock<std::mutex> lock) {
    std::shared_ptr<TRxWaiter> old =
        std::exchange(m_waiter, m_portWaiter ? m_portWaiter : m_defaultWaiter);
    if (old == m_waiter)
        return;
    lock.unlock();
    // Otherwise a waiting call would sit in the old waiter, which nothing wakes any more, until
    // its time runs out. A Wake that finds nobody waiting only ends a later wait early.
    old->Wake();
}

void TRxBuf::locateCR(std::size_t from) {
    const std::size_t cr = buf.find('\r', from);
    CRIdx = cr == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(cr) + 1;
}

void TRxBuf::OnRxBuf(TRxPort* /*Sender*/, const void* Buffer, int Count) {
    if (Count <= 0)
        return;
    std::lock_guard lock(CS);
    const std::size_t oldSize = buf.size();
    buf.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
    // The first CR of the whole buffer: an earlier one stays first, otherwise only the new
    // bytes can hold it.
    if (CRIdx <= 0 || oldSize == 0)
        locateCR(oldSize);
    m_waiter->Wake();
}

void TRxBuf::ClearBuffers() {
    std::lock_guard lock(CS);
    buf.clear();
}

bool TRxBuf::ReadLine(std::string& line) {
    std::lock_guard lock(CS);
    if (CRIdx <= 0 || buf.empty())
        return false;
    const auto cr = static_cast<std::size_t>(CRIdx - 1);
    if (buf.front() == '\n')
        line.assign(buf, 1, cr - 1);
    else
        line.assign(buf, 0, cr);
    buf.erase(0, cr + 1);
    locateCR(0);
    return true;
}

std::string TRxBuf::GetLine() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::string line;
    for (;;) {
        if (ReadLine(line))
            return line;
        const Clock::duration elapsed = Clock::now() - start;
        if (elapsed > GetLineTimeout)
            throw AppError("Timeout while reading com port");
        std::shared_ptr<TRxWaiter> waiter;
        {
            std::lock_guard lock(CS);
            waiter = m_waiter;
        }
        // Wake a millisecond after the limit, so that the check above then fires.
        waiter->Wait(std::chrono::ceil<std::chrono::milliseconds>(GetLineTimeout - elapsed) +
                     std::chrono::milliseconds(1));
    }
}
