// The serial port over QtSerialPort: opens a device and delivers what it receives, batch by
// batch and in order, on the thread the port object lives in (its event loop must run).
#pragma once

#include "analyzer/rx_buffer.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSerialPort;

// A waiter that runs a nested event loop on the waiting thread until a Wake or the timeout, so
// that windows repaint, timers fire and ports of that thread deliver while a reader waits. The
// desktop program makes it RxBuf's default waiter. Needs the application object.
std::shared_ptr<TRxWaiter> MakeEventLoopRxWaiter();

class TComPort : public QObject, public TRxPort {
public:
    using TRxCharEvent = std::function<void(TComPort* Sender, int Count)>;

    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    // Opens a device ("/dev/ttyUSB0" or "ttyUSB0") raw, 8 data bits, no parity, one stop bit,
    // no flow control. Throws AppError "Cannot open port "<name>". <reason>".
    void Open(const std::string& Port, int BaudRate = 115200);
    void Close();
    bool Connected() const;

    // The receive event while TriggersOnRxChar is false: the port has read the batch itself.
    const TRxBufEvent& OnRxBuf() const { return m_onRxBuf; }
    void SetOnRxBuf(TRxBufEvent handler) override;
    // The receive event while TriggersOnRxChar is true (the default): Count bytes are waiting
    // for Read.
    const TRxCharEvent& OnRxChar() const { return m_onRxChar; }
    void SetOnRxChar(TRxCharEvent handler);
    bool TriggersOnRxChar() const { return m_triggersOnRxChar; }
    void SetTriggersOnRxChar(bool triggers) override;
    // Takes up to Count waiting bytes; returns how many it took.
    int Read(void* Buffer, int Count);
    // Queues Count bytes for sending; they leave while the thread's event loop runs. Throws
    // AppError "Cannot write to port "<name>". <reason>" when the port takes none.
    void Write(const void* Buffer, int Count);

    // An event-loop waiter (MakeEventLoopRxWaiter), so that the user interface, and this port
    // when it lives on the waiting thread, go on working; bytes delivered by the port end the
    // wait.
    std::shared_ptr<TRxWaiter> RxWaiter() override { return m_waiter; }

    // Handlers run on the port's thread; set them there, and do not destroy the port from
    // inside one of them.

private:
    void rxReady();

    QSerialPort* m_port;
    TRxBufEvent m_onRxBuf;
    TRxCharEvent m_onRxChar;
    bool m_triggersOnRxChar = true;
    std::shared_ptr<TRxWaiter> m_waiter;
};
