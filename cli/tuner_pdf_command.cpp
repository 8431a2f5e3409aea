// korvane-cli tuner with its chart printed as a PDF page, drawn without a display.
#include "commands.hpp"
#include "picture_application.hpp"
#include "tuner_command.hpp"

#include "ui/tuner/tuner_chart_page.hpp"

#include <QFile>
#include <QFileInfo>

namespace {

void writePdf(const TunerPdfRequest& r) {
    const PictureApplication app(false);
    TunerChartPageInputs in;
    in.designName = r.designName.empty()
                        ? QString()
                        : QFileInfo(QFile::decodeName(r.designName.c_str())).fileName();
    in.date = QDate::currentDate();
    in.tuner = r.tuner;
    in.place = r.job.place;
    in.feedLine = !r.job.feedLine.empty();
    in.powerW = r.job.powerW;
    in.r0 = r.job.r0;
    in.rows = r.rows;
    in.placements = r.placements;
    WriteTunerChartPdf(QFile::decodeName(r.fileName.c_str()), in);
}

} // namespace

int TunerPdfCommand(const std::vector<std::string>& args) {
    return RunTunerCommand(args, &writePdf);
}
