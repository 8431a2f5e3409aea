// What a design is made of beyond MatchNetwork, in one place for every window that shows it.
// The windows read the design here and listen to changed(); none reaches into another window.
// The match points, their check marks and the goal text still live in the main window, which
// edits them; the session reads them from there.
#pragma once

#include "core/elements.hpp"
#include "core/load_curve.hpp"

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MatchPointModel;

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

    // The curve of the last import, or null: a loaded design file has none.
    const LoadCurve* measuredCurve() const;
    void setMeasuredCurve(LoadCurve curve);
    void clearMeasuredCurve();

    // Announces a change made outside the session (the network, the points, the goal, the
    // options); the main window calls it at the end of each of its commands.
    void notifyChanged() { emit changed(); }

signals:
    // Some part of the design changed; listeners recompute what they show from the session.
    void changed();

private:
    const std::vector<TMatchPoint>& m_points;
    const MatchPointModel& m_marks;
    std::function<std::string()> m_goalText;
    std::optional<LoadCurve> m_measuredCurve;
};
