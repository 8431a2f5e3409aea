// The steps of the design's history. A step keeps the design as it was before and after one
// change; undo and redo put the whole of it back through the window's refresh, so a step
// restores exactly what the change replaced, whatever routine made the change.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <QUndoCommand>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class DesignEditor;

// What a step restores: the network, the match points with their check marks (one per row),
// the goal text, the component settings (the SWR weight as the track bar sets it) and the
// measured curve, which an import brings with its points.
struct DesignSnapshot {
    TLCNetwork network;
    std::vector<TMatchPoint> points;
    std::vector<bool> marks;
    std::string goal;
    TComponentSettings settings;
    std::shared_ptr<const LoadCurve> measured;
};

// Whether two snapshots hold the same bits: -0 differs from 0, and a NaN equals itself.
bool SameDesign(const DesignSnapshot& a, const DesignSnapshot& b);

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

class DesignStep : public QUndoCommand {
public:
    // The burst of wheel notches that one step takes ends after this pause.
    static constexpr std::chrono::milliseconds BurstGap{1000};

    // The change is already made when the step is pushed; its first redo does nothing.
    DesignStep(DesignEditor& editor, const QString& name, DesignSnapshot before,
               DesignSnapshot after, StepMerge merge = StepMerge::None, int element = -1);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;
    // The marks were set after the step was made: its redo sets them as they are now.
    void keepMarks(const std::vector<bool>& marks);

private:
    DesignEditor& m_editor;
    DesignSnapshot m_before;
    DesignSnapshot m_after;
    StepMerge m_merge;
    int m_element;
    std::chrono::steady_clock::time_point m_last;
    bool m_done = true;
};
