// Korvane: the start sequence of the desktop program. It takes no arguments.
#include "ui/error_handler.hpp"
#include "ui/match_form.hpp"

#include <QtGlobal>

int main(int argc, char** argv) {
    // The windows are laid out in pixels at 96 dpi and are not scaled with the screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    KorvaneApplication app(argc, argv);
    TMatchForm form;
    MatchForm = &form;
    form.show();
    return KorvaneApplication::exec();
}
