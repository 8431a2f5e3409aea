// The "Matching options" dialog: edits the component limits and loss models in Settings.
#pragma once

#include "core/model/elements.hpp"

#include <QDialog>

#include <optional>

class DesignSession;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;

class TMatchSetupForm : public QDialog {
    Q_OBJECT

public:
    explicit TMatchSetupForm(QWidget* parent = nullptr);

    // Shows the given settings and sets the enabled states to match them.
    void LoadFromSettings(const TComponentSettings& s);
    // The settings the fields describe, starting from base; fields that are not written
    // (Q and frequency of a model that is off) keep base's values. Throws AppError for a
    // field whose text is not a number; failedField then names it.
    TComponentSettings ConvertedSettings(const TComponentSettings& base,
                                         QLineEdit** failedField = nullptr) const;
    // What OK accepted; empty until OK succeeded.
    const std::optional<TComponentSettings>& AcceptedSettings() const { return m_accepted; }

    // Enabled-state rules.
    void cbVaryLCClick();
    void cbPhysLClick();
    void cbFreqLClick();
    void cbPhysCClick();
    void cbFreqCClick();
    void cbTimeLimitClick();
    // Typed-character filters: a character that may not be typed becomes the null character.
    // Fields read as real numbers take digits, "." and backspace; the count digits and
    // backspace.
    static void edMinCKeyPress(QChar& key);
    static void edCountLKeyPress(QChar& key);
    // OK: converts every field first, and writes nothing unless all of them are numbers.
    void BitBtn1Click();

    QLineEdit* edMinC;
    QLineEdit* edMaxC;
    QLineEdit* edMinL;
    QLineEdit* edMaxL;
    QCheckBox* cbVarySP;
    QCheckBox* cbVaryLC;
    QLineEdit* edCountL;
    QComboBox* cbSearch;    // "Classic" or "Thorough"
    QComboBox* cbMatchOver; // "the points" or "the whole band" (of a measured curve)
    QCheckBox* cbTimeLimit; // a run ends after edTimeLimit seconds
    QLineEdit* edTimeLimit;
    QCheckBox* cbPhysL;
    QLineEdit* edIndQ;
    QCheckBox* cbFreqL;
    QLineEdit* edFreqL;
    QCheckBox* cbEstimatedQ; // each coil's Q from its winding, where it gives one
    QCheckBox* cbPhysC;
    QLineEdit* edCapQ;
    QCheckBox* cbFreqC;
    QLineEdit* edFreqC;
    QLineEdit* edMinLine; // the line-length limits of a search, in metres
    QLineEdit* edMaxLine;
    QLineEdit* edMargin;      // the capacitors' rating over their worst peak voltage
    QLineEdit* edStressPower; // W entering the network that the stress limits hold at
    QLineEdit* edMaxCurrent;  // A rms per coil, 0 for no limit
    QLineEdit* edMaxVoltage;  // V peak per capacitor, 0 for no limit
    QCheckBox* cbTolerant;    // "Prefer tolerant networks"
    QPushButton* BitBtn1;     // OK
    QPushButton* BitBtn2;     // Cancel
    // Says, while the fields cross (a minimum above its maximum, a Q of 0 with its model on),
    // that Optimize could not tune with them; hidden otherwise. OK still writes them as typed.
    QLabel* lbLimitsNote;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPhysEnabled(QCheckBox* phys, QLineEdit* q, QCheckBox* freq, QLineEdit* mhz);
    void showLimitsNote();

    std::optional<TComponentSettings> m_accepted;
};

// Runs the dialog on the session's settings, centred on owner. OK writes them as the one step
// "Change options" and returns true; Cancel, Esc and the close box write nothing.
bool ExecuteMatchSetup(DesignSession& session, QWidget* owner = nullptr);

// After the dialog: repaints the match point list against the current settings, shows the
// SWR/η track bar with its two end labels and the list's η column exactly when a lossy
// component model is on. The list may be a QTableView or a QTreeView.
void ApplyLossModelVisibility(QWidget* trackBar, QWidget* labelSwr, QWidget* labelEta,
                              QAbstractItemView* list, int etaColumn);
