// The plots as picture files: a drawing of any size written as PNG or SVG, the one way the
// response window's export and korvane-cli plot make their files.
#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QFont;
class QPainter;

// Draws into the rectangle it is given.
using PlotDrawing = std::function<void(QPainter&, const QRectF&)>;

// Whether a file name asks for SVG (it ends in ".svg", in any case); anything else is PNG.
bool IsSvgFileName(const QString& fileName);

// Draws a picture of size with `face` as the painter's font and writes it to fileName as SVG or
// PNG, replacing an existing file only once the new one is complete. Throws FileError.
void SavePlotPicture(const QString& fileName, QSize size, const QFont& face,
                     const PlotDrawing& draw);
