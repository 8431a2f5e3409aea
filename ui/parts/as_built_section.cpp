#include "as_built_section.hpp"

#include "ui/app/error_handler.hpp"
#include "ui/session/design_session.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/element_names.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString percentText(const std::optional<double>& v) {
    return v ? QString::fromStdString(FormatFloat("#0.0", *v)) + QStringLiteral(" %") : QString();
}

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

AsBuiltSection::AsBuiltSection(DesignSession& session, QWidget* parent)
    : QGroupBox(QStringLiteral("As built"), parent), m_session(session) {
    tblFit = new QTableWidget(0, ColumnCount, this);
    tblFit->setHorizontalHeaderLabels({QStringLiteral("Adjustable"), QStringLiteral("Element"),
                                       QStringLiteral("Design"), QStringLiteral("Fitted"),
                                       QStringLiteral("Change"), QStringLiteral("Std. error"),
                                       QStringLiteral("Action")});
    tblFit->verticalHeader()->hide();
    tblFit->horizontalHeader()->setStretchLastSection(true);
    tblFit->setSelectionMode(QAbstractItemView::NoSelection);
    tblFit->setMinimumHeight(110);
    lbResidual = new QLabel(this);
    lbResidual->setWordWrap(true);
    btnUseFitted = new QPushButton(QStringLiteral("Use fitted values"), this);
    btnUseFitted->setToolTip(QStringLiteral("The design takes the values the fit found"));
    btnTune = new QPushButton(QStringLiteral("Tune for the built box"), this);
    btnTune->setToolTip(QStringLiteral(
        "Keeps the built parts as fitted and re-tunes only the ones ticked as adjustable"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbResidual, 1);
    buttons->addWidget(btnUseFitted);
    buttons->addWidget(btnTune);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tblFit, 1);
    layout->addLayout(buttons);

    connect(tblFit, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != ColAdjustable || !m_fit)
            return;
        const std::size_t k = m_fit->rows[static_cast<std::size_t>(item->row())].element;
        if (k < m_ticked.size())
            m_ticked[k] = item->checkState() == Qt::Checked;
        btnTune->setEnabled(!adjustable().empty());
    });
    connect(btnUseFitted, &QPushButton::clicked, this, Guarded([this] { useFittedClick(); }));
    connect(btnTune, &QPushButton::clicked, this, Guarded([this] { tuneClick(); }));
    refresh();
}

double AsBuiltSection::goal() const {
    const double r0 = StrToFloat(m_session.goalText());
    if (!(r0 > 0))
        throw ConvertError("The goal resistance must be above 0");
    return r0;
}

std::vector<std::size_t> AsBuiltSection::adjustable() const {
    std::vector<std::size_t> knobs;
    for (std::size_t k = 0; k < m_ticked.size(); ++k)
        if (m_ticked[k])
            knobs.push_back(k);
    return knobs;
}

void AsBuiltSection::refresh() {
    const TLCNetwork& network = m_session.network();
    if (m_ticked.size() != network.size()) // another network: its parts start unticked
        m_ticked.assign(network.size(), false);
    m_fit.reset();
    const LoadCurve* measured = m_session.asBuiltCurve();
    const LoadCurve* load = m_session.measuredCurve();
    QString why;
    if (!measured)
        why = QStringLiteral("No as-built curve: import a measurement made at the network's "
                             "input (Tx side)");
    else if (!load)
        why = QStringLiteral("No antenna curve: the fit needs the load the box was measured with");
    else
        try {
            m_fit = FitAsBuilt(network, *load, *measured, goal(), m_session.settings());
        } catch (const AppError& e) {
            why = QStringLiteral("No fit: ") + QString::fromStdString(e.what());
        }

    const QSignalBlocker quiet(tblFit);
    tblFit->setRowCount(m_fit ? static_cast<int>(m_fit->rows.size()) : 0);
    if (m_fit) {
        for (std::size_t i = 0; i < m_fit->rows.size(); ++i) {
            const AsBuiltRow& r = m_fit->rows[i];
            const int row = static_cast<int>(i);
            auto* tick = new QTableWidgetItem;
            if (r.kind == AsBuiltRow::Kind::Value) {
                tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                tick->setCheckState(m_ticked[r.element] ? Qt::Checked : Qt::Unchecked);
            } else {
                tick->setFlags(Qt::NoItemFlags);
            }
            tblFit->setItem(row, ColAdjustable, tick);
            tblFit->setItem(row, ColElement, cell(QString::fromStdString(r.name)));
            tblFit->setItem(row, ColDesign,
                            cell(r.kind == AsBuiltRow::Kind::Value
                                     ? QString::fromStdString(PartValueText(r.unit, r.design))
                                     : QString()));
            if (r.determined) {
                tblFit->setItem(row, ColFitted,
                                cell(QString::fromStdString(PartValueText(r.unit, r.fitted))));
                tblFit->setItem(row, ColChange, cell(percentText(r.changePct())));
                tblFit->setItem(row, ColStderr, cell(percentText(r.stderrPct)));
            } else {
                // The measurement cannot tell this part from another: no number to show.
                tblFit->setItem(row, ColFitted, cell(QStringLiteral("not determined")));
                tblFit->setItem(row, ColChange, cell(QString()));
                tblFit->setItem(row, ColStderr, cell(QString()));
            }
            tblFit->setItem(row, ColAction, cell(QString::fromStdString(r.action)));
        }
        tblFit->resizeColumnsToContents();
        lbResidual->setText(
            QStringLiteral("Worst SWR difference left: %1 at %2 kHz")
                .arg(QString::fromStdString(FormatFloat("#0.000", m_fit->residualSwr)),
                     QString::number(m_fit->residualFreq / 1e3, 'g', 10)));
    } else {
        lbResidual->setText(why);
    }
    // A design that is already what was fitted (to the table's digits and beyond) has nothing
    // to take: a fit of the same measurement again lands a rounding away, not on it.
    bool differs = false;
    if (m_fit)
        for (std::size_t k = 0; k < network.size() && k < m_fit->corrected.size(); ++k)
            differs = differs || std::fabs(m_fit->corrected[k].value - network[k].value) >
                                     1e-4 * std::fabs(network[k].value);
    btnUseFitted->setEnabled(differs);
    btnTune->setEnabled(m_fit && !adjustable().empty());
}

void AsBuiltSection::useFittedClick() {
    if (!m_fit)
        return;
    const TLCNetwork corrected = m_fit->corrected;
    m_session.setNetwork(corrected, {QStringLiteral("Use fitted values")});
}

void AsBuiltSection::tuneClick() {
    const LoadCurve* measured = m_session.asBuiltCurve();
    const LoadCurve* load = m_session.measuredCurve();
    if (!m_fit || !measured || !load)
        return;
    std::vector<double> freqs;
    for (const LoadSample& s : measured->samples)
        freqs.push_back(s.freq);
    const TunedBox tuned =
        TuneBuiltBox(m_fit->built, adjustable(), *load, freqs, goal(), m_session.settings());
    m_session.setNetwork(tuned.network, {QStringLiteral("Tune for the built box")});
}
