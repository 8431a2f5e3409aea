#include "design_session.hpp"

#include "match_point_model.hpp"

#include <QFileInfo>
#include <QUndoStack>

#include <utility>

DesignSession::DesignSession(const std::vector<TMatchPoint>& points, const MatchPointModel& marks,
                             std::function<std::string()> goalText, QObject* parent)
    : QObject(parent), m_points(points), m_marks(marks), m_goalText(std::move(goalText)),
      m_undoStack(new QUndoStack(this)) {
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &DesignSession::savedStateChanged);
}

void DesignSession::setFileName(const QString& fileName) {
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    emit savedStateChanged();
}

QString DesignSession::displayName() const {
    return m_fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_fileName).fileName();
}

bool DesignSession::isModified() const {
    return !m_undoStack->isClean();
}

QString DesignSession::runStatus() const {
    if (MatchNetwork != m_runNetwork || m_points != m_runPoints || goalText() != m_runGoal)
        return {};
    return m_runStatus;
}

void DesignSession::setRunStatus(const QString& text) {
    m_runStatus = text;
    m_runNetwork = MatchNetwork;
    m_runPoints = m_points;
    m_runGoal = goalText();
    emit runStatusChanged();
}

bool DesignSession::isChecked(std::size_t i) const {
    return i < m_points.size() && m_marks.isChecked(static_cast<int>(i));
}

const LoadCurve* DesignSession::measuredCurve() const {
    return m_measuredCurve.get();
}

void DesignSession::setMeasuredCurve(LoadCurve curve) {
    m_measuredCurve = std::make_shared<const LoadCurve>(std::move(curve));
    emit changed();
}

void DesignSession::setMeasuredCurve(std::shared_ptr<const LoadCurve> curve) {
    if (curve == m_measuredCurve)
        return;
    m_measuredCurve = std::move(curve);
    emit changed();
}

void DesignSession::clearMeasuredCurve() {
    setMeasuredCurve(std::shared_ptr<const LoadCurve>());
}
