// korvane-cli export-png: the design's schematic as the window draws it, written as the same
// PNG picture its "Save" makes. It draws without a display: unless the environment chooses a
// Qt platform, the offscreen one is used. Only the picture commands start Qt's GUI, so the other
// commands never need a display.
#include "cli_args.hpp"
#include "commands.hpp"
#include "picture_application.hpp"

#include "core/files/design_file.hpp"
#include "ui/app/fonts.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/schematic/schematic_picture.hpp"
#include "ui/schematic/schematic_view.hpp"

#include <QFile>

#include <iostream>

int ExportPngCommand(const std::vector<std::string>& argv) {
    const DesignAndOutput files = ParseDesignAndOutput(argv, "OUT.png");
    RefuseOverwrite("-o", files.output, files.design, "design");
    const TDesign design = ReadDesignFile(files.design);

    const PictureApplication app(false);

    // The paint box's size for this network, in the window's own font.
    const QSize size = schematic::SizeFor(static_cast<int>(design.network.size()));
    SavePngFile(QFile::decodeName(files.output.c_str()),
                RenderSchematic(size, TahomaFont(8), design.network, ElementPictures::standard()));
    std::cout << "Wrote the " << size.width() << " x " << size.height() << " schematic to "
              << files.output << "\n";
    return 0;
}
