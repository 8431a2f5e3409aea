// The schematic as a picture file: the drawing of the paint box rendered into a true-colour
// image and written as PNG (RGB, 8 bits per sample).
#pragma once

#include "core/model/elements.hpp"

#include <QImage>
#include <QSize>
#include <QString>

#include <span>

class ElementPictures;
class QFont;

// The schematic of `network` drawn into a new RGB image of `size`; `face` is the font the
// canvas starts with (the paint box's own, so the picture matches the screen).
QImage RenderSchematic(QSize size, const QFont& face, std::span<const TLCItem> network,
                       const ElementPictures& pictures);

// Encodes the image as PNG and writes it to fileName, replacing an existing file only once the
// new one is complete. Throws FileError "Cannot create file "<name>". <reason>".
void SavePngFile(const QString& fileName, const QImage& image);
