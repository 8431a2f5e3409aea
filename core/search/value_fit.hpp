// The value fit of a "Thorough" run: one ladder shape's element values fitted by
// Levenberg-Marquardt on the reflection coefficients at the match points (values on a
// logarithmic scale), and, short of the goal, a smooth stand-in for the worst point that moves
// the values towards the best worst SWR. One Fitter per worker, sized once per run, so that a fit
// allocates nothing.
#pragma once

#include "optimizer.hpp"
#include "shape_enumeration.hpp"
#include "stress_limits.hpp"

#include "core/model/elements.hpp"
#include "core/model/walk_derivatives.hpp"

#include <complex>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

// The fit's plan entry: a shape, and where its values start.
struct FitTask {
    std::uint32_t shape;
    bool fromInput; // the input's own values (the tuned start), else a random draw
    std::uint64_t seed;
};

struct FitResult {
    bool done = false; // false: skipped or cut short
    std::exception_ptr fault;
    TMatchCost cost{};      // MatchCost of the fitted network
    double overLimit = 0;   // TStressStanding::overLimit of the fitted network
    double tolerantSwr = 0; // TolerantSwrEstimate, at the goal with tolerant networks preferred
    std::int64_t evaluations = 0;
    std::vector<double> values; // of every element, in order
};

// Asked between two iterations of a fit whether it is still wanted; true abandons it. It refers
// to the caller's check without owning or copying it, so that handing it over allocates nothing.
class AbandonCheck {
public:
    template <class Check>
    AbandonCheck(const Check& check) // NOLINT(google-explicit-constructor): a view, like a span
        : m_check(&check), m_call([](const void* c) { return (*static_cast<const Check*>(c))(); }) {
    }
    bool operator()() const { return m_call(m_check); }

private:
    const void* m_check;
    bool (*m_call)(const void*);
};

// The value range of one kind: sorted, since limits given the wrong way round still bound the
// values from both sides.
struct ValueRange {
    double lo = 0, hi = 0;
    double lnLo = 0, lnHi = 0;
    bool variable = false; // false: no positive range, the value stays at hi

    static ValueRange of(double a, double b);
};

// The most values one fit varies: the fit's matrices grow with their square. A shape with more
// free elements fits the ones nearest the transmitter and leaves the others at their start.
inline constexpr std::size_t MaxFittedValues = 32;

// How a fit takes the slopes of its residuals: from the walk's own derivatives, or by forward
// differences (one walk per value), which the benchmark measures the first against.
enum class FitDerivatives { Exact, ForwardDifferences };

// What one worker fits with.
class Fitter {
public:
    // feedLine: the locked lines every shape starts with (FeedLineLength of the input). The
    // settings must outlive the fitter.
    Fitter(std::span<const TMatchPoint> points, double r0, const TComponentSettings& settings,
           std::size_t longest, bool lossy, std::span<const TLCItem> feedLine,
           FitDerivatives derivatives = FitDerivatives::Exact);

    // Fits the values of `shape` and fills `out`; false when `abandon` said so first. A fit
    // that ends short of the goal goes on to lower its worst point, at length only when that
    // first comes within polishBelow.
    bool fit(const LadderShape& shape, const TLCNetwork& input, const FitTask& task,
             double polishBelow, const AbandonCheck& abandon, FitResult& out);

    // The residuals the fit takes its next step from, with `shape`'s free values set to
    // exp(logValues) (as many as the fit varies, in network order) and, with `minimax`, the
    // smooth maximum's residuals at the given scale and power; and their slopes on the log-values
    // into `jacobian`, one column of residuals per value. What the tests check the derivatives
    // with; evaluation faults travel out.
    void slopesAt(const LadderShape& shape, std::span<const double> logValues, bool minimax,
                  double scale, unsigned power, std::vector<double>& r,
                  std::vector<double>& slopes);
    std::size_t residualCount() const { return m_residualCount; }

private:
    // Levenberg-Marquardt from m_x on the residuals of the current measure, for at most
    // `iterations`; leaves the network at the values reached and returns their cost, or nothing
    // when `abandon` said so first.
    std::optional<double> descend(std::size_t m, const AbandonCheck& abandon, int iterations);
    void apply(const double* x);
    // The reflection coefficient against r0 at every point, as real and imaginary part, and
    // with a lossy model half the weighted loss, which near the goal weighs as MatchCost's
    // loss term does against the SWR (SWR = 1 + 2|reflection| there). Returns their squares'
    // sum. Evaluation faults travel out.
    double residuals(double* r);
    // With stress limits: per point and element of the ladder, the weighted excess of its
    // figure over its limit, 0 within it; added to the residuals from r on.
    void stressResiduals(std::size_t point, const TRectComplex& zin, double* r);
    // At the goal, with tolerant networks preferred: the estimated SWR with 5 % parts into out.
    void judge(FitResult& out);
    // The slopes of the residuals m_r at m_x on the logarithms: the walk's derivatives, or
    // forward differences (backwards at the upper limit) when they are asked for; false when
    // `abandon` said so first.
    bool jacobian(std::size_t m, const AbandonCheck& abandon);
    void exactJacobian(std::size_t m);
    // The stress penalties' slopes at one point into m_jacobian, where they count.
    void stressSlopes(std::size_t point, std::size_t m, std::complex<double> zin,
                      std::span<const std::complex<double>> dz);
    void normalEquations(std::size_t m);
    // (JᵀJ + λ·diag(JᵀJ)) δ = -Jᵀr by Cholesky; false when the matrix is not positive.
    bool solve(std::size_t m, double lambda);

    std::span<const TMatchPoint> m_points;
    // Of m_points, as the walk over all of them takes them: through the feed line, if any.
    std::vector<TRectComplex> m_loads;
    std::vector<double> m_feedEfficiency; // of the feed line at each point, 1 without loss
    std::size_t m_feed = 0;               // the feed line's elements at the start of m_net
    bool m_ladderLoses = true;            // what stands in front of the feed line loses power
    std::vector<double> m_freqs;
    std::vector<std::optional<TRectComplex>> m_z;
    double m_r0;
    const TComponentSettings& m_settings;
    bool m_lossy;
    double m_lossWeight;
    bool m_checkOften = false; // an evaluation of this fit's residuals is long
    ValueRange m_ranges[3];
    std::size_t m_residualCount = 0;
    TStressLimits m_limits;
    bool m_limited = false;       // a stress limit is set
    std::size_t m_stressBase = 0; // the first stress residual
    std::size_t m_longest = 0;    // stress residuals per point
    std::int64_t* m_evaluations = nullptr;
    TLCNetwork m_net;
    std::vector<std::size_t> m_free;
    std::vector<double> m_x, m_xTrial, m_xKeep, m_lo, m_hi, m_g, m_delta;
    bool m_minimax = false; // the residuals are the smooth maximum's, else the reflections
    double m_invScale2 = 1; // 1 / the squared reflection the smooth maximum is measured against
    unsigned m_quarterPower = 1; // and a quarter of its power
    std::vector<double> m_r, m_rTrial, m_rStep;
    std::vector<double> m_jacobian, m_normal, m_factor, m_inverseDiagonal;
    FitDerivatives m_derivatives;
    std::vector<TWalkStep> m_steps;
    std::vector<std::complex<double>> m_dz;
    std::vector<double> m_dLnEfficiency;
    // An element's chain matrix from its load side to its input side, its slope on ln(value),
    // and the node (V, I) before it, for the stress penalties' slopes.
    struct ChainStep {
        std::complex<double> a, b, c, d, da, db, dc, dd, ze, v, i;
    };
    std::vector<ChainStep> m_chain;
};
