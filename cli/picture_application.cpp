/*
 * Brings up a Qt application for drawing: the message filter and the platform must be set before
 * the application object is built, as its constructor loads the platform, and the fonts follow
 * once it exists.
 */
#include "picture_application.hpp"

#include "ui/app/fonts.hpp"

#include <QApplication>

#include <cstdio>

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

PictureApplication::PictureApplication(bool widgets) {
    qInstallMessageHandler(quietMessages);
    // An empty value counts as unset, as Qt itself reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (widgets)
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    else
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    RegisterFonts();
}

PictureApplication::~PictureApplication() = default;
