#include "parts_window.hpp"

#include "yield_histogram.hpp"

#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/settings_writes.hpp"

#include "core/files/text_file.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/e_series.hpp"
#include "core/search/optimizer.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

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

// "330pF", "2.7uH": a value as the schematic labels it.
QString valueText(TXType type, double value) {
    TLCItem e;
    e.xtype = type;
    e.value = value;
    return QString::fromStdString(e.AsStringValue());
}

QString swrText(double swr) {
    return std::isfinite(swr) ? QString::fromStdString(FormatFloat("#0.000", swr))
                              : QStringLiteral("failed");
}

QString figure(double value, const char* pattern) {
    return QString::fromStdString(FormatFloat(pattern, value));
}

} // namespace

PartsWindow::PartsWindow(DesignSession& session, std::function<void(TLCNetwork)> applyNetwork,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_applyNetwork(std::move(applyNetwork)) {
    setWindowTitle(QStringLiteral("Parts"));
    auto* layout = new QVBoxLayout(this);

    auto* powerRow = new QHBoxLayout;
    powerRow->addWidget(new QLabel(QStringLiteral("Power entering the network"), this));
    edPower = numberBox(this, 0.001, 1e6, 100, 1, QStringLiteral(" W"));
    powerRow->addWidget(edPower);
    lbStress = new QLabel(this);
    powerRow->addWidget(lbStress, 1);
    btnExport = new QPushButton(QStringLiteral("Export CSV..."), this);
    powerRow->addWidget(btnExport);
    layout->addLayout(powerRow);

    tblParts = new QTableWidget(0, ColumnCount, this);
    tblParts->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("Element"), QStringLiteral("Value"),
         QStringLiteral("Standard"), QStringLiteral("Current, A"),
         QStringLiteral("Voltage, V peak"), QStringLiteral("Reactive, var"),
         QStringLiteral("Dissipated, W")});
    tblParts->verticalHeader()->hide();
    tblParts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblParts->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblParts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblParts->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tblParts, 1);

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
    yieldRow->addWidget(new QLabel(QStringLiteral("Trials"), yieldBox));
    edTrials = new QSpinBox(yieldBox);
    edTrials->setRange(100, 1000000);
    edTrials->setSingleStep(1000);
    edTrials->setValue(10000);
    yieldRow->addWidget(edTrials);
    yieldRow->addWidget(new QLabel(QStringLiteral("SWR ≤"), yieldBox));
    edSwr = numberBox(yieldBox, 1.01, 100, 2.0, 2, {});
    yieldRow->addWidget(edSwr);
    btnYield = new QPushButton(QStringLiteral("Run"), yieldBox);
    yieldRow->addWidget(btnYield);
    yieldRow->addStretch(1);
    yieldLayout->addLayout(yieldRow);
    lbYield = new QLabel(yieldBox);
    lbYield->setWordWrap(true);
    yieldLayout->addWidget(lbYield);
    chYield = new YieldHistogram(yieldBox);
    chYield->setMinimumHeight(200);
    yieldLayout->addWidget(chYield, 1);
    layout->addWidget(yieldBox, 1);

    connect(&m_session, &DesignSession::changed, this, [this] { scheduleRefresh(); });
    connect(edPower, &QDoubleSpinBox::valueChanged, this, [this] { scheduleRefresh(); });
    // The table's "Standard" column shows the nearest value of the chosen series.
    for (QComboBox* series : {cbCapacitorSeries, cbInductorSeries})
        connect(series, &QComboBox::currentIndexChanged, this, Guarded([this] { fillTable(); }));
    connect(btnSnap, &QPushButton::clicked, this, Guarded([this] { snapClick(); }));
    connect(btnYield, &QPushButton::clicked, this, Guarded([this] { yieldClick(); }));
    connect(btnExport, &QPushButton::clicked, this, Guarded([this] { exportClick(); }));
    connect(cbRetune, &QCheckBox::toggled, this, [this](bool on) {
        btnSnap->setText(on ? QStringLiteral("Snap and retune") : QStringLiteral("Snap"));
    });

    // A change of the component settings stops the yield's thread, which reads them; the
    // change's refresh, or this one, runs it again.
    RegisterSettingsReader(*this, [this] {
        const bool pending = m_yieldPending;
        m_yieldWorker = std::jthread();
        if (pending)
            scheduleRefresh();
    });

    resize(760, 640);
    refresh();
}

int PartsWindow::rowOfElement(std::size_t k) const {
    return static_cast<int>(m_session.network().size() - 1 - k);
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
    fillTable();
    if (m_yieldShown)
        runYield();
}

void PartsWindow::fillTable() {
    const TLCNetwork& network = m_session.network();
    const std::vector<TMatchPoint> points = checkedPoints();
    const TStressReport report = ComponentStress(network, points, edPower->value());
    const TPartSeries series{seriesOf(cbCapacitorSeries), seriesOf(cbInductorSeries)};

    tblParts->setRowCount(static_cast<int>(network.size()));
    // The largest value of each stress column stands out, with the point it comes from.
    const int stressColumns[] = {ColCurrent, ColVoltage, ColReactive, ColDissipated};
    double largest[4] = {0, 0, 0, 0};
    int largestRow[4] = {-1, -1, -1, -1};
    for (std::size_t k = 0; k < network.size(); ++k) {
        const TLCItem& e = network[k];
        const int row = rowOfElement(k);
        auto set = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            if (column >= ColValue)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblParts->setItem(row, column, item);
            return item;
        };
        set(ColIndex, QString::number(k));
        set(ColElement,
            QStringLiteral("%1 %2%3").arg(e.conn == ctSeries ? QStringLiteral("series")
                                                             : QStringLiteral("parallel"),
                                          e.isLine()              ? QStringLiteral("line")
                                          : e.xtype == xtInductor ? QStringLiteral("inductor")
                                                                  : QStringLiteral("capacitor"),
                                          e.locked ? QStringLiteral(", locked") : QString()));
        set(ColValue, valueText(e.xtype, e.value));
        const ESeries s = series.of(e.xtype);
        set(ColStandard, s == ESeries::Continuous ? QStringLiteral("—")
                                                  : valueText(e.xtype, SnapToSeries(e.value, s)));
        const TElementStress& w = report.worst[k];
        const TStressReport::WorstAt& at = report.worstAt[k];
        const double values[4] = {w.currentRms, w.voltagePeak, w.reactiveVar, w.dissipatedW};
        const int where[4] = {at.current, at.voltage, at.reactive, at.dissipated};
        const char* patterns[4] = {"#0.00", "#0", "#0", "#0.00"};
        for (int c = 0; c < 4; ++c) {
            if (where[c] < 0) {
                set(stressColumns[c], {});
                continue;
            }
            QTableWidgetItem* item = set(stressColumns[c], figure(values[c], patterns[c]));
            item->setToolTip(
                QStringLiteral("Worst at %1 kHz")
                    .arg(points[static_cast<std::size_t>(where[c])].freq / 1000.0, 0, 'f', 1));
            if (values[c] > largest[c] || largestRow[c] < 0) {
                largest[c] = values[c];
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
    lbStress->setText(text);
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
        o = SnapAndRetune(m_session.network(), points, goal(), series, retune);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    QString text = QStringLiteral("Worst SWR: before %1, plain snap %2")
                       .arg(swrText(o.swrBefore), swrText(o.swrPlainSnap));
    if (retune)
        text += QStringLiteral(", snap and retune %1").arg(swrText(o.swrRetuned));
    m_applyNetwork(std::move(o.network));
    lbSnap->setText(text);
}

void PartsWindow::yieldClick() {
    m_yieldShown = true;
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
    m_yieldWorker = std::jthread([this, generation, network = m_session.network(),
                                  points = std::move(points), r0, o](std::stop_token stop) {
        YieldMail mail{generation, {}, {}, o.swrThreshold};
        try {
            mail.result = ToleranceYield(network, points, r0, o, stop);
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
}

void PartsWindow::showYieldError(std::uint64_t generation, const QString& message) {
    if (generation != m_yieldGeneration)
        return;
    m_yieldPending = false;
    lbYield->setText(message);
    chYield->clearResult();
}

std::vector<std::string> PartsWindow::tableCsvLines() const {
    std::vector<std::string> lines = {"element;kind;value;standard;current_rms_a;voltage_peak_v;"
                                      "reactive_var;dissipated_w"};
    for (int row = 0; row < tblParts->rowCount(); ++row) {
        std::string line;
        for (int c = 0; c < ColumnCount; ++c) {
            if (c > 0)
                line += ';';
            const QTableWidgetItem* item = tblParts->item(row, c);
            // A continuous kind has no standard value; the table shows a dash for it.
            if (item && item->text() != QStringLiteral("—"))
                line += item->text().toStdString();
        }
        lines.push_back(line);
    }
    return lines;
}

void PartsWindow::exportClick() {
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.fileTypes = {{QStringLiteral("Parts table"), QStringLiteral("*.csv")}};
    options.defaultExtension = QStringLiteral("*.csv");
    options.overwritePrompt = true;
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    WriteTextFileAtomically(QFile::encodeName(name).toStdString(), JoinCrLf(tableCsvLines()));
}
