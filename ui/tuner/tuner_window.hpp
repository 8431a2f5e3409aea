// The "Tuner" window: the tuner a user owns and what it does for the design. Its description
// (topology, ranges, Q, dials, ratings; loaded from and saved to a .ktuner file, or typed in),
// a picture of it with its knobs at the chosen row's setting, the settings chart at the
// design's power with a step of the user's choice, and the tuner in the shack against the tuner
// at the feed point. The chosen row is shown on the Plots window's Smith chart, and "Use this
// setting" makes it the design's network. It reads the session and follows changed(); the
// tuner it edits is the design's (one undo step per change). Opened by the main window's
// "Tuner".
#pragma once

#include "ui/app/ui_seams.hpp"

#include "core/tuner/tuner_chart.hpp"

#include <QWidget>

#include <optional>
#include <vector>

class DesignSession;
class ElidedLabel;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TunerPicture;

class TunerWindow : public QWidget {
    Q_OBJECT

public:
    explicit TunerWindow(DesignSession& session, QWidget* parent = nullptr);

    // The tuner's keys, each as its file writes it ("10p:250p"); editing one and leaving it
    // (or Enter) makes the design's tuner anew.
    QComboBox* cbTopology;
    QLineEdit* edName;
    QLineEdit* edC1;
    QLineEdit* edL;
    QLineEdit* edC2;
    QLineEdit* edQL;
    QLineEdit* edQC;
    QLineEdit* edTurns;
    QLineEdit* edC1Rating;
    QLineEdit* edC2Rating;
    QPushButton* btLoad;
    QPushButton* btSave;
    QLabel* lbDescription; // the tuner in words, or what is wrong with a typed key
    TunerPicture* picture;
    QDoubleSpinBox* edPower; // the design's power, as the Parts window's
    QDoubleSpinBox* edStepKhz;
    QComboBox* cbPlace;
    QTableWidget* tblChart;
    QTableWidget* tblPlaces;
    QPushButton* btUse;
    QPushButton* btSaveChart;
    ElidedLabel* lbStatus;

    // The chart as last computed, one result per row of tblChart.
    const std::vector<TTunerResult>& results() const { return m_results; }
    // Recomputes everything shown from the session now.
    void refresh();

    void loadTunerClick();
    void saveTunerClick();
    void useSettingClick();
    void saveChartClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void createControls();
    // The fields of the session's tuner (empty ones for none).
    void showTuner();
    // The fields as a tuner, handed to the session; a field that cannot be read is said under
    // them and changes nothing.
    void applyFields();
    void selectionChanged();
    int selectedRow() const;
    TTunerJob job() const;
    void fillChart();
    void fillPlaces();

    DesignSession& m_session;
    std::vector<TMatchPoint> m_loads;
    std::vector<TTunerResult> m_results;
    std::vector<TTunerPlacementRow> m_places;
    TLCNetwork m_feedLine;
    double m_r0 = 50;
    bool m_filling = false;
    FileDialogOptions m_tunerDialog;
};
