// A small drawing of an antenna model's wires: the side view (along the wire, height up, the
// ground as a line) and the top view, each scaled to fit its half, the source marked.
#pragma once

#include "core/nec/nec_deck.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class AntennaDrawing : public QWidget {
    Q_OBJECT

public:
    explicit AntennaDrawing(QWidget* parent = nullptr);

    // The wires to draw; without a model, `why` is drawn in their place.
    void setModel(const NecModel& model);
    void setProblem(const QString& why);

    const std::optional<NecModel>& model() const { return m_model; }
    const QString& problem() const { return m_problem; }

    QSize sizeHint() const override { return {360, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<NecModel> m_model;
    QString m_problem;
};
