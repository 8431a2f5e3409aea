// Opening a file that the window did not choose itself: named on the command line or dropped
// on the window from a file manager.
#include "match_form.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/start_arguments.hpp"
#include "ui/import/import_dialog.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The one local file a drag carries, if the window can open it.
QString droppableFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().front();
    if (!url.isLocalFile() || KindOfFile(url.toLocalFile()) == OpenFileKind::None)
        return {};
    return url.toLocalFile();
}

} // namespace

void TMatchForm::OpenFile(const QString& FileName) {
    switch (KindOfFile(FileName)) {
    case OpenFileKind::Design:
        LoadFromFile(FileName);
        break;
    case OpenFileKind::Measured:
        ImportTouchstoneFile(*this, FileName);
        break;
    case OpenFileKind::None:
        break;
    }
}

void TMatchForm::dragEnterEvent(QDragEnterEvent* event) {
    if (isEnabled() && !droppableFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMatchForm::dropEvent(QDropEvent* event) {
    const QString file = droppableFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    RunGuarded([&] {
        if (mayDiscardDesign())
            OpenFile(file);
    });
}
