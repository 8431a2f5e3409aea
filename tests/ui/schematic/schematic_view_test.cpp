// The schematic's drawing: the four element pictures, where the window's paint box puts them
// and their values, the colours read back from what it paints, and the hit test.
#include "tests/support/test_elements.hpp"
#include "tests/ui/element_printers.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/main_window/match_form.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/schematic/schematic_picture.hpp"
#include "ui/schematic/schematic_view.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <vector>

namespace {

bool isWhite(QRgb c) {
    return (c & 0xffffff) == 0xffffff;
}

// Blue text on white blends to shades with equal red and green and full blue; yellow on black
// to equal red and green and no blue.
bool isBlueOnWhite(QRgb c) {
    return qRed(c) == qGreen(c) && qBlue(c) == 255;
}
bool isYellowOnBlack(QRgb c) {
    return qRed(c) == qGreen(c) && qBlue(c) == 0;
}

// Pixels of `image` in `area` that satisfy `pred`.
template <class Pred> int countPixels(const QImage& image, QRect area, Pred pred) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(ElementPicturesTest, FourOpaquePicturesThatJoinOnRow27) {
    const ElementPictures& pictures = ElementPictures::standard();
    for (int index = 0; index < ElementPictures::Count; ++index) {
        SCOPED_TRACE(index);
        const QImage& p = pictures.picture(index);
        ASSERT_EQ(p.size(), QSize(74, 127));
        EXPECT_FALSE(p.hasAlphaChannel());
        // The conductor leaves both sides on row 27 only, as a dark grey line.
        for (int x : {0, 1, 72, 73}) {
            EXPECT_FALSE(isWhite(p.pixel(x, 27))) << x;
            EXPECT_EQ(qRed(p.pixel(x, 27)), qBlue(p.pixel(x, 27))) << "grey, " << x;
            EXPECT_LT(qRed(p.pixel(x, 27)), 128) << "dark, " << x;
            EXPECT_TRUE(isWhite(p.pixel(x, 26)) && isWhite(p.pixel(x, 28))) << x;
        }
        // White background in the corners.
        for (QPoint corner : {QPoint(0, 0), QPoint(73, 0), QPoint(0, 126), QPoint(73, 126)})
            EXPECT_TRUE(isWhite(p.pixel(corner)));
        for (int other = 0; other < index; ++other)
            EXPECT_NE(p, pictures.picture(other)) << other;
    }

    // Parallel elements: junction dot, a full conductor and the ground bars, exactly as long as
    // designed; series elements go nowhere below the line.
    const struct { int row, first, last; } bars[] = {{104, 24, 49}, {107, 28, 45}, {110, 32, 41}};
    for (int index : {1, 3}) {
        SCOPED_TRACE(index);
        const QImage& p = pictures.picture(index);
        EXPECT_EQ(countPixels(p, QRect(0, 27, 74, 1), isWhite), 0);
        EXPECT_FALSE(isWhite(p.pixel(36, 25))) << "junction dot";
        for (const auto& bar : bars) {
            EXPECT_EQ(
                countPixels(p, QRect(bar.first, bar.row, bar.last - bar.first + 1, 1), isWhite), 0)
                << bar.row;
            EXPECT_TRUE(isWhite(p.pixel(bar.first - 1, bar.row)) &&
                        isWhite(p.pixel(bar.last + 1, bar.row)))
                << bar.row;
        }
        EXPECT_EQ(countPixels(p, QRect(0, 111, 74, 16), isWhite), 74 * 16) << "nothing below";
    }
    for (int index : {0, 2})
        EXPECT_EQ(countPixels(pictures.picture(index), QRect(0, 40, 74, 87), isWhite), 74 * 87);

    // The series inductor's coil stands on the line between x = 12 and 60, and the line is
    // broken between the series capacitor's plates.
    const QImage& coil = pictures.picture(0);
    EXPECT_GT(countPixels(coil, QRect(12, 20, 49, 7), [](QRgb c) { return !isWhite(c); }), 40);
    EXPECT_EQ(countPixels(coil, QRect(0, 0, 11, 27), isWhite), 11 * 27);
    EXPECT_EQ(countPixels(coil, QRect(62, 0, 12, 27), isWhite), 12 * 27);
    const QImage& plates = pictures.picture(2);
    EXPECT_TRUE(isWhite(plates.pixel(36, 27)) && isWhite(plates.pixel(37, 27)));
    for (int x : {35, 38}) {
        EXPECT_EQ(countPixels(plates, QRect(x, 16, 1, 23), isWhite), 0) << x;
        EXPECT_TRUE(isWhite(plates.pixel(x, 15)) && isWhite(plates.pixel(x, 39))) << x;
    }
    const QImage& shunt = pictures.picture(3);
    for (int row : {59, 60, 65})
        EXPECT_EQ(countPixels(shunt, QRect(25, row, 24, 1), isWhite), 0) << row;
}

TEST(ElementPicturesTest, PictureFollowsConnectionAndKind) {
    EXPECT_EQ(ElementPictures::indexOf(element(ctSeries, xtInductor, 1e-6)), 0);
    EXPECT_EQ(ElementPictures::indexOf(element(ctParallel, xtInductor, 1e-6)), 1);
    EXPECT_EQ(ElementPictures::indexOf(element(ctSeries, xtCapacitor, 1e-10)), 2);
    EXPECT_EQ(ElementPictures::indexOf(element(ctParallel, xtCapacitor, 1e-10, true)), 3);
}

TEST(ElementAtXTest, ColumnsAndMarginsBelongToTheirElements) {
    const struct {
        int n, x, expected;
    } cases[] = {
        {3, 0, 2},   {3, 5, 2},   {3, 50, 2},  {3, 93, 2},  {3, 94, 1},  {3, 100, 1},
        {3, 167, 1}, {3, 168, 0}, {3, 200, 0}, {3, 250, 0}, {3, 261, 0}, {1, 0, 0},
        {1, 113, 0}, {2, 93, 1},  {2, 94, 0},  {2, 187, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElementAtX(c.x, c.n), c.expected) << "n = " << c.n << ", x = " << c.x;
}

class SchematicViewTest : public FormFixture {
protected:
    void SetUp() override { showForm(); }

    // What the window's paint box shows for a network.
    QImage show(std::vector<TLCItem> network) {
        MatchNetwork = std::move(network);
        form.NetworkChanged();
        return form.pbTank->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QFontMetrics valueMetrics() const {
        QFont font = form.pbTank->font();
        font.setPixelSize(11); // 8 pt
        return QFontMetrics(font);
    }
};

TEST_F(SchematicViewTest, ElementZeroIsDrawnRightmost) {
    const std::vector<TLCItem> network = {element(ctSeries, xtInductor, 1e-6),
                                          element(ctParallel, xtCapacitor, 1e-10),
                                          element(ctParallel, xtInductor, 3.3e-7)};
    const QImage shown = show(network);
    ASSERT_EQ(shown.size(), QSize(262, 153));
    const int lefts[] = {168, 94, 20};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The picture between the labels and the value texts, pixel for pixel.
        const QImage expected =
            form.ImageList1.picture(ElementPictures::indexOf(network[i])).copy(0, 14, 74, 106);
        EXPECT_EQ(shown.copy(lefts[i], 26, 74, 106),
                  expected.convertToFormat(QImage::Format_RGB32));
    }
    // Nothing above the labels and the pictures.
    EXPECT_EQ(countPixels(shown, QRect(40, 0, 150, 10), isWhite), 1500);
}

TEST_F(SchematicViewTest, ValuesSitCentredUnderTheirPicturesInTheirColours) {
    const std::vector<TLCItem> network = {element(ctSeries, xtInductor, 1e-6),
                                          element(ctParallel, xtCapacitor, 4.7e-12, true)};
    const QImage shown = show(network);
    ASSERT_EQ(shown.size(), QSize(188, 153));
    const QFontMetrics metrics = valueMetrics();
    for (int i = 0; i < 2; ++i) {
        const QString text = QString::fromStdString(network[i].AsStringValue());
        SCOPED_TRACE(text.toStdString());
        const int w = metrics.horizontalAdvance(text);
        const QRect box(schematic::ColumnLeft(i, 2) + (74 - w) / 2, 132, w, metrics.height());
        if (network[i].locked) {
            // A black box exactly the size of the text, with yellow letters.
            EXPECT_EQ(countPixels(shown, box, isYellowOnBlack), box.width() * box.height());
            EXPECT_GT(countPixels(shown, box, [](QRgb c) { return qRed(c) > 160; }), 10);
            EXPECT_EQ(shown.pixel(box.topLeft()), qRgb(0, 0, 0));
            EXPECT_EQ(shown.pixel(box.bottomRight()), qRgb(0, 0, 0));
        } else {
            EXPECT_EQ(countPixels(shown, box, isBlueOnWhite), box.width() * box.height());
            EXPECT_GT(countPixels(shown, box, [](QRgb c) { return qRed(c) < 96; }), 10);
        }
        // Nothing of the value outside its box.
        const QRect around = box.adjusted(-3, 0, 3, 3);
        EXPECT_EQ(countPixels(shown, around, [](QRgb c) { return !isWhite(c); }),
                  countPixels(shown, box, [](QRgb c) { return !isWhite(c); }));
    }
}

TEST_F(SchematicViewTest, LabelsAreBoldBlueAtTheirPlaces) {
    const QImage shown = show({element(ctSeries, xtInductor, 1e-6)});
    ASSERT_EQ(shown.width(), 114);
    QFont font = form.pbTank->font();
    font.setPixelSize(13); // 10 pt
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QRect tx(10, 10, metrics.horizontalAdvance("Tx"), metrics.height());
    const int antWidth = metrics.horizontalAdvance("Ant");
    const QRect ant(114 - 10 - antWidth, 10, antWidth, metrics.height());
    const auto blueInk = [](QRgb c) { return isBlueOnWhite(c) && !isWhite(c); };
    for (const QRect& label : {tx, ant}) {
        EXPECT_GT(countPixels(shown, label, blueInk), 20);
        EXPECT_EQ(countPixels(shown, label, isBlueOnWhite), label.width() * label.height());
    }
    // The right edge of "Ant" is 10 pixels from the border: nothing blue beyond it.
    EXPECT_EQ(countPixels(shown, QRect(ant.right() + 1, 0, 114 - ant.right() - 1, 40), blueInk), 0);
    EXPECT_EQ(countPixels(shown, QRect(0, 0, 10, 40), blueInk), 0);
}

TEST_F(SchematicViewTest, EmptyNetworkShowsOnlyTheLabels) {
    const QImage shown = show({});
    ASSERT_EQ(shown.size(), QSize(40, 153));
    EXPECT_EQ(countPixels(shown, shown.rect(), isBlueOnWhite), 40 * 153);
    EXPECT_GT(countPixels(shown, shown.rect(), [](QRgb c) { return !isWhite(c); }), 20);
}

TEST_F(SchematicViewTest, WideValueIsCoveredByThePictureToItsLeft) {
    // 1 F is 1000000000000pF, far wider than a column.
    const std::vector<TLCItem> network = {element(ctSeries, xtCapacitor, 1.0),
                                          element(ctSeries, xtInductor, 1e-6)};
    const QImage shown = show(network);
    const QFontMetrics metrics = valueMetrics();
    const int w = metrics.horizontalAdvance(QString::fromStdString(network[0].AsStringValue()));
    ASSERT_GT(w, 80);
    const int textLeft = 94 + (74 - w) / 2;
    ASSERT_LT(textLeft, 94 - 5);
    // In the left column the picture of element 1 covers the text down to row 138…
    const QRect covered(textLeft, 132, 94 - textLeft, 7);
    EXPECT_EQ(shown.copy(covered), form.ImageList1.picture(0)
                                       .copy(covered.translated(-20, -12))
                                       .convertToFormat(QImage::Format_RGB32));
    // …and the text shows below it.
    const QRect below(textLeft, 139, 94 - textLeft, metrics.height() - 7);
    EXPECT_GT(countPixels(shown, below, [](QRgb c) { return !isWhite(c); }), 0);
}

TEST_F(SchematicViewTest, PictureEqualsThePaintBox) {
    const std::vector<TLCItem> network = {element(ctParallel, xtCapacitor, 2.2e-10, true),
                                          element(ctSeries, xtInductor, 4.7e-7),
                                          element(ctParallel, xtInductor, 1.5e-6)};
    const QImage shown = show(network);
    const QImage picture =
        RenderSchematic(form.pbTank->size(), form.pbTank->font(), network, form.ImageList1);
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), shown);
}

} // namespace
