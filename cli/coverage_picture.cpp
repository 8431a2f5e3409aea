#include "coverage_picture.hpp"

#include "picture_application.hpp"

#include "ui/app/fonts.hpp"
#include "ui/plots/coverage_layer.hpp"
#include "ui/plots/plot_pictures.hpp"
#include "ui/plots/smith_chart.hpp"

#include <QFile>
#include <QPainter>

#include <cmath>

void WriteCoveragePicture(const std::string& fileName, const TCoverageMap& map,
                          const std::vector<TCoverageLoad>& loads) {
    SmithChartContent chart;
    chart.r0 = map.request.r0;
    std::vector<CoverageMark> marks;
    for (const TCoverageLoad& l : loads)
        marks.push_back({l.gamma, QString::number(l.freqHz / 1e6, 'f', 2), l.atMapFrequency});
    const PictureApplication app(true);
    SavePlotPicture(QFile::decodeName(fileName.c_str()), QSize(720, 800), TahomaFont(8),
                    [&](QPainter& painter, const QRectF& area) {
                        DrawSmithChart(painter, area, chart);
                        DrawCoverageLayer(painter, SmithGeometry(area), map, marks);
                    });
}
