// The analyzer's measurement: the serial port, the ranges to sweep with their points, Start
// with a progress bar and Stop, which offers the samples measured so far. A measured curve can be
// saved as a Touchstone file and goes on to the import dialog, which makes it the session's curve
// and takes match points from it.
#pragma once

#include "analyzer/shell_reader.hpp"
#include "core/response/curve_points.hpp"
#include "core/response/load_curve.hpp"

#include <QDialog>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class SampleRangesTable;
class DesignSession;

class TMeasureForm : public QDialog {
    Q_OBJECT

public:
    // The port and ranges start as the last measurement of this program run left them. The
    // dialog and the import it leads to belong to `parent`.
    TMeasureForm(DesignSession& session, QWidget* parent);

    // The last whole measurement of this dialog, or the part of a stopped one the user kept.
    const std::optional<LoadCurve>& curve() const { return m_curve; }
    bool measuring() const { return m_measuring; }

    QComboBox* cbPort; // the serial ports found, and any device name typed
    SampleRangesTable* ranges;
    QProgressBar* pbSweep;
    QLabel* lbStatus;
    QPushButton* btStart;
    QPushButton* btStop;
    QPushButton* btSave;   // "Save measurement…"
    QPushButton* btImport; // "Import…": the curve to the import dialog
    QPushButton* btClose;
    QRadioButton* rbFeedPoint; // "Measured at: the feed point"
    QRadioButton* rbShackEnd;  // "the shack end of the feed line", which the import starts with
    QRadioButton* rbInput;     // "the network's input (Tx side)": the box as built

    // Esc and the close box stop a running sweep first; the dialog closes once it has.
    void reject() override;
    void done(int result) override;

private:
    void btStartClick();
    void btSaveClick();
    void btImportClick();
    void setMeasuring(bool measuring);
    // After a stop: asks whether the samples that came are to be kept.
    void offerPartialCurve(ShellMeasurement measured, const QString& port);

    DesignSession& m_session;
    std::optional<LoadCurve> m_curve;
    bool m_measuring = false;
    bool m_stopRequested = false;
    bool m_closeWhenStopped = false;
};

// The port the dialog starts on: the last one used in this run, else the first USB serial
// device (ttyACM*, ttyUSB*: what pocket analyzers show up as), else the first port found.
QString PreferredPort(const QStringList& available, const QString& last);

// "Measure": runs the dialog over `parent`. True when a measured curve went into the design.
bool MeasureLoadCurve(DesignSession& session, QWidget* parent);
