// Keeps controls where their anchors say while the window is resized: an edge anchored to the
// window keeps its distance to that window edge, a control anchored to two opposite edges
// stretches, and a size that is not stretched stays whatever the control has at the moment.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using Anchors = unsigned;

class AnchorLayout {
public:
    explicit AnchorLayout(QSize designClient) : m_design(designClient) {}

    // Puts the control at its designed rectangle (in a client area of the designed size).
    void place(QWidget* control, QRect design, Anchors anchors);
    // Gives a placed control another designed rectangle, keeping its anchors, and puts it there
    // for a client area of the given size.
    void redesign(QWidget* control, QRect design, QSize client);
    // Moves and stretches every control for a client area of the given size.
    void apply(QSize client) const;

private:
    struct Item {
        QPointer<QWidget> control;
        QRect design;
        Anchors anchors;
    };
    QSize m_design;
    std::vector<Item> m_items;
};
