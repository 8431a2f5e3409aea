// The "Parts" window: what building the current design takes. A table of the elements with
// their nearest standard values and their worst-case stress at a chosen power, snap and
// retune to standard values, and the tolerance yield with its histogram. It reads the design
// from the session, recomputes on every changed() and calls the same core functions as
// korvane-cli parts, snap and tolerance, and the as-built fit (korvane-cli asbuilt).
#pragma once

#include "core/model/elements.hpp"
#include "core/parts/parts_table.hpp"
#include "core/parts/stress.hpp"
#include "core/parts/tolerance.hpp"
#include "core/parts/winding.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class AsBuiltSection;
class DesignSession;
class ElidedLabel;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class YieldHistogram;

class PartsWindow : public QWidget {
    Q_OBJECT

public:
    // The window shows the session's design and changes its network (a winding, a snap) as one
    // step of the session each.
    explicit PartsWindow(DesignSession& session, QWidget* parent = nullptr);

    // The table's columns.
    enum Column {
        ColIndex,
        ColElement,
        ColValue,
        ColStandard,
        ColCurrent,
        ColVoltage,
        ColReactive,
        ColDissipated,
        ColCore,    // per inductor the choice of its winding: a core of the table or an air coil
        ColRating,  // the capacitor's working voltage to buy
        ColWinding, // the inductor's winding or the capacitor's kind, last for its long texts
        ColumnCount
    };

    // The row of element k: the table lists the elements as the schematic draws them, from
    // the "Tx" side (the highest index) to the "Ant" side.
    int rowOfElement(std::size_t k) const;

    QDoubleSpinBox* edPower;
    QTableWidget* tblParts;
    ElidedLabel* lbStress; // which points the figures cover, or why there are none
    QPushButton* btnExport;

    // How the coils are wound: the air coils' diameter and the wire of every coil, for the
    // choices made here and for those the design has (a change rewinds them all); the sheet's
    // paper and the sheet itself. The capacitors' rating margin is one of the options.
    QDoubleSpinBox* edAirDiameter;
    QDoubleSpinBox* edWire;
    QComboBox* cbPaper;
    QComboBox* cbPages;
    QPushButton* btnBuildSheet;

    QComboBox* cbCapacitorSeries;
    QComboBox* cbInductorSeries;
    QCheckBox* cbRetune;
    QPushButton* btnSnap;
    QLabel* lbSnap;

    QDoubleSpinBox* edTolC;
    QDoubleSpinBox* edTolL;
    QComboBox* cbDistribution;
    QSpinBox* edTrials;
    QDoubleSpinBox* edSwr;
    QPushButton* btnYield;
    QLabel* lbYield;
    YieldHistogram* chYield;

    AsBuiltSection* asBuilt; // the fit to the curve measured at the built box's input

    // Recomputes the table (and the yield, once it has been run) from the session now.
    void refresh();
    // True while the yield of the latest request is being computed off the user-interface
    // thread; its result shows in lbYield and chYield when it comes.
    bool yieldPending() const { return m_yieldPending; }
    // The buttons' actions. A snap no worse than the design replaces it at once; a worse one
    // shows its figures and replaces the design only when the user asks for it.
    void snapClick();
    void yieldClick();
    void exportClick();
    void buildSheetClick();

    // The choice of element k's winding: "" for none, a core's name ("T-130-2") or "air". A
    // choice is a change of the design, kept with its inductor and saved with it.
    void setWinding(std::size_t k, const QString& choice);
    QString winding(std::size_t k) const;
    // Every element's winding choice as the core reads it.
    std::vector<TWindingChoice> windingChoices() const;

    // What hovering the table's cell tells: its notes (the stress's point, a winding's
    // warnings) and, for a Winding cell that its column cuts, the whole text before them.
    QString cellToolTip(int row, int column) const;

    // The table as the CSV export writes it: plain numbers (farads, henries, metres, amperes ...)
    // that a spreadsheet reads, at full precision.
    std::vector<std::string> tableCsvLines() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<TMatchPoint> checkedPoints() const;
    // The choice box of inductor k's winding in the table.
    QComboBox* coreBox(std::size_t k);
    double goal() const;
    // The winding a choice in the core box stands for, with the window's diameters.
    TCoilWinding windingOf(const QString& choice) const;
    // A change of the diameters: every wound coil takes them, as one step.
    void rewind();
    // A change of the power: the design's, as one step.
    void powerChanged();
    // The diameters as the design's first wound coils have them.
    void showDiameters();
    void fillTable();
    void runYield();
    // Shows the result of the request `generation`, unless a newer one has been made since.
    void showYield(std::uint64_t generation, const TToleranceResult& r, double swrThreshold);
    void showYieldError(std::uint64_t generation, const QString& message);
    // Shows what the yield's thread has handed over, if anything.
    void takeYield();
    // Recomputes once per event-loop turn however many changes arrive in it.
    void scheduleRefresh();
    // Shows the histogram, which only a result fills, or takes it away.
    void showHistogram(bool shown);
    // Refits the as-built section, shown only while the design has an as-built curve.
    void showAsBuilt();

    // The selected row's element for the schematic to mark, or none.
    void highlightSelection();

    DesignSession& m_session;
    QWidget* m_yieldBox = nullptr;      // the tolerance yield's group
    std::vector<TPartsTableRow> m_rows; // what the table shows and the export writes, by row
    // The network the last snap gave; its result text goes once the design is another.
    std::optional<TLCNetwork> m_snapNetwork;
    bool m_refreshPending = false;
    bool m_yieldShown = false;
    bool m_yieldPending = false;
    std::uint64_t m_yieldGeneration = 0; // of the latest request
    // The yield's thread hands its result over under a std::mutex, which ThreadSanitizer can
    // follow where it cannot see into Qt; the queued call that follows only wakes this window.
    struct YieldMail {
        std::uint64_t generation = 0;
        TToleranceResult result;
        std::string error; // empty when the result holds
        double swrThreshold = 0;
    };
    std::mutex m_yieldMutex;
    std::optional<YieldMail> m_yieldMail; // guarded by m_yieldMutex
    // Last: a new request, and the window's end, stop and join it before anything it uses
    // goes away.
    std::jthread m_yieldWorker;
};
