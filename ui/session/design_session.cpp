#include "design_session.hpp"

#include "core/tuner/design_tuner.hpp"

#include <QFileInfo>
#include <QUndoStack>

#include <utility>

namespace {

bool sameNetwork(const TLCNetwork& a, const TLCNetwork& b) {
    DesignValue x, y;
    x.network = a;
    y.network = b;
    return SameDesign(x, y);
}

} // namespace

DesignSession::DesignSession(const TComponentSettings& settings, QObject* parent)
    : QObject(parent), m_undoStack(new QUndoStack(this)) {
    Settings = settings;
    m_recorded = value();
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &DesignSession::savedStateChanged);
}

DesignValue DesignSession::value() const {
    return {MatchNetwork, m_points,  m_marks, m_goal,   Settings,
            m_measured,   m_antenna, m_tuner, m_asBuilt};
}

void DesignSession::take(DesignValue value) {
    value.marks.resize(value.points.size(), true);
    MatchNetwork = std::move(value.network);
    m_points = std::move(value.points);
    m_marks = std::move(value.marks);
    m_goal = std::move(value.goal);
    Settings = value.settings;
    m_measured = std::move(value.measured);
    m_antenna = std::move(value.antenna);
    m_tuner = std::move(value.tuner);
    m_asBuilt = std::move(value.asBuilt);
}

const AntennaModel* DesignSession::antennaModel() const {
    return m_antenna && m_measured && m_measured->source == ModelCurveSource ? m_antenna.get()
                                                                             : nullptr;
}

std::vector<TMatchPoint> DesignSession::checkedPoints() const {
    std::vector<TMatchPoint> checked;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (isChecked(i))
            checked.push_back(m_points[i]);
    return checked;
}

void DesignSession::announce(bool network) {
    if (network)
        emit networkSet();
    emit changed();
}

void DesignSession::record(const StepName& step) {
    if (step.text.isEmpty())
        return;
    DesignValue now = value();
    if (SameDesign(now, m_recorded))
        return;
    DesignValue before = std::exchange(m_recorded, now);
    m_undoStack->push(new DesignStep(*this, step, std::move(before), std::move(now)));
}

void DesignSession::setNetwork(TLCNetwork network, const StepName& step) {
    MatchNetwork = std::move(network);
    record(step);
    announce(true);
}

void DesignSession::setPoints(std::vector<TMatchPoint> points, std::vector<bool> marks,
                              const StepName& step) {
    marks.resize(points.size(), true);
    m_points = std::move(points);
    m_marks = std::move(marks);
    record(step);
    announce(false);
}

void DesignSession::setMark(std::size_t row, bool checked) {
    if (row >= m_marks.size() || m_marks[row] == checked)
        return;
    m_marks[row] = checked;
    m_recorded.marks = m_marks;
    // The stack hands out its steps as const; the step just done is the one the design stands
    // on, so its redo takes the mark too.
    const int index = m_undoStack->index();
    if (index > 0)
        if (auto* last = dynamic_cast<const DesignStep*>(m_undoStack->command(index - 1)))
            const_cast<DesignStep*>(last)->keepMarks(m_marks);
    announce(false);
}

void DesignSession::setGoal(std::string text) {
    if (text == m_goal)
        return;
    m_goal = std::move(text);
    record({QStringLiteral("Edit goal"), StepMerge::Goal});
    announce(false);
}

void DesignSession::setSettings(const TComponentSettings& settings, const StepName& step) {
    Settings = settings;
    record(step);
    announce(false);
}

void DesignSession::setCurve(std::shared_ptr<const LoadCurve> curve, const StepName& step) {
    if (curve == m_measured)
        return;
    m_measured = std::move(curve);
    record(step);
    announce(false);
}

void DesignSession::setAsBuiltCurve(std::shared_ptr<const LoadCurve> curve, const StepName& step) {
    if (curve == m_asBuilt)
        return;
    m_asBuilt = std::move(curve);
    record(step);
    announce(false);
}

void DesignSession::setTuner(std::optional<TTuner> tuner, const StepName& step) {
    if (tuner == m_tuner)
        return;
    m_tuner = std::move(tuner);
    record(step);
    announce(false);
}

void DesignSession::apply(DesignValue value, const StepName& step) {
    const bool network = !sameNetwork(value.network, MatchNetwork);
    take(std::move(value));
    record(step);
    announce(network);
}

void DesignSession::restore(const DesignValue& value) {
    take(value);
    m_recorded = this->value();
    announce(true);
}

void DesignSession::load(TDesign design, const TDesignOptions& defaults, const QString& fileName) {
    TDesignOptions options = design.options.value_or(defaults);
    DesignValue v;
    v.tuner = DesignTuner(options, QFileInfo(fileName).fileName().toStdString());
    v.network = std::move(design.network);
    v.points = std::move(design.points);
    // The marks belong to the list's rows, which the new points take over: a row that was
    // unchecked stays so, and new rows start checked.
    v.marks = m_marks;
    v.goal = std::move(options.goal);
    v.settings = options.settings;
    if (options.measured)
        v.measured = std::make_shared<const LoadCurve>(std::move(*options.measured));
    if (std::optional<AntennaModel> model = TakeAntennaModelKeys(options.otherKeys))
        v.antenna = std::make_shared<const AntennaModel>(std::move(*model));
    m_otherKeys = std::move(options.otherKeys);
    m_passedOver = std::move(options.passedOver);
    if (options.asBuilt)
        v.asBuilt = std::make_shared<const LoadCurve>(std::move(*options.asBuilt));
    take(std::move(v));
    record({QStringLiteral("Load")});
    if (fileName != m_fileName) {
        m_fileName = fileName;
        emit savedStateChanged();
    }
    m_undoStack->setClean();
    emit loaded();
    announce(true);
}

void DesignSession::recordStep(const StepName& step) {
    record(step);
}

void DesignSession::markSaved(const QString& fileName) {
    if (fileName != m_fileName) {
        m_fileName = fileName;
        emit savedStateChanged();
    }
    m_undoStack->setClean();
}

QString DesignSession::displayName() const {
    return m_fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_fileName).fileName();
}

bool DesignSession::isModified() const {
    return !m_undoStack->isClean();
}

void DesignSession::setHighlightedElement(int element) {
    if (element == m_highlighted)
        return;
    m_highlighted = element;
    emit highlightChanged();
}

void DesignSession::setPreview(std::optional<Preview> preview) {
    if (!preview && !m_preview)
        return;
    m_preview = std::move(preview);
    emit previewChanged();
}

QString DesignSession::runStatus() const {
    if (MatchNetwork != m_runNetwork || m_points != m_runPoints || m_goal != m_runGoal)
        return {};
    return m_runStatus;
}

void DesignSession::setRunStatus(const QString& text) {
    m_runStatus = text;
    m_runNetwork = MatchNetwork;
    m_runPoints = m_points;
    m_runGoal = m_goal;
    emit runStatusChanged();
}
