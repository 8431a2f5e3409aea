// korvane-cli export-png: the design's schematic as the window draws it, written as the same
// PNG picture its "Save" makes. It draws without a display: unless the environment chooses a
// Qt platform, the offscreen one is used. Only this command starts Qt's GUI, so the other
// commands never need a display.
#include "cli_args.hpp"
#include "commands.hpp"

#include "core/design_file.hpp"
#include "ui/element_pictures.hpp"
#include "ui/fonts.hpp"
#include "ui/schematic_picture.hpp"
#include "ui/schematic_view.hpp"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <iostream>

namespace {
// Qt's notices about the desktop it runs without are no concern of a command-line user; its
// errors still reach stderr.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
} // namespace

int ExportPngCommand(const std::vector<std::string>& argv) {
    const DesignAndOutput files = ParseDesignAndOutput(argv, "OUT.png");
    const TDesign design = ReadDesignFile(files.design);

    qInstallMessageHandler(quietMessages);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "korvane-cli";
    char* args[] = {name, nullptr};
    const QGuiApplication app(argc, args);
    RegisterFonts();

    // The paint box's size for this network, in the window's own font.
    const QSize size = schematic::SizeFor(static_cast<int>(design.network.size()));
    SavePngFile(QFile::decodeName(files.output.c_str()),
                RenderSchematic(size, TahomaFont(8), design.network, ElementPictures::standard()));
    std::cout << "Wrote the " << size.width() << " x " << size.height() << " schematic to "
              << files.output << "\n";
    return 0;
}
