// The main window: the goal field, the match point list, the schematic and the command
// buttons. It shows the design session and wires each control to the piece that does the work:
// a command sends the user's intent to the session, and the window follows the session's
// changed(). NetworkChanged is the refresh after a change of MatchNetwork.
#pragma once

#include "anchor_layout.hpp"
#include "ui/app/elided_label.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/session/undo_commands.hpp"

#include "core/files/design_file.hpp"
#include "core/model/elements.hpp"
#include "core/nec/nec_compute.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class AlternativesBox;
class DesignSession;
class PartsWindow;
class MatchPointModel;
class MatchPointView;
class ResponseWindow;
class TunerWindow;
class SchematicEditor;
class SchematicView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;

// The host program's callback; "assigned" means non-empty.
using TEnableMatch = std::function<void(bool Enable)>;

class TMatchForm : public QWidget {
    Q_OBJECT

    // First: the points below refer to the session's.
    DesignSession* const m_session;

public:
    // The designed client area. The outer sizes the window is given with include a frame of
    // 16 × 39 pixels around it (458 × 483 is the smallest outer size).
    static constexpr int DesignClientWidth = 442;
    static constexpr int DesignClientHeight = 444;
    static constexpr int FrameWidth = 16;
    static constexpr int FrameHeight = 39;
    static constexpr int MinOuterWidth = DesignClientWidth + FrameWidth;

    // As the application's main window it shows "About" and the program's caption; a host
    // program that embeds it as a secondary window passes false.
    explicit TMatchForm(bool mainWindow = true, QWidget* parent = nullptr);
    ~TMatchForm() override;

    // The refresh after a change of MatchNetwork made outside the session: the session takes
    // the network, and the window follows as after every change of it: sizes the schematic (74
    // per element plus 40) and the window, repaints both, recomputes the list and notifies the
    // host.
    void NetworkChanged();

    // Host interface.
    const TEnableMatch& EnableMatch() const { return FEnableMatch; }
    void SetEnableMatch(TEnableMatch handler);
    void AllowMatch();
    void AddMatchPoint(std::int32_t freq, const TRectComplex& z);

    // The window's outer width: its client width plus the frame.
    int OuterWidth() const { return width() + FrameWidth; }

    MatchPointModel& pointModel() const { return *m_pointModel; }
    // The design, which this window and the others show and change.
    DesignSession& session() const { return *m_session; }
    // The "Parts" window once it has been opened, else null.
    PartsWindow* partsWindow() const { return m_parts; }
    // The "Tuner" window once it has been opened, else null.
    TunerWindow* tunerWindow() const { return m_tuner; }

    // Saves the design to its file, or under a name the Save dialog asks for when there is
    // none or askName is set. True when the design was saved as a network file: a picture or
    // the points as CSV leave it unsaved.
    bool saveDesign(bool askName);
    // Before unsaved work would be replaced or closed: asks "Save changes to <name>?". True
    // when nothing changed, after Discard and after a Save that succeeded.
    bool mayDiscardDesign();

    // The match points in list order, the session's: row i of the list shows MatchPoints[i].
    const std::vector<TMatchPoint>& MatchPoints;
    // Element of MatchNetwork on which the schematic's menu was last opened.
    std::int32_t PopupIdx = 0;
    // Last popup or double-click position on the list, in the list's client coordinates.
    QPoint vtpp;

    QLabel* Label2;
    QLineEdit* edGoal;
    QLabel* Label5;
    QCheckBox* cbAllowMatch;
    QPushButton* btAbout;
    MatchPointView* tvMatchPoints;
    QPushButton* btnBuild;
    QPushButton* btnPlots;
    QLabel* StaticText1;
    QSlider* tbSWRNu;
    QLabel* StaticText2;
    QPushButton* btnSetup;
    QPushButton* btnOpt;
    QPushButton* btnMeasure; // "Measure": the analyzer's sweep into the design
    QPushButton* btnAntenna; // "Antenna…": a wire model's load computed by NEC-2
    // The engine "Antenna…" runs: nec2c in the program, a stand-in in tests.
    NecEngine antennaEngine;
    SchematicView* pbTank;
    QPushButton* BitBtn2;     // Load
    QPushButton* BitBtn1;     // Save
    QPushButton* btnTuner;    // "Tuner": the settings chart of the tuner the user owns
    QPushButton* btnParts;    // "Parts": standard values, stress and tolerance yield
    QPushButton* btnFeedLine; // "Feed line…": the line between the network and the antenna
    // The last "Thorough" run's networks of other shapes at the goal; hidden without them.
    AlternativesBox* cbAlternatives;
    // Names the file the session's measured curve came from; hidden without a curve.
    ElidedLabel* lbMeasured;
    // Shown from the start of a run whose options keep it from tuning (a minimum above its
    // maximum, a Q of 0) until the options are mended or the next run starts.
    QLabel* lbLimitsNote;
    void showLimitsNote(const QString& note);

    // "Undo <step>" and "Redo <step>", in both popup menus and on the keys.
    QAction* miUndo;
    QAction* miRedo;
    // The keys without a menu: Ctrl+O, Ctrl+S, Ctrl+Shift+S, Insert, Delete, Ctrl+Return, F1.
    QAction* acLoad;
    QAction* acSave;
    QAction* acSaveAs;
    QAction* acAddPoint;
    QAction* acDelete;
    QAction* acOptimize;
    QAction* acAbout;

    QMenu* PopupMenu2;
    QAction* miAdd2;
    QAction* miEdit1;
    QAction* miDelete2;
    QAction* miClear1;
    QAction* Sort1;

    // The topology menu of "Build"; its items carry their tags as data.
    QMenu* PopupMenu3;

    // The list's popup menu and commands.
    void PopupMenu2Popup(QPoint pos);
    void miAdd2Click();
    void miEdit1Click();
    void miDelete2Click();
    void miClear1Click();
    void Sort1Click();
    void tvMatchPointsDblClick(QPoint pos);
    void btnSetupClick();
    void btnPartsClick();
    void btnTunerClick();
    void btnFeedLineClick();
    void btAboutClick();
    // Opens the one response window, or brings it to the front.
    void btnPlotsClick();
    // The response window once "Plots" has opened it, else null.
    ResponseWindow* plotsWindow() const;

    // The schematic: its element pictures, its popup menu (opened on element PopupIdx) and
    // the editing gestures (schematic_commands.cpp, which hands them to the SchematicEditor).
    const ElementPictures& ImageList1 = ElementPictures::standard();
    QMenu* PopupMenu1;
    QMenu* Add1;
    QAction* First1;
    QAction* Last1;
    QAction* Insert1;
    QAction* Editvalue1;
    QAction* miDelete;
    QAction* Erase1;
    QAction* N3;
    QAction* miSeries;
    QAction* miParallel;
    QAction* N1;
    QAction* miTypL;
    QAction* miTypC;
    QAction* N2;
    QAction* miLocked;
    // Sets PopupIdx and the marks for a menu opened at pos (pbTank's coordinates); false
    // when no menu opens. On an empty network only "First" and "Last" are enabled.
    bool PopupMenu1Popup(QPoint pos);
    void First1Click();
    void Last1Click();
    void Insert1Click();
    void Editvalue1Click();
    void miDeleteClick();
    void Erase1Click();
    void miSeriesClick();
    void miParallelClick();
    void miTypLClick();
    void miTypCClick();
    void miLockedClick();
    void pbTankDblClick(QPoint pos);
    void FormMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, QPoint MousePos,
                        bool& Handled);
    // One wheel notch on element `element`, from the wheel or the schematic's keys: the value
    // steps, the list is recomputed and the step merges with the notches before it. False when
    // the value would not stay above zero, and nothing changes.
    bool tuneElement(int element, int wheelDelta);
    // The gestures' rules applied to the session.
    SchematicEditor& schematicEditor() const { return *m_editor; }

    // Designs on disk (design_file_commands.cpp): the network file or, with CSV, the match
    // points as delimited text; the "Save" and "Load" buttons with their dialogs.
    FileDialogOptions FileSaveDialog1;
    FileDialogOptions FileOpenDialog1;
    void SaveToFile(const QString& FileName, bool CSV);
    // What the network file saves besides the network and the points: the goal, the settings
    // (with the track bar's weight), the measured curve and the keys of a newer program that the
    // loaded file held.
    TDesignOptions designOptions() const;
    // The options of a new design: a file without options loads with these.
    static TDesignOptions DefaultDesignOptions();
    void LoadFromFile(const QString& FileName);
    // The schematic as a PNG picture of pbTank's current size.
    void SaveSchematicPicture(const QString& FileName);
    void BitBtn1Click();
    void BitBtn2Click();
    // A file named on the command line or dropped on the window: a design is loaded, a
    // measurement opens the import dialog (open_file.cpp).
    void OpenFile(const QString& FileName);

    // Topologies and the optimizer.
    void btnBuildClick();
    // Builds the item's topology; without an item nothing.
    void btnBuildMatchClick(QAction* Sender);
    // Enter in the goal field: recomputes the list against the goal, and leaves the network.
    void edGoalKeyDown();
    void btnOptClick();
    // Runs the measure dialog (ui/measure).
    void btnMeasureClick();
    // Runs the antenna model dialog (ui/antenna).
    void btnAntennaClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createPointList();
    void FormShow();
    void FormClose();
    void cbAllowMatchClick();
    // Follows the session's network: the schematic's width and the window's, and a host that
    // applies matches is told.
    void showNetwork();
    // Follows every change of the session: the widgets that show its values, the visibility of
    // the loss model's controls, the notes.
    void showDesign();
    void showMeasuredSource();
    // The width the schematic and the top row need; moves the companions along.
    void fitWidth();
    // The point index of the row at vtpp, or -1 when there is no point there.
    int pointAtVtpp() const;
    void createSchematicCommands();
    void createFileCommands();
    void createShortcuts();
    // The design's one history answers its keys in `window` (this one or a companion) as in
    // this one; see keyboard_commands.cpp.
    void shareHistoryKeys(QWidget& window);
    // "Tessal Complex Korvane - <file>*" while a change is not saved.
    void updateTitle();
    // Delete: the selected point when the list has the focus, otherwise the schematic's element
    // last clicked when the schematic has it.
    void deleteFocused();
    void deletePoint(int row);
    void FormCreate();
    // Points and marks after a command of the list, as one step named `step`.
    void changePoints(std::vector<TMatchPoint> points, std::vector<bool> marks,
                      const QString& step);

    bool m_mainWindow;
    TEnableMatch FEnableMatch;
    AnchorLayout m_anchors;
    MatchPointModel* m_pointModel = nullptr;
    SchematicEditor* m_editor = nullptr;
    QPointer<ResponseWindow> m_plots;
    PartsWindow* m_parts = nullptr;
    TunerWindow* m_tuner = nullptr;
    QString m_mainTitle;
};

// The application's main window, once created.
extern TMatchForm* MatchForm;
