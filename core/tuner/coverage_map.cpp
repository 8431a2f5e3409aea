/*
 * Sweeps a square grid of reflections, turns each one inside the chart's edge into a load
 * impedance, and records how well the tuner copes with it. CoverageMap lays out the cells first,
 * then the pool's workers fill them row by row, a relay tuner from banks shared read-only, any
 * other through BestTunerSetting. The cache sits in front and decides whether a map can be reused,
 * rescaled or must be recomputed. The remaining functions write cells as text and place a design's
 * own loads on the grid.
 */
#include "coverage_map.hpp"

#include "relay_search.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>

namespace {

// The load of reflection g against r0: Z = r0·(1 + Γ)/(1 − Γ).
TRectComplex loadOf(double gr, double gi, double r0) {
    // Called only for cells inside the edge, so d is at least 0.01² and R stays above 0. Γ = 0.5
    // with r0 = 50 gives d = 0.25 and R = 50·0.75/0.25 = 150 ohm.
    const double d = (1 - gr) * (1 - gr) + gi * gi;
    return {r0 * (1 - gr * gr - gi * gi) / d, r0 * 2 * gi / d};
}

void fillCell(TCoverageCell& cell, const TTuner& tuner, const TTunerJob& job,
              const RelayBanks* banks, double freq) {
    try {
        if (banks) {
            const TRelayChoice c = BestRelayChoice(*banks, cell.load, job.r0);
            cell.matched = c.matched;
            cell.swr = SwrOfReflection(c.gamma, 0);
            // A loss of 1 would take the logarithm of 0, so it becomes an infinite loss instead.
            cell.lossDb = c.loss < 1 ? -10 * std::log10(1 - c.loss) : HUGE_VAL;
            // The relay search works out its voltage for 1 W, hence the square root of the power.
            cell.cVPeak = c.cVPeak * std::sqrt(job.powerW);
            return;
        }
        const TTunerResult r =
            BestTunerSetting(tuner, job, {static_cast<std::int32_t>(std::llround(freq)), cell.load},
                             TFamilyStart::ClosedForm);
        cell.matched = r.matched;
        cell.swr = r.swr;
        cell.lossDb = r.lossDb;
        cell.cVPeak = std::max(r.c1VPeak, r.c2VPeak);
    } catch (const AppError&) {
        // A load whose evaluation faults counts as one the tuner cannot match.
        cell.matched = false;
        cell.swr = HUGE_VAL;
        cell.lossDb = HUGE_VAL;
    }
}

} // namespace

double CoverageCellGamma(int grid, int k) {
    // The half puts Γ at the cell's centre: with grid 60, k = 0 gives −0.9735 and k = 59 gives
    // +0.9735.
    return CoverageEdgeGamma * (2.0 * (k + 0.5) / grid - 1.0);
}

TCoverageMap CoverageMap(const TTuner& tuner, const TCoverageRequest& request, WorkerPool& pool,
                         std::stop_token stop) {
    if (request.grid < 2 || request.grid > 1000)
        throw AppError("A coverage map's grid is 2 to 1000 cells a side, not " +
                       std::to_string(request.grid));
    // Written as !(x > 0) so that a NaN is refused too.
    if (!(request.freq > 0) || !(request.r0 > 0) || !(request.powerW > 0))
        throw AppError("A coverage map needs a frequency, a goal and a power above 0");
    TCoverageMap map;
    map.request = request;
    const int n = request.grid;
    map.cells.resize(static_cast<std::size_t>(n) * n);
    // Rows run along the imaginary part and columns along the real part; CoverageCellOf relies on
    // the same order.
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            TCoverageCell& c =
                map.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                          static_cast<std::size_t>(col)];
            c.gammaRe = CoverageCellGamma(n, col);
            c.gammaIm = CoverageCellGamma(n, row);
            c.inside = std::hypot(c.gammaRe, c.gammaIm) <= CoverageEdgeGamma;
            if (c.inside)
                c.load = loadOf(c.gammaRe, c.gammaIm, request.r0);
        }
    const TTunerJob job{{}, TTunerPlace::Shack, request.r0, request.powerW};
    // A relay tuner's banks at this frequency, worked out once for every load.
    std::optional<RelayBanks> banks;
    if (tuner.relay())
        banks.emplace(tuner, request.freq);
    // The frequency a continuous tuner is searched at: a match point's whole hertz.
    const double freq = std::round(request.freq);
    // Each row writes only its own cells, so the workers need no lock. A stop is noticed between
    // rows: a row already begun is finished.
    pool.run(static_cast<std::size_t>(n), [&](std::size_t row, unsigned) {
        if (stop.stop_requested())
            return;
        for (int col = 0; col < n; ++col) {
            TCoverageCell& c = map.cells[row * static_cast<std::size_t>(n) + col];
            if (c.inside)
                fillCell(c, tuner, job, banks ? &*banks : nullptr, freq);
        }
    });
    map.stopped = stop.stop_requested();
    return map;
}

const TCoverageMap& CoverageMapCache::get(const TTuner& tuner, const TCoverageRequest& request,
                                          WorkerPool& pool, std::stop_token stop) {
    if (m_valid && tuner == m_tuner && request == m_map.request)
        return m_map;
    TCoverageRequest samePower = request;
    // With the cached power put in, the comparison below tests everything but the power.
    samePower.powerW = m_map.request.powerW;
    if (m_valid && tuner == m_tuner && samePower == m_map.request) {
        // The voltages go with the square root of the power; nothing else moves.
        const double scale = std::sqrt(request.powerW / m_map.request.powerW);
        // Going from 100 W to 400 W doubles each voltage. The stored request must take the new
        // power as well, or the next rescale would start from the wrong one.
        for (TCoverageCell& c : m_map.cells)
            c.cVPeak *= scale;
        m_map.request.powerW = request.powerW;
        return m_map;
    }
    m_map = CoverageMap(tuner, request, pool, stop);
    m_tuner = tuner;
    // A stopped map is still returned, but the next call computes afresh. If CoverageMap throws,
    // the previous map and its tuner stay in place.
    m_valid = !m_map.stopped;
    ++m_computed;
    return m_map;
}

std::string CoverageCsvHeader() {
    return "gamma_re;gamma_im;load_r_ohm;load_x_ohm;matched;swr;loss_db";
}

// The fields must keep the header's order. Whether the cell is inside the edge is not checked
// here; that is left to the caller.
std::string CoverageCsvRow(const TCoverageCell& c) {
    return FloatToStr(c.gammaRe) + ';' + FloatToStr(c.gammaIm) + ';' + FloatToStr(c.load.Re) + ';' +
           FloatToStr(c.load.Im) + ';' + (c.matched ? "1" : "0") + ';' + FloatToStr(c.swr) + ';' +
           FloatToStr(c.lossDb);
}

std::vector<TCoverageLoad> CoverageLoads(std::span<const TMatchPoint> points,
                                         std::span<const TLCItem> feedLine, bool atShack,
                                         const TCoverageRequest& request) {
    std::vector<TCoverageLoad> loads;
    loads.reserve(points.size());
    for (const TMatchPoint& p : points) {
        const TRectComplex z =
            atShack && !feedLine.empty() ? FeedLineInputImpedance(p.z, feedLine, p.freq) : p.z;
        const std::complex<double> zc(z.Re, z.Im);
        const std::complex<double> g = (zc - request.r0) / (zc + request.r0);
        const auto freq = static_cast<double>(p.freq);
        // At 14 MHz the 2 % window reaches 280 kHz to either side.
        loads.push_back(
            {{g.real(), g.imag()}, freq, std::fabs(freq - request.freq) <= 0.02 * request.freq});
    }
    return loads;
}

const TCoverageCell* CoverageCellOf(const TCoverageMap& map, const TRectComplex& gamma) {
    // The negated test turns away a NaN as well, before it could reach the conversion to int.
    if (!(std::hypot(gamma.Re, gamma.Im) <= CoverageEdgeGamma))
        return nullptr;
    const int n = map.request.grid;
    const auto cell = [n](double g) {
        // Inverts CoverageCellGamma: with n = 60, −0.9735 gives 0.5 and so cell 0. Γ = 0.99 gives
        // 60, which the clamp brings back to 59.
        const int k = static_cast<int>(std::floor((g / CoverageEdgeGamma + 1) * n / 2));
        return std::clamp(k, 0, n - 1);
    };
    // The cell may have inside false although Γ is within the edge: 0.7 + j0.7 on a grid of 60
    // falls in cell 51 both ways, whose centre lies beyond it.
    return &map.at(cell(gamma.Im), cell(gamma.Re));
}
