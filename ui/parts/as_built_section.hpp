// The Parts window's "As built" section: the design fitted to the curve measured at the built
// box's input (FitAsBuilt, as korvane-cli asbuilt), per element its design and fitted values,
// the change, the standard error and what to do on the bench, the residual, and the two ways
// back into the design, "Use fitted values" and "Tune for the built box", one step each. The
// fit of a few parts over a hundred samples takes well under a millisecond, so it runs on the
// user-interface thread at every change of the design.
#pragma once

#include "core/asbuilt/as_built_fit.hpp"

#include <QGroupBox>

#include <optional>
#include <vector>

class DesignSession;
class QLabel;
class QPushButton;
class QTableWidget;

class AsBuiltSection : public QGroupBox {
    Q_OBJECT

public:
    explicit AsBuiltSection(DesignSession& session, QWidget* parent = nullptr);

    enum Column {
        ColAdjustable,
        ColElement,
        ColDesign,
        ColFitted,
        ColChange,
        ColStderr,
        ColAction,
        ColumnCount
    };

    QTableWidget* tblFit;
    QLabel* lbResidual; // the residual, or why there is no fit
    QPushButton* btnUseFitted;
    QPushButton* btnTune;

    // Fits the session's design to its as-built curve again.
    void refresh();
    // The elements ticked as adjustable (variable capacitors, tapped coils), by index.
    std::vector<std::size_t> adjustable() const;
    void useFittedClick();
    void tuneClick();

private:
    double goal() const;

    DesignSession& m_session;
    std::optional<AsBuiltFit> m_fit;
    std::vector<bool> m_ticked; // by element, kept while the network keeps its size
};
