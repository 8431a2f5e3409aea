// The "Build" button's menu of ready-made networks (PopupMenu3) and the command behind its
// items: the two L-sections for the first checked point and the three fixed ladder shapes.
#pragma once

class QMenu;
class QWidget;
class TMatchForm;

// The menu with its five items, top to bottom "LPF", "HPF", "Classic Pi", "2 stage Pi" and
// "2 stage HPF"; each item's data holds its tag (TTopologyTag), its object name is LPF1, HPF1,
// ClassicPi1, N2stagePi1 or N2stageHPF1.
QMenu* CreateTopologyMenu(QWidget* parent);

// Opens the menu with its top-left corner at the button's bottom-left corner.
void PopupBelow(QMenu& menu, const QWidget& button);

// Replaces MatchNetwork by the network of topology `tag` and refreshes the window. With no
// match points nothing changes and nothing is refreshed. A goal that is not a whole number
// (L-sections only) or a fault in the L-section leaves the network as it was and travels out.
void BuildTopologyNetwork(TMatchForm& form, int tag);
