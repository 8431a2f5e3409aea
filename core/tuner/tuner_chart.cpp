/*
 * Builds the list of loads for a chart, runs BestTunerSetting on each, and writes the results as
 * semicolon-separated rows, warnings and a summary of the SWR. TunerChartLoads gives the loads
 * that TunerChart or CompareTunerPlacements turns into rows, and the text functions then work on
 * those rows alone, without searching again. Each header function and its row function list the
 * same columns separately, so a column added, moved or dropped in one must be changed in the
 * other.
 */
#include "tuner_chart.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/response/load_curve.hpp"
#include "core/response/sweep.hpp"

#include <algorithm>
#include <cmath>

std::vector<TMatchPoint> TunerChartLoads(std::span<const TMatchPoint> points,
                                         std::span<const bool> checked, double stepHz) {
    // The negated comparison refuses NaN along with zero and negative steps; infinity needs its
    // own test.
    if (!(stepHz > 0) || !std::isfinite(stepHz))
        throw AppError("A chart's step must be more than 0 Hz");
    std::vector<TMatchPoint> chosen;
    // When a non-empty checked is shorter than points, the points past its end count as unchecked.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (checked.empty() || (i < checked.size() && checked[i]))
            chosen.push_back(points[i]);
    const std::vector<LoadCurve> bands = MatchPointBands(chosen);
    // Counted in floating point before any load is made, so a tiny step is refused without
    // overflowing an integer or filling memory. A band of 7.0 to 7.2 MHz at 50 kHz counts 144 -
    // 140 + 1 = 5 steps; the limit applies to the sum over all bands.
    double steps = 0;
    for (const LoadCurve& band : bands)
        steps += std::floor(band.maxFreq() / stepHz) - std::ceil(band.minFreq() / stepHz) + 1;
    if (steps > MaxTunerChartSteps)
        throw AppError("A step of " + FloatToStr(stepHz) + " Hz makes more than " +
                       FloatToStr(MaxTunerChartSteps) + " rows");
    std::vector<TMatchPoint> loads;
    for (const LoadCurve& band : bands) {
        LoadInterpolator at(band.samples, true);
        std::vector<TMatchPoint> inBand;
        for (const LoadSample& s : band.samples)
            inBand.push_back({static_cast<std::int32_t>(s.freq), s.z});
        // The first multiple inside the band: from 7.01 MHz at 50 kHz, 140.2 rounds up to 141,
        // which is 7.05 MHz.
        const auto first = static_cast<long long>(std::ceil(band.minFreq() / stepHz));
        for (long long k = first; static_cast<double>(k) * stepHz <= band.maxFreq(); ++k) {
            // Multiplying by k instead of adding stepHz each time keeps rounding errors from
            // building up along the band.
            const double f = static_cast<double>(k) * stepHz;
            const bool onPoint = std::any_of(band.samples.begin(), band.samples.end(),
                                             [&](const LoadSample& s) { return s.freq == f; });
            // The point is already in inBand with its own load, so an interpolated one would give
            // a second row at its frequency.
            if (onPoint)
                continue;
            // A step for which the interpolator has no value gets no row.
            if (const auto z = at.at(f))
                inBand.push_back({static_cast<std::int32_t>(std::llround(f)), *z});
        }
        // The band's points went in ahead of its steps, so they have to be merged by frequency.
        // Only the band is sorted; the order of the whole list rests on the order of the bands.
        std::sort(inBand.begin(), inBand.end(),
                  [](const TMatchPoint& a, const TMatchPoint& b) { return a.freq < b.freq; });
        loads.insert(loads.end(), inBand.begin(), inBand.end());
    }
    return loads;
}

std::vector<TTunerResult> TunerChart(const TTuner& tuner, const TTunerJob& job,
                                     std::span<const TMatchPoint> loads) {
    std::vector<TTunerResult> rows;
    rows.reserve(loads.size());
    for (const TMatchPoint& load : loads)
        rows.push_back(BestTunerSetting(tuner, job, load));
    return rows;
}

// The job is taken by value because its place is overwritten for both searches of each load;
// whatever place the caller set has no effect.
std::vector<TTunerPlacementRow> CompareTunerPlacements(const TTuner& tuner, TTunerJob job,
                                                       std::span<const TMatchPoint> loads) {
    std::vector<TTunerPlacementRow> rows;
    for (const TMatchPoint& load : loads) {
        TTunerPlacementRow row;
        job.place = TTunerPlace::Shack;
        row.shack = BestTunerSetting(tuner, job, load);
        job.place = TTunerPlace::Antenna;
        row.antenna = BestTunerSetting(tuner, job, load);
        rows.push_back(std::move(row));
    }
    return rows;
}

TTunerPlace BetterTunerPlace(const TTunerPlacementRow& row) {
    const TTunerResult& s = row.shack;
    const TTunerResult& a = row.antenna;
    // A match at one place alone decides, whatever the losses: a matched shack with 3 dB of total
    // loss beats an unmatched antenna with 1 dB.
    if (s.matched != a.matched)
        return s.matched ? TTunerPlace::Shack : TTunerPlace::Antenna;
    // Both comparisons from here on are strict, so equal figures fall to the shack, in SWR as well
    // as in loss.
    if (!s.matched)
        return a.swr < s.swr ? TTunerPlace::Antenna : TTunerPlace::Shack;
    return a.totalLossDb < s.totalLossDb ? TTunerPlace::Antenna : TTunerPlace::Shack;
}

std::string TunerPlacementHeader() {
    // Three load columns, five for each place and the verdict make 14, in the order
    // TunerPlacementCsvRow writes them.
    std::string h = "freq_hz;load_r_ohm;load_x_ohm";
    for (const char* place : {"shack_", "antenna_"})
        for (const char* column :
             {"matched", "loss_db", "line_loss_db", "total_loss_db", "line_vpeak"})
            h += std::string(";") + place + column;
    return h + ";better";
}

std::string TunerPlacementCsvRow(const TTunerPlacementRow& row) {
    // The load is read from the shack result; CompareTunerPlacements fills both results of a row
    // from one load.
    std::string text = std::to_string(row.shack.load.freq) + ';' + FloatToStr(row.shack.load.z.Re) +
                       ';' + FloatToStr(row.shack.load.z.Im);
    for (const TTunerResult* r : {&row.shack, &row.antenna})
        text += std::string(";") + (r->matched ? "1" : "0") + ';' + FloatToStr(r->lossDb) + ';' +
                FloatToStr(r->lineLossDb) + ';' + FloatToStr(r->totalLossDb) + ';' +
                FloatToStr(r->lineVPeak);
    return text + (BetterTunerPlace(row) == TTunerPlace::Shack ? ";shack" : ";antenna");
}

std::string TunerChartHeader() {
    return "freq_hz;load_r_ohm;load_x_ohm;matched;swr;loss_db;c1_f;l_h;c2_f;c_side;c1_dial;"
           "l_dial;c2_dial;c1_vpeak;c2_vpeak;l_irms;line_loss_db;total_loss_db";
}

std::string TunerChartHeader(const TTuner& tuner) {
    return TunerChartHeader() + (tuner.relay() ? ";l_mask;c_mask" : "");
}

TTunerRipple TunerRipple(std::span<const TTunerResult> rows) {
    TTunerRipple ripple;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double swr = rows[i].swr;
        // The first row sets both ends; otherwise the lowest would stay at its initial 0. For SWRs
        // of 1.3, 1.5, 1.1 and 1.5 the result is 1.1 and 1.5, with highestAtHz from the second
        // row, since a later equal value does not replace it.
        if (i == 0 || swr < ripple.lowestSwr)
            ripple.lowestSwr = swr;
        if (i == 0 || swr > ripple.highestSwr) {
            ripple.highestSwr = swr;
            ripple.highestAtHz = rows[i].load.freq;
        }
    }
    return ripple;
}

std::string TunerChartRow(const TTuner& tuner, const TTunerResult& r) {
    // True for a relay tuner as well, since hasC2 is false for both kinds of L.
    const bool isL = !tuner.hasC2();
    const auto num = [](double v) { return FloatToStr(v); };
    // Fields that do not apply are left empty but keep their separators, so the columns stay under
    // the header. For a relay tuner the two separators here, with the one before and the one
    // after, make three empty dial fields.
    std::string row =
        std::to_string(r.load.freq) + ';' + num(r.load.z.Re) + ';' + num(r.load.z.Im) + ';' +
        (r.matched ? "1" : "0") + ';' + num(r.swr) + ';' + num(r.lossDb) + ';' + num(r.setting.c1) +
        ';' + num(r.setting.l) + ';' + (isL ? "" : num(r.setting.c2)) + ';' +
        (isL ? (r.setting.side == TCapacitorSide::Tx ? "tx" : "ant") : "") + ';' +
        (tuner.relay() ? std::string(";;")
                       : num(r.c1Dial) + ';' + num(r.lDial) + ';' + (isL ? "" : num(r.c2Dial))) +
        ';' + num(r.c1VPeak) + ';' + (isL ? "" : num(r.c2VPeak)) + ';' + num(r.lIRms) + ';' +
        num(r.lineLossDb) + ';' + num(r.totalLossDb);
    // The masks are written as decimal numbers: relays 1 and 3 closed reads 5.
    if (tuner.relay())
        row += ';' + std::to_string(r.setting.lMask) + ';' + std::to_string(r.setting.cMask);
    return row;
}

std::vector<std::string> TunerRowWarnings(const TTuner& tuner, const TTunerResult& r) {
    const std::string at = FloatToStr(r.load.freq / 1e6) + " MHz: ";
    std::vector<std::string> out;
    // The checks are independent, so one row can give up to three warnings, and an unmatched row
    // still reports its ratings.
    if (!r.matched)
        out.push_back(at + "no match inside the ranges (SWR " + FormatFloat("#0.00", r.swr) + "; " +
                      r.limit + ")");
    const bool isL = !tuner.hasC2();
    // An L has a single capacitor, so its warning says C without a number.
    if (r.c1OverRating)
        out.push_back(at + (isL ? "C" : "C1") + " carries " + FormatFloat("#0", r.c1VPeak) +
                      " V peak, above its rating of " + FloatToStr(tuner.c1RatingV) + " V");
    if (r.c2OverRating)
        out.push_back(at + "C2 carries " + FormatFloat("#0", r.c2VPeak) +
                      " V peak, above its rating of " + FloatToStr(tuner.c2RatingV) + " V");
    return out;
}
