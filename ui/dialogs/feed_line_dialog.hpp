// "Feed line…": the cable and the length of the line between the network and the antenna,
// which the design holds as a locked series line at the antenna end of the ladder.
#pragma once

#include "core/model/elements.hpp"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFeedLineForm : public QDialog {
public:
    // Shows `current` (the design's feed line), or RG-213 and an empty length without one.
    explicit TFeedLineForm(const std::optional<TLCItem>& current, QWidget* parent = nullptr);

    // After OK: the feed line to set, or nothing when "Remove" was pressed. OK with a field
    // that is no number, or a line the model cannot take, shows why and keeps the dialog open.
    std::optional<TLCItem> feedLine() const { return m_result; }

    QComboBox* cbCable;
    QLineEdit* edLength;
    QLineEdit* edZ0;
    QLineEdit* edVF;
    QLineEdit* edK1;
    QLineEdit* edK2;
    QLabel* lbCaution;
    QPushButton* btnOK;
    QPushButton* btnRemove;
    QPushButton* btnCancel;

private:
    void cableChanged();
    void accept() override;

    std::optional<TLCItem> m_result;
};

// Runs the dialog through the prompts and changes `network`'s feed line: adds, replaces or
// removes it. True when the network changed.
bool ExecuteFeedLine(QWidget* owner, TLCNetwork& network);
