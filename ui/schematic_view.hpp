// The schematic of the matching network (the paint box pbTank of the main window). Its width
// follows the network (set by the window's refresh); its height stays 153 pixels.
#pragma once

#include <QWidget>

class SchematicView : public QWidget {
    Q_OBJECT

public:
    static constexpr int DesignHeight = 153;

    explicit SchematicView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
