// The design, owned in one place for every window that shows it: the network, the match points
// with their check marks, the goal, the component settings and the measured curve, and the file
// it belongs to. Windows read it here, send it what the user asked for through its mutators and
// listen to changed(); none reaches into another window. The network and the settings are kept
// where the program has always kept them, in MatchNetwork and Settings; the session is their one
// writer. Each mutator is one change: it writes the design, records one step on the undo stack
// (or none, where the change is to be part of a later step) and emits changed() exactly once.
// The stack's clean state is the design as last saved or loaded.
#pragma once

#include "undo_commands.hpp"

#include "core/files/design_file.hpp"
#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QUndoStack;

class DesignSession : public QObject {
    Q_OBJECT

public:
    // A design without points on the network MatchNetwork holds, with the given settings (a
    // new design's), which are written to Settings.
    explicit DesignSession(const TComponentSettings& settings = TComponentSettings{},
                           QObject* parent = nullptr);

    const TLCNetwork& network() const { return MatchNetwork; }
    // The match points in list order, and whether the list's row i is checked.
    const std::vector<TMatchPoint>& points() const { return m_points; }
    const std::vector<bool>& marks() const { return m_marks; }
    bool isChecked(std::size_t i) const { return i < m_marks.size() && m_marks[i]; }
    // The checked points, in list order.
    std::vector<TMatchPoint> checkedPoints() const;
    const std::string& goalText() const { return m_goal; }
    const TComponentSettings& settings() const { return Settings; }
    // The curve of the last import or the one saved with the design, or null.
    const LoadCurve* measuredCurve() const { return m_measured.get(); }
    // The same curve shared: an undo step keeps it without copying its samples.
    const std::shared_ptr<const LoadCurve>& measuredCurveHandle() const { return m_measured; }
    // The antenna model the measured curve was computed from, or null: none, or a curve of
    // another source (an import after the model) is what the design holds.
    const AntennaModel* antennaModel() const;
    const std::shared_ptr<const AntennaModel>& antennaModelHandle() const { return m_antenna; }
    // The tuner the design is charted for (the Tuner window's), kept with the design.
    const std::optional<TTuner>& tuner() const { return m_tuner; }
    // The whole design as one value, as an undo step keeps it.
    DesignValue value() const;
    // The loaded file's keys that this version does not know, saved back as they were.
    const std::vector<TDesignOptions::OtherKey>& otherKeys() const { return m_otherKeys; }
    // The loaded file's lines between its last point and its block, saved back there.
    const std::vector<std::string>& passedOver() const { return m_passedOver; }
    // The curve measured at the built network's input (Tx side), or null: the last one imported
    // as such or the one saved with the design.
    const LoadCurve* asBuiltCurve() const { return m_asBuilt.get(); }

    // Mutators. `step` names the undo step the change makes; NoStep leaves the change to the
    // next step that is recorded (an optimization run is one step however many networks it
    // showed). A change that leaves the design as it was records nothing.
    void setNetwork(TLCNetwork network, const StepName& step);
    // New points and their marks, one per point (a point without a mark starts checked).
    void setPoints(std::vector<TMatchPoint> points, std::vector<bool> marks, const StepName& step);
    // A check mark is no step of its own and not saved with the design: the step the design
    // stands on and the next one take it, so that undo and redo put it back as it was.
    void setMark(std::size_t row, bool checked);
    // The goal field's text; the edits that follow each other are one step.
    void setGoal(std::string text);
    void setSettings(const TComponentSettings& settings, const StepName& step);
    void setCurve(std::shared_ptr<const LoadCurve> curve, const StepName& step);
    // Another as-built curve, or none; the load curve and the points stay.
    void setAsBuiltCurve(std::shared_ptr<const LoadCurve> curve, const StepName& step);
    // Another tuner, or none.
    void setTuner(std::optional<TTuner> tuner, const StepName& step);
    // Several parts at once, as one step and one announcement (an import's points and curve).
    void apply(DesignValue value, const StepName& step);
    // Puts the design back as it was in `value` without a step: undo and redo.
    void restore(const DesignValue& value);
    // A design read from `fileName`: the one step "Load", after which the design is saved. The
    // rows keep their marks, new rows start checked; a design without options takes `defaults`.
    // The antenna model's keys (TakeAntennaModelKeys) become the model; keys that do not read
    // as one stay among the other keys.
    // Throws AppError, changing nothing, when the design's tuner cannot be read.
    void load(TDesign design, const TDesignOptions& defaults, const QString& fileName);
    // Records the changes since the last step as one step named `step` (nothing when there are
    // none): the end of a run whose networks came without steps of their own.
    void recordStep(const StepName& step);

    // The design's history; clean while the design is as last saved or loaded.
    QUndoStack& undoStack() const { return *m_undoStack; }
    // The file the design was last saved to or loaded from; empty for a new design.
    const QString& fileName() const { return m_fileName; }
    // The design was written to fileName: it is saved now.
    void markSaved(const QString& fileName);
    // The file's name without its folder, or "Untitled".
    QString displayName() const;
    // Whether the design has changes that are not saved.
    bool isModified() const;

    // The element a window points at for the others to mark (the parts window's selected row);
    // -1 for none. A view of the design, not part of it: no step, no change.
    int highlightedElement() const { return m_highlighted; }
    void setHighlightedElement(int element);

    // A network a window asks the plots to show in place of the design's, with the loss models
    // it is evaluated with and what the plots call it (the Tuner window's chosen setting); none
    // shows the design. A view of the design, not part of it: no step, no change.
    struct Preview {
        TLCNetwork network;
        TComponentSettings settings;
        QString label;
    };
    const std::optional<Preview>& preview() const { return m_preview; }
    void setPreview(std::optional<Preview> preview);

    // What the optimization run says of the network it last showed ("Optimizing, best so far:
    // worst SWR 3.42; above 1.1 at 3650 kHz (3.42)"), for the windows that watch a run. It
    // belongs to that network, those points and that goal: empty once any of them differs.
    QString runStatus() const;
    void setRunStatus(const QString& text);

signals:
    // Some part of the design changed; listeners recompute what they show from the session.
    void changed();
    // The network was set, whether or not it differs (a host that applies matches hears of
    // each); comes just before the changed() of the same change.
    void networkSet();
    // The design was read from a file (load): views of it start afresh, as for a design they
    // had not shown before; comes just before the changed() of the load.
    void loaded();
    // The file name or whether the design is saved changed: the window's title follows.
    void savedStateChanged();
    void highlightChanged();
    void previewChanged();
    void runStatusChanged();

private:
    void announce(bool networkSet);
    void record(const StepName& step);
    void take(DesignValue value);

    std::vector<TMatchPoint> m_points;
    std::vector<bool> m_marks; // one per point
    std::string m_goal = "50";
    std::shared_ptr<const LoadCurve> m_measured;
    std::shared_ptr<const AntennaModel> m_antenna;
    std::optional<TTuner> m_tuner;
    DesignValue m_recorded; // the design as the last step left it
    QUndoStack* m_undoStack;
    QString m_fileName;
    std::vector<TDesignOptions::OtherKey> m_otherKeys;
    std::vector<std::string> m_passedOver;
    std::shared_ptr<const LoadCurve> m_asBuilt;
    int m_highlighted = -1;
    std::optional<Preview> m_preview;
    QString m_runStatus;
    TLCNetwork m_runNetwork; // what the run status was set for
    std::vector<TMatchPoint> m_runPoints;
    std::string m_runGoal;
};
