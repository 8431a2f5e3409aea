// The steps of the design's history. A step keeps the design as it was before and after one
// change, as two values of the session; undo and redo put the whole of it back, so a step
// restores exactly what the change replaced, whatever routine made the change.
#pragma once

#include "core/model/elements.hpp"
#include "core/nec/antenna_model.hpp"
#include "core/response/load_curve.hpp"
#include "core/tuner/tuner.hpp"

#include <QString>
#include <QUndoCommand>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DesignSession;

// The design as one value: the network, the match points with their check marks (one per row),
// the goal text, the component settings (the SWR weight as the track bar sets it) and the
// measured curve, which an import brings with its points; and the tuner the design is charted
// for, if any.
struct DesignValue {
    TLCNetwork network;
    std::vector<TMatchPoint> points;
    std::vector<bool> marks;
    std::string goal = "50";
    TComponentSettings settings;
    std::shared_ptr<const LoadCurve> measured;
    // The antenna model the measured curve was computed from, when it was; it goes and comes
    // back with the curve.
    std::shared_ptr<const AntennaModel> antenna = nullptr;
    std::optional<TTuner> tuner;
    // The curve measured at the built network's input (Tx side), beside the load: the box as
    // built, to hold against the prediction.
    std::shared_ptr<const LoadCurve> asBuilt;
};

// Whether two values hold the same bits: -0 differs from 0, and a NaN equals itself. The
// settings count as far as an undo step puts them back (the settings table says which).
bool SameDesign(const DesignValue& a, const DesignValue& b);

// How a step merges with the one before it.
enum class StepMerge {
    None,
    // Typing in the goal field: the edits that follow each other are one step.
    Goal,
    // Wheel notches on one element, each within BurstGap of the one before, are one step.
    Wheel,
    // Moves of the SWR–η track bar that follow each other are one step.
    SwrWeight,
};

// What a change is called on the undo stack ("Delete element": "Undo Delete element"), and how
// it merges. Without a name the change makes no step of its own: the next step takes it.
struct StepName {
    QString text;
    StepMerge merge = StepMerge::None;
    int element = -1; // the element a wheel step tunes
};
inline const StepName NoStep{};

class DesignStep : public QUndoCommand {
public:
    // The burst of wheel notches that one step takes ends after this pause.
    static constexpr std::chrono::milliseconds BurstGap{1000};

    // The change is already made when the step is pushed; its first redo does nothing.
    DesignStep(DesignSession& session, const StepName& name, DesignValue before, DesignValue after);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;
    // The marks were set after the step was made: its redo sets them as they are now.
    void keepMarks(const std::vector<bool>& marks);

private:
    DesignSession& m_session;
    DesignValue m_before;
    DesignValue m_after;
    StepMerge m_merge;
    int m_element;
    std::chrono::steady_clock::time_point m_last;
    bool m_done = true;
};
