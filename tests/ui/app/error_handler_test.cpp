// The central error handler: an exception thrown in a handler is shown in the error message
// box and the program goes on.
#include "tests/ui/fake_prompts.hpp"

#include "ui/app/error_handler.hpp"

#include "core/model/errors.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <cstring>

namespace {

constexpr auto ThrowEvent = static_cast<QEvent::Type>(QEvent::User + 1);

// Throws from event() on ThrowEvent and leaves other events to QObject, so a test can make an
// exception escape from Qt's event delivery.
class ThrowingObject : public QObject {
public:
    int handled = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != ThrowEvent)
            return QObject::event(e);
        // Counted before the throw, so the number shows deliveries even though event() does not
        // return normally from them.
        ++handled;
        throw ConvertError("'x' is not a valid integer value");
    }
};

TEST(ErrorHandler, ExceptionLeavingAnEventHandlerIsShownAndTheLoopGoesOn) {
    FakePrompts prompts;
    ThrowingObject target;

    QEvent sent(ThrowEvent);
    // Delivered at once, within this call. Nothing in the test catches, so the later lines run
    // only if the exception is stopped on its way out of event().
    QCoreApplication::sendEvent(&target, &sent);
    // Twice through the event loop: a thrown exception must not stop later events.
    QCoreApplication::postEvent(&target, new QEvent(ThrowEvent));
    // postEvent takes ownership and deletes the event after delivery, so it needs one from the
    // heap; sendEvent does not.
    QCoreApplication::postEvent(&target, new QEvent(ThrowEvent));
    QCoreApplication::processEvents();

    EXPECT_EQ(target.handled, 3);
    EXPECT_EQ(prompts.errors, QStringList(3, QStringLiteral("'x' is not a valid integer value")));
}

TEST(ErrorHandler, GuardedSlotHandsItsExceptionToTheHandler) {
    FakePrompts prompts;
    QPushButton button(QStringLiteral("Go"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&] {
        ++clicks;
        throw FloatingPointError(FpFault::DivideByZero);
    }));
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(prompts.errors, QStringList(2, QStringLiteral("Floating point division by zero")));
    EXPECT_FALSE(button.isDown());
}

TEST(ErrorHandler, GuardedPassesTheSignalArguments) {
    FakePrompts prompts;
    QPushButton button;
    // setChecked has no effect on a button that is not checkable; with this, going from unchecked
    // to checked emits toggled(true).
    button.setCheckable(true);
    bool seen = false;
    QObject::connect(&button, &QPushButton::toggled, &button,
                     Guarded([&](bool checked) { seen = checked; }));
    button.setChecked(true);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// QApplication on Unix adopts the user's locale, and under a decimal comma strtod would read "1.5"
// as 1.
TEST(ErrorHandler, ApplicationUsesAPointForTheCLibrary) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Korvane"));
}

} // namespace
