// The window fonts. Sizes are given in points at 96 dpi and applied as pixel sizes, so the
// windows keep their designed look whatever dpi the screen reports.
#pragma once

#include <QFont>

// Makes the Tahoma face usable: Debian ships a free Tahoma in Wine's font folder, which
// fontconfig does not index, so it is registered with the application when it is missing.
void RegisterFonts();

// The pixel height of a font of `points` at 96 dpi, rounded like the platform rounds it.
int PointsAt96Dpi(int points);

// The main window's face.
QFont TahomaFont(int points);

// The dialogs' face; where Segoe UI is missing, the humanist Open Sans in its semibold weight.
QFont SegoeUiSemiboldFont(int points);
