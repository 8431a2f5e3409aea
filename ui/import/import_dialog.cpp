#include "import_dialog.hpp"

#include "measured_swr_chart.hpp"
#include "sample_ranges_table.hpp"

#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/session/design_session.hpp"

#include "core/files/touchstone.hpp"
#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/response/curve_points.hpp"
#include "core/synthesis/topologies.hpp"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace {

// A curve of 201 samples from 1 to 30 MHz without a source reads "Measured curve: 201 samples,
// 1000 to 30000 kHz". The ends are asked for only when there are samples. The source is joined on
// rather than passed through arg(), so a "%1" in a file name stays as it is.
QString summaryOf(const LoadCurve& curve) {
    QString text = curve.source.empty() ? QStringLiteral("Measured curve")
                                        : QString::fromStdString(curve.source);
    text += QStringLiteral(": %1 samples").arg(curve.samples.size());
    if (!curve.empty())
        text += QStringLiteral(", %1 to %2 kHz")
                    .arg(QString::fromStdString(FloatToStr(curve.minFreq() / 1000)),
                         QString::fromStdString(FloatToStr(curve.maxFreq() / 1000)));
    return text;
}

// A label that wraps a long text within two lines kept for it, whatever it shows: a reason
// that comes or goes moves nothing, and a long one never widens the dialog. It asks its layout
// for no height for its width: a layout with such a child takes the preferred height of the
// group around it for its least, more than the dialog's smallest size holds, and so laid the
// chart over the "Ranges" group.
class TwoLineLabel : public QLabel {
public:
    explicit TwoLineLabel(QWidget* parent) : QLabel(parent) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        fitLines();
    }

    bool hasHeightForWidth() const override { return false; }

protected:
    // The base class handles the change first; the height is then fitted to the new font, since
    // one fixed for the old font could cut off the second line.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fitLines();
    }

private:
    void fitLines() { setFixedHeight(2 * fontMetrics().lineSpacing()); }
};

} // namespace

TImportForm::TImportForm(LoadCurve curve, QWidget* parent, std::optional<TLCItem> feedLine,
                         MeasuredAt at)
    : QDialog(parent), m_curve(std::move(curve)), m_feedLine(std::move(feedLine)) {
    setWindowTitle(QStringLiteral("Import measured load"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lbSummary = new QLabel(summaryOf(m_curve), this);
    // An analyzer whose calibration is off gives samples no antenna presents; said before the
    // points are taken from them.
    if (const std::string active = ActiveSamplesWarning(m_curve.samples); !active.empty()) {
        lbSummary->setText(lbSummary->text() + QStringLiteral(".\n") +
                           QString::fromStdString(active));
        lbSummary->setWordWrap(true);
    }
    chart = new MeasuredSwrChart(this);
    chart->setMinimumSize(560, 300);
    chart->setCurve(m_curve);

    ranges = new SampleRangesTable(this);
    ranges->setMinimumHeight(150);
    lbNewPoints = new TwoLineLabel(this);
    rbAdd = new QRadioButton(QStringLiteral("Add to the match points"), this);
    rbReplace = new QRadioButton(QStringLiteral("Replace the match points"), this);
    rbAdd->setChecked(true);
    auto* measuredAt = new QButtonGroup(this); // apart from the add/replace pair
    rbFeedPoint = new QRadioButton(QStringLiteral("the feed point"), this);
    rbShackEnd = new QRadioButton(QStringLiteral("the shack end of the feed line"), this);
    measuredAt->addButton(rbFeedPoint);
    measuredAt->addButton(rbShackEnd);
    rbInput = new QRadioButton(QStringLiteral("the network's input (Tx side)"), this);
    rbInput->setToolTip(QStringLiteral("The built box measured at its input: kept as the design's "
                                       "as-built curve, beside the load"));
    measuredAt->addButton(rbInput);
    rbShackEnd->setEnabled(m_feedLine.has_value());
    if (!m_feedLine)
        rbShackEnd->setToolTip(QStringLiteral("The design has no feed line"));
    (at == MeasuredAt::Input                    ? rbInput
     : at == MeasuredAt::ShackEnd && m_feedLine ? rbShackEnd
                                                : rbFeedPoint)
        ->setChecked(true);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancel"), this);
    BitBtn1->setDefault(true);

    auto* rangeBox = new QGroupBox(QStringLiteral("Ranges"), this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    rangeLayout->addWidget(ranges);
    rangeLayout->addWidget(lbNewPoints);
    auto* modeLayout = new QHBoxLayout;
    modeLayout->addWidget(rbAdd);
    modeLayout->addWidget(rbReplace);
    modeLayout->addStretch();
    modeLayout->addWidget(BitBtn1);
    modeLayout->addWidget(BitBtn2);
    auto* atLayout = new QHBoxLayout;
    atLayout->addWidget(new QLabel(QStringLiteral("Measured at:"), this));
    atLayout->addWidget(rbFeedPoint);
    atLayout->addWidget(rbShackEnd);
    atLayout->addWidget(rbInput);
    atLayout->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbSummary);
    layout->addWidget(chart, 1);
    layout->addWidget(rangeBox);
    layout->addLayout(atLayout);
    layout->addLayout(modeLayout);

    connect(ranges, &SampleRangesTable::rangesEdited, this, [this] { previewPoints(); });
    connect(rbShackEnd, &QRadioButton::toggled, this, [this] { previewPoints(); });
    connect(rbInput, &QRadioButton::toggled, this, [this] { previewPoints(); });
    if (!m_curve.empty()) {
        ranges->setMeasuredSpan(m_curve.minFreq(), m_curve.maxFreq());
        const SampleRange whole{m_curve.minFreq(), m_curve.maxFreq(), 0};
        ranges->setRanges({&whole, 1});
    } else {
        previewPoints();
    }
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TImportForm::replaces() const {
    return rbReplace->isChecked();
}

MeasuredAt TImportForm::measuredAt() const {
    if (rbInput->isChecked())
        return MeasuredAt::Input;
    return m_feedLine && rbShackEnd->isChecked() ? MeasuredAt::ShackEnd : MeasuredAt::FeedPoint;
}

TDeembeddedPoints TImportForm::pointsFromRanges() const {
    const std::vector<SampleRange> typed = ranges->ranges();
    if (typed.empty())
        throw AppError("Add a range to take match points from");
    // Every typed end counts, even one that only bounds the samples: the curve may well reach
    // further than a match point does, and the user is told so before anything else.
    for (std::size_t i = 0; i < typed.size(); ++i)
        for (const auto& [hz, edit, field] :
             {std::tuple(typed[i].from, ranges->fromEdit(static_cast<int>(i)), "from kHz"),
              std::tuple(typed[i].to, ranges->toEdit(static_cast<int>(i)), "to kHz")})
            if (!(hz < MaxMatchPointFreq + 0.5))
                throw AppError("Range " + std::to_string(i + 1) + ", \"" + field +
                               "\": " + edit->text().toStdString() +
                               " kHz is beyond the highest frequency a match point holds (" +
                               FloatToStr(MaxMatchPointFreq) + " Hz)");
    std::vector<TMatchPoint> points = MatchPointsFromCurve(m_curve, typed, KiloHertz);
    if (m_feedLine && rbShackEnd->isChecked())
        return DeembedPoints(*m_feedLine, std::move(points));
    return {std::move(points), {}};
}

void TImportForm::BitBtn1Click() {
    m_accepted =
        measuredAt() == MeasuredAt::Input ? std::vector<TMatchPoint>{} : pointsFromRanges().points;
    accept();
}

void TImportForm::previewPoints() {
    // The box as built is no load: its curve gives no points, and the ranges and the choice of
    // adding or replacing do not apply to it.
    const bool input = measuredAt() == MeasuredAt::Input;
    ranges->setEnabled(!input);
    rbAdd->setEnabled(!input);
    rbReplace->setEnabled(!input);
    if (input) {
        chart->setMarkedPoints({});
        lbNewPoints->setText(QStringLiteral(
            "No match points: the curve becomes the design's as-built curve; the load stays"));
        lbNewPoints->setToolTip(lbNewPoints->text());
        return;
    }
    QString tip;
    try {
        const TDeembeddedPoints taken = pointsFromRanges();
        const std::size_t n = taken.points.size();
        chart->setMarkedPoints(taken.points);
        QString text = n == 1 ? QStringLiteral("1 new match point")
                              : QStringLiteral("%1 new match points").arg(n);
        if (!taken.leftOut.empty()) {
            // The first reason where the user looks, every one of them on hovering.
            text += QStringLiteral(". ") + QString::fromStdString(taken.leftOut.front());
            tip = text;
            for (std::size_t i = 1; i < taken.leftOut.size(); ++i)
                tip += QLatin1Char('\n') + QString::fromStdString(taken.leftOut[i]);
        }
        // The curve kept with the design loses its samples of the same kind; said as the CLI
        // says it, so that the saved curve's gaps are no surprise on the plots.
        if (m_feedLine && rbShackEnd->isChecked()) {
            std::vector<std::string> curveLeftOut;
            DeembedCurve(*m_feedLine, m_curve, &curveLeftOut);
            if (const std::string note = CurveLeftOutNote(curveLeftOut, m_curve.samples.size());
                !note.empty()) {
                text += QStringLiteral(". ") + QString::fromStdString(note);
                tip += (tip.isEmpty() ? text : QStringLiteral("\n") + QString::fromStdString(note));
            }
        }
        lbNewPoints->setText(text);
    } catch (const AppError& e) {
        chart->setMarkedPoints({});
        lbNewPoints->setText(QString::fromStdString(e.what()));
    }
    // The whole text, should two lines not hold it.
    lbNewPoints->setToolTip(tip.isEmpty() ? lbNewPoints->text() : tip);
}

LoadCurve TImportForm::feedPointCurve() const {
    if (m_feedLine && rbShackEnd->isChecked())
        return DeembedCurve(*m_feedLine, m_curve);
    return m_curve;
}

bool ImportLoadCurve(DesignSession& session, QWidget* parent, LoadCurve curve, MeasuredAt at,
                     std::shared_ptr<const AntennaModel> model) {
    std::optional<TLCItem> feedLine;
    if (FeedLineLength(session.network()) > 0)
        feedLine = session.network().front();
    TImportForm dialog(std::move(curve), parent, feedLine, at);
    if (Prompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    if (dialog.measuredAt() == MeasuredAt::Input) {
        session.setAsBuiltCurve(std::make_shared<const LoadCurve>(dialog.curve()),
                                {QStringLiteral("Import as-built curve")});
        return true;
    }
    const std::vector<TMatchPoint>& points = dialog.acceptedPoints();
    DesignValue design = session.value();
    if (dialog.replaces()) {
        design.points = points;
        design.marks.clear(); // every new row starts checked
    } else {
        // Two rows at one frequency with different loads contradict each other: the user says
        // which load holds.
        const std::vector<std::int32_t> shared = SharedFrequencies(design.points, points);
        TSameFrequency rule = TSameFrequency::Keep;
        if (!shared.empty()) {
            const QString question =
                QString::fromStdString(SharedFrequenciesText(shared)) +
                (shared.size() == 1
                     ? QStringLiteral(
                           ". Replace the old point with the imported one, or keep both?")
                     : QStringLiteral(
                           ". Replace the old points with the imported ones, or keep both?"));
            const int answer = Prompts().choose(
                parent, question, {QStringLiteral("Replace"), QStringLiteral("Keep both")});
            if (answer < 0)
                return false;
            if (answer == 0)
                rule = TSameFrequency::Replace;
        }
        // The old rows keep their places and their marks; the new ones start checked.
        design.points = MergeImportedPoints(design.points, points, rule);
    }
    design.measured = std::make_shared<const LoadCurve>(dialog.feedPointCurve());
    // A curve moved to the feed point is no longer the one the model computes.
    design.antenna = dialog.rbShackEnd->isChecked() ? nullptr : std::move(model);
    session.apply(std::move(design), {QStringLiteral("Import points")});
    return true;
}

bool ImportTouchstoneFile(DesignSession& session, QWidget* parent, const QString& fileName) {
    return ImportLoadCurve(session, parent,
                           ReadTouchstone(QFile::encodeName(fileName).toStdString()));
}
