#include "fonts.hpp"

#include <QFontDatabase>
#include <QString>

namespace {
const char* const WineFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                     "/usr/share/wine/fonts/tahomabd.ttf"};
} // namespace

void RegisterFonts() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return;
    for (const char* file : WineFontFiles)
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

int PointsAt96Dpi(int points) {
    return (points * 96 + 36) / 72;
}

QFont TahomaFont(int points) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(PointsAt96Dpi(points));
    return font;
}

QFont SegoeUiSemiboldFont(int points) {
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI Semibold"))) {
        font.setFamily(QStringLiteral("Segoe UI Semibold"));
    } else {
        font.setFamily(QFontDatabase::hasFamily(QStringLiteral("Segoe UI"))
                           ? QStringLiteral("Segoe UI")
                           : QStringLiteral("Open Sans"));
        font.setWeight(QFont::DemiBold);
    }
    font.setPixelSize(PointsAt96Dpi(points));
    return font;
}
