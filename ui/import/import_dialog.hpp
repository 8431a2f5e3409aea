// Import of a measured load: the curve's SWR, the ranges to take match points over, and
// whether they are added to the design's points or replace them. A Touchstone file chosen in
// "Load" comes here, and so does a curve measured with the analyzer.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/curve_points.hpp"
#include "core/response/load_curve.hpp"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class MeasuredSwrChart;
class QLabel;
class QPushButton;
class QRadioButton;
class QString;
class SampleRangesTable;
class DesignSession;
struct AntennaModel;

// Where a curve was measured: at the antenna (the feed point, or the shack end of the design's
// feed line), where it is the load; or at the built network's input, where it is the box as
// built.
enum class MeasuredAt { FeedPoint, ShackEnd, Input };

class TImportForm : public QDialog {
    Q_OBJECT

public:
    // Starts with one range over the whole curve taking every sample, added to the points.
    // With the design's feed line, "Measured at" offers the shack end of it: the points are
    // then moved back through the line to the feed point.
    // Measured at the network's input, the curve takes no points: it is kept as the design's
    // as-built curve.
    explicit TImportForm(LoadCurve curve, QWidget* parent = nullptr,
                         std::optional<TLCItem> feedLine = {},
                         MeasuredAt at = MeasuredAt::FeedPoint);

    const LoadCurve& curve() const { return m_curve; }
    // The curve as the design keeps it: at the feed point, so moved back through the feed line
    // when it was measured at the shack end, as the points are.
    LoadCurve feedPointCurve() const;
    // The points the last successful OK took from the curve.
    const std::vector<TMatchPoint>& acceptedPoints() const { return m_accepted; }
    bool replaces() const;
    MeasuredAt measuredAt() const;

    MeasuredSwrChart* chart;
    QLabel* lbSummary;   // the curve's source, sample count and span
    QLabel* lbNewPoints; // how many points OK would take, or why none
    SampleRangesTable* ranges;
    QRadioButton* rbAdd;
    QRadioButton* rbReplace;
    QRadioButton* rbFeedPoint; // "Measured at: the feed point"
    QRadioButton* rbShackEnd;  // "the shack end of the feed line"
    QRadioButton* rbInput;     // "the network's input (Tx side)"
    QPushButton* BitBtn1;      // OK
    QPushButton* BitBtn2;      // Cancel

private:
    // The points over the typed ranges, moved to the feed point when measured at the shack
    // end (with those no passive load gives there left out and named). Throws AppError without
    // a range, for text that is no number, for an end beyond what a match point holds, and for
    // whatever the curve refuses.
    TDeembeddedPoints pointsFromRanges() const;
    // OK: takes the points over the ranges; a failure leaves the dialog open as typed.
    void BitBtn1Click();
    // Marks what OK would take, quietly: a range still being typed is no error yet.
    void previewPoints();

    LoadCurve m_curve;
    std::optional<TLCItem> m_feedLine;
    std::vector<TMatchPoint> m_accepted;
};

// Runs the import dialog on a curve, over `parent`. On OK the points are added to the session's
// match points (a point at the frequency of an old one as the user says: replacing it in its
// place, or kept beside it) or replace them, the new ones checked, and the curve becomes the
// session's measured curve: one step, one announcement. Measured at the network's input, the
// curve becomes the session's as-built curve instead, and the points and the load stay. False
// after Cancel, which changes nothing. `at` is where "Measured at" starts (the shack end only
// when the design has a feed line). `model` is the antenna model the curve was computed from, kept
// with it in the same step; a curve without one (a measurement) leaves the design without a model.
bool ImportLoadCurve(DesignSession& session, QWidget* parent, LoadCurve curve,
                     MeasuredAt at = MeasuredAt::FeedPoint,
                     std::shared_ptr<const AntennaModel> model = {});

// "Load" with a Touchstone file: reads it and runs the import dialog on its curve. The
// reader's errors leave this function before anything changed.
bool ImportTouchstoneFile(DesignSession& session, QWidget* parent, const QString& fileName);
