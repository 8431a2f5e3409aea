// "Antenna model…": a wire antenna from a template's few numbers, its ground and the bands,
// computed by the NEC-2 engine off the user-interface thread and shown on an SWR chart (the
// last curve beside the new one) before the user takes it into the design.
#pragma once

#include "core/nec/antenna_model.hpp"
#include "core/nec/nec_compute.hpp"

#include <QDialog>

#include <memory>
#include <optional>
#include <stop_token>

class AntennaDrawing;
class DesignSession;
class MeasuredSwrChart;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QThread;
class SampleRangesTable;

class TAntennaForm : public QDialog {
    Q_OBJECT

public:
    // Starts with `start`'s numbers and bands (the design's model), else a 20 m dipole at 10 m
    // over average ground on the 20 m band. `engine` runs the decks (the nec2c runner in the
    // program, a stand-in in tests).
    TAntennaForm(const AntennaModel* start, NecEngine engine, QWidget* parent = nullptr);
    // Stops a computation that still runs and waits for its end.
    ~TAntennaForm() override;

    // The template and bands as the fields hold them. Throws AppError for a band whose text is
    // no number.
    AntennaModel model() const;
    void setModel(const AntennaModel& model);

    // The last curve computed and the model it was computed from; none before the first.
    const std::optional<LoadCurve>& curve() const { return m_curve; }
    const std::shared_ptr<const AntennaModel>& curveModel() const { return m_curveModel; }
    bool computing() const { return m_thread != nullptr; }

    // "Compute" ("Recompute" until the first run on the design's model): starts the engine on
    // the fields' model, or, while it runs, stops it.
    void computeClick();

    QComboBox* cbTemplate; // dipole / inverted V, end-fed wire, vertical, horizontal loop
    QStackedWidget* fields;
    QDoubleSpinBox* sbDipoleLength;
    QDoubleSpinBox* sbApexHeight;
    QDoubleSpinBox* sbDroop;
    QDoubleSpinBox* sbFeedOffset;
    QDoubleSpinBox* sbEndFedLength;
    QDoubleSpinBox* sbFeedHeight;
    QDoubleSpinBox* sbFarHeight;
    QDoubleSpinBox* sbCounterpoise;
    QDoubleSpinBox* sbVerticalHeight;
    QSpinBox* sbRadials;
    QDoubleSpinBox* sbRadialLength;
    QDoubleSpinBox* sbBaseHeight;
    QDoubleSpinBox* sbPerimeter;
    QDoubleSpinBox* sbLoopHeight;
    QDoubleSpinBox* sbWireDiameter; // mm
    QComboBox* cbMaterial;          // copper, lossless
    QComboBox* cbGround;            // in the order of NecGround
    SampleRangesTable* bands;
    AntennaDrawing* drawing;
    MeasuredSwrChart* chart;
    QProgressBar* progress;
    QLabel* lbStatus; // what was computed, or why nothing was
    QPushButton* btCompute;
    QPushButton* btUse; // takes the curve: points from it as an import takes them
    QPushButton* btCancel;

signals:
    // A computation ended: with a curve, an error or a stop.
    void computeEnded();

protected:
    void reject() override;

private:
    void redraw();
    void finish(std::shared_ptr<const AntennaModel> model, std::optional<LoadCurve> curve,
                const QString& problem);
    void stopAndWait();

    NecEngine m_engine;
    QThread* m_thread = nullptr;
    std::stop_source m_stop;
    std::optional<LoadCurve> m_curve;
    std::shared_ptr<const AntennaModel> m_curveModel;
};

// "Antenna model…": runs the dialog on the design's model (if it has one). On "Use curve" the
// curve goes to the import dialog, where the points are taken from it; its OK makes the points,
// the curve (source "model") and the model the design's in one step. False after a Cancel in
// either, which changes nothing.
bool AntennaModelLoadCurve(DesignSession& session, QWidget* parent, const NecEngine& engine);
