// The application object and its one default error handler. Slots connected through
// Guarded() hand their exceptions over before Qt's code sees them; whatever still leaves an
// event handler is caught by the application's notify(), so none crosses the event loop.
// Either way the message is shown in a message box and the program goes on in the state the
// handler had reached.
#pragma once

#include <QApplication>
#include <QPointer>

#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

class KorvaneApplication : public QApplication {
public:
    // Besides QApplication's work: "." as decimal point for the C library (Qt has just set
    // the numeric locale from the environment), the program's name and its fonts.
    KorvaneApplication(int& argc, char** argv);
    ~KorvaneApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Keeps a window for the rest of the run; it is destroyed with the application object,
    // while every widget can still be destroyed safely.
    static void adoptWindow(QWidget* window);

private:
    std::vector<QPointer<QWidget>> m_windows;
};

// The default error handler: shows the message of `error` in the error message box.
void ShowException(std::exception_ptr error) noexcept;

// Runs fn; an exception that leaves it goes to the default error handler.
template <class F> void RunGuarded(F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

// A slot for connect() around a handler: the handler gets the signal's arguments when it
// takes them (Qt also probes a slot with fewer arguments than the signal has), and an exception
// it throws goes to the default error handler instead of into Qt.
template <class F> struct GuardedSlot {
    F fn;

    template <class... Args>
    requires std::is_invocable_v<const F&, Args...>
    void operator()(Args&&... args) const {
        RunGuarded([&] { fn(std::forward<Args>(args)...); });
    }

    template <class... Args>
    requires(!std::is_invocable_v<const F&, Args...> && std::is_invocable_v<const F&>) void
    operator()(Args&&...) const {
        RunGuarded([&] { fn(); });
    }
};

template <class F> GuardedSlot<F> Guarded(F fn) {
    return {std::move(fn)};
}
