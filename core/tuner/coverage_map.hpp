// Which loads a tuner can match at one frequency: a grid over the Smith chart, normalised to
// the goal resistance, out to |Γ| = 0.99, with at each load whether the tuner matches it
// (exactly for a continuous tuner, within its target for a relay tuner), the loss of its best
// setting and the peak capacitor voltage at the chosen power. The grid is spread over the
// caller's workers; the cache recomputes only what a change makes stale.
#pragma once

#include "best_setting.hpp"
#include "core/model/worker_pool.hpp"

#include <span>
#include <stop_token>
#include <string>
#include <vector>

// The map's edge on the chart.
inline constexpr double CoverageEdgeGamma = 0.99;

struct TCoverageRequest {
    double freq = 14e6;
    int grid = 60; // cells along each side of the square around the chart
    double r0 = 50;
    double powerW = 100;

    friend bool operator==(const TCoverageRequest&, const TCoverageRequest&) = default;
};

struct TCoverageCell {
    double gammaRe = 0, gammaIm = 0; // the load's reflection against r0
    TRectComplex load;
    bool inside = false; // within CoverageEdgeGamma; the figures are filled in only then
    bool matched = false;
    double swr = 0;
    double lossDb = 0;
    double cVPeak = 0; // the highest of the tuner's capacitors
};

struct TCoverageMap {
    TCoverageRequest request;
    // grid × grid cells, row by row from Γ = −0.99 − j0.99, the cell centres' Γ evenly spaced.
    std::vector<TCoverageCell> cells;
    bool stopped = false; // the stop request came first; the cells are incomplete

    const TCoverageCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(request.grid) +
                     static_cast<std::size_t>(column)];
    }
};

// The Γ of the centre of cell index k (0 to grid − 1) along one side.
double CoverageCellGamma(int grid, int k);

// A design's load to mark on a map: its reflection against the map's goal where the tuner sees
// it, and whether it is one the map is for.
struct TCoverageLoad {
    TRectComplex gamma;
    double freqHz = 0;
    bool atMapFrequency = false; // within 2 % of the map's frequency
};

// The loads of `points` as the tuner sees them: through `feedLine` when it sits at the shack
// end, else at the antenna. The window and korvane-cli mark the same loads.
std::vector<TCoverageLoad> CoverageLoads(std::span<const TMatchPoint> points,
                                         std::span<const TLCItem> feedLine, bool atShack,
                                         const TCoverageRequest& request);

// The cell a reflection falls in, or null beyond the map's edge (|Γ| above CoverageEdgeGamma).
const TCoverageCell* CoverageCellOf(const TCoverageMap& map, const TRectComplex& gamma);

// The map of the tuner at the request's frequency. Throws AppError for a grid below 2 or above
// 1000, or a frequency, goal or power that is not above 0.
TCoverageMap CoverageMap(const TTuner& tuner, const TCoverageRequest& request, WorkerPool& pool,
                         std::stop_token stop = {});

// The map for a window that follows the wheel: the last map is kept with what it was made of;
// the same tuner and request give it back, a change of power alone rescales its voltages
// (loss and SWR do not depend on the power), anything else makes a new one.
class CoverageMapCache {
public:
    const TCoverageMap& get(const TTuner& tuner, const TCoverageRequest& request, WorkerPool& pool,
                            std::stop_token stop = {});
    // How many maps were computed, for the window's tests and a status line.
    int computed() const { return m_computed; }

private:
    TTuner m_tuner;
    TCoverageMap m_map;
    bool m_valid = false;
    int m_computed = 0;
};

// The map as delimited text, one line per cell inside the edge; the header is exactly
// gamma_re;gamma_im;load_r_ohm;load_x_ohm;matched;swr;loss_db.
std::string CoverageCsvHeader();
std::string CoverageCsvRow(const TCoverageCell& cell);
