#include "schematic_editing.hpp"

#include "schematic_view.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/main_window/match_form.hpp"

#include "core/model/number_text.hpp"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QWheelEvent>

namespace {
constexpr double NewInductance = 1e-6;
constexpr double NewCapacitance = 1e-10;
} // namespace

TLCItem NewElement() {
    TLCItem item;
    item.conn = ctSeries;
    item.xtype = xtInductor;
    item.value = NewInductance;
    item.locked = false;
    return item;
}

void SetElementKind(TLCItem& item, TXType kind) {
    item.xtype = kind;
    item.line = TLineCable{}; // a line turned into a coil or capacitor leaves no cable behind
    item.value = kind == xtCapacitor ? NewCapacitance : NewInductance;
}

double WheelStep(const TLCItem& item) {
    const double v = item.value;
    if (item.isLine()) // a millimetre on a short stub, ten centimetres on a long feed line
        return v > 10 ? 0.1 : v > 1 ? 0.01 : 0.001;
    if (item.xtype == xtInductor) {
        if (v > 1e-6)
            return 1e-7;
        if (v > 1e-7)
            return 1e-8;
        return 1e-9;
    }
    if (v >= 1e-9)
        return 5e-11;
    if (v >= 1e-10)
        return 5e-12;
    if (v > 1e-11)
        return 1e-12;
    return 5e-13;
}

std::optional<double> WheelValue(const TLCItem& item, int wheelDelta) {
    const double step = wheelDelta < 0 ? -WheelStep(item) : WheelStep(item);
    const double w = item.value + step;
    if (!(w > 0))
        return std::nullopt;
    return w;
}

bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (Prompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

void TMatchForm::createSchematicCommands() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setFont(font()); // a popup window does not inherit the window's font
    Add1 = PopupMenu1->addMenu(QStringLiteral("Add node"));
    Add1->setFont(font());
    First1 = Add1->addAction(QStringLiteral("First"));
    Last1 = Add1->addAction(QStringLiteral("Last"));
    Insert1 = Add1->addAction(QStringLiteral("Insert"));
    Editvalue1 = PopupMenu1->addAction(QStringLiteral("Edit value"));
    miDelete = PopupMenu1->addAction(QStringLiteral("Delete"));
    Erase1 = PopupMenu1->addAction(QStringLiteral("Erase"));
    N3 = PopupMenu1->addSeparator();
    miSeries = PopupMenu1->addAction(QStringLiteral("Series"));
    miParallel = PopupMenu1->addAction(QStringLiteral("Parallel"));
    N1 = PopupMenu1->addSeparator();
    miTypL = PopupMenu1->addAction(QStringLiteral("L"));
    miTypC = PopupMenu1->addAction(QStringLiteral("C"));
    N2 = PopupMenu1->addSeparator();
    miLocked = PopupMenu1->addAction(QStringLiteral("Locked"));
    for (const auto& group : {std::pair{miSeries, miParallel}, std::pair{miTypL, miTypC}}) {
        auto* radio = new QActionGroup(PopupMenu1);
        for (QAction* item : {group.first, group.second}) {
            item->setCheckable(true);
            radio->addAction(item);
        }
    }
    miLocked->setCheckable(true);

    const std::pair<QAction*, void (TMatchForm::*)()> commands[] = {
        {First1, &TMatchForm::First1Click},     {Last1, &TMatchForm::Last1Click},
        {Insert1, &TMatchForm::Insert1Click},   {Editvalue1, &TMatchForm::Editvalue1Click},
        {miDelete, &TMatchForm::miDeleteClick}, {Erase1, &TMatchForm::Erase1Click},
        {miSeries, &TMatchForm::miSeriesClick}, {miParallel, &TMatchForm::miParallelClick},
        {miTypL, &TMatchForm::miTypLClick},     {miTypC, &TMatchForm::miTypCClick},
        {miLocked, &TMatchForm::miLockedClick}};
    for (const auto& [item, handler] : commands)
        connect(item, &QAction::triggered, this, Guarded([this, h = handler] { (this->*h)(); }));

    connect(pbTank, &QWidget::customContextMenuRequested, this, Guarded([this](QPoint pos) {
                if (PopupMenu1Popup(pos))
                    PopupMenu1->popup(pbTank->mapToGlobal(pos));
            }));
    connect(pbTank, &SchematicView::doubleClickedAt, this,
            Guarded([this](QPoint pos) { pbTankDblClick(pos); }));
    // The keys work on the element a click or the menu picked last, and pick it themselves.
    connect(pbTank, &SchematicView::currentChanged, this,
            Guarded([this](int element) { PopupIdx = element; }));
    connect(pbTank, &SchematicView::tuneRequested, this, Guarded([this](int notches) {
                if (const int i = pbTank->current(); i >= 0)
                    tuneElement(i, notches * QWheelEvent::DefaultDeltasPerStep);
            }));
    connect(pbTank, &SchematicView::editRequested, this, Guarded([this] {
                if (const int i = pbTank->current(); i >= 0) {
                    PopupIdx = i;
                    Editvalue1Click();
                }
            }));
}

TLCItem* TMatchForm::popupElement() {
    if (PopupIdx < 0 || static_cast<std::size_t>(PopupIdx) >= MatchNetwork.size())
        return nullptr;
    return &MatchNetwork[static_cast<std::size_t>(PopupIdx)];
}

TLCItem* TMatchForm::schematicElementAt(QPoint pos) {
    if (MatchNetwork.empty() || !pbTank->rect().contains(pos))
        return nullptr;
    return &MatchNetwork[static_cast<std::size_t>(ElementAtX(pos.x()))];
}

bool TMatchForm::PopupMenu1Popup(QPoint pos) {
    // An empty network can only be started: the commands on an element wait for one.
    const bool empty = MatchNetwork.empty();
    for (QAction* item :
         {Insert1, Editvalue1, miDelete, Erase1, miSeries, miParallel, miTypL, miTypC, miLocked})
        item->setEnabled(!empty);
    if (empty) {
        for (QAction* item : {miSeries, miParallel, miTypL, miTypC, miLocked})
            item->setChecked(false);
        return true;
    }
    if (!pbTank->rect().contains(pos))
        return true;
    PopupIdx = ElementAtX(pos.x());
    pbTank->setCurrent(PopupIdx);
    const TLCItem& item = MatchNetwork[static_cast<std::size_t>(PopupIdx)];
    miLocked->setChecked(item.locked);
    (item.conn == ctParallel ? miParallel : miSeries)->setChecked(true);
    (item.xtype == xtCapacitor ? miTypC : miTypL)->setChecked(true);
    return true;
}

void TMatchForm::First1Click() {
    MatchNetwork.push_back(NewElement());
    NetworkChanged();
    recordStep(QStringLiteral("Add element"));
}

void TMatchForm::Last1Click() {
    MatchNetwork.insert(MatchNetwork.begin(), NewElement());
    NetworkChanged();
    recordStep(QStringLiteral("Add element"));
}

void TMatchForm::Insert1Click() {
    if (!popupElement())
        return;
    MatchNetwork.insert(MatchNetwork.begin() + PopupIdx, NewElement());
    NetworkChanged();
    recordStep(QStringLiteral("Insert element"));
}

void TMatchForm::Editvalue1Click() {
    const TLCItem* item = popupElement();
    if (!item)
        return;
    const bool capacitor = item->xtype == xtCapacitor;
    const bool line = item->isLine();
    const double scale = line ? 1.0 : capacitor ? 1e12 : 1e9;
    QString text = QString::fromStdString(line ? FloatToStr(item->value)
                                               : FormatFloat("#0", item->value * scale));
    if (!InputQuery(this, QStringLiteral("Edit value"),
                    line        ? QStringLiteral("Length, m")
                    : capacitor ? QStringLiteral("Capacitance, pF")
                                : QStringLiteral("Inductance, nH"),
                    text))
        return;
    // "220p" or "1.2u" is what people type; a plain number is in the prompt's unit. A line's
    // length is in metres, where "m" would read as milli.
    const double value = line ? StrToFloat(text.toStdString())
                              : StrToPrefixedFloat(text.toStdString(), capacitor ? 'F' : 'H',
                                                   capacitor ? 1e-12 : 1e-9);
    // The dialog ran an event loop; look the element up again rather than trust the pointer.
    TLCItem* target = popupElement();
    if (!target)
        return;
    target->value = value;
    NetworkChanged();
    recordStep(QStringLiteral("Edit value"));
}

void TMatchForm::miDeleteClick() {
    if (!popupElement())
        return;
    MatchNetwork.erase(MatchNetwork.begin() + PopupIdx);
    NetworkChanged();
    recordStep(QStringLiteral("Delete element"));
}

void TMatchForm::Erase1Click() {
    if (!Prompts().confirm(this, QStringLiteral("Delete all nodes?")))
        return;
    MatchNetwork.clear();
    NetworkChanged();
    recordStep(QStringLiteral("Erase"));
}

void TMatchForm::setPopupConnection(TConnectionType conn) {
    if (TLCItem* item = popupElement()) {
        item->conn = conn;
        NetworkChanged();
        recordStep(conn == ctParallel ? QStringLiteral("Make parallel")
                                      : QStringLiteral("Make series"));
    }
}

void TMatchForm::setPopupKind(TXType kind) {
    if (TLCItem* item = popupElement()) {
        SetElementKind(*item, kind);
        NetworkChanged();
        recordStep(kind == xtCapacitor ? QStringLiteral("Make capacitor")
                                       : QStringLiteral("Make inductor"));
    }
}

void TMatchForm::miSeriesClick() {
    setPopupConnection(ctSeries);
}

void TMatchForm::miParallelClick() {
    setPopupConnection(ctParallel);
}

void TMatchForm::miTypLClick() {
    setPopupKind(xtInductor);
}

void TMatchForm::miTypCClick() {
    setPopupKind(xtCapacitor);
}

void TMatchForm::miLockedClick() {
    if (TLCItem* item = popupElement()) {
        item->locked = !item->locked;
        NetworkChanged();
        recordStep(item->locked ? QStringLiteral("Lock element")
                                : QStringLiteral("Unlock element"));
    }
}

void TMatchForm::pbTankDblClick(QPoint pos) {
    TLCItem* item = schematicElementAt(pos);
    if (!item)
        return;
    item->conn = item->conn == ctParallel ? ctSeries : ctParallel;
    NetworkChanged();
    recordStep(QStringLiteral("Switch connection"));
}

void TMatchForm::FormMouseWheel(Qt::KeyboardModifiers, int WheelDelta, QPoint MousePos,
                                bool& Handled) {
    const TLCItem* item = schematicElementAt(pbTank->mapFromGlobal(MousePos));
    if (!item)
        return;
    Handled = tuneElement(static_cast<int>(item - MatchNetwork.data()), WheelDelta);
}

bool TMatchForm::tuneElement(int element, int wheelDelta) {
    TLCItem& item = MatchNetwork.at(static_cast<std::size_t>(element));
    const std::optional<double> value = WheelValue(item, wheelDelta);
    if (!value)
        return false;
    item.value = *value;
    // Only the value changed: the schematic keeps its width, so no full refresh.
    pbTank->update();
    refreshResults();
    recordStep(QStringLiteral("Tune value"), StepMerge::Wheel, element);
    return true;
}

// The wheel reaches the window when the control under the pointer leaves it alone (the
// schematic always does).
void TMatchForm::wheelEvent(QWheelEvent* event) {
    bool handled = false;
    // A sideways scroll is no notch up or down.
    if (const int delta = event->angleDelta().y(); delta != 0)
        RunGuarded([&] {
            FormMouseWheel(event->modifiers(), delta, event->globalPosition().toPoint(), handled);
        });
    event->setAccepted(handled);
}
