#include "match_form.hpp"

#include "alternatives_box.hpp"
#include "match_point_view.hpp"
#include "optimization_run.hpp"
#include "progress_dialog.hpp"
#include "topology_menu.hpp"
#include "ui/antenna/antenna_dialog.hpp"
#include "ui/app/elided_label.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/fonts.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/app/window_placement.hpp"
#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/add_match_point_dialog.hpp"
#include "ui/dialogs/feed_line_dialog.hpp"
#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/measure/measure_dialog.hpp"
#include "ui/parts/parts_window.hpp"
#include "ui/plots/response_window.hpp"
#include "ui/schematic/schematic_editor.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"
#include "ui/tuner/tuner_window.hpp"

#include "analyzer/nec_runner.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/point_cells.hpp"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QUndoStack>

#include <algorithm>
#include <utility>

TMatchForm* MatchForm = nullptr;

namespace {

constexpr int SchematicLeft = 8; // pbTank's left edge, which its anchors keep

// "Plots" and "Measure" sit in the top row between "R" and "About": the button row's stretch
// belongs to the SWR–η slider whenever a lossy model is on, and buttons that moved out of its
// way each time made the window jump.
constexpr QRect listRect{8, 38, 427, 156};
constexpr QRect plotsRect{120, 7, 75, 25};
constexpr QRect measureRect{201, 7, 75, 25};
constexpr QRect antennaRect{281, 7, 61, 25}; // up to "About"
// After them, the alternatives of a "Thorough" run or, in their place, the note on crossed
// limits; the window grows to keep the top row's right-anchored controls clear of them while
// either shows.
constexpr QRect topRowNoteRect{363, 3, 222, 33};
// "Tuner" in the bottom row after "Save", before what the design's load is measured at.
constexpr QRect tunerRect{180, 411, 57, 25};

QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->adjustSize();
    return label;
}

// A new design's settings: the program's, with the weight of the track bar's starting place.
TComponentSettings newDesignSettings() {
    TComponentSettings s = Settings;
    s.SwrWeight = SwrWeightFromTrackBar(DefaultTrackBarPosition);
    return s;
}

QPushButton* makeButton(QWidget* parent, const char* text, QStyle::StandardPixmap icon) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

} // namespace

TMatchForm::TMatchForm(bool mainWindow, QWidget* parent)
    : QWidget(parent), m_session(new DesignSession(newDesignSettings(), this)),
      MatchPoints(m_session->points()), m_mainWindow(mainWindow),
      m_anchors(QSize(DesignClientWidth, DesignClientHeight)) {
    m_mainTitle = QStringLiteral("Match wizard");
    setWindowTitle(m_mainTitle);
    setFont(TahomaFont(8));
    resize(DesignClientWidth, DesignClientHeight);
    setMinimumSize(DesignClientWidth, DesignClientHeight);
    createControls();
    createPointList();
    createSchematicCommands();
    createFileCommands();
    createShortcuts();

    setTabOrder(edGoal, cbAllowMatch);
    // "Plots" and "Measure" sit in the top row, before the list.
    setTabOrder(cbAllowMatch, btnPlots);
    setTabOrder(btnPlots, btnMeasure);
    setTabOrder(btnMeasure, btnAntenna);
    setTabOrder(btnAntenna, tvMatchPoints);
    setTabOrder(tvMatchPoints, btnBuild);
    setTabOrder(btnBuild, btnOpt);
    // The schematic lies between the command row and the file buttons.
    setTabOrder(btnOpt, pbTank);
    setTabOrder(pbTank, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, btnTuner);
    setTabOrder(btnTuner, btAbout);
    setTabOrder(btAbout, btnSetup);
    setTabOrder(btnSetup, tbSWRNu);
    setTabOrder(tbSWRNu, btnFeedLine);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(OuterWidth() / 2, (height() + FrameHeight) / 2));
    }
    FormCreate();
    connect(m_session, &DesignSession::savedStateChanged, this, [this] { updateTitle(); });
}

TMatchForm::~TMatchForm() {
    delete m_plots; // it reads this window's session
    delete m_parts; // it reads this window's session
    delete m_tuner; // it reads this window's session
    delete m_editor;
    if (MatchForm == this)
        MatchForm = nullptr;
}

void TMatchForm::createControls() {
    const QFont goalFont = TahomaFont(10);
    Label2 = makeLabel(this, QStringLiteral("Goal"), goalFont);
    m_anchors.place(Label2, {QPoint(8, 11), Label2->size()}, akLeft | akTop);

    edGoal = new QLineEdit(QStringLiteral("50"), this);
    edGoal->setFont(goalFont);
    edGoal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_anchors.place(edGoal, {39, 8, 49, 24}, akLeft | akTop);

    Label5 = makeLabel(this, QStringLiteral("R"), goalFont);
    m_anchors.place(Label5, {QPoint(91, 11), Label5->size()}, akLeft | akTop);

    cbAllowMatch = new QCheckBox(QStringLiteral("Auto apply match"), this);
    cbAllowMatch->setLayoutDirection(Qt::RightToLeft);
    cbAllowMatch->setChecked(true);
    cbAllowMatch->hide();
    m_anchors.place(cbAllowMatch, {311, 12, 123, 17}, akTop | akRight);

    btAbout = makeButton(this, "About", QStyle::SP_MessageBoxInformation);
    btAbout->hide();
    m_anchors.place(btAbout, {345, 7, 89, 25}, akTop | akRight);

    btnBuild = makeButton(this, "Build", QStyle::SP_CustomBase);
    m_anchors.place(btnBuild, {8, 207, 75, 25}, akLeft | akBottom);

    btnPlots = makeButton(this, "Plots", QStyle::SP_CustomBase);
    m_anchors.place(btnPlots, plotsRect, akLeft | akTop);

    StaticText1 = makeLabel(this, QStringLiteral("SWR"), font());
    StaticText1->hide();
    m_anchors.place(StaticText1, {QPoint(89, 200), StaticText1->size()}, akLeft | akBottom);

    tbSWRNu = new QSlider(Qt::Horizontal, this);
    tbSWRNu->setRange(0, 100);
    tbSWRNu->setValue(DefaultTrackBarPosition);
    tbSWRNu->setTickPosition(QSlider::NoTicks);
    tbSWRNu->hide();
    m_anchors.place(tbSWRNu, {89, 208, 178, 22}, akLeft | akRight | akBottom);

    StaticText2 = makeLabel(this, QString::fromUtf8("\u03B7"), font());
    StaticText2->hide();
    m_anchors.place(StaticText2, {QPoint(257, 200), StaticText2->size()}, akRight | akBottom);

    btnSetup = makeButton(this, "Options", QStyle::SP_FileDialogDetailedView);
    m_anchors.place(btnSetup, {273, 207, 75, 25}, akRight | akBottom);
    btnOpt = makeButton(this, "Optimize", QStyle::SP_MediaPlay);
    m_anchors.place(btnOpt, {359, 207, 75, 25}, akRight | akBottom);
    btnMeasure = makeButton(this, "Measure", QStyle::SP_CustomBase);
    m_anchors.place(btnMeasure, measureRect, akLeft | akTop);
    btnAntenna = new QPushButton(QString::fromUtf8("Antenna\u2026"), this);
    btnAntenna->setToolTip(QStringLiteral("A wire antenna's load computed from a model"));
    m_anchors.place(btnAntenna, antennaRect, akLeft | akTop);
    antennaEngine = NecProcessEngine();

    pbTank = new SchematicView(this);
    m_anchors.place(pbTank, {SchematicLeft, 244, 305, SchematicView::DesignHeight},
                    akLeft | akBottom);

    BitBtn2 = makeButton(this, "Load", QStyle::SP_DialogOpenButton);
    m_anchors.place(BitBtn2, {8, 411, 75, 25}, akLeft | akBottom);
    BitBtn1 = makeButton(this, "Save", QStyle::SP_DialogSaveButton);
    m_anchors.place(BitBtn1, {96, 411, 75, 25}, akLeft | akBottom);
    lbMeasured = new ElidedLabel(this);
    lbMeasured->setForegroundRole(QPalette::PlaceholderText);
    lbMeasured->hide();
    // Between the schematic and the bottom row, right of "Save": the row itself holds "Tuner"
    // there, and a schematic of many elements reaches under "Parts".
    m_anchors.place(lbMeasured, {180, 397, 254, 14}, akLeft | akRight | akBottom);

    // In the top row, which the alternatives leave free while a run lasts. The window is
    // disabled then, and the note must still read as a warning.
    lbLimitsNote = new QLabel(this);
    lbLimitsNote->setWordWrap(true);
    QPalette warning = lbLimitsNote->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        warning.setColor(group, QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    lbLimitsNote->setPalette(warning);
    lbLimitsNote->hide();
    m_anchors.place(lbLimitsNote, topRowNoteRect, akLeft | akTop);

    // It shows only after a "Thorough" run.
    cbAlternatives = new AlternativesBox(this);
    cbAlternatives->setChoose([this](TLCNetwork network) {
        m_session->setNetwork(std::move(network), {QStringLiteral("Pick alternative")});
    });
    cbAlternatives->setOnShowHide([this] {
        // The box takes the note's place; the next run puts the note up again if need be.
        if (cbAlternatives->isVisibleTo(this))
            lbLimitsNote->hide();
        fitWidth();
    });
    m_anchors.place(cbAlternatives, {topRowNoteRect.x(), 8, topRowNoteRect.width(), 24},
                    akLeft | akTop);

    connect(cbAllowMatch, &QCheckBox::toggled, this, Guarded([this] { cbAllowMatchClick(); }));
    connect(btnSetup, &QPushButton::clicked, this, Guarded([this] { btnSetupClick(); }));

    // In the top row: the button row below has no room left at the window's narrowest.
    btnParts = makeButton(this, "Parts", QStyle::SP_CustomBase);
    // Bottom right: the top row holds the alternatives of a "Thorough" run, the button row is
    // full at the smallest width.
    m_anchors.place(btnParts, {359, 411, 75, 25}, akRight | akBottom);
    connect(btnParts, &QPushButton::clicked, this, Guarded([this] { btnPartsClick(); }));
    connect(btAbout, &QPushButton::clicked, this, Guarded([this] { btAboutClick(); }));

    // In the top row: the bottom row beside "Parts" is full at the smallest width, and the
    // track bar takes the row of "Build" whenever a lossy model is on.
    btnTuner = makeButton(this, "Tuner", QStyle::SP_CustomBase);
    m_anchors.place(btnTuner, tunerRect, akLeft | akBottom);
    connect(btnTuner, &QPushButton::clicked, this, Guarded([this] { btnTunerClick(); }));

    // Top right, where the top row has room beside the alternatives.
    btnFeedLine = new QPushButton(QString::fromUtf8("Feed line\u2026"), this);
    // Beside "Parts", under "Options": the top right corner is the About box's.
    m_anchors.place(btnFeedLine, {273, 411, 75, 25}, akRight | akBottom);
    connect(btnFeedLine, &QPushButton::clicked, this, Guarded([this] { btnFeedLineClick(); }));

    PopupMenu3 = CreateTopologyMenu(this);
    connect(btnBuild, &QPushButton::clicked, this, Guarded([this] { btnBuildClick(); }));
    connect(PopupMenu3, &QMenu::triggered, this,
            Guarded([this](QAction* item) { btnBuildMatchClick(item); }));
    connect(edGoal, &QLineEdit::returnPressed, this, Guarded([this] { edGoalKeyDown(); }));
    connect(btnOpt, &QPushButton::clicked, this, Guarded([this] { btnOptClick(); }));
    connect(btnMeasure, &QPushButton::clicked, this, Guarded([this] { btnMeasureClick(); }));
    connect(btnAntenna, &QPushButton::clicked, this, Guarded([this] { btnAntennaClick(); }));
    connect(btnPlots, &QPushButton::clicked, this, Guarded([this] { btnPlotsClick(); }));
}

void TMatchForm::btnMeasureClick() {
    MeasureLoadCurve(*m_session, this);
}

void TMatchForm::btnAntennaClick() {
    AntennaModelLoadCurve(*m_session, this, antennaEngine);
}

void TMatchForm::btnSetupClick() {
    ExecuteMatchSetup(*m_session, this);
}

void TMatchForm::btnPlotsClick() {
    const bool firstTime = !m_plots;
    if (firstTime) {
        m_plots = new ResponseWindow(*m_session, tvMatchPoints->selectionModel());
        KeepEnabledDuringProgress(*m_plots);
        shareHistoryKeys(*m_plots);
    }
    ShowCompanion(*m_plots, *this, firstTime, m_parts);
}

ResponseWindow* TMatchForm::plotsWindow() const {
    return m_plots;
}

void TMatchForm::btnPartsClick() {
    const bool firstTime = !m_parts;
    if (firstTime) {
        m_parts = new PartsWindow(*m_session);
        shareHistoryKeys(*m_parts);
    }
    ShowCompanion(*m_parts, *this, firstTime, m_plots);
}

void TMatchForm::btnTunerClick() {
    const bool firstTime = !m_tuner;
    if (firstTime) {
        m_tuner = new TunerWindow(*m_session);
        shareHistoryKeys(*m_tuner);
    }
    ShowCompanion(*m_tuner, *this, firstTime, m_parts ? static_cast<QWidget*>(m_parts) : m_plots);
}

void TMatchForm::btnFeedLineClick() {
    TLCNetwork network = m_session->network();
    if (ExecuteFeedLine(this, network))
        m_session->setNetwork(std::move(network), {QStringLiteral("Feed line")});
}

void TMatchForm::btAboutClick() {
    ShowAbout("Korvane", this);
}

void TMatchForm::createPointList() {
    tvMatchPoints = new MatchPointView(this);
    m_pointModel = new MatchPointModel(*m_session, this);
    tvMatchPoints->setModel(m_pointModel);
    connect(edGoal, &QLineEdit::textChanged, m_session,
            Guarded([this](const QString& text) { m_session->setGoal(text.toStdString()); }));
    connect(m_session, &DesignSession::changed, this, [this] { showDesign(); });
    connect(m_session, &DesignSession::networkSet, this, [this] { showNetwork(); });
    connect(m_session, &DesignSession::highlightChanged, this,
            [this] { pbTank->setHighlighted(m_session->highlightedElement()); });
    // The weight is saved with the design, so moving the track bar changes it.
    connect(
        tbSWRNu, &QSlider::valueChanged, this, Guarded([this](int position) {
            TComponentSettings s = m_session->settings();
            s.SwrWeight = SwrWeightFromTrackBar(position);
            m_session->setSettings(s, {QStringLiteral("Change SWR weight"), StepMerge::SwrWeight});
        }));
    m_anchors.place(tvMatchPoints, listRect, akLeft | akTop | akRight | akBottom);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setFont(font()); // a popup window does not inherit the window's font
    miAdd2 = PopupMenu2->addAction(QStringLiteral("Add"));
    miEdit1 = PopupMenu2->addAction(QStringLiteral("Edit"));
    miDelete2 = PopupMenu2->addAction(QStringLiteral("Delete"));
    miClear1 = PopupMenu2->addAction(QStringLiteral("Clear"));
    PopupMenu2->addSeparator();
    Sort1 = PopupMenu2->addAction(QStringLiteral("Sort"));

    connect(miAdd2, &QAction::triggered, this, Guarded([this] { miAdd2Click(); }));
    connect(miEdit1, &QAction::triggered, this, Guarded([this] { miEdit1Click(); }));
    connect(miDelete2, &QAction::triggered, this, Guarded([this] { miDelete2Click(); }));
    connect(miClear1, &QAction::triggered, this, Guarded([this] { miClear1Click(); }));
    connect(Sort1, &QAction::triggered, this, Guarded([this] { Sort1Click(); }));
    connect(tvMatchPoints, &QWidget::customContextMenuRequested, this, Guarded([this](QPoint pos) {
                PopupMenu2Popup(pos);
                PopupMenu2->popup(tvMatchPoints->viewport()->mapToGlobal(pos));
            }));
    connect(tvMatchPoints, &MatchPointView::doubleClickedAt, this,
            Guarded([this](QPoint pos) { tvMatchPointsDblClick(pos); }));
}

void TMatchForm::NetworkChanged() {
    m_session->setNetwork(MatchNetwork, NoStep);
}

void TMatchForm::showNetwork() {
    const int schematicWidth = schematic::SizeFor(static_cast<int>(MatchNetwork.size())).width();
    pbTank->resize(schematicWidth, pbTank->height());
    pbTank->update();
    fitWidth();
    if (cbAllowMatch->isChecked() && FEnableMatch)
        FEnableMatch(true);
}

void TMatchForm::showDesign() {
    // A lossy line shows the efficiency as a lossy part model does.
    ApplyLossModelVisibility(tbSWRNu, StaticText1, StaticText2, tvMatchPoints,
                             static_cast<int>(PointColumn::Efficiency));
    // The fields show the session's values; setting them is no edit of the user's.
    if (const QString goal = QString::fromStdString(m_session->goalText());
        edGoal->text() != goal) {
        const QSignalBlocker quiet(edGoal);
        edGoal->setText(goal);
    }
    {
        const QSignalBlocker quiet(tbSWRNu);
        tbSWRNu->setValue(TrackBarFromSwrWeight(m_session->settings().SwrWeight));
    }
    showMeasuredSource();
    // Mended options take the note away; a run puts it up again if need be.
    if (lbLimitsNote->isVisible())
        showLimitsNote(QString::fromStdString(OptimizerLimitsNote(m_session->settings())));
    // A "Thorough" run's networks match the loads it ran on, no others.
    cbAlternatives->withdrawUnless(MatchPoints);
}

void TMatchForm::showMeasuredSource() {
    const LoadCurve* curve = m_session->measuredCurve();
    lbMeasured->setVisible(curve != nullptr);
    if (!curve)
        return;
    const QString source = QString::fromStdString(curve->source);
    // A computed curve is no measurement: the label says so, and what was computed.
    if (const AntennaModel* model = m_session->antennaModel()) {
        lbMeasured->setFullText(QStringLiteral("Load: model, ") +
                                QString::fromStdString(TemplateSummary(model->antenna)));
        return;
    }
    lbMeasured->setFullText(source.isEmpty() ? QStringLiteral("Measured curve")
                                             : QStringLiteral("Measured: ") + source);
}

void TMatchForm::showLimitsNote(const QString& note) {
    lbLimitsNote->setText(note);
    lbLimitsNote->setToolTip(note);
    lbLimitsNote->setVisible(!note.isEmpty() && !cbAlternatives->isVisibleTo(this));
    fitWidth();
}

void TMatchForm::fitWidth() {
    // The window grows until the schematic reaches its right border, and while the top row
    // holds the alternatives or the note, until they clear "About".
    int clientWidth = std::max(SchematicLeft + pbTank->width(), DesignClientWidth);
    if (cbAlternatives->isVisibleTo(this) || lbLimitsNote->isVisibleTo(this)) {
        // "About" in the program, "Auto apply match" in a host: each keeps its distance from
        // the right border, whatever the width now.
        for (const QWidget* right :
             {static_cast<QWidget*>(btAbout), static_cast<QWidget*>(cbAllowMatch)})
            if (right->isVisibleTo(this))
                clientWidth = std::max(clientWidth, topRowNoteRect.x() + topRowNoteRect.width() +
                                                        6 + width() - right->x());
    }
    resize(clientWidth, height());
    // A companion opened beside the window moves with its right edge rather than be covered.
    if (m_plots)
        KeepBeside(*m_plots, *this);
    if (m_parts)
        KeepBeside(*m_parts, *this);
    if (m_tuner)
        KeepBeside(*m_tuner, *this);
}

void TMatchForm::SetEnableMatch(TEnableMatch handler) {
    FEnableMatch = std::move(handler);
    cbAllowMatch->setVisible(static_cast<bool>(FEnableMatch));
}

void TMatchForm::AllowMatch() {
    cbAllowMatch->setChecked(true);
}

void TMatchForm::AddMatchPoint(std::int32_t freq, const TRectComplex& z) {
    TMatchPoint point;
    point.freq = freq;
    point.z = z;
    std::vector<TMatchPoint> points = MatchPoints;
    points.push_back(point);
    changePoints(std::move(points), m_session->marks(), QStringLiteral("Add point"));
}

void TMatchForm::changePoints(std::vector<TMatchPoint> points, std::vector<bool> marks,
                              const QString& step) {
    m_session->setPoints(std::move(points), std::move(marks), {step});
}

void TMatchForm::FormShow() {
    if (!m_mainWindow)
        return;
    btAbout->show();
    m_mainTitle = QStringLiteral("Tessal Complex Korvane");
    updateTitle();
}

void TMatchForm::updateTitle() {
    if (m_session->fileName().isEmpty() && !m_session->isModified()) {
        setWindowTitle(m_mainTitle);
        return;
    }
    setWindowTitle(m_mainTitle + QStringLiteral(" - ") + m_session->displayName() +
                   (m_session->isModified() ? QStringLiteral("*") : QString()));
}

bool TMatchForm::mayDiscardDesign() {
    if (!m_session->isModified())
        return true;
    const QString question = QStringLiteral("Save changes to %1?").arg(m_session->displayName());
    switch (Prompts().askSaveChanges(this, question)) {
    case SaveChoice::Save: {
        bool saved = false;
        // A save that fails keeps the work: the error is shown and the caller goes no further.
        RunGuarded([&] { saved = saveDesign(false); });
        return saved;
    }
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void TMatchForm::FormClose() {
    if (FEnableMatch)
        FEnableMatch(false);
}

void TMatchForm::cbAllowMatchClick() {
    if (FEnableMatch)
        FEnableMatch(cbAllowMatch->isChecked());
}

void TMatchForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TMatchForm::closeEvent(QCloseEvent* event) {
    // The window is disabled while a run lasts, but its frame's close box still works: closing
    // would end the program and lose the design. Stop is the way out of a run.
    if (OptimizationRunning()) {
        event->ignore();
        return;
    }
    bool keep = false;
    RunGuarded([&] { keep = !mayDiscardDesign(); });
    if (keep) {
        event->ignore();
        return;
    }
    RunGuarded([this] { FormClose(); });
    event->accept();
}

void TMatchForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_anchors.apply(size());
}

int TMatchForm::pointAtVtpp() const {
    const int row = tvMatchPoints->rowAt(vtpp.y());
    return row >= 0 && row < static_cast<int>(MatchPoints.size()) ? row : -1;
}

void TMatchForm::PopupMenu2Popup(QPoint pos) {
    vtpp = pos;
    const bool onRow = tvMatchPoints->rowAt(vtpp.y()) >= 0;
    miDelete2->setEnabled(onRow);
    miEdit1->setEnabled(miDelete2->isEnabled());
}

void TMatchForm::miAdd2Click() {
    TMatchPoint point;
    if (!EditMatchPoint(point, false))
        return;
    std::vector<TMatchPoint> points = MatchPoints;
    points.push_back(point);
    changePoints(std::move(points), m_session->marks(), QStringLiteral("Add point"));
}

void TMatchForm::miEdit1Click() {
    const int row = pointAtVtpp();
    if (row < 0)
        return;
    TMatchPoint point = MatchPoints[static_cast<std::size_t>(row)];
    if (!EditMatchPoint(point, true) || row >= static_cast<int>(MatchPoints.size()))
        return;
    std::vector<TMatchPoint> points = MatchPoints;
    points[static_cast<std::size_t>(row)] = point;
    changePoints(std::move(points), m_session->marks(), QStringLiteral("Edit point"));
}

void TMatchForm::tvMatchPointsDblClick(QPoint pos) {
    vtpp = pos;
    miEdit1Click();
}

void TMatchForm::miDelete2Click() {
    deletePoint(pointAtVtpp());
}

void TMatchForm::deletePoint(int row) {
    if (row < 0 || row >= static_cast<int>(MatchPoints.size()))
        return;
    std::vector<TMatchPoint> points = MatchPoints;
    points.erase(points.begin() + row);
    // The marks belong to the rows: the last row's goes, whichever point moved.
    std::vector<bool> marks = m_session->marks();
    marks.resize(points.size());
    changePoints(std::move(points), std::move(marks), QStringLiteral("Delete point"));
}

void TMatchForm::miClear1Click() {
    if (MatchPoints.empty() || !Prompts().confirm(this, QStringLiteral("Delete all points?")))
        return;
    changePoints({}, {}, QStringLiteral("Clear points"));
}

void TMatchForm::Sort1Click() {
    if (MatchPoints.size() < 2)
        return;
    std::vector<TMatchPoint> points = MatchPoints;
    QuickSortMatchPoints(points);
    // The marks stay with their rows, as the list's check boxes do.
    changePoints(std::move(points), m_session->marks(), QStringLiteral("Sort points"));
}

void TMatchForm::btnBuildClick() {
    PopupBelow(*PopupMenu3, *btnBuild);
}

void TMatchForm::btnBuildMatchClick(QAction* Sender) {
    if (!Sender)
        return;
    if (std::optional<TLCNetwork> network = TopologyNetwork(*m_session, Sender->data().toInt()))
        m_session->setNetwork(std::move(*network), {QStringLiteral("Build ") + Sender->text()});
}

void TMatchForm::edGoalKeyDown() {
    // Enter only confirms the goal, which the list already shows: a network tuned over many
    // points is worth more than whatever one point's L-section would give, so it stays as it is.
    m_pointModel->refresh();
}

void TMatchForm::btnOptClick() {
    // The whole run is one step, however many networks it showed on the way and however it
    // ended; a press that changed nothing makes none.
    const StepName step{QStringLiteral("Optimize")};
    try {
        RunOptimization(*this);
    } catch (...) {
        m_session->recordStep(step);
        throw;
    }
    m_session->recordStep(step);
}
