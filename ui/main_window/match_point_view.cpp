#include "match_point_view.hpp"

#include "core/model/point_cells.hpp"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {

constexpr int ColumnWidths[PointColumnCount] = {50, 80, 80, 50, 80, 50};
constexpr int FirstMovableColumn = static_cast<int>(PointColumn::Swr);
constexpr int HeaderHeight = 24;
constexpr int RowHeight = 18;

// Lets a drag start only on a movable section and puts back any move that would carry a
// movable section in front of the fixed ones.
class MatchPointHeader : public QHeaderView {
public:
    explicit MatchPointHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        connect(this, &QHeaderView::sectionMoved, this,
                [this](int, int from, int to) { keepFixedSections(from, to); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int logical = logicalIndexAt(event->position().toPoint());
        setSectionsMovable(logical >= FirstMovableColumn);
        QHeaderView::mousePressEvent(event);
    }

private:
    void keepFixedSections(int from, int to) {
        if (m_reverting || to >= FirstMovableColumn)
            return;
        m_reverting = true;
        moveSection(to, from);
        m_reverting = false;
    }

    bool m_reverting = false;
};

} // namespace

MatchPointView::MatchPointView(QWidget* parent) : QTableView(parent) {
    auto* header = new MatchPointHeader(this);
    setHorizontalHeader(header);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setFixedHeight(HeaderHeight);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab and Shift+Tab leave the list for the window's next control; the arrow keys move
    // between rows.
    setTabKeyNavigation(false);
}

void MatchPointView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    for (int c = 0; c < PointColumnCount; ++c)
        horizontalHeader()->resizeSection(c, ColumnWidths[c]);
    setEfficiencyColumnVisible(false);
}

void MatchPointView::setEfficiencyColumnVisible(bool visible) {
    setColumnHidden(static_cast<int>(PointColumn::Efficiency), !visible);
}

bool MatchPointView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect cell = visualRect(index);
    QString text;
    if (index.isValid()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = cell;
        // What the cell would need to show its text whole, check box and margins included.
        if (itemDelegateForIndex(index)->sizeHint(option, index).width() > cell.width())
            text = index.data(Qt::DisplayRole).toString();
        // Why the row's load cannot be real, below the cell's text when that shows too.
        const QString why = index.data(Qt::ToolTipRole).toString();
        if (!why.isEmpty())
            text = text.isEmpty() ? why : text + QLatin1Char('\n') + why;
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, viewport(), cell);
    }
    return true;
}

void MatchPointView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClickedAt(event->position().toPoint());
}
