#include "run_note.hpp"

#include "optimization_run.hpp"
#include "ui/session/design_session.hpp"

#include "core/response/bandwidth_bound.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

QPointer<QLabel> note;

// Keeps the note with what it speaks of: it moves with its owner's window, and it goes once the
// design is another than the run left it. The networks a run shows on its way are the run's own
// and leave the note up.
class NoteKeeper : public QObject {
public:
    NoteKeeper(QLabel& label, QWidget& ownerWindow, DesignSession& session)
        : QObject(&label), m_note(label), m_owner(ownerWindow), m_session(session),
          m_ownerAt(ownerWindow.pos()), m_design(session.value()) {
        m_owner.installEventFilter(this);
        connect(&m_session, &DesignSession::changed, this, [this] { designChanged(); });
    }
    NoteKeeper(const NoteKeeper&) = delete;
    NoteKeeper& operator=(const NoteKeeper&) = delete;

    // The note's text is about the design as it is now, and about where the owner is now.
    void spokenNow() {
        m_design = m_session.value();
        m_ownerAt = m_owner.pos();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_owner && event->type() == QEvent::Move) {
            const QPoint now = m_owner.pos();
            m_note.move(m_note.pos() + now - m_ownerAt);
            m_ownerAt = now;
        }
        return false;
    }

private:
    void designChanged() {
        if (OptimizationRunning()) {
            m_design = m_session.value();
            return;
        }
        if (!SameDesign(m_session.value(), m_design))
            m_note.close();
    }

    QLabel& m_note;
    QWidget& m_owner;
    DesignSession& m_session;
    QPoint m_ownerAt;
    DesignValue m_design; // what the note speaks of
};

QPointer<NoteKeeper> keeper; // note's

// A note of many sentences (the band's worst SWR, the stress, the bound) keeps every word: a
// line wider than the owner's screen allows (at most two thirds of it, and never narrower than
// the owner) wraps, and the note grows down instead of being cut at its right edge.
void fitToScreen(QLabel& label, const QWidget& owner) {
    label.setWordWrap(false);
    label.setMinimumWidth(0);
    label.setMaximumWidth(QWIDGETSIZE_MAX);
    label.adjustSize();
    const QScreen* screen = owner.screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1200;
    const int widest =
        std::min(screenWidth, std::max(screenWidth * 2 / 3, owner.frameGeometry().width()));
    const QMargins m = label.contentsMargins();
    const int natural = label.fontMetrics()
                            .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                          Qt::AlignLeft | Qt::AlignTop, label.text())
                            .width() +
                        2 * label.margin() + m.left() + m.right();
    if (natural <= widest)
        return;
    label.setWordWrap(true);
    label.setFixedWidth(widest);
    label.resize(widest, label.heightForWidth(widest));
}

} // namespace

QString UnreachableGoalNote(std::span<const TMatchPoint> points, const LoadCurve* measured,
                            double goalSwr, std::span<const TLCItem> network) {
    QStringList lines;
    for (const std::string& line : UnreachableGoalNotes(points, measured, goalSwr, network))
        lines << QString::fromStdString(line);
    return lines.join(QLatin1Char('\n'));
}

void ShowRunNote(QWidget& owner, DesignSession& session, const QString& text, QPoint topLeft) {
    QWidget& top = *owner.window();
    // A closed note only waits for its deletion; shown again, it would go with it.
    if (note && note->isHidden()) {
        delete note.data();
        note.clear();
    }
    if (!note) {
        // No parent: a child of the main window would be disabled with it during the run.
        note = new QLabel(nullptr, Qt::Tool);
        note->setAttribute(Qt::WA_DeleteOnClose);
        note->setAttribute(Qt::WA_ShowWithoutActivating);
        note->setWindowTitle(QStringLiteral("Optimization"));
        note->setFont(owner.font());
        note->setMargin(8);
        QObject::connect(&owner, &QObject::destroyed, note, [n = note.data()] { delete n; });
        keeper = new NoteKeeper(*note, top, session);
        // Kept above the window it speaks of: when the run ends and that window takes the
        // focus back, a note without an owner went under it unseen.
        if (top.windowHandle()) {
            note->winId();
            note->windowHandle()->setTransientParent(top.windowHandle());
        }
    }
    note->setText(text);
    fitToScreen(*note, top);
    // A note that is up stays where it has followed its owner or where the user put it.
    if (!note->isVisible())
        note->move(topLeft);
    keeper->spokenNow();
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
