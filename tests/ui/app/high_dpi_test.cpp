#include "ui/schematic/element_pictures.hpp"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// On a screen of device pixel ratio 2 the element pictures are drawn with twice the pixels
// rather than enlarged, and a picture at ratio 1 (the PNG export) keeps its pixels.
TEST(HighDpi, ElementPicturesAreDrawnAtTheCanvasPixelRatio) {
    const ElementPictures& dense = ElementPictures::forRatio(2.0);
    const ElementPictures& plain = ElementPictures::standard();
    EXPECT_EQ(&ElementPictures::forRatio(1.0), &plain);
    for (int i = 0; i < ElementPictures::Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plain.picture(i).size(), QSize(ElementPictures::Width, ElementPictures::Height));
        EXPECT_EQ(dense.picture(i).size(),
                  QSize(2 * ElementPictures::Width, 2 * ElementPictures::Height));
        EXPECT_EQ(dense.picture(i).devicePixelRatio(), 2.0);

        QImage canvas(2 * ElementPictures::Width, 2 * ElementPictures::Height,
                      QImage::Format_RGB32);
        canvas.setDevicePixelRatio(2.0);
        canvas.fill(Qt::red);
        {
            QPainter p(&canvas);
            plain.draw(p, 0, 0, i);
        }
        EXPECT_EQ(canvas, dense.picture(i).convertToFormat(QImage::Format_RGB32));

        // An enlarged 1x picture would differ: the curves and dots get their own pixels.
        const QImage enlarged = plain.picture(i).scaled(canvas.size());
        if (i == 0 || i == 1) {
            EXPECT_NE(canvas.convertToFormat(QImage::Format_RGB32),
                      enlarged.convertToFormat(QImage::Format_RGB32));
        }
    }
}

} // namespace
