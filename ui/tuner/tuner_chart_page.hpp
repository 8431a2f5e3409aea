// The settings chart printed for the tuner's front panel: the tuner, then for each load the
// dials and values of its best setting, SWR, the loss in dB and in watts and what a builder
// must be told (no match, a capacitor above its rating); with a feed line, the shack against the
// feed point. The Tuner window's "Print chart…" and korvane-cli tuner -o CHART.pdf both write it.
#pragma once

#include "ui/print/page_flow.hpp"

#include "core/tuner/tuner_chart.hpp"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <span>

struct TunerChartPageInputs {
    QString designName; // as the sheet shows it; empty: no design (loads given by hand)
    QDate date;
    TTuner tuner;
    TTunerPlace place = TTunerPlace::Shack;
    bool feedLine = false; // whether the rows went through a feed line
    double powerW = 100;
    double r0 = 50;
    std::span<const TTunerResult> rows;
    std::span<const TTunerPlacementRow> placements; // empty: not compared
    print::Paper paper = print::Paper::A4;
};

// The chart as PDF bytes.
QByteArray TunerChartPdf(const TunerChartPageInputs& in);

// Writes the chart to fileName, replacing an existing file only once the new one is complete.
// Throws FileError.
void WriteTunerChartPdf(const QString& fileName, const TunerChartPageInputs& in);
