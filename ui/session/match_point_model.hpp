// The match point list's model. It holds no point data: every cell is computed from the
// window's points, the current network, the settings and the goal text each time the view
// asks for it, so a repaint is how results come up to date. Only the check marks live here,
// and they belong to row positions, not to points.
#pragma once

#include "core/model/elements.hpp"

#include <QAbstractTableModel>
#include <QRgb>

#include <functional>
#include <span>
#include <string>
#include <vector>

// The tint of a cell whose value no real load can have; the row's tooltip says why.
inline constexpr QRgb ImpossibleValueTint = 0xFFFFD0D0;

class MatchPointModel : public QAbstractTableModel {
    Q_OBJECT

public:
    MatchPointModel(const std::vector<TMatchPoint>& points, std::function<std::string()> goalText,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The list's row count. New rows start checked; removing rows drops the last rows'
    // marks, whichever points moved.
    void setRowCount(int count);
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // Every visible cell is recomputed at the next paint.
    void refresh();

private:
    const std::vector<TMatchPoint>& m_points;
    std::function<std::string()> m_goalText;
    std::vector<bool> m_checked; // one per row position
};

// Sorts by frequency, ascending, with the in-place quicksort the list has always used: the
// pivot is the middle element, the smaller part is sorted by recursion and the larger one in
// the same call, so the depth stays logarithmic. Equal frequencies may end in any order.
void QuickSortMatchPoints(std::span<TMatchPoint> points);
