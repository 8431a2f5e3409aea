#include "parts_window.hpp"

#include "as_built_section.hpp"
#include "build_sheet.hpp"
#include "yield_histogram.hpp"

#include "ui/app/elided_label.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/app/workers.hpp"
#include "ui/session/design_session.hpp"

#include "core/files/text_file.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/e_series.hpp"
#include "core/parts/element_names.hpp"
#include "core/parts/part_text.hpp"
#include "core/parts/parts_list.hpp"
#include "core/parts/parts_table.hpp"
#include "core/search/optimizer.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const ESeries seriesChoices[] = {ESeries::E6,  ESeries::E12, ESeries::E24,
                                 ESeries::E48, ESeries::E96, ESeries::Continuous};

QComboBox* seriesBox(QWidget* parent, ESeries initial) {
    auto* box = new QComboBox(parent);
    for (ESeries s : seriesChoices) {
        box->addItem(QString::fromStdString(SeriesName(s)), static_cast<int>(s));
        if (s == initial)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

ESeries seriesOf(const QComboBox* box) {
    return static_cast<ESeries>(box->currentData().toInt());
}

QDoubleSpinBox* numberBox(QWidget* parent, double min, double max, double value, int decimals,
                          const QString& suffix) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// "330 pF", "2.74 µH": three significant digits, as a builder reads a part.
QString valueText(TXType type, double value) {
    return QString::fromStdString(PartValueText(type, value));
}

QString swrText(double swr) {
    return std::isfinite(swr) ? QString::fromStdString(FormatFloat("#0.000", swr))
                              : QStringLiteral("failed");
}

QString figure(double value, const char* pattern) {
    return QString::fromStdString(FormatFloat(pattern, value));
}

// Hovering a cell of the column shows what the window says of it (PartsWindow::cellToolTip).
class CellTipDelegate : public QStyledItemDelegate {
public:
    CellTipDelegate(PartsWindow& window) : QStyledItemDelegate(&window), m_window(window) {}

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = m_window.cellToolTip(index.row(), index.column());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }

private:
    PartsWindow& m_window;
};

} // namespace

PartsWindow::PartsWindow(DesignSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session) {
    setWindowTitle(QStringLiteral("Parts"));
    auto* layout = new QVBoxLayout(this);

    auto* powerRow = new QHBoxLayout;
    powerRow->addWidget(new QLabel(QStringLiteral("Power entering the network"), this));
    edPower = numberBox(this, 0.001, 1e6, 100, 1, QStringLiteral(" W"));
    powerRow->addWidget(edPower);
    lbStress = new ElidedLabel(this);
    powerRow->addWidget(lbStress, 1);
    btnExport = new QPushButton(QStringLiteral("Export CSV..."), this);
    powerRow->addWidget(btnExport);
    layout->addLayout(powerRow);

    tblParts = new QTableWidget(0, ColumnCount, this);
    tblParts->setHorizontalHeaderLabels(
        {QStringLiteral("Part"), QStringLiteral("Element"), QStringLiteral("Value"),
         QStringLiteral("Standard"), QStringLiteral("Current, A rms"),
         QStringLiteral("Voltage, V peak"), QStringLiteral("Reactive, var"),
         QStringLiteral("Dissipated, W"), QStringLiteral("Core"), QStringLiteral("Rating, V"),
         QStringLiteral("Winding")});
    tblParts->verticalHeader()->hide();
    tblParts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblParts->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblParts->setSelectionMode(QAbstractItemView::SingleSelection);
    // One line per part: a long winding or kind is cut with an ellipsis and told whole on hover,
    // where a wrapped one lost its second line to the row's height.
    tblParts->setWordWrap(false);
    tblParts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblParts->horizontalHeader()->setSectionResizeMode(ColWinding, QHeaderView::Stretch);
    tblParts->setItemDelegateForColumn(ColWinding, new CellTipDelegate(*this));
    layout->addWidget(tblParts, 1);

    auto* buildRow = new QHBoxLayout;
    buildRow->addWidget(new QLabel(QStringLiteral("Air coil Ø"), this));
    edAirDiameter = numberBox(this, 1, 500, 50, 1, QStringLiteral(" mm"));
    buildRow->addWidget(edAirDiameter);
    buildRow->addWidget(new QLabel(QStringLiteral("Wire Ø"), this));
    edWire = numberBox(this, 0.05, 20, 1.0, 2, QStringLiteral(" mm"));
    buildRow->addWidget(edWire);
    buildRow->addStretch(1);
    cbPaper = new QComboBox(this);
    cbPaper->addItems({QStringLiteral("A4"), QStringLiteral("Letter")});
    buildRow->addWidget(cbPaper);
    cbPages = new QComboBox(this);
    cbPages->addItems({QStringLiteral("1 page"), QStringLiteral("2 pages")});
    cbPages->setCurrentIndex(1);
    cbPages->setToolTip(QStringLiteral("On one page the SWR charts follow the parts list, "
                                       "smaller; a design with more than fits runs on"));
    buildRow->addWidget(cbPages);
    btnBuildSheet = new QPushButton(QStringLiteral("Build sheet…"), this);
    buildRow->addWidget(btnBuildSheet);
    layout->addLayout(buildRow);

    auto* snapBox = new QGroupBox(QStringLiteral("Standard values"), this);
    auto* snapRow = new QHBoxLayout(snapBox);
    snapRow->addWidget(new QLabel(QStringLiteral("Capacitors"), snapBox));
    cbCapacitorSeries = seriesBox(snapBox, ESeries::E12);
    snapRow->addWidget(cbCapacitorSeries);
    snapRow->addWidget(new QLabel(QStringLiteral("Inductors"), snapBox));
    cbInductorSeries = seriesBox(snapBox, ESeries::Continuous);
    snapRow->addWidget(cbInductorSeries);
    cbRetune = new QCheckBox(QStringLiteral("Retune"), snapBox);
    cbRetune->setChecked(true);
    snapRow->addWidget(cbRetune);
    btnSnap = new QPushButton(QStringLiteral("Snap and retune"), snapBox);
    snapRow->addWidget(btnSnap);
    lbSnap = new QLabel(snapBox);
    lbSnap->setWordWrap(true); // the figures must not widen the window
    snapRow->addWidget(lbSnap, 1);
    layout->addWidget(snapBox);

    auto* yieldBox = new QGroupBox(QStringLiteral("Tolerance yield"), this);
    auto* yieldLayout = new QVBoxLayout(yieldBox);
    auto* yieldRow = new QHBoxLayout;
    yieldRow->addWidget(new QLabel(QStringLiteral("C ±"), yieldBox));
    edTolC = numberBox(yieldBox, 0, 99.9, 5, 1, QStringLiteral(" %"));
    yieldRow->addWidget(edTolC);
    yieldRow->addWidget(new QLabel(QStringLiteral("L ±"), yieldBox));
    edTolL = numberBox(yieldBox, 0, 99.9, 5, 1, QStringLiteral(" %"));
    yieldRow->addWidget(edTolL);
    cbDistribution = new QComboBox(yieldBox);
    cbDistribution->addItems({QStringLiteral("uniform"), QStringLiteral("normal")});
    yieldRow->addWidget(cbDistribution);
    yieldRow->addStretch(1);
    yieldLayout->addLayout(yieldRow);
    // The run on a line of its own, so that the window fits beside the main window on a
    // small screen.
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(new QLabel(QStringLiteral("Trials"), yieldBox));
    edTrials = new QSpinBox(yieldBox);
    edTrials->setRange(100, 1000000);
    edTrials->setSingleStep(1000);
    edTrials->setValue(10000);
    runRow->addWidget(edTrials);
    runRow->addWidget(new QLabel(QStringLiteral("SWR ≤"), yieldBox));
    edSwr = numberBox(yieldBox, 1.01, 100, 2.0, 2, {});
    runRow->addWidget(edSwr);
    btnYield = new QPushButton(QStringLiteral("Run"), yieldBox);
    runRow->addWidget(btnYield);
    runRow->addStretch(1);
    yieldLayout->addLayout(runRow);
    lbYield = new QLabel(yieldBox);
    lbYield->setWordWrap(true);
    lbYield->hide(); // until a yield is asked for: an empty line takes the table's room too
    yieldLayout->addWidget(lbYield);
    chYield = new YieldHistogram(yieldBox);
    chYield->setMinimumHeight(200);
    yieldLayout->addWidget(chYield, 1);
    // Without a result the histogram would be an empty frame that takes the table's rows.
    chYield->hide();
    layout->addWidget(yieldBox);
    m_yieldBox = yieldBox;
    asBuilt = new AsBuiltSection(m_session, this);
    layout->addWidget(asBuilt);
    asBuilt->setVisible(m_session.asBuiltCurve() != nullptr);

    connect(&m_session, &DesignSession::changed, this, [this] { scheduleRefresh(); });
    // The power is the design's, the one its search's stress limits hold at: a typed power is
    // one change of the design when it is entered, not one per key.
    edPower->setKeyboardTracking(false);
    connect(edPower, &QDoubleSpinBox::valueChanged, this, Guarded([this] { powerChanged(); }));
    // The table's "Standard" column shows the nearest value of the chosen series.
    for (QComboBox* series : {cbCapacitorSeries, cbInductorSeries})
        connect(series, &QComboBox::currentIndexChanged, this, Guarded([this] { fillTable(); }));
    connect(btnSnap, &QPushButton::clicked, this, Guarded([this] { snapClick(); }));
    connect(btnYield, &QPushButton::clicked, this, Guarded([this] { yieldClick(); }));
    connect(btnExport, &QPushButton::clicked, this, Guarded([this] { exportClick(); }));
    connect(btnBuildSheet, &QPushButton::clicked, this, Guarded([this] { buildSheetClick(); }));
    for (QDoubleSpinBox* box : {edAirDiameter, edWire}) {
        // A typed diameter is one change of the design when it is entered, not one per key.
        box->setKeyboardTracking(false);
        connect(box, &QDoubleSpinBox::valueChanged, this, Guarded([this] { rewind(); }));
    }
    connect(tblParts, &QTableWidget::itemSelectionChanged, this, [this] { highlightSelection(); });
    connect(cbRetune, &QCheckBox::toggled, this, [this](bool on) {
        btnSnap->setText(on ? QStringLiteral("Snap and retune") : QStringLiteral("Snap"));
    });

    resize(1000, 680);
    refresh();
}

int PartsWindow::rowOfElement(std::size_t k) const {
    return static_cast<int>(m_session.network().size() - 1 - k);
}

QComboBox* PartsWindow::coreBox(std::size_t k) {
    auto* box = new QComboBox;
    box->addItem(QStringLiteral("—"), QString());
    for (const TToroidCore& core : ToroidCores())
        box->addItem(QString::fromStdString(core.name), QString::fromStdString(core.name));
    box->addItem(QStringLiteral("Air coil"), QStringLiteral("air"));
    const QString current = winding(k);
    int index = box->findData(current);
    if (index < 0) {
        // A core with a typed AL, as the command line or another program saved it: offered as
        // it is, since the box has no place to type one.
        const TWindingChoice c = WindingChoiceOf(m_session.network()[k].winding);
        box->addItem(
            QStringLiteral("%1, AL %2").arg(current, QString::fromStdString(FloatToStr(c.core.al))),
            current);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    // The table is filled anew after the change, which replaces this box: the design's
    // change schedules it for later, not inside the box's own signal.
    connect(box, &QComboBox::currentIndexChanged, this,
            Guarded([this, k, box] { setWinding(k, box->currentData().toString()); }));
    return box;
}

TCoilWinding PartsWindow::windingOf(const QString& choice) const {
    TWindingChoice c;
    c.wireM = edWire->value() / 1000;
    if (choice == QStringLiteral("air")) {
        c.kind = TWindingChoice::Kind::Air;
        c.diameterM = edAirDiameter->value() / 1000;
    } else if (const std::optional<TToroidCore> core = FindToroidCore(choice.toStdString())) {
        c.kind = TWindingChoice::Kind::Toroid;
        c.core = *core;
    }
    return CoilWindingOf(c);
}

void PartsWindow::setWinding(std::size_t k, const QString& choice) {
    TLCNetwork network = m_session.network();
    if (k >= network.size() || network[k].xtype != xtInductor || choice == winding(k))
        return;
    network[k].winding = windingOf(choice);
    m_session.setNetwork(std::move(network), {QStringLiteral("Change winding")});
}

void PartsWindow::rewind() {
    TLCNetwork network = m_session.network();
    bool changed = false;
    for (TLCItem& e : network) {
        if (e.xtype != xtInductor || e.winding.kind == TCoilWinding::None)
            continue;
        TCoilWinding w = e.winding;
        w.wireM = edWire->value() / 1000;
        if (w.kind == TCoilWinding::Air)
            w.diameterM = edAirDiameter->value() / 1000;
        changed = changed || !(w == e.winding);
        e.winding = w;
    }
    if (changed)
        m_session.setNetwork(std::move(network), {QStringLiteral("Change winding")});
    else
        scheduleRefresh();
}

void PartsWindow::powerChanged() {
    TComponentSettings settings = m_session.settings();
    if (settings.StressPower == edPower->value())
        return;
    settings.StressPower = edPower->value();
    m_session.setSettings(settings, {QStringLiteral("Change power")});
}

void PartsWindow::showDiameters() {
    bool wire = false, diameter = false;
    const QSignalBlocker quiet(edWire), quietToo(edAirDiameter);
    for (const TLCItem& e : m_session.network()) {
        if (e.xtype != xtInductor || e.winding.kind == TCoilWinding::None)
            continue;
        if (!wire && e.winding.wireM > 0) {
            edWire->setValue(e.winding.wireM * 1000);
            wire = true;
        }
        if (!diameter && e.winding.kind == TCoilWinding::Air) {
            edAirDiameter->setValue(e.winding.diameterM * 1000);
            diameter = true;
        }
    }
}

QString PartsWindow::winding(std::size_t k) const {
    const TLCNetwork& network = m_session.network();
    if (k >= network.size() || network[k].xtype != xtInductor)
        return {};
    return QString::fromStdString(WindingChoiceName(WindingChoiceOf(network[k].winding)));
}

std::vector<TWindingChoice> PartsWindow::windingChoices() const {
    return NetworkWindingChoices(m_session.network());
}

std::vector<TMatchPoint> PartsWindow::checkedPoints() const {
    std::vector<TMatchPoint> points;
    const std::vector<TMatchPoint>& all = m_session.points();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (m_session.isChecked(i))
            points.push_back(all[i]);
    return points;
}

double PartsWindow::goal() const {
    return StrToFloat(m_session.goalText());
}

void PartsWindow::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, Guarded([this] { refresh(); }));
}

void PartsWindow::refresh() {
    m_refreshPending = false;
    // A snap's figures belong to the network it gave, not to a design changed since.
    if (m_snapNetwork && *m_snapNetwork != m_session.network()) {
        m_snapNetwork.reset();
        lbSnap->clear();
    }
    showDiameters();
    {
        const QSignalBlocker quiet(edPower);
        edPower->setValue(m_session.settings().StressPower);
    }
    fillTable();
    showAsBuilt();
    if (m_yieldShown)
        runYield();
}

void PartsWindow::fillTable() {
    const TLCNetwork& network = m_session.network();
    const std::vector<TMatchPoint> points = checkedPoints();
    const double margin = m_session.settings().RatingMargin;
    std::string windingError;
    TPartsList list;
    try {
        list = MakePartsList(network, points, m_session.settings().StressPower, windingChoices(),
                             m_session.settings(), margin);
    } catch (const AppError& e) {
        // A wire too thick for the coil spoils only the windings, not the stress.
        windingError = e.what();
        list = MakePartsList(network, points, m_session.settings().StressPower, {},
                             m_session.settings(), margin);
    }
    const TStressReport& report = list.stress;
    const TPartSeries series{seriesOf(cbCapacitorSeries), seriesOf(cbInductorSeries)};
    m_rows = PartsTableRows(network, list, series, windingError);

    const int selectedRow = tblParts->currentRow();
    tblParts->setRowCount(static_cast<int>(m_rows.size()));
    // The largest value of each stress column stands out, with the point it comes from.
    const int stressColumns[] = {ColCurrent, ColVoltage, ColReactive, ColDissipated};
    const char* patterns[4] = {"#0.00", "#0", "#0", "#0.00"};
    double largest[4] = {0, 0, 0, 0};
    int largestRow[4] = {-1, -1, -1, -1};
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const TPartsTableRow& part = m_rows[r];
        const std::size_t k = part.element;
        const int row = static_cast<int>(r);
        auto set = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            if (column >= ColValue && column != ColCore && column != ColWinding)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblParts->setItem(row, column, item);
            return item;
        };
        set(ColIndex, QString::fromStdString(part.label));
        set(ColElement, QString::fromStdString(part.kind));
        set(ColValue, valueText(part.type, part.value));
        set(ColStandard,
            part.standard ? valueText(part.type, *part.standard) : QStringLiteral("—"));
        if (part.type == xtInductor) {
            set(ColCore, QString::fromStdString(part.core));
            tblParts->setCellWidget(row, ColCore, coreBox(k));
            QTableWidgetItem* item = set(ColWinding, QString::fromStdString(part.buildText()));
            QStringList notes;
            for (const std::string& note : part.windingWarnings)
                notes << QString::fromStdString(note);
            if (!notes.isEmpty()) {
                item->setToolTip(notes.join('\n'));
                item->setForeground(QColor(180, 0, 0));
            }
            set(ColRating, {});
        } else {
            tblParts->removeCellWidget(row, ColCore);
            set(ColCore, {});
            set(ColWinding, QString::fromStdString(part.buildText()));
            set(ColRating, part.rating
                               ? QString::fromStdString(ThreeSignificant(part.rating->ratingV))
                               : QString());
        }
        const TWorstFigure* figures[4] = {&part.current, &part.voltage, &part.reactive,
                                          &part.dissipated};
        for (int c = 0; c < 4; ++c) {
            const TWorstFigure& f = *figures[c];
            if (!f.point) {
                set(stressColumns[c], {});
                continue;
            }
            QTableWidgetItem* item = set(stressColumns[c], figure(f.value, patterns[c]));
            item->setToolTip(
                QStringLiteral("Worst at %1 kHz").arg(points[*f.point].freq / 1000.0, 0, 'f', 1));
            if (f.value > largest[c] || largestRow[c] < 0) {
                largest[c] = f.value;
                largestRow[c] = row;
            }
        }
    }
    for (int c = 0; c < 4; ++c) {
        if (largestRow[c] < 0 || largest[c] <= 0)
            continue;
        QTableWidgetItem* item = tblParts->item(largestRow[c], stressColumns[c]);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(QColor(255, 214, 204));
    }

    if (selectedRow >= 0 && selectedRow < tblParts->rowCount())
        tblParts->selectRow(selectedRow);
    highlightSelection();

    int failed = 0;
    double loadW = 1e300;
    for (const TPointStress& p : report.points) {
        if (!p.valid)
            ++failed;
        else
            loadW = std::min(loadW, p.loadW);
    }
    QString text;
    if (points.empty())
        text = QStringLiteral("No checked match points");
    else
        text = QStringLiteral("Worst case over %1 checked point(s)").arg(points.size());
    if (failed > 0)
        text += QStringLiteral("; %1 take no power").arg(failed);
    if (loadW < 1e300)
        text += QStringLiteral("; at least %1 W reach the load")
                    .arg(QString::fromStdString(FormatFloat("#0.0", loadW)));
    lbStress->setFullText(text);
}

void PartsWindow::snapClick() {
    const std::vector<TMatchPoint> points = checkedPoints();
    if (points.empty())
        throw AppError("Check the match points to snap for");
    const TPartSeries series{seriesOf(cbCapacitorSeries), seriesOf(cbInductorSeries)};
    const bool retune = cbRetune->isChecked();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TSnapOutcome o;
    try {
        o = SnapAndRetune(m_session.network(), points, goal(), m_session.settings(), series,
                          retune);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    QString text = QStringLiteral("Worst SWR: before %1, plain snap %2")
                       .arg(swrText(o.swrBefore), swrText(o.swrPlainSnap));
    if (retune)
        text += QStringLiteral(", snap and retune %1").arg(swrText(o.swrRetuned));
    // A result no worse than the design replaces it at once; a worse one only when the user
    // has seen its figures and asked for it. A result that failed is worse than any design.
    const double after = o.swrRetuned;
    const bool noWorse = !std::isnan(after) && (std::isnan(o.swrBefore) || after <= o.swrBefore);
    if (!noWorse &&
        Prompts().choose(this,
                         text + QStringLiteral(".\nThe snapped network is worse than the design. "
                                               "Apply it, or keep the design?"),
                         {QStringLiteral("Keep the design"), QStringLiteral("Apply")}) != 1) {
        // The figures stay until the design changes, as after a snap that was applied.
        m_snapNetwork = m_session.network();
        lbSnap->setText(text + QStringLiteral("; not applied"));
        return;
    }
    m_snapNetwork = o.network;
    m_session.setNetwork(std::move(o.network), {QStringLiteral("Snap")});
    lbSnap->setText(text);
}

void PartsWindow::yieldClick() {
    m_yieldShown = true;
    lbYield->show();
    runYield();
}

void PartsWindow::runYield() {
    // Thousands of trials per network take long enough to make a wheel step stutter: the yield
    // is computed on a thread of its own, and each request stops the one before it.
    const std::uint64_t generation = ++m_yieldGeneration;
    m_yieldWorker = std::jthread();
    m_yieldPending = false;
    std::vector<TMatchPoint> points = checkedPoints();
    if (points.empty()) {
        lbYield->setText(QStringLiteral("No checked match points"));
        chYield->clearResult();
        showHistogram(false);
        return;
    }
    TToleranceOptions o;
    o.tolC = edTolC->value() / 100;
    o.tolL = edTolL->value() / 100;
    o.distribution = cbDistribution->currentIndex() == 1 ? TToleranceDistribution::Normal
                                                         : TToleranceDistribution::Uniform;
    o.trials = edTrials->value();
    o.swrThreshold = edSwr->value();
    double r0 = 0;
    try {
        r0 = goal();
    } catch (const AppError& e) {
        showYieldError(generation, QString::fromStdString(e.what()));
        return;
    }
    if (lbYield->text().isEmpty())
        lbYield->setText(QStringLiteral("Computing the yield…"));
    m_yieldPending = true;
    // The settings as they are now: a change of them starts the next yield.
    m_yieldWorker = std::jthread([this, generation, network = m_session.network(),
                                  points = std::move(points), r0, settings = m_session.settings(),
                                  o, &pool = Workers()](std::stop_token stop) {
        YieldMail mail{generation, {}, {}, o.swrThreshold};
        try {
            mail.result = ToleranceYield(network, points, r0, settings, o, pool, stop);
        } catch (const std::exception& e) {
            mail.error = e.what();
        }
        if (stop.stop_requested())
            return;
        {
            const std::lock_guard lock(m_yieldMutex);
            m_yieldMail = std::move(mail);
        }
        // Queued to this window: dropped if the window has gone by then.
        QMetaObject::invokeMethod(this, &PartsWindow::takeYield, Qt::QueuedConnection);
    });
}

void PartsWindow::takeYield() {
    std::optional<YieldMail> mail;
    {
        const std::lock_guard lock(m_yieldMutex);
        mail.swap(m_yieldMail);
    }
    if (!mail)
        return;
    if (mail->error.empty())
        showYield(mail->generation, mail->result, mail->swrThreshold);
    else
        showYieldError(mail->generation, QString::fromStdString(mail->error));
}

void PartsWindow::showYield(std::uint64_t generation, const TToleranceResult& r,
                            double swrThreshold) {
    if (generation != m_yieldGeneration)
        return;
    m_yieldPending = false;
    lbYield->setText(
        QStringLiteral("Yield %1 % at SWR ≤ %2 over %3 trials (nominal %4). Worst "
                       "SWR: 50th %5, 90th %6, 99th %7 percentile.")
            .arg(QString::fromStdString(FormatFloat("#0.0", r.yield * 100)))
            .arg(swrThreshold, 0, 'f', 2)
            .arg(r.trials)
            .arg(swrText(r.nominalSwr), swrText(r.p50), swrText(r.p90), swrText(r.p99)));
    chYield->showResult(r, swrThreshold);
    showHistogram(true);
}

void PartsWindow::showYieldError(std::uint64_t generation, const QString& message) {
    if (generation != m_yieldGeneration)
        return;
    m_yieldPending = false;
    lbYield->setText(message);
    chYield->clearResult();
    showHistogram(false);
}

void PartsWindow::showHistogram(bool shown) {
    if (chYield->isVisibleTo(this) == shown)
        return;
    chYield->setVisible(shown);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->setStretchFactor(m_yieldBox, shown ? 1 : 0);
    // The histogram brings its own room where the screen has it, rather than take the table's.
    if (!shown || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const int below = screen()->availableGeometry().bottom() - frameGeometry().bottom();
    resize(width(), height() + std::clamp(below, 0, chYield->minimumHeight()));
}

void PartsWindow::showAsBuilt() {
    asBuilt->refresh();
    // A design without a measurement of its built box has nothing to say here.
    const bool shown = m_session.asBuiltCurve() != nullptr;
    if (asBuilt->isVisibleTo(this) == shown)
        return;
    asBuilt->setVisible(shown);
    // The section brings its own room where the screen has it, as the histogram does.
    if (!shown || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const int below = screen()->availableGeometry().bottom() - frameGeometry().bottom();
    resize(width(), height() + std::clamp(below, 0, asBuilt->sizeHint().height()));
}

QString PartsWindow::cellToolTip(int row, int column) const {
    const QTableWidgetItem* item = tblParts->item(row, column);
    if (!item)
        return {};
    const QString notes = item->toolTip();
    if (column != ColWinding || item->text().isEmpty())
        return notes;
    QStyleOptionViewItem option;
    option.initFrom(tblParts->viewport());
    option.font = item->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = tblParts->visualItemRect(item);
    option.text = item->text();
    option.features |= QStyleOptionViewItem::HasDisplay;
    QStyle* style = tblParts->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tblParts) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, tblParts);
    const bool cut =
        option.fontMetrics.horizontalAdvance(item->text()) > textRect.width() - 2 * margin ||
        option.rect.right() > tblParts->viewport()->rect().right();
    if (!cut)
        return notes;
    return notes.isEmpty() ? item->text() : item->text() + QLatin1Char('\n') + notes;
}

std::vector<std::string> PartsWindow::tableCsvLines() const {
    return PartsTableCsvLines(m_rows);
}

void PartsWindow::highlightSelection() {
    const int row = tblParts->selectionModel()->hasSelection() ? tblParts->currentRow() : -1;
    const int n = static_cast<int>(m_session.network().size());
    // Rows run from the "Tx" end; the schematic counts elements from the "Ant" end.
    m_session.setHighlightedElement(row >= 0 && row < n ? n - 1 - row : -1);
}

void PartsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    highlightSelection();
}

void PartsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_session.setHighlightedElement(-1);
}

void PartsWindow::exportClick() {
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.fileTypes = {{QStringLiteral("Parts table"), QStringLiteral("*.csv")}};
    options.defaultExtension = QStringLiteral("*.csv");
    options.overwritePrompt = true;
    options.defaultFolder = StartFolder(m_session.fileName());
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    WriteTextFileAtomically(QFile::encodeName(name).toStdString(), JoinCrLf(tableCsvLines()));
}

void PartsWindow::buildSheetClick() {
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.fileTypes = {{QStringLiteral("Build sheet"), QStringLiteral("*.pdf")}};
    options.defaultExtension = QStringLiteral("*.pdf");
    options.overwritePrompt = true;
    options.defaultFolder = StartFolder(m_session.fileName());
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    const std::vector<TMatchPoint> points = checkedPoints();
    if (points.empty())
        throw AppError("Check the match points the build sheet is for");
    BuildSheetInputs in;
    in.designName =
        m_session.fileName().isEmpty() ? QString() : QFileInfo(m_session.fileName()).fileName();
    in.date = QDate::currentDate();
    in.network = m_session.network();
    in.points = points;
    in.r0 = goal();
    in.settings = m_session.settings();
    in.powerW = m_session.settings().StressPower;
    in.series = {seriesOf(cbCapacitorSeries), seriesOf(cbInductorSeries)};
    in.windings = windingChoices();
    in.margin = m_session.settings().RatingMargin;
    if (m_yieldShown && !m_yieldPending)
        in.yield = lbYield->text();
    in.paper = cbPaper->currentIndex() == 1 ? BuildSheetInputs::Paper::Letter
                                            : BuildSheetInputs::Paper::A4;
    in.pages = cbPages->currentIndex() + 1;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteBuildSheet(name, in);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}
