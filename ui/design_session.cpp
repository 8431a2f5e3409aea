/*
 * Holds references to the points and marks and a callback for the goal text, so the objects behind
 * them must outlive the session; only the measured curve is stored here.
 */
#include "design_session.hpp"

#include "match_point_model.hpp"

#include <utility>

DesignSession::DesignSession(const std::vector<TMatchPoint>& points, const MatchPointModel& marks,
                             std::function<std::string()> goalText, QObject* parent)
    : QObject(parent), m_points(points), m_marks(marks), m_goalText(std::move(goalText)) {}

bool DesignSession::isChecked(std::size_t i) const {
    return i < m_points.size() && m_marks.isChecked(static_cast<int>(i));
}

const LoadCurve* DesignSession::measuredCurve() const {
    return m_measuredCurve ? &*m_measuredCurve : nullptr;
}

void DesignSession::setMeasuredCurve(LoadCurve curve) {
    m_measuredCurve = std::move(curve);
    emit changed();
}

// Clearing when no curve is set emits nothing, so listeners do not recompute for no change.
void DesignSession::clearMeasuredCurve() {
    if (!m_measuredCurve)
        return;
    m_measuredCurve.reset();
    emit changed();
}
