// What a design is made of beyond MatchNetwork, in one place for every window that shows it.
// The windows read the design here and listen to changed(); none reaches into another window.
// The match points, their check marks and the goal text still live in the main window, which
// edits them; the session reads them from there. The session keeps the design's history: every
// change is a step on its undo stack, and the stack's clean state is the design as last saved
// or loaded.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MatchPointModel;
class QUndoStack;

class DesignSession : public QObject {
    Q_OBJECT

public:
    // points and marks are the main window's list; goalText gives its goal field's text.
    DesignSession(const std::vector<TMatchPoint>& points, const MatchPointModel& marks,
                  std::function<std::string()> goalText, QObject* parent = nullptr);

    const TLCNetwork& network() const { return MatchNetwork; }
    const TComponentSettings& settings() const { return Settings; }
    // The match points in list order, and whether the list's row i is checked.
    const std::vector<TMatchPoint>& points() const { return m_points; }
    bool isChecked(std::size_t i) const;
    std::string goalText() const { return m_goalText(); }

    // The curve of the last import or the one saved with the design, or null.
    const LoadCurve* measuredCurve() const;
    void setMeasuredCurve(LoadCurve curve);
    void clearMeasuredCurve();
    // The same curve shared: an undo step keeps it without copying its samples. Setting the
    // curve that is already set announces nothing.
    const std::shared_ptr<const LoadCurve>& measuredCurveHandle() const { return m_measuredCurve; }
    void setMeasuredCurve(std::shared_ptr<const LoadCurve> curve);

    // The design's history; clean while the design is as last saved or loaded.
    QUndoStack& undoStack() const { return *m_undoStack; }
    // The file the design was last saved to or loaded from; empty for a new design.
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);
    // The file's name without its folder, or "Untitled".
    QString displayName() const;
    // Whether the design has changes that are not saved.
    bool isModified() const;

    // Announces a change made outside the session (the network, the points, the goal, the
    // options); the main window calls it at the end of each of its commands.
    void notifyChanged() { emit changed(); }

    // The element a window points at for the others to mark (the parts window's selected row);
    // -1 for none. A view of the design, not part of it: no step, no change.
    int highlightedElement() const { return m_highlighted; }
    void setHighlightedElement(int element) {
        if (element == m_highlighted)
            return;
        m_highlighted = element;
        emit highlightChanged();
    }

    // What the optimization run says of the network it last showed ("Optimizing, best so far:
    // worst SWR 3.42; above 1.1 at 3650 kHz (3.42)"), for the windows that watch a run. It
    // belongs to that network, those points and that goal: empty once any of them differs.
    QString runStatus() const;
    void setRunStatus(const QString& text);

signals:
    // Some part of the design changed; listeners recompute what they show from the session.
    void changed();
    // The file name or whether the design is saved changed: the window's title follows.
    void savedStateChanged();
    void highlightChanged();
    void runStatusChanged();

private:
    const std::vector<TMatchPoint>& m_points;
    const MatchPointModel& m_marks;
    std::function<std::string()> m_goalText;
    std::shared_ptr<const LoadCurve> m_measuredCurve;
    QUndoStack* m_undoStack;
    QString m_fileName;
    int m_highlighted = -1;
    QString m_runStatus;
    TLCNetwork m_runNetwork; // what the run status was set for
    std::vector<TMatchPoint> m_runPoints;
    std::string m_runGoal;
};
