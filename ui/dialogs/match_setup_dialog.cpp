#include "match_setup_dialog.hpp"

#include "edit_shortcuts.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/session/design_session.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/number_text.hpp"
#include "core/model/setting_table.hpp"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

namespace {

// No decimals, so that a unit conversion leaves no binary tail in a field: a product of
// 999.9999999 shows as 1000. Line lengths and the rating margin go through FloatToStr instead,
// because a length of 0.5 m or a margin of 1.5 has to keep its fraction.
QString whole(double value) {
    return QString::fromStdString(FormatFloat("#0", value));
}

QLabel* addLabel(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 21);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* addEdit(QWidget* parent, int x, int y, int w) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, w, 21);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

// With captionLeft the layout direction is turned round, which puts the box at the right end of
// the width and the caption before it, so the boxes line up with the edits of the left column.
QCheckBox* addCheck(QWidget* parent, const QString& text, int x, int y, int w,
                    bool captionLeft = false) {
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(x, y, w, 21);
    if (captionLeft)
        box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

QFrame* addPanel(QWidget* parent, int x, int y, int w, int h) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setGeometry(x, y, w, h);
    return panel;
}

// One loss model at height y of the right column: its check box over a panel with the Q and
// the frequency the Q holds at, and a third row left for the caller.
QFrame* addLossModel(QWidget* parent, const QString& modelCaption, const QString& qCaption, int y,
                     QCheckBox*& phys, QLineEdit*& q, QCheckBox*& freq, QLineEdit*& mhz) {
    // The check box is a child of the dialog, while the fields below are children of the panel and
    // take their coordinates from its corner. With y = 2 the box starts at 2 and the panel covers
    // 23 to 105, which leaves room for the second model at y = 106.
    phys = addCheck(parent, modelCaption, 232, y, 210);
    QFrame* panel = addPanel(parent, 230, y + 21, 216, 82);
    addLabel(panel, qCaption, 8, 3, 90);
    q = addEdit(panel, 112, 3, 60);
    freq = addCheck(panel, QStringLiteral("At frequency"), 8, 30, 100);
    mhz = addEdit(panel, 112, 30, 60);
    addLabel(panel, QStringLiteral("MHz"), 176, 30, 32);
    return panel;
}

// The rows of a panel lie 27 apart, at 3, 30 and 57; a field 21 high ends at 78, inside the
// panel's 82.
constexpr int ThirdRow = 57; // in a loss model's panel

// Keys that the dialog or the edit treats as commands, not as typed characters.
bool isCommandKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

constexpr char16_t Backspace = 8;

constexpr int FormWidth = 454;
constexpr int FormHeight = 395; // without the note on crossed limits

} // namespace

TMatchSetupForm::TMatchSetupForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Matching options"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(FormWidth, FormHeight);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    // Left column: limits and what the optimizer may change.
    addLabel(this, QStringLiteral("Min capacitance"), 8, 10, 100);
    edMinC = addEdit(this, 112, 10, 70);
    addLabel(this, QStringLiteral("pF"), 186, 10, 28);
    addLabel(this, QStringLiteral("Max capacitance"), 8, 38, 100);
    edMaxC = addEdit(this, 112, 38, 70);
    addLabel(this, QStringLiteral("pF"), 186, 38, 28);
    addLabel(this, QStringLiteral("Min inductance"), 8, 66, 100);
    edMinL = addEdit(this, 112, 66, 70);
    addLabel(this, QStringLiteral("nH"), 186, 66, 28);
    addLabel(this, QStringLiteral("Max inductance"), 8, 94, 100);
    edMaxL = addEdit(this, 112, 94, 70);
    addLabel(this, QStringLiteral("nH"), 186, 94, 28);
    cbVarySP = addCheck(this, QStringLiteral("Allow change series/parallel"), 8, 126, 198, true);
    cbVaryLC = addCheck(this, QStringLiteral("Allow change L/C"), 8, 150, 198, true);
    addLabel(this, QStringLiteral("Max count of inductance"), 8, 180, 150);
    edCountL = addEdit(this, 138, 180, 44);
    // The search method, in the room under the count.
    addLabel(this, QStringLiteral("Search"), 8, 208, 100);
    cbSearch = new QComboBox(this);
    cbSearch->addItems({QStringLiteral("Classic"), QStringLiteral("Thorough")});
    cbSearch->setGeometry(112, 208, 90, 21);
    // The time a run may take, off by default, like korvane-cli's --timeout.
    cbTimeLimit = addCheck(this, QStringLiteral("Time limit, s"), 8, 238, 100);
    edTimeLimit = addEdit(this, 138, 238, 44);
    // Where a run matches: at the points, or over the measured curve between them too.
    addLabel(this, QStringLiteral("Match at"), 8, 268, 100);
    cbMatchOver = new QComboBox(this);
    cbMatchOver->addItems({QStringLiteral("the points"), QStringLiteral("the whole band")});
    cbMatchOver->setGeometry(112, 268, 116, 21);
    cbMatchOver->setToolTip(QStringLiteral(
        "The whole band: the measured curve's samples between the points of each band are "
        "matched too; without a curve nothing is known between the points"));

    auto* separator = new QFrame(this);
    separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    separator->setGeometry(218, 8, 4, 224);

    // Right column: the loss models, each panel with a third row: the coils' Q from their
    // windings, and the rating the capacitors are bought for.
    QFrame* inductorPanel =
        addLossModel(this, QStringLiteral("Inductor physical model"), QStringLiteral("Inductor Q"),
                     2, cbPhysL, edIndQ, cbFreqL, edFreqL);
    cbEstimatedQ =
        addCheck(inductorPanel, QStringLiteral("Use estimated coil Q"), 8, ThirdRow, 200);
    cbEstimatedQ->setToolTip(QStringLiteral(
        "An air coil's Q by Medhurst from the winding chosen in Parts; the Q above for the "
        "other coils"));
    QFrame* capacitorPanel =
        addLossModel(this, QStringLiteral("Capacitor physical model"),
                     QStringLiteral("Capacitor Q"), 106, cbPhysC, edCapQ, cbFreqC, edFreqC);
    addLabel(capacitorPanel, QStringLiteral("Rating margin ×"), 8, ThirdRow, 100);
    edMargin = addEdit(capacitorPanel, 112, ThirdRow, 60);
    edMargin->setToolTip(
        QStringLiteral("The working voltage to buy over the worst peak voltage, with or "
                       "without the loss model"));

    // Under the loss models: the lengths a search may give an unlocked line.
    addLabel(this, QStringLiteral("Line length"), 232, 212, 66);
    edMinLine = addEdit(this, 300, 212, 50);
    addLabel(this, QStringLiteral("to"), 355, 212, 14);
    edMaxLine = addEdit(this, 372, 212, 50);
    addLabel(this, QStringLiteral("m"), 426, 212, 18);

    // Across the foot: what the parts may carry and how a "Thorough" run picks among answers.
    auto* footLine = new QFrame(this);
    footLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    footLine->setGeometry(8, 294, FormWidth - 16, 4);
    addLabel(this, QStringLiteral("Stress at"), 8, 304, 100);
    edStressPower = addEdit(this, 112, 304, 70);
    addLabel(this, QStringLiteral("W"), 186, 304, 28);
    edStressPower->setToolTip(QStringLiteral(
        "The power entering the network, as in Parts, that the limits on the right hold at"));
    cbTolerant = addCheck(this, QStringLiteral("Prefer tolerant networks"), 8, 332, 200);
    cbTolerant->setToolTip(QStringLiteral(
        "Thorough: among the networks at the goal, the one whose SWR moves least with 5 % "
        "parts"));
    addLabel(this, QStringLiteral("Max coil current"), 232, 304, 110);
    edMaxCurrent = addEdit(this, 346, 304, 60);
    addLabel(this, QStringLiteral("A rms"), 410, 304, 40);
    addLabel(this, QStringLiteral("Max capacitor voltage"), 232, 332, 114);
    edMaxVoltage = addEdit(this, 346, 332, 60);
    addLabel(this, QStringLiteral("V peak"), 410, 332, 40);
    for (QLineEdit* edit : {edMaxCurrent, edMaxVoltage})
        edit->setToolTip(QStringLiteral("Thorough keeps every part within it at every point; "
                                        "0 for no limit"));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setGeometry(290, 362, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancel"), this);
    BitBtn2->setGeometry(371, 362, 75, 25);

    // Under the buttons, the dialog growing to hold it while it shows: the left column has no
    // free row left, and a note over the time limit would hide the box it needs.
    lbLimitsNote = new QLabel(this);
    lbLimitsNote->setWordWrap(true);
    lbLimitsNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette warning = lbLimitsNote->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    lbLimitsNote->setPalette(warning);
    lbLimitsNote->hide();

    // toggled, not clicked: like the check boxes of the original platform, the rules also
    // run when a box is set from code.
    connect(cbVaryLC, &QCheckBox::toggled, this, &TMatchSetupForm::cbVaryLCClick);
    connect(cbPhysL, &QCheckBox::toggled, this, &TMatchSetupForm::cbPhysLClick);
    connect(cbFreqL, &QCheckBox::toggled, this, &TMatchSetupForm::cbFreqLClick);
    connect(cbPhysC, &QCheckBox::toggled, this, &TMatchSetupForm::cbPhysCClick);
    connect(cbFreqC, &QCheckBox::toggled, this, &TMatchSetupForm::cbFreqCClick);
    connect(cbTimeLimit, &QCheckBox::toggled, this, &TMatchSetupForm::cbTimeLimitClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TMatchSetupForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit* edit :
         {edMinC, edMaxC, edMinL, edMaxL, edCountL, edIndQ, edFreqL, edCapQ, edFreqC, edTimeLimit,
          edMinLine, edMaxLine, edMargin, edStressPower, edMaxCurrent, edMaxVoltage})
        edit->installEventFilter(this);
    for (QLineEdit* edit : {edMinC, edMaxC, edMinL, edMaxL, edIndQ, edCapQ})
        connect(edit, &QLineEdit::textChanged, this, &TMatchSetupForm::showLimitsNote);
    for (QCheckBox* box : {cbPhysL, cbPhysC})
        connect(box, &QCheckBox::toggled, this, &TMatchSetupForm::showLimitsNote);
}

void TMatchSetupForm::showLimitsNote() {
    std::string note;
    try {
        note = OptimizerLimitsNote(ConvertedSettings(Settings));
    } catch (const AppError&) {
        // A field still being typed is no number yet; OK will say so.
    }
    lbLimitsNote->setText(QString::fromStdString(note));
    const bool shown = !note.empty();
    const int width = FormWidth - 16;
    const int height =
        shown ? std::max(lbLimitsNote->heightForWidth(width), fontMetrics().height()) : 0;
    lbLimitsNote->setGeometry(8, FormHeight, width, height);
    setFixedSize(FormWidth, shown ? FormHeight + height + 6 : FormHeight);
    lbLimitsNote->setVisible(shown);
}

namespace {

// The fields that show a setting as a number: the field, the setting's entry, what one of the
// setting's units shows as (1e12: farads as pF) and whether it is shown as a whole number
// (otherwise in the text the design file writes).
struct NumberField {
    QLineEdit* TMatchSetupForm::*edit;
    const char* key;
    double shownPerUnit;
    bool whole;
};

// The component limits, in the order OK converts them.
constexpr NumberField LimitFields[] = {
    {&TMatchSetupForm::edMinC, "min-capacitance", 1e12, true},
    {&TMatchSetupForm::edMaxC, "max-capacitance", 1e12, true},
    {&TMatchSetupForm::edMinL, "min-inductance", 1e9, true},
    {&TMatchSetupForm::edMaxL, "max-inductance", 1e9, true},
};
constexpr NumberField LineFields[] = {
    {&TMatchSetupForm::edMinLine, "min-line-length", 1, false},
    {&TMatchSetupForm::edMaxLine, "max-line-length", 1, false},
};

// The check boxes that show a flag as it is.
struct FlagBox {
    QCheckBox* TMatchSetupForm::*box;
    const char* key;
};
constexpr FlagBox FlagBoxes[] = {
    {&TMatchSetupForm::cbVaryLC, "allow-change-lc"},
    {&TMatchSetupForm::cbVarySP, "allow-change-series-parallel"},
    {&TMatchSetupForm::cbPhysL, "inductor-physical-model"},
    {&TMatchSetupForm::cbPhysC, "capacitor-physical-model"},
    {&TMatchSetupForm::cbEstimatedQ, "use-estimated-coil-q"},
    {&TMatchSetupForm::cbTolerant, "prefer-tolerant"},
};
// The stress the parts may carry: the power, and the limits at it (0 for none).
constexpr NumberField StressFields[] = {
    {&TMatchSetupForm::edStressPower, "stress-power", 1, false},
    {&TMatchSetupForm::edMaxCurrent, "max-coil-current", 1, false},
    {&TMatchSetupForm::edMaxVoltage, "max-capacitor-voltage", 1, false},
};

// A loss model's fields: its Q, and its frequency in MHz behind a check box (0 Hz: unchecked,
// the same Q at every frequency).
struct ModelFields {
    QCheckBox* TMatchSetupForm::*model;
    QLineEdit* TMatchSetupForm::*q;
    QCheckBox* TMatchSetupForm::*withFreq;
    QLineEdit* TMatchSetupForm::*freq;
    const char* modelKey;
    const char* qKey;
    const char* freqKey;
};
constexpr ModelFields InductorModel{&TMatchSetupForm::cbPhysL, &TMatchSetupForm::edIndQ,
                                    &TMatchSetupForm::cbFreqL, &TMatchSetupForm::edFreqL,
                                    "inductor-physical-model", "inductor-q",
                                    "inductor-q-frequency"};
constexpr ModelFields CapacitorModel{&TMatchSetupForm::cbPhysC,  &TMatchSetupForm::edCapQ,
                                     &TMatchSetupForm::cbFreqC,  &TMatchSetupForm::edFreqC,
                                     "capacitor-physical-model", "capacitor-q",
                                     "capacitor-q-frequency"};

double& real(TComponentSettings& s, const char* key) {
    return SettingMember<double>(Setting(key), s);
}
double real(const TComponentSettings& s, const char* key) {
    return SettingMember<double>(Setting(key), s);
}
bool& flag(TComponentSettings& s, const char* key) {
    return SettingMember<bool>(Setting(key), s);
}
bool flag(const TComponentSettings& s, const char* key) {
    return SettingMember<bool>(Setting(key), s);
}

} // namespace

void TMatchSetupForm::LoadFromSettings(const TComponentSettings& s) {
    m_accepted.reset();
    for (const NumberField& f : LimitFields)
        (this->*f.edit)->setText(whole(real(s, f.key) * f.shownPerUnit));
    for (const FlagBox& f : FlagBoxes)
        (this->*f.box)->setChecked(flag(s, f.key));
    const bool lc = flag(s, "allow-change-lc");
    edCountL->setEnabled(lc);
    edCountL->setText(
        lc ? QString::number(SettingMember<std::int32_t>(Setting("max-inductor-count"), s))
           : QStringLiteral("0"));
    for (const ModelFields* m : {&InductorModel, &CapacitorModel}) {
        // With their decimals: a number shown whole would be written back rounded.
        (this->*m->q)->setText(QString::fromStdString(FloatToStr(real(s, m->qKey))));
        const double freq = real(s, m->freqKey);
        (this->*m->withFreq)->setChecked(freq > 0);
        (this->*m->freq)
            ->setText(freq > 0 ? QString::fromStdString(FloatToStr(freq / 1e6)) : QString());
    }
    cbSearch->setCurrentIndex(
        SettingMember<TSearchMethod>(Setting("search-method"), s) == TSearchMethod::Thorough ? 1
                                                                                             : 0);
    cbMatchOver->setCurrentIndex(flag(s, "match-over-band") ? 1 : 0);
    const double limit = real(s, "run-time-limit");
    cbTimeLimit->setChecked(limit > 0);
    edTimeLimit->setText(limit > 0 ? QString::fromStdString(FloatToStr(limit))
                                   : QStringLiteral("60"));
    edTimeLimit->setEnabled(cbTimeLimit->isChecked());
    for (const NumberField& f : LineFields)
        (this->*f.edit)->setText(QString::fromStdString(FloatToStr(real(s, f.key))));
    edMargin->setText(QString::fromStdString(FloatToStr(real(s, "rating-margin"))));
    for (const NumberField& f : StressFields)
        (this->*f.edit)->setText(QString::fromStdString(FloatToStr(real(s, f.key))));
    // The click rules ran while the boxes were set, in whatever order; settle the states.
    setPhysEnabled(cbPhysL, edIndQ, cbFreqL, edFreqL);
    setPhysEnabled(cbPhysC, edCapQ, cbFreqC, edFreqC);
    showLimitsNote(); // the fields were read while only some of them were filled
}

TComponentSettings TMatchSetupForm::ConvertedSettings(const TComponentSettings& base,
                                                      QLineEdit** failedField) const {
    auto number = [failedField](QLineEdit* edit) {
        try {
            return StrToFloat(edit->text().toStdString());
        } catch (const ConvertError&) {
            if (failedField)
                *failedField = edit;
            throw;
        }
    };
    auto scaled = [&number, failedField](QLineEdit* edit, double factor) {
        const double value = number(edit);
        try {
            return CheckedResult(value * factor);
        } catch (const FloatingPointError&) {
            if (failedField)
                *failedField = edit;
            throw;
        }
    };
    TComponentSettings s = base;
    for (const NumberField& f : LimitFields)
        real(s, f.key) = scaled(this->*f.edit, 1 / f.shownPerUnit);
    flag(s, "allow-change-lc") = cbVaryLC->isChecked();
    flag(s, "allow-change-series-parallel") = cbVarySP->isChecked();
    flag(s, "prefer-tolerant") = cbTolerant->isChecked();
    std::int32_t& count = SettingMember<std::int32_t>(Setting("max-inductor-count"), s);
    count = 0;
    if (flag(s, "allow-change-lc")) {
        try {
            count = StrToInt(edCountL->text().toStdString());
        } catch (const ConvertError&) {
            // An unreadable count means no limit.
        }
    }
    SettingMember<TSearchMethod>(Setting("search-method"), s) =
        cbSearch->currentIndex() == 1 ? TSearchMethod::Thorough : TSearchMethod::Classic;
    flag(s, "match-over-band") = cbMatchOver->currentIndex() == 1;
    // A limit of 0 seconds is no limit.
    real(s, "run-time-limit") = cbTimeLimit->isChecked() ? number(edTimeLimit) : 0.0;
    for (const NumberField& f : LineFields)
        real(s, f.key) = number(this->*f.edit);
    const double minLine = real(s, "min-line-length");
    if (!(minLine > 0 && minLine <= real(s, "max-line-length"))) {
        if (failedField)
            *failedField = minLine > 0 ? edMaxLine : edMinLine;
        throw AppError("The line length runs from more than 0 m up to its maximum");
    }
    real(s, "rating-margin") = number(edMargin);
    if (!(real(s, "rating-margin") >= 1)) {
        if (failedField)
            *failedField = edMargin;
        throw AppError("The rating margin must be 1 or more");
    }
    for (const NumberField& f : StressFields) {
        QLineEdit* edit = this->*f.edit;
        const double value = number(edit);
        const bool power = edit == edStressPower;
        if (!(power ? value > 0 : value >= 0)) {
            if (failedField)
                *failedField = edit;
            throw AppError(power ? "The stress is taken at a power of more than 0 W"
                                 : "A stress limit is 0 (none) or more");
        }
        real(s, f.key) = value;
    }
    // A model that is off keeps its Q and frequency for its return.
    for (const ModelFields* m : {&InductorModel, &CapacitorModel}) {
        const bool on = (this->*m->model)->isChecked();
        flag(s, m->modelKey) = on;
        if (!on)
            continue;
        real(s, m->qKey) = number(this->*m->q);
        real(s, m->freqKey) = (this->*m->withFreq)->isChecked() ? scaled(this->*m->freq, 1e6) : 0.0;
        if (m == &InductorModel)
            flag(s, "use-estimated-coil-q") = cbEstimatedQ->isChecked();
    }
    return s;
}

// The count matters only while L/C changes are allowed; otherwise ConvertedSettings stores 0
// whatever the field says.
void TMatchSetupForm::cbVaryLCClick() {
    edCountL->setEnabled(cbVaryLC->isChecked());
}

void TMatchSetupForm::cbPhysLClick() {
    setPhysEnabled(cbPhysL, edIndQ, cbFreqL, edFreqL);
}

// Need not ask for the model's state when the user clicks, because setPhysEnabled disables this
// box while the model is off.
void TMatchSetupForm::cbFreqLClick() {
    edFreqL->setEnabled(cbFreqL->isChecked());
}

void TMatchSetupForm::cbPhysCClick() {
    setPhysEnabled(cbPhysC, edCapQ, cbFreqC, edFreqC);
}

void TMatchSetupForm::cbFreqCClick() {
    edFreqC->setEnabled(cbFreqC->isChecked());
}

void TMatchSetupForm::cbTimeLimitClick() {
    edTimeLimit->setEnabled(cbTimeLimit->isChecked());
}

// One rule for both loss models. The MHz edit needs two conditions, the model on and its frequency
// box ticked; the box keeps its tick while disabled, so switching the model off and on restores
// the earlier state.
void TMatchSetupForm::setPhysEnabled(QCheckBox* phys, QLineEdit* q, QCheckBox* freq,
                                     QLineEdit* mhz) {
    const bool on = phys->isChecked();
    // Only the inductor panel has the estimated-Q box, so the capacitor call must leave it alone.
    if (phys == cbPhysL)
        cbEstimatedQ->setEnabled(on);
    q->setEnabled(on);
    freq->setEnabled(on);
    mhz->setEnabled(on && freq->isChecked());
}

void TMatchSetupForm::edMinCKeyPress(QChar& key) {
    const char16_t c = key.unicode();
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == Backspace))
        key = QChar(0);
}

void TMatchSetupForm::edCountLKeyPress(QChar& key) {
    const char16_t c = key.unicode();
    if (!((c >= u'0' && c <= u'9') || c == Backspace))
        key = QChar(0);
}

// The copy is stored before accept() closes the dialog, because ExecuteMatchSetup looks for it
// right afterwards. An error not tied to a field leaves failed null and the focus where it was.
void TMatchSetupForm::BitBtn1Click() {
    QLineEdit* failed = nullptr;
    try {
        m_accepted = ConvertedSettings(Settings, &failed);
    } catch (const AppError& e) {
        // Nothing is written: the dialog stays open with the fields as typed.
        m_accepted.reset();
        Prompts().showError(this, QString::fromStdString(e.what()));
        if (failed)
            failed->setFocus();
        return;
    }
    accept();
}

bool TMatchSetupForm::eventFilter(QObject* watched, QEvent* event) {
    void (*filter)(QChar&) = nullptr;
    if (watched == edCountL)
        filter = &edCountLKeyPress;
    else if (watched == edMinC || watched == edMaxC || watched == edMinL || watched == edMaxL ||
             watched == edMinLine || watched == edMaxLine || watched == edMargin ||
             watched == edFreqL || watched == edFreqC || watched == edIndQ || watched == edCapQ ||
             watched == edTimeLimit || watched == edStressPower || watched == edMaxCurrent ||
             watched == edMaxVoltage)
        filter = &edMinCKeyPress;
    if (filter) {
        QString typed;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A paste is not typing: OK's conversions check what it brought in.
            if (!isCommandKey(key->key()) && !IsClipboardShortcut(*key))
                typed = key->text();
        } else if (event->type() == QEvent::InputMethod) {
            typed = static_cast<QInputMethodEvent*>(event)->commitString();
        }
        for (QChar c : typed) {
            filter(c);
            if (c.isNull())
                return true; // the edit never sees it
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ExecuteMatchSetup(DesignSession& session, QWidget* owner) {
    TMatchSetupForm form(owner);
    form.LoadFromSettings(session.settings());
    const int result = Prompts().execDialog(form);
    if (result != QDialog::Accepted || !form.AcceptedSettings())
        return false;
    session.setSettings(*form.AcceptedSettings(), {QStringLiteral("Change options")});
    return true;
}

void ApplyLossModelVisibility(QWidget* trackBar, QWidget* labelSwr, QWidget* labelEta,
                              QAbstractItemView* list, int etaColumn) {
    // The list's cells are computed when painted, so a repaint recomputes them.
    list->viewport()->update();
    const bool lossy = LosesPower(MatchNetwork, Settings);
    trackBar->setVisible(lossy);
    labelSwr->setVisible(lossy);
    labelEta->setVisible(lossy);
    if (auto* table = qobject_cast<QTableView*>(list))
        table->setColumnHidden(etaColumn, !lossy);
    else if (auto* tree = qobject_cast<QTreeView*>(list))
        tree->setColumnHidden(etaColumn, !lossy);
}
