// An error reported on another thread is shown on the user-interface thread, never there.
#include "tests/ui/fake_prompts.hpp"

#include "ui/app/error_handler.hpp"

#include "core/model/errors.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace {

// Notes the calling thread of each error before passing it on to the base class, which collects
// the message.
class ThreadRecordingPrompts : public FakePrompts {
public:
    void showError(QWidget* parent, const QString& message) override {
        threads.push_back(QThread::currentThread());
        FakePrompts::showError(parent, message);
    }
    std::vector<QThread*> threads;
};

TEST(ErrorHandlerThreads, AnotherThreadsErrorIsShownOnTheUserInterfaceThread) {
    ThreadRecordingPrompts prompts;
    std::thread worker([] { ShowException(std::make_exception_ptr(AppError("late"))); });
    // Once joined, the worker has finished reporting, yet no message may show: this thread has not
    // run its event loop since.
    worker.join();
    EXPECT_TRUE(prompts.errors.isEmpty());

    // Runs the queued report here, on the application's thread.
    QCoreApplication::processEvents();

    EXPECT_EQ(prompts.errors, QStringList({"late"}));
    EXPECT_EQ(prompts.threads, std::vector<QThread*>({QCoreApplication::instance()->thread()}));
}

} // namespace
