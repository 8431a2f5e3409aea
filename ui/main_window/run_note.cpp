#include "run_note.hpp"

#include "core/response/bandwidth_bound.hpp"

#include <QLabel>
#include <QPointer>
#include <QWindow>

namespace {

QPointer<QLabel> note;

} // namespace

QString UnreachableGoalNote(std::span<const TMatchPoint> points, const LoadCurve* measured,
                            double goalSwr, std::span<const TLCItem> network) {
    QStringList lines;
    for (const std::string& line : UnreachableGoalNotes(points, measured, goalSwr, network))
        lines << QString::fromStdString(line);
    return lines.join(QLatin1Char('\n'));
}

void ShowRunNote(QWidget& owner, const QString& text, QPoint topLeft) {
    if (!note) {
        // No parent: a child of the main window would be disabled with it during the run.
        note = new QLabel(nullptr, Qt::Tool);
        note->setAttribute(Qt::WA_DeleteOnClose);
        note->setAttribute(Qt::WA_ShowWithoutActivating);
        note->setWindowTitle(QStringLiteral("Optimization"));
        note->setFont(owner.font());
        note->setMargin(8);
        QObject::connect(&owner, &QObject::destroyed, note, [n = note.data()] { delete n; });
        // Kept above the window it speaks of: when the run ends and that window takes the
        // focus back, a note without an owner went under it unseen.
        if (QWidget* top = owner.window(); top->windowHandle()) {
            note->winId();
            note->windowHandle()->setTransientParent(top->windowHandle());
        }
    }
    note->setText(text);
    note->adjustSize();
    note->move(topLeft);
    note->show();
    note->raise();
}

QLabel* RunNoteWindow() {
    return note;
}

void CloseRunNote() {
    if (note)
        note->close();
}
