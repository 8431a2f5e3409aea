// Korvane: the start sequence of the desktop program. It takes no arguments.
#include "analyzer/com_port.hpp"
#include "analyzer/rx_buffer.hpp"
#include "ui/error_handler.hpp"
#include "ui/match_form.hpp"

#include <QtGlobal>

int main(int argc, char** argv) {
    // The units come first: the serial line buffer lives as long as the program; the component
    // settings start at their defaults as static data.
    const TRxBufLifetime rxBuffer;
    // The windows are laid out in pixels at 96 dpi and are not scaled with the screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    KorvaneApplication app(argc, argv);
    // A line read on this thread keeps the windows working, with or without a port attached.
    RxBuf->SetDefaultWaiter(MakeEventLoopRxWaiter());
    TMatchForm form;
    MatchForm = &form;
    form.show();
    return KorvaneApplication::exec();
}
