#include "measure_dialog.hpp"

#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/import/import_dialog.hpp"
#include "ui/import/sample_ranges_table.hpp"
#include "ui/session/design_session.hpp"

#include "analyzer/analyzer_port.hpp"
#include "core/files/touchstone.hpp"
#include "core/model/number_text.hpp"
#include "core/response/amateur_bands.hpp"
#include "core/synthesis/topologies.hpp"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

// What the last measurement of this program run used.
QString lastPort;
std::vector<SampleRange> lastRanges;

// A first sweep over the first band the presets offer.
constexpr int FirstSweepPoints = 101;

QString kHz(double hertz) {
    return QString::fromStdString(FloatToStr(hertz / 1000));
}

QString samplesText(std::size_t n) {
    return n == 1 ? QStringLiteral("1 sample") : QStringLiteral("%1 samples").arg(n);
}

// The progress bar's own text while it counts, and what it says once a sweep was stopped.
const QString CountingFormat = QStringLiteral("%p%");
const QString StoppedFormat = QStringLiteral("Stopped at %v of %m");

} // namespace

QString PreferredPort(const QStringList& available, const QString& last) {
    if (!last.isEmpty())
        return last;
    for (const QString& port : available) {
        const QString name = port.section(QLatin1Char('/'), -1);
        if (name.startsWith(QStringLiteral("ttyACM")) || name.startsWith(QStringLiteral("ttyUSB")))
            return port;
    }
    return available.isEmpty() ? QString() : available.front();
}

TMeasureForm::TMeasureForm(DesignSession& session, QWidget* parent)
    : QDialog(parent), m_session(session) {
    setWindowTitle(QStringLiteral("Measure"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    cbPort = new QComboBox(this);
    cbPort->setEditable(true);
    cbPort->setMinimumWidth(220);
    QStringList available;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        available << info.systemLocation();
    cbPort->addItems(available);
    cbPort->setEditText(PreferredPort(available, lastPort));
    auto* portLabel = new QLabel(QStringLiteral("Serial port:"), this);
    portLabel->setBuddy(cbPort);

    ranges = new SampleRangesTable(this);
    ranges->setEverySampleAllowed(false);
    ranges->setMinimumHeight(150);
    if (!lastRanges.empty()) {
        ranges->setRanges(lastRanges);
    } else {
        const AmateurBand& first = AmateurBands().front();
        ranges->addRow({first.fromKHz * 1000, first.toKHz * 1000, FirstSweepPoints});
    }

    pbSweep = new QProgressBar(this);
    pbSweep->setRange(0, 1);
    pbSweep->setValue(0);
    lbStatus = new QLabel(this);
    lbStatus->setWordWrap(true);
    // Two lines are kept for the status from the start, so a message that appears when a
    // sweep starts moves no button under the pointer.
    lbStatus->setFixedHeight(2 * lbStatus->fontMetrics().lineSpacing() +
                             lbStatus->contentsMargins().top() +
                             lbStatus->contentsMargins().bottom());
    lbStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btStart =
        new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Start"), this);
    btStop =
        new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Stop"), this);
    btSave = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                             QString::fromUtf8("Save measurement\u2026"), this);
    btImport = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QString::fromUtf8("Import\u2026"), this);
    btClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("Close"), this);
    btStart->setDefault(true);
    rbFeedPoint = new QRadioButton(QStringLiteral("the feed point"), this);
    rbShackEnd = new QRadioButton(QStringLiteral("the shack end of the feed line"), this);
    const bool feedLine = FeedLineLength(session.network()) > 0;
    rbShackEnd->setEnabled(feedLine);
    if (!feedLine)
        rbShackEnd->setToolTip(QStringLiteral("The design has no feed line"));
    rbInput = new QRadioButton(QStringLiteral("the network's input (Tx side)"), this);
    rbFeedPoint->setChecked(true);

    auto* portLayout = new QHBoxLayout;
    portLayout->addWidget(portLabel);
    portLayout->addWidget(cbPort, 1);
    auto* rangeBox = new QGroupBox(QStringLiteral("Ranges to sweep"), this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    rangeLayout->addWidget(ranges);
    auto* sweepLayout = new QHBoxLayout;
    sweepLayout->addWidget(btStart);
    sweepLayout->addWidget(btStop);
    sweepLayout->addWidget(pbSweep, 1);
    auto* atLayout = new QHBoxLayout;
    atLayout->addWidget(new QLabel(QStringLiteral("Measured at:"), this));
    atLayout->addWidget(rbFeedPoint);
    atLayout->addWidget(rbShackEnd);
    atLayout->addWidget(rbInput);
    atLayout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(btImport);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portLayout);
    layout->addWidget(rangeBox, 1);
    layout->addLayout(sweepLayout);
    layout->addWidget(lbStatus);
    layout->addLayout(atLayout);
    layout->addLayout(buttons);

    connect(btStart, &QPushButton::clicked, this, Guarded([this] { btStartClick(); }));
    connect(btStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    connect(btSave, &QPushButton::clicked, this, Guarded([this] { btSaveClick(); }));
    connect(btImport, &QPushButton::clicked, this, Guarded([this] { btImportClick(); }));
    connect(btClose, &QPushButton::clicked, this, &TMeasureForm::reject);
    setMeasuring(false);
}

void TMeasureForm::setMeasuring(bool measuring) {
    m_measuring = measuring;
    cbPort->setEnabled(!measuring);
    ranges->setEnabled(!measuring);
    btStart->setEnabled(!measuring);
    btStop->setEnabled(measuring);
    btSave->setEnabled(!measuring && m_curve);
    btImport->setEnabled(!measuring && m_curve);
    btClose->setEnabled(!measuring);
}

void TMeasureForm::done(int result) {
    // The port chosen is the next dialog's first choice, measured with or not.
    const QString port = cbPort->currentText().trimmed();
    if (!port.isEmpty())
        lastPort = port;
    QDialog::done(result);
}

void TMeasureForm::reject() {
    if (m_measuring) {
        m_stopRequested = true;
        m_closeWhenStopped = true;
        return;
    }
    QDialog::reject();
}

void TMeasureForm::btStartClick() {
    const std::vector<SampleRange> bands = ranges->ranges();
    if (bands.empty())
        throw AppError("Add a range to sweep");
    const QString port = cbPort->currentText().trimmed();
    if (port.isEmpty())
        throw AppError("Choose the analyzer's serial port");
    lastPort = port;
    lastRanges = bands;

    m_stopRequested = false;
    m_closeWhenStopped = false;
    pbSweep->setRange(0, 1);
    pbSweep->setValue(0);
    pbSweep->setFormat(CountingFormat);
    lbStatus->setText(QStringLiteral("Looking for the analyzer on %1").arg(port));
    setMeasuring(true);
    AnalyzerMeasureHooks hooks;
    hooks.connected = [&](const std::string& version) {
        lbStatus->setText(version.empty() ? QStringLiteral("Sweeping on %1").arg(port)
                                          : QStringLiteral("Sweeping on %1, firmware %2")
                                                .arg(port, QString::fromStdString(version)));
    };
    hooks.progress = [&](int done, int total) {
        pbSweep->setRange(0, total);
        pbSweep->setValue(done);
    };
    hooks.stopRequested = [&] { return m_stopRequested; };
    ShellMeasurement measured;
    try {
        // The reader waits in nested event loops, so Stop and the close box work meanwhile.
        measured = MeasureWithAnalyzer(QFile::encodeName(port).toStdString(), bands, hooks);
    } catch (...) {
        lbStatus->setText(m_curve ? QStringLiteral("The last measurement is kept.") : QString());
        pbSweep->setFormat(StoppedFormat);
        setMeasuring(false);
        if (m_closeWhenStopped)
            QDialog::reject();
        throw;
    }
    if (!measured.stopped) {
        m_curve = std::move(measured.curve);
        lbStatus->setText(QStringLiteral("Measured %1 samples from %2 to %3 kHz on %4")
                              .arg(m_curve->samples.size())
                              .arg(kHz(m_curve->minFreq()), kHz(m_curve->maxFreq()), port));
    } else {
        // The bar keeps the count reached: where the sweep stopped, not a share still going.
        pbSweep->setFormat(StoppedFormat);
        setMeasuring(false); // the question finds the dialog at rest
        if (!m_closeWhenStopped)
            offerPartialCurve(std::move(measured), port);
    }
    setMeasuring(false);
    if (m_closeWhenStopped)
        QDialog::reject();
}

void TMeasureForm::offerPartialCurve(ShellMeasurement measured, const QString& port) {
    const std::size_t got = measured.curve.samples.size();
    const QString kept = m_curve ? QStringLiteral("the last measurement is kept")
                                 : QStringLiteral("nothing was measured");
    if (got == 0) {
        lbStatus->setText(QStringLiteral("Stopped; %1.").arg(kept));
        return;
    }
    // What came before the stop is a true measurement, only of less: the user may want it.
    const QString question =
        QStringLiteral("The sweep stopped after %1 of %2 samples. Keep the %3 measured%4?")
            .arg(got)
            .arg(measured.planned)
            .arg(samplesText(got),
                 m_curve ? QStringLiteral(" in place of the last measurement") : QString());
    if (!Prompts().confirm(this, question)) {
        lbStatus->setText(QStringLiteral("Stopped after %1 of %2 samples; %3.")
                              .arg(got)
                              .arg(measured.planned)
                              .arg(m_curve ? kept : QStringLiteral("they were discarded")));
        return;
    }
    m_curve = std::move(measured.curve);
    lbStatus->setText(QStringLiteral("Kept %1 of %2 samples, from %3 to %4 kHz on %5")
                          .arg(got)
                          .arg(measured.planned)
                          .arg(kHz(m_curve->minFreq()), kHz(m_curve->maxFreq()), port));
}

void TMeasureForm::btSaveClick() {
    if (!m_curve)
        return;
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.fileTypes = {{QStringLiteral("Touchstone one-port"), QStringLiteral("*.s1p")}};
    options.defaultExtension = QStringLiteral("*.s1p");
    options.overwritePrompt = true;
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    WriteTouchstone(QFile::encodeName(name).toStdString(), m_curve->samples, LoadCurveReference,
                    "measured on " + m_curve->source);
    lbStatus->setText(QStringLiteral("Saved the measurement as %1").arg(name));
}

void TMeasureForm::btImportClick() {
    const MeasuredAt at = rbInput->isChecked()      ? MeasuredAt::Input
                          : rbShackEnd->isChecked() ? MeasuredAt::ShackEnd
                                                    : MeasuredAt::FeedPoint;
    if (m_curve && ImportLoadCurve(m_session, parentWidget(), *m_curve, at))
        accept();
}

bool MeasureLoadCurve(DesignSession& session, QWidget* parent) {
    TMeasureForm dialog(session, parent);
    return Prompts().execDialog(dialog) == QDialog::Accepted;
}
