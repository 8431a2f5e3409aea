// The response window: the Smith chart and the SWR plot of the design side by side over a
// range of frequencies, live with every change of the design session (a wheel step on an
// element, a new point, an optimization hand-over). It only watches the design, so it stays
// usable while an optimization runs. One instance, opened by the main window's "Plots".
#pragma once

#include "response_content.hpp"

#include "ui/app/ui_seams.hpp"

#include <QPointer>
#include <QWidget>

#include <vector>

class DesignSession;
class CoverageRun;
class ElidedLabel;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QItemSelectionModel;
class QLabel;
class QPushButton;
class QSpinBox;
class SmithChartView;
class SwrChartView;

class ResponseWindow : public QWidget {
    Q_OBJECT

public:
    // selection, when given, is the match point list's: its selected row's path is highlighted.
    explicit ResponseWindow(DesignSession& session, QItemSelectionModel* selection = nullptr,
                            QWidget* parent = nullptr);

    QComboBox* cbRange;
    QDoubleSpinBox* edFromKhz;
    QDoubleSpinBox* edToKhz;
    QSpinBox* edPoints;
    SmithChartView* smithView;
    QCheckBox* cbAdmittance;
    QPushButton* btFit; // the whole Smith chart again after a zoom
    QPushButton* btSaveSmith;
    // The design's tuner's coverage map as a layer of the chart, at the selected point's
    // frequency or, with none selected, at the middle of the range; the loads marked at the
    // antenna or where the feed line reaches the shack.
    QCheckBox* cbCoverage;
    QComboBox* cbCoveragePlace;
    CoverageRun* coverageRun;
    int coverageGrid = 60; // cells along each side of the map
    SwrChartView* swrView;
    QDoubleSpinBox* edSwrCap;
    QCheckBox* cbReturnLoss;
    QCheckBox* cbEfficiency;
    QPushButton* btSaveSwr;
    ElidedLabel* lbStatus;

    // Asks for one recomputation at the next turn of the event loop; any number of requests
    // before it cost one.
    void scheduleRefresh();
    // Recomputes both views from the session now.
    void refresh();
    // How many recomputations have run (each one repaints both views once).
    int refreshCount() const { return m_refreshCount; }

    // The file chooser, then the view as PNG or SVG at its size on the screen.
    void btSaveSmithClick();
    void btSaveSwrClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // Another design was loaded: the whole Smith chart, and the range a window opened on it
    // would choose.
    void startAfresh();
    // Refills the range list when the points or the measured curve changed, keeping the
    // choice the user made while it still exists.
    void updateRangeChoices();
    // Shows the chosen range in the from and to boxes, which only a custom range lets edit.
    void applyRangeChoice();
    int selectedRow() const;
    void applySelection();
    // A click on a point's marker selects its row in the match point list.
    void selectRow(int row);
    // The chosen file for a picture of a view, or an empty name.
    QString choosePictureFile();
    // Asks for the coverage map the controls call for and puts what has come of it into the
    // chart; returns the status line's words on it, or empty with the layer off.
    QString applyCoverage(SmithChartContent& chart, double r0, double power, double rangeMiddle);

    QPointer<DesignSession> m_session;
    QPointer<QItemSelectionModel> m_selection;
    std::vector<RangeChoice> m_choices;
    bool m_refreshPending = false;
    bool m_fillingRanges = false;
    int m_refreshCount = 0;
    FileDialogOptions m_pictureDialog; // remembers the folder of the last picture
};
