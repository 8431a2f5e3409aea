// The match point list's view. Rows have one fixed height, so painting asks only for the
// visible rows however many points there are. Cells are not editable in place; the header's
// sections do nothing when clicked, and only the "SWR", "Result" and "η, %" columns can be
// dragged, among themselves. A cell whose text its column cuts shows the whole text as a
// tooltip, and a row whose load cannot be real says why.
#pragma once

#include <QTableView>

class MatchPointView : public QTableView {
    Q_OBJECT

public:
    explicit MatchPointView(QWidget* parent = nullptr);

    // Sets the model, then the designed column widths and the hidden efficiency column.
    void setModel(QAbstractItemModel* model) override;

    void setEfficiencyColumnVisible(bool visible);

signals:
    // A left double-click, in the viewport's coordinates (the list's client area).
    void doubleClickedAt(QPoint pos);

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
