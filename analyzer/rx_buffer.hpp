// The serial line buffer: collects the bytes a serial port receives and hands them out as
// lines ended by CR, polled (ReadLine) or awaited for at most five seconds (GetLine).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// How a reader waits for bytes. Wake may come from any thread; a Wake that arrives while
// nobody waits ends the next Wait at once, so no delivery between a failed read and the start
// of a wait is missed. A Wait may also end early for no reason: the reader looks again.
class TRxWaiter {
public:
    virtual ~TRxWaiter() = default;
    virtual void Wait(std::chrono::milliseconds timeout) = 0;
    virtual void Wake() = 0;
};

// The receive side of a serial port as the line buffer uses it (TComPort is the real one).
class TRxPort {
public:
    // Called with every batch of received bytes, in the order received.
    using TRxBufEvent = std::function<void(TRxPort* Sender, const void* Buffer, int Count)>;

    virtual ~TRxPort() = default;
    // An empty handler removes the current one.
    virtual void SetOnRxBuf(TRxBufEvent handler) = 0;
    // False: the port reads each batch itself and delivers it through OnRxBuf.
    virtual void SetTriggersOnRxChar(bool triggers) = 0;
    // How a reader must wait so that this port can deliver meanwhile (a port that delivers
    // through the waiting thread's event loop needs that loop to run). Null: a plain blocking
    // wait will do, because the port delivers from a thread of its own.
    virtual std::shared_ptr<TRxWaiter> RxWaiter() { return nullptr; }
};

class TRxBuf {
public:
    TRxBuf();
    ~TRxBuf();
    TRxBuf(const TRxBuf&) = delete;
    TRxBuf& operator=(const TRxBuf&) = delete;

    // Empties the buffer and makes it the port's receiver (the port then reads every batch
    // itself). Call it, and DetachPort, on the thread the port delivers on; detach before the
    // port or this buffer is destroyed, neither destructor does it. A GetLine that waits
    // meanwhile goes on with the port's waiter.
    void AttachPort(TRxPort& ComPort);
    // Removes the receiver from the attached port; the buffer keeps what it holds, and a
    // GetLine that waits goes on with the default waiter. Does nothing when no port is attached.
    void DetachPort();

    // How GetLine waits while no port is attached, or the attached port names no waiter of its
    // own. The buffer starts with a plain blocking wait, right where no user interface runs; a
    // program whose user-interface thread reads lines installs a waiter that keeps its event
    // loop going. Null restores the blocking wait. A GetLine that waits goes on with the new one.
    void SetDefaultWaiter(std::shared_ptr<TRxWaiter> waiter);

    // The receive handler: appends Count bytes. Safe from any thread; ignores Count <= 0.
    void OnRxBuf(TRxPort* Sender, const void* Buffer, int Count);
    void ClearBuffers();
    // Takes the next CR-ended line out of the buffer, without the CR and without an LF left in
    // front of it by a CR LF pair. False, changing nothing, when no complete line is there.
    bool ReadLine(std::string& line);
    // Waits for the next line, letting the attached port deliver meanwhile. Throws AppError
    // "Timeout while reading com port" after 5000 ms without one; the bytes stay buffered.
    std::string GetLine();

private:
    void locateCR(std::size_t from);
    // Makes m_waiter the attached port's waiter, or the default one, and wakes a GetLine that
    // waits on the one it replaces, so that the call carries on with the current one.
    void chooseWaiter(std::unique_lock<std::mutex> lock);

    std::mutex CS; // guards every field below
    // 1-based position of the first CR in buf; 0 (new object) or -1 when there is none.
    std::ptrdiff_t CRIdx = 0;
    std::string buf;
    TRxPort* ComPort = nullptr; // not owned
    std::shared_ptr<TRxWaiter> m_blockingWaiter;
    std::shared_ptr<TRxWaiter> m_defaultWaiter;
    std::shared_ptr<TRxWaiter> m_portWaiter; // null without a port or when it names none
    std::shared_ptr<TRxWaiter> m_waiter; // what GetLine waits on: m_portWaiter, else the default
};

// The process-wide buffer: null before CreateRxBuf and after DestroyRxBuf. The program's start
// sequence owns its lifetime (see TRxBufLifetime); use it from the main thread only.
extern TRxBuf* RxBuf;
void CreateRxBuf();
// Clears RxBuf first, then destroys the object.
void DestroyRxBuf();

// Creates RxBuf for the lifetime of a scope, typically main().
class TRxBufLifetime {
public:
    TRxBufLifetime() { CreateRxBuf(); }
    ~TRxBufLifetime() { DestroyRxBuf(); }
    TRxBufLifetime(const TRxBufLifetime&) = delete;
    TRxBufLifetime& operator=(const TRxBufLifetime&) = delete;
};
