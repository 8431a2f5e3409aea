#include "response_window.hpp"

#include "coverage_layer.hpp"
#include "coverage_run.hpp"
#include "plot_pictures.hpp"
#include "smith_chart.hpp"
#include "smith_chart_view.hpp"
#include "swr_chart.hpp"

#include "ui/app/elided_label.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/fonts.hpp"
#include "ui/session/design_session.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/synthesis/topologies.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>

namespace {

QDoubleSpinBox* khzBox(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(1, 2147483.647); // what a match point's frequency can hold
    box->setDecimals(3);
    box->setSingleStep(10);
    box->setKeyboardTracking(false); // one recomputation per finished entry, not per digit
    return box;
}

} // namespace

ResponseWindow::ResponseWindow(DesignSession& session, QItemSelectionModel* selection,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(&session), m_selection(selection) {
    setWindowTitle(QStringLiteral("Plots"));
    setFont(TahomaFont(8));
    createControls();
    resize(1100, 640);

    m_pictureDialog.purpose = FileDialogOptions::Purpose::Save;
    m_pictureDialog.fileTypes = {{QStringLiteral("PNG picture"), QStringLiteral("*.png")},
                                 {QStringLiteral("SVG drawing"), QStringLiteral("*.svg")}};
    m_pictureDialog.defaultExtension = QStringLiteral("*.png");
    m_pictureDialog.overwritePrompt = true;

    connect(&session, &DesignSession::loaded, this, [this] { startAfresh(); });
    connect(&session, &DesignSession::changed, this, [this] { scheduleRefresh(); });
    connect(&session, &DesignSession::runStatusChanged, this, [this] { scheduleRefresh(); });
    connect(&session, &DesignSession::previewChanged, this, [this] { scheduleRefresh(); });
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                Guarded([this] { applySelection(); }));
    updateRangeChoices();
}

void ResponseWindow::createControls() {
    cbRange = new QComboBox(this);
    cbRange->setMinimumContentsLength(24);
    // Beside the main window on a small screen the choice's name gives way first; the list
    // still shows it whole.
    cbRange->setMinimumWidth(cbRange->minimumSizeHint().width() / 2);
    edFromKhz = khzBox(this);
    edToKhz = khzBox(this);
    edPoints = new QSpinBox(this);
    edPoints->setRange(2, 100001);
    edPoints->setValue(DefaultRangePoints);
    edPoints->setKeyboardTracking(false);

    // A gap between groups of controls, which a narrow window closes.
    const auto addGap = [](QHBoxLayout* row) {
        row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Maximum, QSizePolicy::Minimum));
    };
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(QStringLiteral("Range"), this));
    rangeRow->addWidget(cbRange);
    addGap(rangeRow);
    rangeRow->addWidget(new QLabel(QStringLiteral("From, kHz"), this));
    rangeRow->addWidget(edFromKhz);
    rangeRow->addWidget(new QLabel(QStringLiteral("To, kHz"), this));
    rangeRow->addWidget(edToKhz);
    addGap(rangeRow);
    rangeRow->addWidget(new QLabel(QStringLiteral("Points"), this));
    rangeRow->addWidget(edPoints);
    rangeRow->addStretch(1);

    auto* smithPanel = new QWidget(this);
    smithView = new SmithChartView(smithPanel);
    cbAdmittance = new QCheckBox(QStringLiteral("Admittance grid"), smithPanel);
    btFit = new QPushButton(QStringLiteral("Fit"), smithPanel);
    btFit->setToolTip(QStringLiteral("The whole chart; the wheel zooms about the pointer"));
    // A short word needs no button of the style's usual width in a narrow window.
    btFit->setMinimumWidth(btFit->fontMetrics().horizontalAdvance(btFit->text()) + 16);
    btFit->setEnabled(false);
    btSaveSmith = new QPushButton(QStringLiteral("Save picture..."), smithPanel);
    cbCoverage = new QCheckBox(QStringLiteral("Tuner coverage"), smithPanel);
    cbCoverage->setToolTip(QStringLiteral(
        "The loads the design's tuner cannot match, shaded, and its loss contours, at the "
        "selected point's frequency (with none selected, the middle of the range)"));
    cbCoveragePlace = new QComboBox(smithPanel);
    cbCoveragePlace->addItems(
        {QStringLiteral("at the antenna"), QStringLiteral("at the shack end")});
    cbCoveragePlace->setCurrentIndex(1);
    cbCoverage->setEnabled(false);
    cbCoveragePlace->setEnabled(false);
    coverageRun = new CoverageRun(this);
    auto* smithOptions = new QHBoxLayout;
    smithOptions->addWidget(cbAdmittance);
    smithOptions->addStretch(1);
    smithOptions->addWidget(btFit);
    smithOptions->addWidget(btSaveSmith);
    auto* smithLayout = new QVBoxLayout(smithPanel);
    smithLayout->setContentsMargins(0, 0, 0, 0);
    smithLayout->addWidget(smithView, 1);
    smithLayout->addLayout(smithOptions);
    // A row of its own, so that a narrow window beside the main one still has room for it.
    auto* coverageOptions = new QHBoxLayout;
    coverageOptions->addWidget(cbCoverage);
    coverageOptions->addWidget(cbCoveragePlace);
    coverageOptions->addStretch(1);
    smithLayout->addLayout(coverageOptions);

    auto* swrPanel = new QWidget(this);
    swrView = new SwrChartView(swrPanel);
    edSwrCap = new QDoubleSpinBox(swrPanel);
    edSwrCap->setRange(1.2, 100);
    edSwrCap->setDecimals(1);
    edSwrCap->setSingleStep(0.5);
    edSwrCap->setValue(5);
    edSwrCap->setKeyboardTracking(false);
    cbReturnLoss = new QCheckBox(QStringLiteral("Return loss"), swrPanel);
    cbEfficiency = new QCheckBox(QString::fromUtf8("\u03B7"), swrPanel);
    btSaveSwr = new QPushButton(QStringLiteral("Save picture..."), swrPanel);
    auto* swrOptions = new QHBoxLayout;
    swrOptions->addWidget(new QLabel(QStringLiteral("SWR up to"), swrPanel));
    swrOptions->addWidget(edSwrCap);
    addGap(swrOptions);
    swrOptions->addWidget(cbReturnLoss);
    swrOptions->addWidget(cbEfficiency);
    swrOptions->addStretch(1);
    swrOptions->addWidget(btSaveSwr);
    auto* swrLayout = new QVBoxLayout(swrPanel);
    swrLayout->setContentsMargins(0, 0, 0, 0);
    swrLayout->addWidget(swrView, 1);
    swrLayout->addLayout(swrOptions);

    auto* views = new QSplitter(Qt::Horizontal, this);
    views->addWidget(smithPanel);
    views->addWidget(swrPanel);
    views->setStretchFactor(0, 5);
    views->setStretchFactor(1, 6);
    views->setChildrenCollapsible(false);

    lbStatus = new ElidedLabel(this);

    auto* layout = new QVBoxLayout(this);
    // Narrow side margins leave the charts their room in a window beside the main window.
    QMargins margins = layout->contentsMargins();
    margins.setLeft(6);
    margins.setRight(6);
    layout->setContentsMargins(margins);
    layout->addLayout(rangeRow);
    layout->addWidget(views, 1);
    layout->addWidget(lbStatus);

    connect(cbRange, &QComboBox::currentIndexChanged, this, [this] {
        if (m_fillingRanges)
            return;
        applyRangeChoice();
        scheduleRefresh();
    });
    for (QDoubleSpinBox* box : {edFromKhz, edToKhz, edSwrCap})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { scheduleRefresh(); });
    connect(edPoints, &QSpinBox::valueChanged, this, [this] { scheduleRefresh(); });
    connect(cbCoveragePlace, &QComboBox::currentIndexChanged, this, [this] { scheduleRefresh(); });
    connect(coverageRun, &CoverageRun::finished, this, [this] { scheduleRefresh(); });
    for (QCheckBox* box : {cbAdmittance, cbCoverage, cbReturnLoss, cbEfficiency})
        connect(box, &QCheckBox::toggled, this, [this] { scheduleRefresh(); });
    connect(btFit, &QPushButton::clicked, smithView, Guarded([this] { smithView->fit(); }));
    connect(smithView, &SmithChartView::viewChanged, this,
            [this] { btFit->setEnabled(!smithView->view().whole()); });
    connect(smithView, &SmithChartView::rowClicked, this,
            Guarded([this](int row) { selectRow(row); }));
    connect(btSaveSmith, &QPushButton::clicked, this, Guarded([this] { btSaveSmithClick(); }));
    connect(btSaveSwr, &QPushButton::clicked, this, Guarded([this] { btSaveSwrClick(); }));
}

void ResponseWindow::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded([this] { refresh(); }); }, Qt::QueuedConnection);
}

void ResponseWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hidden, the window skipped its recomputations.
    scheduleRefresh();
}

void ResponseWindow::startAfresh() {
    // The refill that follows finds no choice to keep and takes the design's own.
    m_choices.clear();
    smithView->fit();
}

void ResponseWindow::updateRangeChoices() {
    if (!m_session)
        return;
    std::vector<RangeChoice> choices =
        RangeChoices(m_session->points(), m_session->measuredCurve(), m_session->network());
    const bool same =
        choices.size() == m_choices.size() &&
        std::equal(choices.begin(), choices.end(), m_choices.begin(),
                   [](const RangeChoice& a, const RangeChoice& b) {
                       return a.kind == b.kind && a.label == b.label && a.toolTip == b.toolTip;
                   });
    if (same)
        return;
    // The choice survives a refill when a choice of its kind and label is still there;
    // a custom range always does, with the frequencies typed.
    const int old = cbRange->currentIndex();
    std::size_t next = DefaultRangeChoice(choices);
    if (old >= 0 && static_cast<std::size_t>(old) < m_choices.size()) {
        const RangeChoice& was = m_choices[static_cast<std::size_t>(old)];
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i].kind == was.kind &&
                (was.kind == RangeChoice::Kind::Custom || choices[i].key == was.key))
                next = i;
    }
    m_choices = std::move(choices);
    m_fillingRanges = true;
    cbRange->clear();
    for (const RangeChoice& c : m_choices) {
        cbRange->addItem(c.label);
        if (!c.toolTip.isEmpty())
            cbRange->setItemData(cbRange->count() - 1, c.toolTip, Qt::ToolTipRole);
    }
    cbRange->setCurrentIndex(static_cast<int>(next));
    m_fillingRanges = false;
    applyRangeChoice();
}

void ResponseWindow::applyRangeChoice() {
    const int i = cbRange->currentIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= m_choices.size())
        return;
    const RangeChoice& c = m_choices[static_cast<std::size_t>(i)];
    cbRange->setToolTip(c.toolTip);
    const bool custom = c.kind == RangeChoice::Kind::Custom;
    edFromKhz->setEnabled(custom);
    edToKhz->setEnabled(custom);
    // A custom range starts from what the boxes show: the range chosen before, or, the first
    // time, the choice's own.
    const bool neverSet =
        edFromKhz->value() == edFromKhz->minimum() && edToKhz->value() == edToKhz->minimum();
    if (!custom || neverSet) {
        const QSignalBlocker fromBlocker(edFromKhz);
        const QSignalBlocker toBlocker(edToKhz);
        edFromKhz->setValue(c.from / 1e3);
        edToKhz->setValue(c.to / 1e3);
    }
}

int ResponseWindow::selectedRow() const {
    if (!m_selection)
        return -1;
    const QModelIndexList rows = m_selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ResponseWindow::applySelection() {
    SmithChartContent content = smithView->content();
    content.selectedRow = selectedRow();
    smithView->setContent(std::move(content));
    // The coverage map is for the selected point's frequency.
    if (cbCoverage->isChecked())
        scheduleRefresh();
}

void ResponseWindow::selectRow(int row) {
    if (!m_selection || !m_selection->model())
        return;
    const QModelIndex index = m_selection->model()->index(row, 0);
    if (index.isValid())
        m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
}

void ResponseWindow::refresh() {
    m_refreshPending = false;
    if (!m_session || !isVisible())
        return;
    ++m_refreshCount;
    updateRangeChoices();
    const int choice = cbRange->currentIndex();
    if (choice < 0)
        return;
    RangeChoice range = m_choices[static_cast<std::size_t>(choice)];
    if (range.kind == RangeChoice::Kind::Custom) {
        range.from = edFromKhz->value() * 1e3;
        range.to = edToKhz->value() * 1e3;
    }

    ResponseInputs in;
    // A window's preview (the Tuner window's chosen setting) stands in for the design's network.
    const std::optional<DesignSession::Preview>& preview = m_session->preview();
    in.network = preview ? preview->network : m_session->network();
    in.points = m_session->points();
    for (std::size_t i = 0; i < in.points.size(); ++i)
        in.checked.push_back(m_session->isChecked(i));
    in.measured = m_session->measuredCurve();
    in.asBuilt = m_session->asBuiltCurve();
    in.settings = preview ? preview->settings : m_session->settings();
    in.selectedRow = selectedRow();
    QString status;
    std::vector<double> freqs;
    try {
        in.r0 = StrToFloat(m_session->goalText());
        if (!(in.r0 > 0))
            throw ConvertError("The goal resistance must be above 0");
        if (range.to < range.from)
            throw AppError("The range ends below its start");
        freqs = RangeFrequencies(range, in.points, edPoints->value());
    } catch (const AppError& e) {
        // Like the list's empty cells: nothing to show until the entry is right.
        status = QString::fromStdString(e.what());
        in.r0 = 50;
    }
    ResponseContent content = ComputeResponse(in, range.from, range.to, freqs);
    content.smith.admittanceGrid = cbAdmittance->isChecked();
    const QString coverage = applyCoverage(content.smith, status.isEmpty() ? in.r0 : 0,
                                           in.settings.StressPower, (range.from + range.to) / 2);
    content.swr.swrCap = edSwrCap->value();
    content.swr.showReturnLoss = cbReturnLoss->isChecked();
    content.swr.showEfficiency = cbEfficiency->isChecked();
    // Only what can be drawn is offered: a trace needs loads at neighbouring frequencies.
    const std::vector<SweepPoint>& sweep = content.swr.sweep;
    const bool curve = SweepDrawsLine(sweep, &SweepPoint::swr);
    cbReturnLoss->setEnabled(SweepDrawsLine(sweep, &SweepPoint::returnLossDb));
    cbEfficiency->setEnabled(LosesPower(in.network, in.settings) &&
                             SweepDrawsLine(sweep, &SweepPoint::efficiency));
    if (status.isEmpty()) {
        const QString r0 = QString::fromUtf8(", R0 = ") +
                           QString::fromStdString(FloatToStr(in.r0)) + QString::fromUtf8(" \u03A9");
        if (!curve) {
            status = QStringLiteral("no load known between the points") + r0;
        } else {
            const QString load = in.measured ? QStringLiteral("measured curve ") +
                                                   QString::fromStdString(in.measured->source)
                                             : QStringLiteral("the bands of the match points");
            const auto known = std::count_if(sweep.begin(), sweep.end(),
                                             [](const SweepPoint& s) { return s.swr.has_value(); });
            status =
                QString::number(known) + QStringLiteral(" frequencies, load from ") + load + r0;
        }
        if (in.asBuilt)
            status += QStringLiteral("; ") + AsBuiltStatus(in);
    }
    if (!coverage.isEmpty())
        status = coverage + QStringLiteral(" \u2014 ") + status;
    // A run's standing first: while it lasts, the user reads it here without touching the strip.
    if (const QString run = m_session->runStatus(); !run.isEmpty())
        status = run + QStringLiteral(" \u2014 ") + status;
    if (preview)
        status = preview->label + QStringLiteral(" \u2014 ") + status;
    lbStatus->setFullText(status);
    smithView->setContent(std::move(content.smith));
    swrView->setContent(std::move(content.swr));
}

QString ResponseWindow::applyCoverage(SmithChartContent& chart, double r0, double power,
                                      double rangeMiddle) {
    const std::optional<TTuner>& tuner = m_session->tuner();
    cbCoverage->setEnabled(tuner.has_value());
    cbCoveragePlace->setEnabled(tuner.has_value() && cbCoverage->isChecked());
    if (!tuner || !cbCoverage->isChecked()) {
        coverageRun->clear();
        return {};
    }
    if (!(r0 > 0)) {
        // The goal's own message stands in the status line.
        coverageRun->clear();
        return QStringLiteral("no tuner coverage");
    }
    const std::vector<TMatchPoint>& points = m_session->points();
    const int row = selectedRow();
    TCoverageRequest request;
    request.freq = row >= 0 && static_cast<std::size_t>(row) < points.size()
                       ? static_cast<double>(points[static_cast<std::size_t>(row)].freq)
                       : rangeMiddle;
    request.grid = coverageGrid;
    request.r0 = r0;
    request.powerW = power;
    coverageRun->request(*tuner, request);
    const QString name =
        tuner->name.empty() ? QStringLiteral("the tuner") : QString::fromStdString(tuner->name);
    const QString at = QString::number(request.freq / 1e6, 'f', 3) + QStringLiteral(" MHz");
    if (!coverageRun->error().isEmpty())
        return QStringLiteral("no coverage of ") + name + QStringLiteral(": ") +
               coverageRun->error();
    const std::shared_ptr<const TCoverageMap> map = coverageRun->map();
    if (!map)
        return QStringLiteral("computing the coverage of ") + name + QStringLiteral(" at ") + at +
               QStringLiteral("\u2026");

    // The loads as the tuner sees them: at the antenna, or through the design's feed line.
    const std::vector<TLCItem>& network = m_session->network();
    const std::span<const TLCItem> line(network.data(), FeedLineLength(network));
    const bool shack = cbCoveragePlace->currentIndex() == 1;
    std::vector<CoverageMark> marks;
    int there = 0, outside = 0;
    for (const TCoverageLoad& l : CoverageLoads(points, line, shack, request)) {
        marks.push_back({l.gamma, QString::number(l.freqHz / 1e6, 'f', 2), l.atMapFrequency});
        if (!l.atMapFrequency)
            continue;
        ++there;
        const TCoverageCell* cell = CoverageCellOf(*map, l.gamma);
        outside += cell && cell->matched ? 0 : 1;
    }
    chart.underlay = [map, marks = std::move(marks)](QPainter& painter, const SmithGeometry& g) {
        DrawCoverageLayer(painter, g, *map, marks);
    };
    return QStringLiteral("coverage of ") + name + QStringLiteral(" at ") + at +
           (shack ? QStringLiteral(", loads at the shack end: ")
                  : QStringLiteral(", loads at the antenna: ")) +
           QString::number(outside) + QStringLiteral(" of ") + QString::number(there) +
           QStringLiteral(" points there outside");
}

QString ResponseWindow::choosePictureFile() {
    // The first picture goes beside the design; the next ones where the last one went.
    FileDialogOptions options = m_pictureDialog;
    if (options.defaultFolder.isEmpty())
        options.defaultFolder = StartFolder(m_session->fileName());
    const QString name = Prompts().chooseFile(this, options);
    if (!name.isEmpty())
        m_pictureDialog.defaultFolder = name.section(QLatin1Char('/'), 0, -2);
    return name;
}

void ResponseWindow::btSaveSmithClick() {
    const QString name = choosePictureFile();
    if (name.isEmpty())
        return;
    const SmithChartContent& content = smithView->content();
    SavePlotPicture(
        name, smithView->size(), smithView->font(),
        [&](QPainter& painter, const QRectF& area) { DrawSmithChart(painter, area, content); });
}

void ResponseWindow::btSaveSwrClick() {
    const QString name = choosePictureFile();
    if (name.isEmpty())
        return;
    const SwrChartContent& content = swrView->content();
    SavePlotPicture(
        name, swrView->size(), swrView->font(),
        [&](QPainter& painter, const QRectF& area) { DrawSwrChart(painter, area, content); });
}
