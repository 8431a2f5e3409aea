#include "antenna_dialog.hpp"

#include "antenna_drawing.hpp"

#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/import/import_dialog.hpp"
#include "ui/import/measured_swr_chart.hpp"
#include "ui/import/sample_ranges_table.hpp"
#include "ui/session/design_session.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr NecGround groundOrder[] = {NecGround::FreeSpace, NecGround::Perfect,
                                     NecGround::Poor,      NecGround::Average,
                                     NecGround::VeryGood,  NecGround::SeaWater};

QDoubleSpinBox* number(QWidget* parent, double low, double high, const char* unit,
                       int decimals = 2) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSuffix(QString::fromUtf8(unit));
    box->setKeyboardTracking(false);
    return box;
}

QString sentence(const std::string& text) {
    QString s = QString::fromStdString(text);
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('.')))
        s += QLatin1Char('.');
    return s;
}

} // namespace

TAntennaForm::TAntennaForm(const AntennaModel* start, NecEngine engine, QWidget* parent)
    : QDialog(parent), m_engine(std::move(engine)) {
    setWindowTitle(QString::fromUtf8("Antenna model"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    cbTemplate = new QComboBox(this);
    cbTemplate->addItems({QStringLiteral("Dipole or inverted V"), QStringLiteral("End-fed wire"),
                          QStringLiteral("Vertical"), QStringLiteral("Horizontal loop")});
    fields = new QStackedWidget(this);
    const auto page = [this] {
        auto* w = new QWidget(fields);
        auto* form = new QFormLayout(w);
        form->setContentsMargins(0, 0, 0, 0);
        fields->addWidget(w);
        return form;
    };
    QFormLayout* dipole = page();
    sbDipoleLength = number(this, 0.1, 2000, " m");
    sbApexHeight = number(this, 0, 500, " m");
    sbDroop = number(this, 0, 89, "\u00B0", 1);
    sbFeedOffset = number(this, -1000, 1000, " m");
    dipole->addRow(QStringLiteral("Length, end to end"), sbDipoleLength);
    dipole->addRow(QStringLiteral("Apex height"), sbApexHeight);
    dipole->addRow(QStringLiteral("Droop of each leg"), sbDroop);
    dipole->addRow(QStringLiteral("Feed offset (OCF)"), sbFeedOffset);
    QFormLayout* endFed = page();
    sbEndFedLength = number(this, 0.1, 2000, " m");
    sbFeedHeight = number(this, 0, 500, " m");
    sbFarHeight = number(this, 0, 500, " m");
    sbCounterpoise = number(this, 0, 500, " m");
    endFed->addRow(QStringLiteral("Length"), sbEndFedLength);
    endFed->addRow(QStringLiteral("Height at the feed"), sbFeedHeight);
    endFed->addRow(QStringLiteral("Height at the far end"), sbFarHeight);
    endFed->addRow(QStringLiteral("Counterpoise"), sbCounterpoise);
    QFormLayout* vertical = page();
    sbVerticalHeight = number(this, 0.1, 500, " m");
    sbRadials = new QSpinBox(this);
    sbRadials->setRange(0, 64);
    sbRadials->setKeyboardTracking(false);
    sbRadialLength = number(this, 0, 500, " m");
    sbBaseHeight = number(this, 0, 500, " m");
    vertical->addRow(QStringLiteral("Height"), sbVerticalHeight);
    vertical->addRow(QStringLiteral("Radials"), sbRadials);
    vertical->addRow(QStringLiteral("Radial length"), sbRadialLength);
    vertical->addRow(QStringLiteral("Base height (0: on the ground)"), sbBaseHeight);
    QFormLayout* loop = page();
    sbPerimeter = number(this, 0.4, 4000, " m");
    sbLoopHeight = number(this, 0, 500, " m");
    loop->addRow(QStringLiteral("Perimeter"), sbPerimeter);
    loop->addRow(QStringLiteral("Height"), sbLoopHeight);

    sbWireDiameter = number(this, 0.05, 100, " mm");
    cbMaterial = new QComboBox(this);
    cbMaterial->addItems({QStringLiteral("copper"), QStringLiteral("lossless")});
    cbGround = new QComboBox(this);
    for (NecGround g : groundOrder)
        cbGround->addItem(
            QString::fromUtf8(GroundName(g).data(), static_cast<qsizetype>(GroundName(g).size())));

    bands = new SampleRangesTable(this);
    bands->setEverySampleAllowed(false);
    bands->setMinimumHeight(130);
    drawing = new AntennaDrawing(this);
    chart = new MeasuredSwrChart(this);
    chart->setMinimumSize(420, 240);
    progress = new QProgressBar(this);
    progress->setRange(0, 1);
    progress->setValue(0);
    progress->setTextVisible(true);
    lbStatus = new QLabel(this);
    lbStatus->setWordWrap(true);
    lbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btCompute = new QPushButton(QStringLiteral("Compute"), this);
    btUse = new QPushButton(QString::fromUtf8("Use curve\u2026"), this);
    btUse->setEnabled(false);
    btUse->setToolTip(QStringLiteral("Take match points from the computed curve"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* antennaBox = new QGroupBox(QStringLiteral("Antenna"), this);
    auto* antennaLayout = new QVBoxLayout(antennaBox);
    antennaLayout->addWidget(cbTemplate);
    antennaLayout->addWidget(fields);
    auto* wire = new QFormLayout;
    wire->addRow(QStringLiteral("Wire diameter"), sbWireDiameter);
    wire->addRow(QStringLiteral("Material"), cbMaterial);
    wire->addRow(QStringLiteral("Ground"), cbGround);
    antennaLayout->addLayout(wire);
    antennaLayout->addStretch();
    auto* bandBox = new QGroupBox(QStringLiteral("Bands"), this);
    auto* bandLayout = new QVBoxLayout(bandBox);
    bandLayout->addWidget(bands);
    auto* left = new QVBoxLayout;
    left->addWidget(antennaBox);
    left->addWidget(bandBox, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(drawing);
    right->addWidget(chart, 1);
    right->addWidget(lbStatus);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCompute);
    buttons->addWidget(progress, 1);
    buttons->addWidget(btUse);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    AntennaModel first;
    first.antenna.shape = DipoleTemplate{};
    first.bands = {{14.0e6, 14.35e6, 31}};
    setModel(start ? *start : first);
    // The design's own model computed again gives the curve the design holds.
    if (start)
        btCompute->setText(QStringLiteral("Recompute"));

    connect(cbTemplate, &QComboBox::currentIndexChanged, fields, &QStackedWidget::setCurrentIndex);
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { redraw(); });
    connect(sbRadials, &QSpinBox::valueChanged, this, [this] { redraw(); });
    for (QComboBox* box : {cbTemplate, cbMaterial, cbGround})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(bands, &SampleRangesTable::rangesEdited, this, [this] { redraw(); });
    connect(btCompute, &QPushButton::clicked, this, Guarded([this] { computeClick(); }));
    connect(btUse, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    redraw();
}

TAntennaForm::~TAntennaForm() {
    stopAndWait(); // the thread, ended, goes with its parent
}

AntennaModel TAntennaForm::model() const {
    AntennaModel m;
    switch (cbTemplate->currentIndex()) {
    case 0:
        m.antenna.shape = DipoleTemplate{sbDipoleLength->value(), sbApexHeight->value(),
                                         sbDroop->value(), sbFeedOffset->value()};
        break;
    case 1:
        m.antenna.shape = EndFedTemplate{sbEndFedLength->value(), sbFeedHeight->value(),
                                         sbFarHeight->value(), sbCounterpoise->value()};
        break;
    case 2:
        m.antenna.shape = VerticalTemplate{sbVerticalHeight->value(), sbRadials->value(),
                                           sbRadialLength->value(), sbBaseHeight->value()};
        break;
    default:
        m.antenna.shape = LoopTemplate{sbPerimeter->value(), sbLoopHeight->value()};
    }
    m.antenna.wireDiameter = sbWireDiameter->value() / 1000;
    m.antenna.material =
        cbMaterial->currentIndex() == 0 ? WireMaterial::Copper : WireMaterial::Lossless;
    m.antenna.ground = groundOrder[std::clamp(cbGround->currentIndex(), 0, 5)];
    for (const SampleRange& r : bands->ranges())
        m.bands.push_back({r.from, r.to, r.points});
    return m;
}

void TAntennaForm::setModel(const AntennaModel& m) {
    // Every template's fields start at its defaults; the model's own kind takes its numbers.
    const DipoleTemplate d = std::holds_alternative<DipoleTemplate>(m.antenna.shape)
                                 ? std::get<DipoleTemplate>(m.antenna.shape)
                                 : DipoleTemplate{};
    const EndFedTemplate e = std::holds_alternative<EndFedTemplate>(m.antenna.shape)
                                 ? std::get<EndFedTemplate>(m.antenna.shape)
                                 : EndFedTemplate{};
    const VerticalTemplate v = std::holds_alternative<VerticalTemplate>(m.antenna.shape)
                                   ? std::get<VerticalTemplate>(m.antenna.shape)
                                   : VerticalTemplate{};
    const LoopTemplate l = std::holds_alternative<LoopTemplate>(m.antenna.shape)
                               ? std::get<LoopTemplate>(m.antenna.shape)
                               : LoopTemplate{};
    sbDipoleLength->setValue(d.length);
    sbApexHeight->setValue(d.apexHeight);
    sbDroop->setValue(d.droopDeg);
    sbFeedOffset->setValue(d.feedOffset);
    sbEndFedLength->setValue(e.length);
    sbFeedHeight->setValue(e.feedHeight);
    sbFarHeight->setValue(e.farHeight);
    sbCounterpoise->setValue(e.counterpoise);
    sbVerticalHeight->setValue(v.height);
    sbRadials->setValue(v.radials);
    sbRadialLength->setValue(v.radialLength);
    sbBaseHeight->setValue(v.baseHeight);
    sbPerimeter->setValue(l.perimeter);
    sbLoopHeight->setValue(l.height);
    cbTemplate->setCurrentIndex(static_cast<int>(m.antenna.shape.index()));
    fields->setCurrentIndex(static_cast<int>(m.antenna.shape.index()));
    sbWireDiameter->setValue(m.antenna.wireDiameter * 1000);
    cbMaterial->setCurrentIndex(m.antenna.material == WireMaterial::Copper ? 0 : 1);
    cbGround->setCurrentIndex(static_cast<int>(
        std::find(std::begin(groundOrder), std::end(groundOrder), m.antenna.ground) -
        std::begin(groundOrder)));
    std::vector<SampleRange> ranges;
    for (const NecBand& b : m.bands)
        ranges.push_back({b.fromHz, b.toHz, b.points});
    bands->setRanges(ranges);
}

void TAntennaForm::redraw() {
    // The drawing shows the wires even where a rule keeps the model from being computed: the
    // rule is said when Compute is pressed. A high frequency gives geometry without the
    // height rule of the lowest band.
    try {
        drawing->setModel(TemplateModel(model().antenna, 30e6, 30e6));
    } catch (const AppError& e) {
        drawing->setProblem(sentence(e.what()));
    }
}

void TAntennaForm::computeClick() {
    if (m_thread) {
        m_stop.request_stop();
        btCompute->setEnabled(false); // until the engine has ended
        return;
    }
    AntennaModel m;
    std::string deck;
    std::vector<double> freqs;
    try {
        m = model();
        deck = AntennaModelDeck(m);
        freqs = AntennaModelFrequencies(m);
    } catch (const AppError& e) {
        lbStatus->setText(sentence(e.what()));
        progress->setValue(0);
        return;
    }
    auto computed = std::make_shared<const AntennaModel>(std::move(m));
    m_stop = std::stop_source{};
    progress->setRange(0, static_cast<int>(freqs.size()));
    progress->setValue(0);
    lbStatus->setText(QStringLiteral("Computing %1 frequencies\u2026").arg(freqs.size()));
    btCompute->setText(QStringLiteral("Stop"));
    btUse->setEnabled(false);

    // The outcome is handed over when the thread has ended: finished() comes after the run.
    struct Outcome {
        std::optional<LoadCurve> curve;
        QString problem;
    };
    auto outcome = std::make_shared<Outcome>();
    m_thread = QThread::create([this, engine = m_engine, deck = std::move(deck),
                                freqs = std::move(freqs), token = m_stop.get_token(), outcome] {
        try {
            outcome->curve = ComputeNecCurve(
                deck, freqs, engine, token, [this](std::size_t done, std::size_t total) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, done, total] {
                            progress->setRange(0, static_cast<int>(total));
                            progress->setValue(static_cast<int>(done));
                        },
                        Qt::QueuedConnection);
                });
        } catch (const NecStopped&) {
            outcome->problem = QStringLiteral("Stopped; the last curve stays.");
        } catch (const std::exception& e) {
            outcome->problem = sentence(e.what());
        }
    });
    // A child of the dialog: a dialog closed before the thread's finished() was handled
    // still takes the thread along.
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, [this, thread = m_thread, computed, outcome] {
        thread->deleteLater();
        if (m_thread != thread)
            return; // the dialog was closed meanwhile
        m_thread = nullptr;
        finish(computed, std::move(outcome->curve), outcome->problem);
    });
    m_thread->start();
}

void TAntennaForm::finish(std::shared_ptr<const AntennaModel> model, std::optional<LoadCurve> curve,
                          const QString& problem) {
    btCompute->setText(QStringLiteral("Compute"));
    btCompute->setEnabled(true);
    if (curve) {
        // The curve before the change stays on the chart beside the new one.
        if (m_curve)
            chart->setPreviousCurve(*m_curve);
        chart->setCurve(*curve);
        m_curve = std::move(curve);
        m_curveModel = std::move(model);
        progress->setValue(progress->maximum());
        const QString summary = QString::fromStdString(TemplateSummary(m_curveModel->antenna));
        lbStatus->setText(summary +
                          QStringLiteral(": %1 frequencies.").arg(m_curve->samples.size()));
        // What "Use curve" takes, when a later refusal has replaced the summary.
        btUse->setToolTip(QStringLiteral("Take match points from the curve of the ") + summary);
    } else {
        progress->setValue(0);
        lbStatus->setText(problem);
    }
    btUse->setEnabled(m_curve.has_value());
    emit computeEnded();
}

void TAntennaForm::stopAndWait() {
    if (!m_thread)
        return;
    m_stop.request_stop();
    m_thread->wait();
}

void TAntennaForm::reject() {
    // Nothing of a run may outlive the dialog: the engine is stopped before it closes.
    stopAndWait();
    m_thread = nullptr; // its finished() deletes it
    QDialog::reject();
}

bool AntennaModelLoadCurve(DesignSession& session, QWidget* parent, const NecEngine& engine) {
    TAntennaForm dialog(session.antennaModel(), engine, parent);
    if (Prompts().execDialog(dialog) != QDialog::Accepted || !dialog.curve())
        return false;
    return ImportLoadCurve(session, parent, *dialog.curve(), MeasuredAt::FeedPoint,
                           dialog.curveModel());
}
