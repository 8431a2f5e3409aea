#include "com_port.hpp"

#include "core/model/errors.hpp"

#include <QEventLoop>
#include <QMetaObject>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace {

class TEventLoopRxWaiter : public TRxWaiter {
public:
    void Wait(std::chrono::milliseconds timeout) override {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QEventLoop* outer;
        {
            std::lock_guard lock(m_mutex);
            if (std::exchange(m_woken, false))
                return;
            outer = std::exchange(m_loop, &loop);
        }
        timer.start(timeout);
        loop.exec();
        std::lock_guard lock(m_mutex);
        m_loop = outer;
        m_woken = false;
    }

    void Wake() override {
        std::lock_guard lock(m_mutex);
        m_woken = true;
        // Posted rather than called: quit() before exec() would be lost, and the loop may
        // belong to another thread.
        if (m_loop)
            QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    bool m_woken = false;
    QEventLoop* m_loop = nullptr; // the innermost running wait
};

} // namespace

std::shared_ptr<TRxWaiter> MakeEventLoopRxWaiter() {
    return std::make_shared<TEventLoopRxWaiter>();
}

TComPort::TComPort(QObject* parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_waiter(MakeEventLoopRxWaiter()) {
    connect(m_port, &QSerialPort::readyRead, this, &TComPort::rxReady);
    // A vanished device would otherwise keep signalling; what was received stays delivered.
    // A hung-up terminal (the far side of a pseudo-terminal closed) reports read errors instead
    // of a resource error, once per turn of the event loop.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
            m_port->close();
    });
}

TComPort::~TComPort() {
    m_port->close();
}

void TComPort::Open(const std::string& Port, int BaudRate) {
    Close();
    m_port->setPortName(QString::fromStdString(Port));
    m_port->setBaudRate(BaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite))
        throw AppError("Cannot open port \"" + Port + "\". " + m_port->errorString().toStdString());
}

void TComPort::Close() {
    m_port->close();
}

bool TComPort::Connected() const {
    return m_port->isOpen();
}

void TComPort::SetOnRxBuf(TRxBufEvent handler) {
    m_onRxBuf = std::move(handler);
}

void TComPort::SetOnRxChar(TRxCharEvent handler) {
    m_onRxChar = std::move(handler);
}

void TComPort::SetTriggersOnRxChar(bool triggers) {
    m_triggersOnRxChar = triggers;
}

int TComPort::Read(void* Buffer, int Count) {
    if (Count <= 0 || !m_port->isOpen())
        return 0;
    const qint64 n = m_port->read(static_cast<char*>(Buffer), Count);
    return n > 0 ? static_cast<int>(n) : 0;
}

void TComPort::Write(const void* Buffer, int Count) {
    if (Count <= 0)
        return;
    if (m_port->write(static_cast<const char*>(Buffer), Count) != Count)
        throw AppError("Cannot write to port \"" + m_port->portName().toStdString() + "\". " +
                       m_port->errorString().toStdString());
    // Start sending now rather than at the next turn of the event loop.
    m_port->flush();
}

void TComPort::rxReady() {
    if (m_triggersOnRxChar) {
        const qint64 waiting = m_port->bytesAvailable();
        if (waiting > 0 && m_onRxChar) {
            // A copy: the handler may replace itself.
            const TRxCharEvent handler = m_onRxChar;
            handler(this, static_cast<int>(std::min<qint64>(waiting, INT_MAX)));
        }
        return;
    }
    char chunk[4096];
    while (m_port->isOpen() && !m_triggersOnRxChar) {
        const qint64 n = m_port->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        if (m_onRxBuf) {
            const TRxBufEvent handler = m_onRxBuf;
            handler(this, chunk, static_cast<int>(n));
        }
    }
}
