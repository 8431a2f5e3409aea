// What a window other than the main one needs to change the design: the match points with
// their marks, the session, a parent for its dialogs and the step that records the change. The
// main window is the editor; the import, measure and undo code take this, not the main window.
#pragma once

#include "undo_commands.hpp"

#include "core/model/elements.hpp"

#include <QString>

#include <vector>

class DesignSession;
class MatchPointModel;
class QWidget;

class DesignEditor {
public:
    // The window the editor's dialogs belong to.
    virtual QWidget* editorWindow() = 0;
    // The match points in list order; after changing them, set the point model's row count.
    virtual std::vector<TMatchPoint>& editedPoints() = 0;
    virtual MatchPointModel& pointModel() const = 0;
    virtual DesignSession& session() const = 0;
    // Ends a change: the design as it is now becomes one step named `name` on the undo stack.
    virtual void recordStep(const QString& name, StepMerge merge = StepMerge::None,
                            int element = -1) = 0;
    // Puts the design back as it was in `design` without recording a step.
    virtual void restoreDesign(const DesignSnapshot& design) = 0;

protected:
    DesignEditor() = default;
    DesignEditor(const DesignEditor&) = default;
    DesignEditor& operator=(const DesignEditor&) = default;
    ~DesignEditor() = default;
};
