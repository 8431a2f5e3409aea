// The tuner as it stands on the desk: its circuit from Tx to Ant, and under it a knob for each
// part turned to the chosen setting's dial, with the dial's reading and the value it gives.
#pragma once

#include "core/tuner/best_setting.hpp"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

struct TunerPictureKnob {
    QString name;      // "C1", "L", "C2"
    double full = 100; // the dial's highest reading (a roller's turns, a switch's positions)
    bool stepped = false;
    std::optional<double> dial; // none: no setting chosen
    QString reading;            // "63.2", or empty
    QString value;              // "165 pF", or empty
};

struct TunerPictureContent {
    TTunerTopology topology = TTunerTopology::T;
    TCapacitorSide side = TCapacitorSide::Tx;
    std::vector<TunerPictureKnob> knobs; // in the panel's order, Tx first
};

// The picture of a tuner at a setting (none: the knobs without a pointer).
TunerPictureContent TunerPictureOf(const TTuner& tuner, const TTunerResult* result);

// Draws the picture into rect.
void DrawTunerPicture(QPainter& p, const QRectF& rect, const TunerPictureContent& content);

class TunerPicture : public QWidget {
public:
    explicit TunerPicture(QWidget* parent = nullptr);
    void setContent(TunerPictureContent content);
    const TunerPictureContent& content() const { return m_content; }
    QSize sizeHint() const override { return {460, 190}; }
    QSize minimumSizeHint() const override { return {300, 170}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TunerPictureContent m_content;
};
