/*
 * Edits the feed line that a network carries as its first element. ExecuteFeedLine opens the form
 * with that element, or with none, and then replaces, inserts or erases it. OK and Remove both end
 * the dialog as accepted; what tells them apart is the result, which holds a checked line after OK
 * and is empty after Remove. Picking a cable from the list fills the electrical fields and locks
 * them, while the user-defined entry opens them for typing.
 */
#include "feed_line_dialog.hpp"

#include "ui/app/ui_seams.hpp"

#include "core/lines/cables.hpp"
#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/synthesis/topologies.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString number(double v) {
    return QString::fromStdString(FloatToStr(v));
}

// Spaces around the number are trimmed first. Text that is no number makes StrToFloat throw, which
// accept() turns into a message.
double numberOf(const QLineEdit* edit) {
    return StrToFloat(edit->text().trimmed().toStdString());
}

} // namespace

TFeedLineForm::TFeedLineForm(const std::optional<TLCItem>& current, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Feed line"));
    auto* grid = new QGridLayout;
    cbCable = new QComboBox(this);
    // The rows follow CableTable() in order and the user-defined entry comes last. A row number is
    // thus also the table index, and a row equal to the table's size means the user's own cable.
    for (const TCableType& c : CableTable())
        cbCable->addItem(QString::fromUtf8(c.label));
    cbCable->addItem(QString::fromUtf8(UserDefinedCable));
    edLength = new QLineEdit(this);
    edZ0 = new QLineEdit(this);
    edVF = new QLineEdit(this);
    edK1 = new QLineEdit(this);
    edK2 = new QLineEdit(this);
    int row = 0;
    auto add = [&](const char* caption, QWidget* field, const char* unit) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(field, row, 1);
        if (unit)
            grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
        ++row;
    };
    add("Cable", cbCable, nullptr);
    add("Length", edLength, "m");
    add("Z0", edZ0, "\u03A9");
    add("Velocity factor", edVF, nullptr);
    add("k1", edK1, "dB/100 ft at \u221Af MHz");
    add("k2", edK2, "dB/100 ft at f MHz");
    lbCaution = new QLabel(this);
    lbCaution->setWordWrap(true);
    lbCaution->setForegroundRole(QPalette::PlaceholderText);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setEnabled(current.has_value());
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRemove);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lbCaution);
    layout->addLayout(buttons);
    lbCaution->setMinimumWidth(320);

    connect(btnOK, &QPushButton::clicked, this, &TFeedLineForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TFeedLineForm::reject);
    // Calls QDialog::accept and not the form's own accept(), which would check the fields and fill
    // m_result again.
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        m_result.reset();
        QDialog::accept();
    });

    // Without a current line the form starts from RG-213. The lookup is dereferenced directly, so
    // the table has to keep an entry of that name.
    const TLineCable cable = current ? current->line : FindCable("RG-213")->cable;
    const TCableType* known = CableOf(cable);
    // The distance from the table's start is the row: the third entry gives 2. A cable that
    // CableOf does not know selects the user-defined row after the last entry.
    cbCable->setCurrentIndex(known ? static_cast<int>(known - CableTable().data())
                                   : static_cast<int>(CableTable().size()));
    edZ0->setText(number(cable.r0));
    edVF->setText(number(cable.vf));
    edK1->setText(number(cable.k1));
    edK2->setText(number(cable.k2));
    // A new line starts with an empty length, so the user has to enter one before OK can succeed.
    if (current)
        edLength->setText(number(current->value));
    // Called by hand because the signal is connected only afterwards. For a user-defined cable it
    // leaves the values set above alone; for a listed one it writes the table's values over them.
    cableChanged();
    connect(cbCable, &QComboBox::currentIndexChanged, this, [this] { cableChanged(); });
}

// Switching to the user-defined entry keeps the numbers of the cable shown before, as a starting
// point for typing.
void TFeedLineForm::cableChanged() {
    const auto index = static_cast<std::size_t>(cbCable->currentIndex());
    const bool user = index >= CableTable().size();
    for (QLineEdit* e : {edZ0, edVF, edK1, edK2})
        e->setReadOnly(!user);
    if (user) {
        lbCaution->setText(QStringLiteral("Z0, velocity factor and loss of your own cable."));
        cbCable->setToolTip({});
        return;
    }
    const TCableType& c = CableTable()[index];
    edZ0->setText(number(c.cable.r0));
    edVF->setText(number(c.cable.vf));
    edK1->setText(number(c.cable.k1));
    edK2->setText(number(c.cable.k2));
    lbCaution->setText(QString::fromUtf8(c.caution));
    cbCable->setToolTip(QString::fromUtf8(c.caution));
}

void TFeedLineForm::accept() {
    // A field that is no number, or a line out of range, keeps the dialog open with the reason.
    try {
        TLCItem e{ctSeries, xtLine, numberOf(edLength), true};
        e.line = {numberOf(edZ0), numberOf(edVF), numberOf(edK1), numberOf(edK2), false};
        CheckLineElement(e, Settings.MaxLineLength);
        // Reached only when all fields converted and the check passed, so a refused entry never
        // ends up in the result.
        m_result = e;
    } catch (const AppError& error) {
        Prompts().showError(this, QString::fromStdString(error.what()));
        return;
    }
    QDialog::accept();
}

bool ExecuteFeedLine(QWidget* owner, TLCNetwork& network) {
    // A length above zero stands for a feed line at the front of the network; the calls to front()
    // and the erase below rely on that.
    const bool has = FeedLineLength(network) > 0;
    TFeedLineForm form(has ? std::optional<TLCItem>(network.front()) : std::nullopt, owner);
    if (Prompts().execDialog(form) != QDialog::Accepted)
        return false;
    if (const std::optional<TLCItem> line = form.feedLine()) {
        if (has)
            network.front() = *line;
        else
            network.insert(network.begin(), *line);
        return true;
    }
    // An accepted form without a line means Remove. The result tells the caller whether the
    // network was changed, so with nothing to erase it is false.
    if (!has)
        return false;
    network.erase(network.begin());
    return true;
}
