// The Qt application a picture command (export-png, plot) draws with, made without a display.
#pragma once

#include <memory>

class QGuiApplication;

class PictureApplication {
public:
    // Qt's notices about the desktop it runs without are kept off the command line (its errors
    // still reach stderr), the offscreen platform is used unless QT_QPA_PLATFORM names another,
    // and the program's fonts are registered. `widgets`: a widget application, for drawings
    // that take widgets' styles (Qt Charts); otherwise a plain GUI one.
    explicit PictureApplication(bool widgets);
    ~PictureApplication();

    PictureApplication(const PictureApplication&) = delete;
    PictureApplication& operator=(const PictureApplication&) = delete;

private:
    // Qt keeps the arguments it was made with for as long as it lives.
    int m_argc = 1;
    char m_name[12] = "korvane-cli";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};
