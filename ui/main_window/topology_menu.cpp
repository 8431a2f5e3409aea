#include "topology_menu.hpp"

#include "match_form.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/synthesis/topologies.hpp"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <memory>

QMenu* CreateTopologyMenu(QWidget* parent) {
    static const struct {
        const char* caption;
        const char* name;
        TTopologyTag tag;
    } items[] = {
        {"LPF", "LPF1", ttLpf},
        {"HPF", "HPF1", ttHpf},
        {"Classic Pi", "ClassicPi1", ttClassicPi},
        {"2 stage Pi", "N2stagePi1", ttTwoStagePi},
        {"2 stage HPF", "N2stageHPF1", ttTwoStageHpf},
    };
    auto* menu = new QMenu(parent);
    menu->setFont(parent->font()); // a popup window does not inherit the window's font
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setData(static_cast<int>(item.tag));
    }
    return menu;
}

void PopupBelow(QMenu& menu, const QWidget& button) {
    menu.popup(button.mapToGlobal(QPoint(0, button.height())));
}

void BuildTopologyNetwork(TMatchForm& form, int tag) {
    const std::size_t n = form.MatchPoints.size();
    // The core takes the marks as a span of bool, which std::vector<bool> cannot give.
    const auto checked = std::make_unique<bool[]>(n);
    for (std::size_t i = 0; i < n; ++i)
        checked[i] = form.pointModel().isChecked(static_cast<int>(i));
    std::optional<TLCNetwork> network =
        BuildTopology(tag, form.MatchPoints, std::span<const bool>(checked.get(), n),
                      form.edGoal->text().toStdString(), MatchNetwork);
    if (!network)
        return;
    MatchNetwork = std::move(*network);
    form.NetworkChanged();
}
