#include "response_content.hpp"

#include "core/asbuilt/as_built_fit.hpp"
#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/model/point_figures.hpp"
#include "core/response/design_sweep.hpp"

#include <algorithm>

namespace {

QString mhz(double freq) {
    return QString::fromStdString(FormatFloat("#0.00", freq / 1e6));
}

} // namespace

QString BandLabel(const LoadCurve& band) {
    const std::size_t n = band.samples.size();
    const QString count =
        QString::number(n) + (n == 1 ? QStringLiteral(" point") : QStringLiteral(" points"));
    if (band.minFreq() == band.maxFreq())
        return mhz(band.minFreq()) + QStringLiteral(" MHz, ") + count;
    return mhz(band.minFreq()) + QString::fromUtf8("\u2013") + mhz(band.maxFreq()) +
           QStringLiteral(" MHz, ") + count;
}

QString BoundLabelText(const BandBound& bound) {
    if (!bound.known())
        return {};
    return QStringLiteral(", best possible SWR ") +
           QString::fromStdString(FormatFloat("#0.00", bound.swr)) +
           QStringLiteral(" for a lossless network");
}

QString BoundToolTip(const BandBound& bound) {
    if (!bound.known())
        return QStringLiteral("No bound known: ") + QString::fromStdString(bound.noBound);
    QString basis;
    switch (bound.basis) {
    case BoundBasis::Load:
        break;
    case BoundBasis::ThroughFeedLine:
        basis = QStringLiteral(" as the feed line presents it");
        break;
    case BoundBasis::FeedPointBehindLosslessLine:
        basis = QStringLiteral(" at the feed point, which the lossless feed line only adds to: "
                               "through the line the load fits no RLC");
        break;
    }
    const bool linear =
        bound.fit.model == RlcModel::SeriesLinearR || bound.fit.model == RlcModel::ParallelLinearR;
    const auto ohms = [&](double freq) {
        return QString::fromStdString(FormatFloat("#0.0", FittedR(bound.fit, freq)));
    };
    // The model's R changes over the band, and so does its Q: the bound takes the lowest.
    const QString spread =
        linear ? QStringLiteral(", with R linear in frequency from %1 to %2 \u03a9 and Q where "
                                "it is lowest")
                     .arg(ohms(bound.from), ohms(bound.to))
               : QString();
    const bool series =
        bound.fit.model == RlcModel::Series || bound.fit.model == RlcModel::SeriesLinearR;
    return QStringLiteral("No lossless network holds a lower SWR over the whole band (the "
                          "Bode\u2013Fano limit of a %1 RLC of Q %2 fitted to the load%3%4)")
        .arg(series ? QStringLiteral("series") : QStringLiteral("parallel"),
             QString::fromStdString(FormatFloat("#0.0", bound.q)), basis, spread);
}

std::vector<RangeChoice> RangeChoices(std::span<const TMatchPoint> points,
                                      const LoadCurve* measured, std::span<const TLCItem> network) {
    std::vector<RangeChoice> choices;
    const std::vector<LoadCurve> bands = MatchPointBands(points);
    const std::vector<BandBound> bounds = BandBounds(points, measured, network);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const QString label = BandLabel(bands[i]);
        choices.push_back({RangeChoice::Kind::Band, label + BoundLabelText(bounds[i]), label,
                           BoundToolTip(bounds[i]), bands[i].minFreq(), bands[i].maxFreq()});
    }
    const auto plain = [](RangeChoice::Kind kind, const QString& label, double from, double to) {
        return RangeChoice{kind, label, label, {}, from, to};
    };
    if (bands.size() > 1)
        choices.push_back(plain(RangeChoice::Kind::AllBands, QStringLiteral("All bands"),
                                bands.front().minFreq(), bands.back().maxFreq()));
    if (measured && !measured->empty())
        choices.push_back(plain(RangeChoice::Kind::MeasuredCurve,
                                QStringLiteral("Whole measured curve"), measured->minFreq(),
                                measured->maxFreq()));
    RangeChoice custom = plain(RangeChoice::Kind::Custom, QStringLiteral("Custom"), 3.5e6, 3.8e6);
    if (!choices.empty()) {
        custom.from = choices.back().from;
        custom.to = choices.back().to;
    }
    choices.push_back(custom);
    return choices;
}

std::size_t DefaultRangeChoice(const std::vector<RangeChoice>& choices) {
    for (RangeChoice::Kind kind :
         {RangeChoice::Kind::MeasuredCurve, RangeChoice::Kind::AllBands, RangeChoice::Kind::Band})
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i].kind == kind)
                return i;
    return choices.empty() ? 0 : choices.size() - 1;
}

std::vector<double> RangeFrequencies(const RangeChoice& choice, std::span<const TMatchPoint> points,
                                     int count) {
    if (choice.kind == RangeChoice::Kind::AllBands)
        return BandsGrid(MatchPointBands(points), count);
    return choice.from == choice.to ? std::vector<double>{choice.from}
                                    : LinearGrid(choice.from, choice.to, count);
}

std::vector<SwrBoundLevel> BoundLevels(std::span<const BandBound> bounds, double from, double to) {
    std::vector<SwrBoundLevel> levels;
    for (const BandBound& b : bounds)
        if (b.known() && b.to >= from && b.from <= to)
            levels.push_back({std::max(b.from, from), std::min(b.to, to), b.swr});
    return levels;
}

std::vector<SweepPoint> SweepDesign(const ResponseInputs& in, std::span<const double> freqs) {
    return SweepDesign(in.network, in.points, in.measured, freqs, in.r0, in.settings,
                       SweepGaps::Breaks);
}

std::vector<SweepPoint> AsBuiltTrace(const LoadCurve& asBuilt, double from, double to, double r0) {
    std::vector<SweepPoint> trace;
    const std::vector<LoadSample>& samples = asBuilt.samples;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const LoadSample& s = samples[i];
        if (s.freq < from || s.freq > to)
            continue;
        if (!trace.empty() && IsCurveGap(samples, i))
            trace.push_back({(samples[i - 1].freq + s.freq) / 2, {}, {}, {}, {}, {}});
        SweepPoint p;
        p.freq = s.freq;
        p.zin = s.z;
        p.swr = CalcSwr(s.z, r0, 0);
        trace.push_back(p);
    }
    return trace;
}

QString AsBuiltStatus(const ResponseInputs& in) {
    if (!in.measured)
        return QStringLiteral("as built: no measured load to predict it with");
    BuiltBox box;
    box.network.assign(in.network.begin(), in.network.end());
    const std::optional<SwrDifference> d =
        LargestSwrDifference(box, *in.measured, *in.asBuilt, in.r0, in.settings);
    if (!d)
        return QStringLiteral("as built: no sample within the measured load");
    return QStringLiteral("as built: largest SWR difference %1 at %2 kHz")
        .arg(QString::number(d->worst, 'f', 2), QString::number(d->freq / 1e3, 'g', 10));
}

ResponseContent ComputeResponse(const ResponseInputs& in, double from, double to,
                                std::span<const double> freqs) {
    ResponseContent c;
    std::vector<SweepPoint> sweep = SweepDesign(in, freqs);

    c.smith.r0 = in.r0;
    c.smith.settings = in.settings;
    c.smith.network.assign(in.network.begin(), in.network.end());
    c.smith.selectedRow = in.selectedRow;
    c.swr.r0 = in.r0;
    c.swr.from = from;
    c.swr.to = to;
    c.swr.measured = in.measured != nullptr;
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        const TMatchPoint& p = in.points[i];
        if (p.freq < from || p.freq > to)
            continue;
        // As in the list: a point whose evaluation faults shows nothing.
        const TPointFigures f = PointFigures(p, in.network, in.r0, in.settings, false);
        if (!f.swr)
            continue;
        c.swr.markers.push_back({double(p.freq), *f.swr});
        if (i < in.checked.size() && in.checked[i]) {
            try {
                c.smith.paths.push_back({static_cast<int>(i),
                                         ElementPath(p.z, in.network, p.freq, in.r0, in.settings)});
            } catch (const AppError&) {
            }
        }
    }
    c.swr.boundLevels = BoundLevels(BandBounds(in.points, in.measured, in.network), from, to);
    c.smith.sweep = sweep;
    c.swr.sweep = std::move(sweep);
    if (in.asBuilt) {
        c.smith.asBuilt = AsBuiltTrace(*in.asBuilt, from, to, in.r0);
        c.swr.asBuilt = c.smith.asBuilt;
    }
    return c;
}
