/*
 * Lets the user enter a tuner, shows its best setting for each load and hands a chosen one to the
 * design. The session owns the tuner and the design; the results, placements, feed line and goal
 * resistance kept here are derived from it, and refresh() rebuilds them when the session reports a
 * change. An edit in the fields is parsed and given to the session. The selected chart row drives
 * the picture and the session's preview, and using or saving reads the same results. Since job()
 * reads the stored feed line and resistance, refresh() must set those before it computes.
 */
#include "tuner_window.hpp"

#include "tuner_chart_page.hpp"
#include "tuner_picture.hpp"
#include "tuner_text.hpp"

#include "ui/app/elided_label.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/session/design_session.hpp"

#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/part_text.hpp"
#include "core/synthesis/topologies.hpp"
#include "core/tuner/tuner_file.hpp"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <map>

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QString db(double v) {
    return q(FormatFloat("#0.00", v));
}

// Takes hertz: 7100000 gives "7.1 MHz".
QString megahertz(double hz) {
    return q(FloatToStr(hz / 1e6)) + QStringLiteral(" MHz");
}

// The chart's columns.
enum ChartColumn { Freq, Load, C1, L, C2, Swr, LossDb, LossW, TotalDb, C1V, C2V, LI, Note };

// Makes a read-only table in which one whole row is selected at a time; selectedRow() relies on
// that when it looks at the first range alone.
QTableWidget* table(QWidget* parent, const QStringList& header) {
    auto* t = new QTableWidget(0, static_cast<int>(header.size()), parent);
    t->setHorizontalHeaderLabels(header);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The placeholder shows either an example or what a blank field means, as "lossless" does;
// applyFields() leaves blank fields out of what it parses.
QLineEdit* keyEdit(QWidget* parent, const QString& placeholder) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    return e;
}

} // namespace

TunerWindow::TunerWindow(DesignSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session) {
    setWindowTitle(QStringLiteral("Tuner"));
    // The controls must exist before the first refresh, which writes into them.
    createControls();
    // Both file dialogs start from a copy of these options, and the folder last used is remembered
    // in them.
    m_tunerDialog.fileTypes = {{QStringLiteral("Tuner"), QStringLiteral("*.ktuner")}};
    m_tunerDialog.defaultExtension = QStringLiteral("*.ktuner");
    // With the window as context, Qt drops the connection when the window is destroyed, so a
    // longer-lived session does not call into it.
    connect(&session, &DesignSession::changed, this, Guarded([this] { refresh(); }));
    refresh();
}

void TunerWindow::createControls() {
    auto* tunerBox = new QGroupBox(QStringLiteral("The tuner"), this);
    auto* grid = new QGridLayout(tunerBox);
    cbTopology = new QComboBox(tunerBox);
    // The relay topology is not offered, because its banks cannot be typed here. For such a tuner
    // the lookup in showTuner() finds no entry and the box shows none.
    for (const TTunerTopology t :
         {TTunerTopology::T, TTunerTopology::Pi, TTunerTopology::L, TTunerTopology::Spc})
        cbTopology->addItem(TopologyText(t), static_cast<int>(t));
    edName = keyEdit(tunerBox, QStringLiteral("name"));
    edC1 = keyEdit(tunerBox, QStringLiteral("10p:250p"));
    edL = keyEdit(tunerBox, QStringLiteral("0.3u:28u"));
    edC2 = keyEdit(tunerBox, QStringLiteral("10p:250p"));
    edQL = keyEdit(tunerBox, QStringLiteral("100"));
    edQC = keyEdit(tunerBox, QStringLiteral("lossless"));
    edTurns = keyEdit(tunerBox, QStringLiteral("0-100 dial"));
    edC1Rating = keyEdit(tunerBox, QStringLiteral("not given"));
    edC2Rating = keyEdit(tunerBox, QStringLiteral("not given"));
    // One column here is a label and its field, so it takes two columns of the grid: column 2
    // lands on grid columns 4 and 5.
    const auto add = [&](int row, int column, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, tunerBox);
        label->setBuddy(field);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
    };
    add(0, 0, QStringLiteral("&Topology"), cbTopology);
    // Places the box again to stretch it over grid columns 1 to 3; the name's label follows at
    // column 4.
    grid->addWidget(cbTopology, 0, 1, 1, 3);
    add(0, 2, QStringLiteral("&Name"), edName);
    add(1, 0, QStringLiteral("C&1, F"), edC1);
    add(1, 1, QStringLiteral("&L, H"), edL);
    add(1, 2, QStringLiteral("C&2, F"), edC2);
    add(2, 0, QStringLiteral("Coil &Q"), edQL);
    add(2, 1, QStringLiteral("Capacitor Q"), edQC);
    add(2, 2, QStringLiteral("R&oller turns"), edTurns);
    add(3, 0, QStringLiteral("C1 rating, V"), edC1Rating);
    add(3, 1, QStringLiteral("C2 rating, V"), edC2Rating);
    btLoad = new QPushButton(QStringLiteral("Loa&d tuner\u2026"), tunerBox);
    btSave = new QPushButton(QStringLiteral("Sa&ve tuner\u2026"), tunerBox);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(btLoad);
    fileButtons->addWidget(btSave);
    grid->addLayout(fileButtons, 3, 4, 1, 2);
    lbDescription = new QLabel(tunerBox);
    lbDescription->setWordWrap(true);
    lbDescription->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lbDescription, 4, 0, 1, 6);

    picture = new TunerPicture(this);
    // The chart is what the window is for: the picture takes no more than it needs.
    picture->setMaximumHeight(picture->sizeHint().height());

    auto* options = new QHBoxLayout;
    edPower = new QDoubleSpinBox(this);
    edPower->setRange(0.001, 1e6);
    edPower->setDecimals(1);
    edPower->setSuffix(QStringLiteral(" W"));
    // Without tracking, the value is reported when typing ends. Otherwise typing 100 would pass 1
    // and 10 W to the design on the way.
    edPower->setKeyboardTracking(false);
    edStepKhz = new QDoubleSpinBox(this);
    edStepKhz->setRange(1, 10000);
    edStepKhz->setDecimals(0);
    // The box works in kilohertz while the core's default is in hertz; refresh() multiplies by 1e3
    // again.
    edStepKhz->setValue(DefaultTunerStepHz / 1e3);
    edStepKhz->setSuffix(QStringLiteral(" kHz"));
    edStepKhz->setKeyboardTracking(false);
    cbPlace = new QComboBox(this);
    // The order counts: job() takes index 1 as the feed point. The entries are added before the
    // index signal is connected, so filling the box starts no refresh.
    cbPlace->addItem(QStringLiteral("In the shack"));
    cbPlace->addItem(QStringLiteral("At the feed point"));
    const auto optionLabel = [&](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        options->addWidget(label);
        options->addWidget(buddy);
    };
    optionLabel(QStringLiteral("&Power"), edPower);
    optionLabel(QStringLiteral("&Step"), edStepKhz);
    optionLabel(QStringLiteral("Tuner &at"), cbPlace);
    options->addStretch(1);

    // The headings must keep the order of ChartColumn, since cells, hidden columns and red marks
    // are addressed by it.
    tblChart = table(this, {QStringLiteral("Frequency"), QStringLiteral("Load, \u03A9"),
                            QStringLiteral("C1"), QStringLiteral("L"), QStringLiteral("C2"),
                            QStringLiteral("SWR"), QStringLiteral("Loss, dB"),
                            QStringLiteral("Loss, W"), QStringLiteral("With line, dB"),
                            QStringLiteral("C1, V peak"), QStringLiteral("C2, V peak"),
                            QStringLiteral("L, A rms"), QStringLiteral("Note")});
    tblChart->setMinimumHeight(120);
    auto* placesLabel = new QLabel(QStringLiteral("In the shack or at the feed point"), this);
    // The order here must match the cells that fillPlaces() writes by position.
    tblPlaces = table(this, {QStringLiteral("Frequency"), QStringLiteral("Shack: line, dB"),
                             QStringLiteral("tuner, dB"), QStringLiteral("total, dB"),
                             QStringLiteral("line, V peak"), QStringLiteral("Feed point: line, dB"),
                             QStringLiteral("tuner, dB"), QStringLiteral("total, dB"),
                             QStringLiteral("line, V peak"), QStringLiteral("Better")});
    tblPlaces->setMinimumHeight(60);
    tblPlaces->setMaximumHeight(120);
    placesLabel->setBuddy(tblPlaces);

    btUse = new QPushButton(QStringLiteral("&Use this setting"), this);
    btSaveChart = new QPushButton(QStringLiteral("Save &chart\u2026"), this);
    lbStatus = new ElidedLabel(this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbStatus, 1);
    bottom->addWidget(btSaveChart);
    bottom->addWidget(btUse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tunerBox);
    layout->addWidget(picture);
    layout->addLayout(options);
    // Spare height goes three to one to the chart over the comparison, whose height is capped as
    // well.
    layout->addWidget(tblChart, 3);
    layout->addWidget(placesLabel);
    layout->addWidget(tblPlaces, 1);
    layout->addLayout(bottom);
    resize(760, 900);
    setMinimumSize(480, 560);

    // editingFinished comes with Enter or when the field loses focus, so a half-typed range such
    // as "10p:" is not parsed at each key.
    for (QLineEdit* e : {edName, edC1, edL, edC2, edQL, edQC, edTurns, edC1Rating, edC2Rating})
        connect(e, &QLineEdit::editingFinished, this, Guarded([this] { applyFields(); }));
    // activated reports a choice by the user and not setCurrentIndex(), so showTuner() can set the
    // box without starting an edit.
    connect(cbTopology, &QComboBox::activated, this, Guarded([this] { applyFields(); }));
    connect(btLoad, &QPushButton::clicked, this, Guarded([this] { loadTunerClick(); }));
    connect(btSave, &QPushButton::clicked, this, Guarded([this] { saveTunerClick(); }));
    connect(btUse, &QPushButton::clicked, this, Guarded([this] { useSettingClick(); }));
    connect(btSaveChart, &QPushButton::clicked, this, Guarded([this] { saveChartClick(); }));
    connect(edPower, &QDoubleSpinBox::valueChanged, this, Guarded([this] {
                TComponentSettings settings = m_session.settings();
                // An unchanged power makes no "Change power" edit in the design.
                if (settings.StressPower == edPower->value())
                    return;
                settings.StressPower = edPower->value();
                m_session.setSettings(settings, {QStringLiteral("Change power")});
            }));
    // The step and the place belong to this window and not to the design, so a change goes
    // straight to refresh() without passing through the session.
    connect(edStepKhz, &QDoubleSpinBox::valueChanged, this, Guarded([this] { refresh(); }));
    connect(cbPlace, &QComboBox::currentIndexChanged, this, Guarded([this] { refresh(); }));
    connect(tblChart, &QTableWidget::itemSelectionChanged, this,
            Guarded([this] { selectionChanged(); }));
    // Enter on a row of the chart takes its setting, as the button does.
    connect(tblChart, &QTableWidget::activated, this, Guarded([this] { useSettingClick(); }));
}

// Fills the fields from the same key=value lines that a tuner file holds, so each field shows text
// that applyFields() can parse again.
void TunerWindow::showTuner() {
    const std::optional<TTuner>& t = m_session.tuner();
    std::map<std::string, std::string> keys;
    if (t)
        for (const std::string& line : TunerFileLines(*t)) {
            // Splits at the first "=": "c1=10p:250p" gives the key c1 and the text 10p:250p.
            const std::size_t eq = line.find('=');
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    const auto set = [&](QLineEdit* e, const char* key) {
        // A key that is missing empties its field, so nothing of an earlier tuner stays behind.
        // Equal text is left alone, because setText() would move the cursor and drop the field's
        // undo history.
        const QString text = keys.contains(key) ? q(keys[key]) : QString();
        if (e->text() != text)
            e->setText(text);
    };
    set(edName, "name");
    set(edC1, "c1");
    set(edL, "l");
    set(edC2, "c2");
    set(edQL, "q_l");
    set(edQC, "q_c");
    set(edTurns, "l_turns");
    set(edC1Rating, "c1_rating_v");
    set(edC2Rating, "c2_rating_v");
    if (t)
        cbTopology->setCurrentIndex(cbTopology->findData(static_cast<int>(t->topology)));
    // A relay tuner's banks have no fields here: its keys are kept whole, and typing a knob's
    // range would replace them with a manual tuner's.
    const bool relay = t && t->relay();
    for (QWidget* w : std::initializer_list<QWidget*>{cbTopology, edName, edC1, edL, edC2, edQL,
                                                      edQC, edTurns, edC1Rating, edC2Rating})
        w->setEnabled(!relay);
    // Without a tuner the C2 fields stay open, since a T or Pi may still be typed. These lines
    // must follow the loop above, which would otherwise enable them again for an L.
    const bool hasC2 = !t || t->hasC2();
    edC2->setEnabled(hasC2 && !relay);
    edC2Rating->setEnabled(hasC2 && !relay);
    btSave->setEnabled(t.has_value());
    QString description = t ? TunerDescription(*t)
                            : QStringLiteral("No tuner yet: type its ranges (\"10p:250p\", "
                                             "\"0.3u:28u\") or load a .ktuner file.");
    if (relay)
        description += QStringLiteral(" A relay tuner: change its banks in its .ktuner file "
                                      "(relay_l=, relay_c=) and load it again.");
    lbDescription->setText(description);
}

// Turns the fields into the lines of a tuner file and runs them through the parser, so typed
// tuners are checked by the parser's rules and not by a second set here.
void TunerWindow::applyFields() {
    // While refresh() fills the controls, a signal from one of them is not an edit by the user and
    // must not be written back to the session.
    if (m_filling)
        return;
    const auto topology = static_cast<TTunerTopology>(cbTopology->currentData().toInt());
    std::vector<std::string> lines, names;
    // Adds a line and the field's label as a pair; the two lists must stay the same length and
    // order, as the parser gets both. A blank field adds neither, which leaves the key out instead
    // of passing an empty value.
    const auto key = [&](const char* k, const QString& name, const QLineEdit* e) {
        const QString text = e->text().trimmed();
        if (text.isEmpty())
            return;
        lines.push_back(std::string(k) + "=" + text.toStdString());
        names.push_back(name.toStdString());
    };
    lines.push_back(std::string("topology=") + TopologyKey(topology));
    names.push_back("Topology");
    key("name", QStringLiteral("Name"), edName);
    key("c1", QStringLiteral("C1"), edC1);
    key("l", QStringLiteral("L"), edL);
    // An L has one capacitor, so text still standing in the C2 fields from another topology is not
    // passed on.
    if (topology != TTunerTopology::L)
        key("c2", QStringLiteral("C2"), edC2);
    key("q_l", QStringLiteral("Coil Q"), edQL);
    key("q_c", QStringLiteral("Capacitor Q"), edQC);
    key("l_turns", QStringLiteral("Roller turns"), edTurns);
    key("c1_rating_v", QStringLiteral("C1 rating"), edC1Rating);
    if (topology != TTunerTopology::L)
        key("c2_rating_v", QStringLiteral("C2 rating"), edC2Rating);
    // Parsed into a local first, so a failed parse leaves the session's tuner as it was.
    TTuner tuner;
    try {
        tuner = ParseTunerLines(lines, "The tuner", names);
    } catch (const AppError& e) {
        // Said where the user types; the design keeps the tuner it had.
        lbDescription->setText(q(e.what()));
        return;
    }
    // The lines above hold just the keys that have a field here. The other keys come over from the
    // old tuner, or editing one field would lose them.
    if (const std::optional<TTuner>& old = m_session.tuner())
        tuner.otherKeys = old->otherKeys;
    m_session.setTuner(std::move(tuner), {QStringLiteral("Edit tuner")});
    // Shows the accepted tuner as the core writes it and replaces an error message left in the
    // description.
    showTuner();
}

// Gathers what the core needs besides the tuner and the loads. The chart, the preview and the used
// setting all take their job from here, so they agree on place, power, resistance and feed line.
TTunerJob TunerWindow::job() const {
    TTunerJob j;
    j.feedLine = m_feedLine;
    j.place = cbPlace->currentIndex() == 1 ? TTunerPlace::Antenna : TTunerPlace::Shack;
    j.r0 = m_r0;
    j.powerW = m_session.settings().StressPower;
    return j;
}

// Rebuilds everything derived from the session, in a fixed order: the form, the inputs, the
// results, the tables and last the selection. If a step in the middle throws an AppError, its text
// becomes the status and the tables are filled from empty results.
void TunerWindow::refresh() {
    m_filling = true;
    showTuner();
    {
        // The box rounds to one decimal. Without the blocker, a design power of 100.04 W would
        // show as 100.0, report a change and overwrite the design's own figure.
        const QSignalBlocker quiet(edPower);
        edPower->setValue(m_session.settings().StressPower);
    }
    m_filling = false;
    const TLCNetwork& network = m_session.network();
    // The feed line is the leading part of the network. A copy is kept, and it stays empty when
    // the design has none.
    m_feedLine.assign(network.begin(), network.begin() + FeedLineLength(network));
    cbPlace->setEnabled(!m_feedLine.empty());
    // Emptied before the checks, so that a failure leaves no rows of the former state.
    m_results.clear();
    m_places.clear();
    QString status;
    const std::optional<TTuner>& tuner = m_session.tuner();
    // The checks throw to end the work early, and the first that fails gives the status line its
    // text.
    try {
        m_r0 = StrToFloat(m_session.goalText());
        // Written as a negation so that a NaN is refused too.
        if (!(m_r0 > 0))
            throw AppError("The goal resistance must be above 0");
        if (!tuner)
            throw AppError("No tuner: its chart follows once its ranges are given");
        if (m_session.checkedPoints().empty())
            throw AppError("Check the match points the chart is for");
        m_loads = TunerChartLoads(m_session.checkedPoints(), {}, edStepKhz->value() * 1e3);
        // job() is right from here on, because the feed line and the goal resistance have just
        // been set.
        m_results = TunerChart(*tuner, job(), m_loads);
        // Comparing the two places makes sense only with a line between them; without one they are
        // the same spot.
        if (!m_feedLine.empty())
            m_places = CompareTunerPlacements(*tuner, job(), m_loads);
        const auto unmatched = std::count_if(m_results.begin(), m_results.end(),
                                             [](const TTunerResult& r) { return !r.matched; });
        status = QStringLiteral("%1 rows at %2 W")
                     .arg(m_results.size())
                     .arg(q(ThreeSignificant(m_session.settings().StressPower)));
        if (unmatched > 0)
            status += QStringLiteral("; %1 not matched inside the ranges").arg(unmatched);
    } catch (const AppError& e) {
        // The comparison can fail after the chart has succeeded. Both lists are emptied so that
        // the error does not stand beside rows that look valid.
        m_results.clear();
        m_places.clear();
        status = q(e.what());
    }
    lbStatus->setFullText(status);
    fillChart();
    fillPlaces();
    btSaveChart->setEnabled(!m_results.empty());
    // Called by hand because fillChart() blocks the table's signals. It also runs with no rows,
    // which takes back the preview and disables the button.
    selectionChanged();
}

// Rebuilds the rows and keeps the user's place by frequency, since a row number may mean another
// load after a change of step or points.
void TunerWindow::fillChart() {
    const int oldRow = selectedRow();
    // Read from the table's items before they are cleared: the loads and results already belong to
    // the new chart. -1 stands for no earlier row.
    const std::int32_t oldFreq = oldRow >= 0 && oldRow < static_cast<int>(m_loads.size())
                                     ? tblChart->item(oldRow, 0)->data(Qt::UserRole).toInt()
                                     : -1;
    // Clearing and filling would otherwise report selection changes in the middle, and the preview
    // would follow half-built rows.
    const QSignalBlocker quiet(tblChart);
    tblChart->setRowCount(0);
    if (m_results.empty())
        return;
    // Results are computed only with a tuner present, so after the check for empty results the
    // tuner can be read directly.
    const TTuner& t = *m_session.tuner();
    tblChart->horizontalHeaderItem(C1)->setText(CapacitorName(t, 1));
    tblChart->setColumnHidden(C2, !t.hasC2());
    tblChart->setColumnHidden(C2V, !t.hasC2());
    tblChart->setColumnHidden(TotalDb, m_feedLine.empty());
    tblChart->setRowCount(static_cast<int>(m_results.size()));
    // The first row is taken when the old frequency is gone. If several rows share it, the last of
    // them is selected, as the loop keeps overwriting.
    int select = 0;
    for (int row = 0; row < static_cast<int>(m_results.size()); ++row) {
        const TTunerResult& r = m_results[static_cast<std::size_t>(row)];
        const auto flat = [](QString cell) { return cell.replace(QLatin1Char('\n'), "  "); };
        // A cell's position in this list is its column, so it must follow ChartColumn. Hidden
        // columns get their text as well, which keeps the positions the same for each topology.
        const QStringList cells = {megahertz(r.load.freq),
                                   q(CplxToStr(r.load.z)),
                                   flat(CapacitorCell(t, r, 1)),
                                   flat(CoilCell(t, r)),
                                   flat(CapacitorCell(t, r, 2)),
                                   q(FormatFloat("#0.00", r.swr)),
                                   db(r.lossDb),
                                   q(ThreeSignificant(r.lossW)),
                                   db(r.totalLossDb),
                                   q(ThreeSignificant(r.c1VPeak)),
                                   q(ThreeSignificant(r.c2VPeak)),
                                   q(ThreeSignificant(r.lIRms)),
                                   RowNotes(t, r).join(QStringLiteral("; "))};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // A load without a match turns its whole row red; a capacitor above its rating turns
            // just its own voltage cell red.
            if (!r.matched || (c == C1V && r.c1OverRating) || (c == C2V && r.c2OverRating))
                item->setForeground(QColor(0xB0, 0x00, 0x00));
            tblChart->setItem(row, c, item);
        }
        // The exact frequency is stored behind the first cell's text, so the next fill can find
        // this row again without parsing "7.1 MHz".
        tblChart->item(row, 0)->setData(Qt::UserRole, r.load.freq);
        if (r.load.freq == oldFreq)
            select = row;
    }
    tblChart->selectRow(select);
}

void TunerWindow::fillPlaces() {
    tblPlaces->setRowCount(static_cast<int>(m_places.size()));
    tblPlaces->setEnabled(!m_places.empty());
    // Marks a tuner loss that was computed without reaching a match, so it is not read as the loss
    // of a working setting.
    const auto tuner = [](const TTunerResult& r) {
        return r.matched ? db(r.lossDb) : db(r.lossDb) + QStringLiteral(" (no match)");
    };
    for (int row = 0; row < static_cast<int>(m_places.size()); ++row) {
        const TTunerPlacementRow& p = m_places[static_cast<std::size_t>(row)];
        const QStringList cells = {megahertz(p.shack.load.freq),
                                   db(p.shack.lineLossDb),
                                   tuner(p.shack),
                                   db(p.shack.totalLossDb),
                                   q(ThreeSignificant(p.shack.lineVPeak)),
                                   db(p.antenna.lineLossDb),
                                   tuner(p.antenna),
                                   db(p.antenna.totalLossDb),
                                   q(ThreeSignificant(p.antenna.lineVPeak)),
                                   BetterTunerPlace(p) == TTunerPlace::Shack
                                       ? QStringLiteral("shack")
                                       : QStringLiteral("feed point")};
        for (int c = 0; c < cells.size(); ++c)
            tblPlaces->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    if (m_places.empty() && m_session.tuner()) {
        tblPlaces->setRowCount(1);
        tblPlaces->setItem(0, 0,
                           new QTableWidgetItem(QStringLiteral(
                               "No feed line in the design: the tuner sits at the load.")));
        tblPlaces->setSpan(0, 0, 1, tblPlaces->columnCount());
    } else {
        // A span left from the message row would go on covering the other cells of the first
        // comparison row.
        tblPlaces->clearSpans();
    }
}

// Gives the selected row, or -1 for none. The table allows one row, so the first range is the
// whole selection.
int TunerWindow::selectedRow() const {
    const QList<QTableWidgetSelectionRange> ranges = tblChart->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.front().topRow();
}

// Brings the button, the picture and the preview in line with the selected row. It runs on a
// user's click and at the end of each refresh.
void TunerWindow::selectionChanged() {
    const int row = selectedRow();
    // Points into m_results, so it holds just until the next refresh; a row outside the results
    // counts as no selection.
    const TTunerResult* r = row >= 0 && row < static_cast<int>(m_results.size())
                                ? &m_results[static_cast<std::size_t>(row)]
                                : nullptr;
    btUse->setEnabled(r != nullptr);
    const std::optional<TTuner>& tuner = m_session.tuner();
    // Without a row the picture shows the tuner with bare knobs; without a tuner it is emptied.
    picture->setContent(tuner ? TunerPictureOf(*tuner, r) : TunerPictureContent{});
    // A refresh can also come while the window is hidden, and a preview set then would show a
    // setting the user cannot see selected here.
    if (!r || !tuner || !isVisible()) {
        m_session.setPreview(std::nullopt);
        return;
    }
    DesignSession::Preview preview;
    // The network and the loss settings go together: the network alone would be evaluated with the
    // design's own Q figures and differ from the chart's row.
    preview.network = PlacedTunerNetwork(*tuner, job(), r->setting);
    preview.settings = TunerSettings(*tuner, r->setting);
    preview.label = QStringLiteral("The tuner's setting for %1").arg(megahertz(r->load.freq));
    m_session.setPreview(std::move(preview));
}

void TunerWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closing the window hides it, so this also ends the preview when the user closes it without
    // using the setting.
    m_session.setPreview(std::nullopt);
}

void TunerWindow::loadTunerClick() {
    FileDialogOptions options = m_tunerDialog;
    options.purpose = FileDialogOptions::Purpose::Open;
    // The design's folder serves the first time; after a successful load or save, the folder used
    // then is offered.
    if (options.defaultFolder.isEmpty())
        options.defaultFolder = StartFolder(m_session.fileName());
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    // Read before anything is stored: if this throws, both the remembered folder and the session's
    // tuner stay as they were.
    TTuner tuner = ReadTunerFile(QFile::encodeName(name).toStdString());
    m_tunerDialog.defaultFolder = QFileInfo(name).absolutePath();
    // The fields are not refilled here; that follows from the session's changed signal, which the
    // constructor connects to refresh().
    m_session.setTuner(std::move(tuner), {QStringLiteral("Load tuner")});
}

void TunerWindow::saveTunerClick() {
    const std::optional<TTuner>& tuner = m_session.tuner();
    if (!tuner)
        throw AppError("There is no tuner to save: give its ranges first");
    FileDialogOptions options = m_tunerDialog;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.overwritePrompt = true;
    if (options.defaultFolder.isEmpty())
        options.defaultFolder = StartFolder(m_session.fileName());
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    WriteTunerFile(QFile::encodeName(name).toStdString(), *tuner);
    // Reached after the write has returned, so a folder where saving threw is not remembered.
    m_tunerDialog.defaultFolder = QFileInfo(name).absolutePath();
}

// Puts the selected setting into the design. Activating a chart row calls this too, past the
// button's enabled state, so the row and the tuner are checked again.
void TunerWindow::useSettingClick() {
    const int row = selectedRow();
    const std::optional<TTuner>& tuner = m_session.tuner();
    if (!tuner || row < 0 || row >= static_cast<int>(m_results.size()))
        return;
    const TTunerResult& r = m_results[static_cast<std::size_t>(row)];
    // The design then evaluates the setting as the chart did: its coil and capacitors at the
    // tuner's Q.
    const TComponentSettings losses = TunerSettings(*tuner, r.setting);
    // Starts from the whole current value and replaces the network and the seven loss fields, so
    // other settings such as the power stay as the user set them.
    DesignValue value = m_session.value();
    value.network = PlacedTunerNetwork(*tuner, job(), r.setting);
    value.settings.InductorPhysicalModel = losses.InductorPhysicalModel;
    value.settings.InductorQ = losses.InductorQ;
    value.settings.InductorQFrequency = losses.InductorQFrequency;
    value.settings.UseEstimatedCoilQ = losses.UseEstimatedCoilQ;
    value.settings.CapacitorPhysicalModel = losses.CapacitorPhysicalModel;
    value.settings.CapacitorQ = losses.CapacitorQ;
    value.settings.CapacitorQFrequency = losses.CapacitorQFrequency;
    // Network and losses go in as one edit, so the design does not pass through a state with one
    // of them new and the other old. r refers into m_results, which a refresh empties, so it must
    // not be read after this call.
    m_session.apply(std::move(value), {QStringLiteral("Use tuner setting")});
}

void TunerWindow::saveChartClick() {
    if (m_results.empty())
        return;
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.fileTypes = {{QStringLiteral("Settings chart (PDF)"), QStringLiteral("*.pdf")},
                         {QStringLiteral("Settings chart (CSV)"), QStringLiteral("*.csv")}};
    options.defaultExtension = QStringLiteral("*.pdf");
    options.overwritePrompt = true;
    options.defaultFolder = StartFolder(m_session.fileName());
    const QString name = Prompts().chooseFile(this, options);
    if (name.isEmpty())
        return;
    // The results are not empty here, and refresh() computes them only with a tuner, so there is
    // one to read.
    const TTuner& tuner = *m_session.tuner();
    // The ending of the name decides the format, in upper or lower case; a name with another
    // ending gets the PDF.
    if (name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        // One header line, then one line for each result, each closed by a newline, the last one
        // too. The rows are written from the results and not from the table's rounded text.
        std::string csv = TunerChartHeader() + '\n';
        for (const TTunerResult& r : m_results)
            csv += TunerChartRow(tuner, r) + '\n';
        WriteTextFileAtomically(QFile::encodeName(name).toStdString(), csv);
        return;
    }
    TunerChartPageInputs in;
    // The sheet gets the file's name without its folder; an unsaved design leaves it empty.
    in.designName =
        m_session.fileName().isEmpty() ? QString() : QFileInfo(m_session.fileName()).fileName();
    in.date = QDate::currentDate();
    in.tuner = tuner;
    const TTunerJob j = job();
    in.place = j.place;
    in.feedLine = !m_feedLine.empty();
    in.powerW = j.powerW;
    in.r0 = m_r0;
    // Rows and placements are spans over this window's own lists and copy nothing, so the lists
    // must not change until the chart has been written.
    in.rows = m_results;
    in.placements = m_places;
    WriteTunerChartPdf(name, in);
}
