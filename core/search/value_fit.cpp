#include "value_fit.hpp"

#include "feed_line_fold.hpp"
#include "tolerance_estimate.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/line_physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int MaxIterations = 80;
constexpr double DerivativeStep = 1e-6; // on the natural logarithm of a value
constexpr double MaxLogStep = 2.5;      // a factor of about 12 per iteration at most
constexpr int StallWindow = 6;          // iterations over which the cost must fall ...
constexpr double StallFactor = 0.98;    // ... at least this much
// The powers of the smooth maximum, one descent each: the first reaches the neighbourhood of
// the best worst point from far, the second comes close to it (its minimum leaves two points
// whose slopes differ fivefold within 2 % of each other's reflection). Multiples of 4, so that
// the residuals are whole powers of the squared reflections.
constexpr unsigned MinimaxPowers[] = {20, 100};
static_assert(MinimaxPowers[0] % 4 == 0 && MinimaxPowers[1] % 4 == 0);
// Every fit short of the goal takes a short first minimax descent: on antennas far out of reach
// the sum of squares ends in other valleys than the worst point does, and which of a shape's
// starts ends best is only seen after this step.
constexpr int ScreenIterations = 15;
// Elements walked at points in one evaluation of the residuals beyond which a fit looks at its
// abandon check before every evaluation, not only between iterations: an iteration of a long
// network's fit takes seconds.
constexpr std::size_t CostlySteps = 4096;
// The excess over 97 % of a limit, ten times over, joins the residuals: a penalty leaves its
// minimum a little beyond where it starts to count, so it starts short of the limit; its
// square's slope is continuous there, so that Levenberg-Marquardt steps across it smoothly.
constexpr double LimitWeight = 10;
constexpr double LimitAim = 0.97;

// A keeps the limits where b does not, or keeps them as b does with a lower worst SWR.
bool judgedBetter(const TMatchCost& a, double aOver, const TMatchCost& b, double bOver) {
    if ((aOver > 0) != (bOver > 0))
        return !(aOver > 0);
    return a.worstSwr < b.worstSwr;
}

// x to the power n by squaring: the minimax residuals' powers are whole, and std::pow on every
// point was a fifth of a run's time.
double wholePower(double x, unsigned n) {
    double r = 1;
    for (; n > 0; n >>= 1) {
        if (n & 1)
            r *= x;
        x *= x;
    }
    return r;
}

} // namespace

ValueRange ValueRange::of(double a, double b) {
    ValueRange r;
    r.lo = std::min(a, b);
    r.hi = std::max(a, b);
    if (r.hi > 0) {
        r.variable = true;
        // A range that reaches down to zero is searched over six decades below its top.
        r.lnLo = std::log(r.lo > 0 ? r.lo : r.hi * 1e-6);
        r.lnHi = std::log(r.hi);
    }
    return r;
}

Fitter::Fitter(std::span<const TMatchPoint> points, double r0, const TComponentSettings& settings,
               std::size_t longest, bool lossy, std::span<const TLCItem> feedLine,
               FitDerivatives derivatives)
    : m_points(points), m_r0(r0), m_settings(settings), m_lossy(lossy),
      m_lossWeight(0.5 * settings.SwrWeight), m_derivatives(derivatives) {
    m_ranges[xtInductor] = ValueRange::of(settings.MinInductance, settings.MaxInductance);
    m_ranges[xtCapacitor] = ValueRange::of(settings.MinCapacitance, settings.MaxCapacitance);
    m_ranges[xtLine] = ValueRange::of(settings.MinLineLength, settings.MaxLineLength);
    m_residualCount = points.size() * (m_lossy ? 3 : 2);
    m_limits = StressLimits(settings);
    m_limited = m_limits.any();
    m_stressBase = m_residualCount;
    m_longest = longest;
    if (m_limited)
        m_residualCount += points.size() * longest;
    const std::size_t fitted = std::min(longest, MaxFittedValues);
    m_net.reserve(longest);
    m_free.reserve(longest);
    for (const TMatchPoint& p : points)
        m_freqs.push_back(p.freq);
    // What the feed line makes of each load is the same in every fit: it is walked once
    // here, and the fits walk only the ladder in front of it, which a line would otherwise
    // send down the careful walk at every point and step. The line's efficiency multiplies
    // the ladder's, as the power passes one and then the other.
    FeedLineFold fold = FoldFeedLine(points, feedLine, settings, lossy);
    m_loads = std::move(fold.loads);
    m_feedEfficiency = std::move(fold.efficiency);
    m_feed = fold.elements;
    m_z.resize(points.size());
    for (auto* v : {&m_x, &m_xTrial, &m_xKeep, &m_lo, &m_hi, &m_g, &m_delta, &m_inverseDiagonal})
        v->resize(fitted);
    for (auto* v : {&m_r, &m_rTrial, &m_rStep})
        v->resize(m_residualCount);
    m_jacobian.resize(m_residualCount * fitted);
    m_normal.resize(fitted * fitted);
    m_factor.resize(fitted * fitted);
    m_steps.resize(longest);
    m_dz.resize(longest);
    m_dLnEfficiency.resize(longest);
    m_chain.resize(longest);
}

bool Fitter::fit(const LadderShape& shape, const TLCNetwork& input, const FitTask& task,
                 double polishBelow, const AbandonCheck& abandon, FitResult& out) {
    out.evaluations = 0;
    m_evaluations = &out.evaluations;
    m_net.assign(shape.elements.begin(), shape.elements.end());
    // Coils and capacitors without a loss model pass all power on: the loss is then the
    // feed line's alone, the same for every value.
    m_ladderLoses = LosesPower(std::span<const TLCItem>(m_net).subspan(m_feed), m_settings);
    m_checkOften = m_net.size() * m_points.size() > CostlySteps;
    m_free.clear();
    // Beyond MaxFittedValues, the values nearest the transmitter (the end of the network) are
    // fitted and those nearer the antenna keep their start.
    std::size_t variable = 0;
    for (const TLCItem& e : m_net)
        variable += !e.locked && m_ranges[e.xtype].variable;
    std::size_t unfitted = variable > MaxFittedValues ? variable - MaxFittedValues : 0;
    TOptimizerRandom random(task.seed);
    for (std::size_t i = 0; i < m_net.size(); ++i) {
        TLCItem& e = m_net[i];
        if (e.locked)
            continue;
        const ValueRange& range = m_ranges[e.xtype];
        if (!range.variable) {
            e.value = range.hi;
            continue;
        }
        double x;
        if (task.fromInput) {
            const double v = input[i].value;
            x = v > 0 ? std::clamp(std::log(v), range.lnLo, range.lnHi) : range.lnLo;
        } else {
            x = range.lnLo + random() * (range.lnHi - range.lnLo);
        }
        if (unfitted > 0) {
            --unfitted;
            e.value = std::clamp(std::exp(x), range.lo, range.hi);
            continue;
        }
        const std::size_t k = m_free.size();
        m_free.push_back(i);
        m_lo[k] = range.lnLo;
        m_hi[k] = range.lnHi;
        m_x[k] = x;
    }
    const std::size_t m = m_free.size();
    m_minimax = false;
    if (!descend(m, abandon, MaxIterations))
        return false;
    out.cost = MatchCost(m_net, m_points, m_r0, m_settings);
    ++out.evaluations;
    out.overLimit = m_limited ? StressStanding(m_net, m_points, m_settings).overLimit() : 0;
    if (m > 0 && (out.cost.worstSwr > OptimizeGoalSwr || out.overLimit > 0) &&
        std::isfinite(out.cost.worstSwr)) {
        // Short of the goal the sum of squares trades the worst point for the easy ones;
        // a smooth stand-in for the largest reflection moves the values towards the best
        // worst point from here. m_xKeep holds the values of the lowest worst SWR so far,
        // out.cost their cost: a long descent may end above the short one it started from.
        std::copy_n(m_x.begin(), m, m_xKeep.begin());
        bool currentIsBest = true;
        TMatchCost cost2 = out.cost;
        double over2 = out.overLimit;
        for (const unsigned power : MinimaxPowers) {
            const bool first = power == MinimaxPowers[0];
            // A short descent that reached the goal is done: its scale would be no measure
            // for the long one.
            const bool polish = (cost2.worstSwr > OptimizeGoalSwr || over2 > 0) &&
                                cost2.worstSwr <= polishBelow && std::isfinite(cost2.worstSwr);
            if (!first && !polish)
                break;
            // A network at the goal that breaks a limit is measured against the goal.
            const double scale =
                std::max((cost2.worstSwr - 1) / (cost2.worstSwr + 1),
                         over2 > 0 ? (OptimizeGoalSwr - 1) / (OptimizeGoalSwr + 1) : 0.0);
            m_minimax = true;
            m_quarterPower = power / 4;
            m_invScale2 = 1 / (scale * scale);
            const std::optional<double> refined =
                descend(m, abandon, first ? ScreenIterations : MaxIterations);
            m_minimax = false;
            if (!refined)
                return false;
            cost2 = MatchCost(m_net, m_points, m_r0, m_settings);
            ++out.evaluations;
            over2 = m_limited ? StressStanding(m_net, m_points, m_settings).overLimit() : 0;
            currentIsBest = judgedBetter(cost2, over2, out.cost, out.overLimit);
            if (currentIsBest) {
                out.cost = cost2;
                out.overLimit = over2;
                std::copy_n(m_x.begin(), m, m_xKeep.begin());
            }
        }
        if (!currentIsBest) {
            std::copy_n(m_xKeep.begin(), m, m_x.begin());
            apply(m_x.data());
        }
    }
    judge(out);
    out.values.clear();
    for (const TLCItem& e : m_net)
        out.values.push_back(e.value);
    out.done = true;
    return true;
}

void Fitter::judge(FitResult& out) {
    out.tolerantSwr = 0;
    // Only networks at the goal are told apart by it; on the others it would cost a fit's
    // worth of walks for nothing.
    if (!m_settings.PreferTolerant || out.cost.worstSwr > OptimizeGoalSwr || out.overLimit > 0 ||
        !TolerantEstimateAffordable(m_net.size(), m_points.size()))
        return;
    out.tolerantSwr = TolerantSwrEstimate(m_net, m_points, m_r0, m_settings);
    ++*m_evaluations;
}

void Fitter::stressResiduals(std::size_t point, const TRectComplex& zin, double* r) {
    std::fill_n(r, m_longest, 0.0);
    if (!(zin.Re > 0))
        return;
    const std::span<const TLCItem> ladder = std::span<const TLCItem>(m_net).subspan(m_feed);
    try {
        WalkStress(ladder, m_freqs[point], zin, m_limits.powerW, m_settings,
                   [&](std::size_t k, const TElementStress& s) {
                       const double excess = m_limits.ratio(ladder[k], s) / LimitAim - 1;
                       r[k] = excess > 0 ? LimitWeight * excess : 0.0;
                   });
    } catch (const FloatingPointError&) {
        // No figures where the walk overflows: the reflection there already stands at its
        // worst, and the limits are judged on the fitted network.
        std::fill_n(r, m_longest, 0.0);
    }
}

std::optional<double> Fitter::descend(std::size_t m, const AbandonCheck& abandon, int iterations) {
    apply(m_x.data());
    double cost = residuals(m_r.data());
    double lambda = 1e-2;
    double costs[StallWindow] = {};
    for (int iteration = 0; m > 0 && iteration < iterations; ++iteration) {
        if (abandon())
            return std::nullopt;
        costs[iteration % StallWindow] = cost;
        if (!jacobian(m, abandon))
            return std::nullopt;
        normalEquations(m);
        bool accepted = false;
        while (lambda < 1e12) {
            if (m_checkOften && abandon())
                return std::nullopt;
            if (solve(m, lambda)) {
                for (std::size_t k = 0; k < m; ++k) {
                    const double step = std::clamp(m_delta[k], -MaxLogStep, MaxLogStep);
                    m_xTrial[k] = std::clamp(m_x[k] + step, m_lo[k], m_hi[k]);
                }
                apply(m_xTrial.data());
                const double trial = residuals(m_rTrial.data());
                if (trial < cost) {
                    std::swap(m_x, m_xTrial);
                    std::swap(m_r, m_rTrial);
                    cost = trial;
                    lambda = std::max(lambda * 0.3, 1e-12);
                    accepted = true;
                    break;
                }
            }
            lambda *= 6;
        }
        if (!accepted || cost < 1e-26)
            break;
        if (iteration >= StallWindow && cost > StallFactor * costs[(iteration + 1) % StallWindow])
            break;
    }
    apply(m_x.data());
    return cost;
}

void Fitter::apply(const double* x) {
    for (std::size_t k = 0; k < m_free.size(); ++k) {
        TLCItem& e = m_net[m_free[k]];
        const ValueRange& range = m_ranges[e.xtype];
        e.value = std::clamp(std::exp(x[k]), range.lo, range.hi);
    }
}

double Fitter::residuals(double* r) {
    ++*m_evaluations;
    const std::size_t n = m_points.size();
    double sum = 0;
    std::size_t i = 0;
    // All points in one walk: it takes them four at a time, twice as fast as one by one.
    const std::span<const TLCItem> ladder = std::span<const TLCItem>(m_net).subspan(m_feed);
    NetworkInputImpedances(m_loads, ladder, m_freqs, m_z, m_settings);
    // As in MatchCost, a fault names its point: the fits are where a run meets it first.
    try {
        for (; i < n; ++i) {
            const TMatchPoint& p = m_points[i];
            // A point the walk could not take is taken alone, which raises its fault.
            const TRectComplex z =
                m_z[i] ? *m_z[i] : NetworkInputImpedance(m_loads[i], ladder, p.freq, m_settings);
            // As CalcSwr: a negative (or undefined) resistance counts as none.
            const double zr = z.Re >= 0 ? z.Re : 0.0;
            const double zi = z.Im;
            const double d = NonZero((zr + m_r0) * (zr + m_r0) + zi * zi);
            const double re = ((zr - m_r0) * (zr + m_r0) + zi * zi) / d;
            const double im = 2 * zi * m_r0 / d;
            r[2 * i] = std::isfinite(re) ? re : 1.0;
            r[2 * i + 1] = std::isfinite(im) ? im : 0.0;
            if (m_minimax) {
                // The sum of (|Γ|/scale)^power: the largest reflection dominates it. |Γ| is
                // at most 1 here, so its square needs no guard against overflow.
                const double rho2 =
                    (r[2 * i] * r[2 * i] + r[2 * i + 1] * r[2 * i + 1]) * m_invScale2;
                r[2 * i] = wholePower(rho2, m_quarterPower);
                r[2 * i + 1] = 0;
                sum += r[2 * i] * r[2 * i];
                if (m_lossy)
                    r[2 * n + i] = 0;
                if (m_limited) {
                    double* sr = r + m_stressBase + i * m_longest;
                    stressResiduals(i, z, sr);
                    for (std::size_t k = 0; k < m_longest; ++k)
                        sum += sr[k] * sr[k];
                }
                continue;
            }
            sum += r[2 * i] * r[2 * i] + r[2 * i + 1] * r[2 * i + 1];
            if (m_lossy) {
                const double ladderEfficiency =
                    m_ladderLoses ? NetworkEfficiency(m_loads[i], ladder, p.freq, m_settings) : 1.0;
                const double loss = m_lossWeight * (1 - m_feedEfficiency[i] * ladderEfficiency);
                r[2 * n + i] = loss;
                sum += loss * loss;
            }
            if (m_limited) {
                double* sr = r + m_stressBase + i * m_longest;
                stressResiduals(i, z, sr);
                for (std::size_t k = 0; k < m_longest; ++k)
                    sum += sr[k] * sr[k];
            }
        }
    } catch (const FloatingPointError& e) {
        throw MatchPointFault(e.fault(), i);
    }
    return sum;
}

bool Fitter::jacobian(std::size_t m, const AbandonCheck& abandon) {
    if (m_derivatives == FitDerivatives::Exact) {
        exactJacobian(m);
        return true;
    }
    const std::size_t rows = m_residualCount;
    for (std::size_t k = 0; k < m; ++k) {
        if (m_checkOften && abandon())
            return false;
        const double keep = m_x[k];
        const double h = keep + DerivativeStep <= m_hi[k] ? DerivativeStep : -DerivativeStep;
        m_x[k] = keep + h;
        apply(m_x.data());
        residuals(m_rStep.data());
        m_x[k] = keep;
        double* column = &m_jacobian[k * rows];
        for (std::size_t j = 0; j < rows; ++j)
            column[j] = (m_rStep[j] - m_r[j]) / h;
    }
    apply(m_x.data());
    return true;
}

void Fitter::exactJacobian(std::size_t m) {
    using C = std::complex<double>;
    ++*m_evaluations; // one walk forward and back, about the cost of two evaluations' walks
    const std::size_t rows = m_residualCount;
    const std::size_t n = m_points.size();
    const std::span<const TLCItem> ladder = std::span<const TLCItem>(m_net).subspan(m_feed);
    const std::span<TWalkStep> steps = std::span(m_steps).first(ladder.size());
    const std::span<C> dz = std::span(m_dz).first(ladder.size());
    const bool efficiency = m_lossy && !m_minimax && m_ladderLoses;
    const std::span<double> dEta =
        efficiency ? std::span(m_dLnEfficiency).first(ladder.size()) : std::span<double>();
    // Residuals without a slope of their own (the smooth maximum's second, the stress
    // penalties inside their limits, the loss while the ladder loses nothing) stay at 0.
    std::fill_n(m_jacobian.begin(), rows * m, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        C zin;
        try {
            zin = InputImpedanceDerivatives(m_loads[i], ladder, m_freqs[i], m_settings, steps, dz,
                                            dEta);
        } catch (const FloatingPointError&) {
            continue; // the residuals were taken; a point whose slopes fault gives none
        }
        if (m_limited)
            stressSlopes(i, m, zin, dz);
        // Γ = (z − r0)/(z + r0), with a negative resistance counted as none (as the residuals
        // take it): no slope along the resistance there.
        const bool clamped = !(zin.real() >= 0);
        const C z{clamped ? 0.0 : zin.real(), zin.imag()};
        // Without std::complex's division, whose recovery of infinities is a library call.
        const C sum = z + m_r0;
        const double sum2 = std::norm(sum);
        const C inv{sum.real() / sum2, -sum.imag() / sum2};
        const C gamma = (z - m_r0) * inv;
        const C dGamma = 2 * m_r0 * inv * inv;
        if (!std::isfinite(gamma.real()) || !std::isfinite(gamma.imag()))
            continue; // the residuals stand at their fixed worst there
        double powerSlope = 0;
        if (m_minimax) {
            // d(ρ²s)^q = q (ρ²s)^(q−1) · s · 2 Re(conj Γ dΓ)
            const double rho2 = std::norm(gamma) * m_invScale2;
            powerSlope = 2 * m_quarterPower * wholePower(rho2, m_quarterPower - 1) * m_invScale2;
        }
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t at = m_free[k] - m_feed;
            C d = dz[at];
            if (clamped)
                d = {0.0, d.imag()};
            const C slope = dGamma * d;
            double* column = &m_jacobian[k * rows];
            if (m_minimax) {
                column[2 * i] = powerSlope * (std::conj(gamma) * slope).real();
            } else {
                column[2 * i] = slope.real();
                column[2 * i + 1] = slope.imag();
                if (efficiency) {
                    // loss = w (1 − f·η): its slope is −w·f·η·∂ln η = −(w − loss)·∂ln η.
                    column[2 * n + i] = -(m_lossWeight - m_r[2 * n + i]) * dEta[at];
                }
            }
        }
    }
    for (double& v : std::span(m_jacobian).first(rows * m))
        if (!std::isfinite(v))
            v = 0;
}

// A penalty is 0 with a slope of 0 inside its limit. Beyond it, it is 10·(ratio/0.97 − 1) with
// the ratio proportional to the element's current or voltage F, so its slope is (r + 10)·∂ln F.
// The walk from the load with a unit load current gives every node's V and I up to one factor
// c, which the power fixes: |c| = √(P / Re Zin) / |I_in|. So ∂ln F = ∂ln|F'| − ½ ∂Re Zin / Re Zin
// − ∂ln|I_in'| for the unscaled figures F', whose slopes on each value come from carrying the
// tangent of (V, I) from that element up the ladder through each element's chain matrix.
void Fitter::stressSlopes(std::size_t point, std::size_t m, std::complex<double> zin,
                          std::span<const std::complex<double>> dz) {
    using C = std::complex<double>;
    const std::size_t rows = m_residualCount;
    const double* active = m_r.data() + m_stressBase + point * m_longest;
    const std::span<const TLCItem> ladder = std::span<const TLCItem>(m_net).subspan(m_feed);
    const std::size_t n = ladder.size();
    bool any = false;
    for (std::size_t j = 0; j < n; ++j)
        any |= active[j] > 0;
    if (!any || !(zin.real() > 0))
        return;
    const double freq = m_freqs[point];
    try {
        C v{m_loads[point].Re, m_loads[point].Im}, i{1, 0};
        for (std::size_t j = 0; j < n; ++j) {
            const TLCItem& e = ladder[j];
            ChainStep& s = m_chain[j];
            s.v = v;
            s.i = i;
            if (e.isLine()) {
                const LineConstants p = LineConstantsAt(e.line, freq);
                const LineAtFreq l = LineAtLength(e.line, p, e.value);
                const C lg = e.value * C{p.alpha, p.beta};
                if (e.conn == ctSeries) {
                    s.a = s.d = l.cosh;
                    s.b = l.z0 * l.sinh;
                    s.c = l.sinh / l.z0;
                    s.da = s.dd = lg * l.sinh;
                    s.db = lg * l.z0 * l.cosh;
                    s.dc = lg * l.cosh / l.z0;
                } else {
                    // A stub's admittance: tanh γℓ / Z0 open, coth γℓ / Z0 shorted.
                    const C y =
                        e.line.shortEnd ? l.cosh / (l.z0 * l.sinh) : l.sinh / (l.z0 * l.cosh);
                    const C dy = e.line.shortEnd ? -lg / (l.z0 * l.sinh * l.sinh)
                                                 : lg / (l.z0 * l.cosh * l.cosh);
                    s.a = s.d = 1;
                    s.b = 0;
                    s.c = y;
                    s.da = s.db = s.dd = 0;
                    s.dc = dy;
                }
            } else {
                const TRectComplex zr = e.Impedance(freq, m_settings);
                s.ze = {zr.Re, zr.Im};
                const C dze = e.xtype == xtInductor ? s.ze : -s.ze;
                s.a = s.d = 1;
                s.da = s.dd = 0;
                if (e.conn == ctSeries) {
                    s.b = s.ze;
                    s.c = 0;
                    s.db = dze;
                    s.dc = 0;
                } else {
                    s.b = 0;
                    s.c = 1.0 / s.ze;
                    s.db = 0;
                    s.dc = -dze / (s.ze * s.ze);
                }
            }
            const C next = s.a * v + s.b * i;
            i = s.c * v + s.d * i;
            v = next;
        }
        const C iIn = i;
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t at = m_free[k] - m_feed;
            // The figures below the varied element do not move with it.
            const ChainStep& own = m_chain[at];
            C tv = own.da * own.v + own.db * own.i;
            C ti = own.dc * own.v + own.dd * own.i;
            double* column = &m_jacobian[k * rows + m_stressBase + point * m_longest];
            // Slopes of the unscaled figures of the elements at and above the varied one, kept
            // until the input current's slope, which every figure shares, is known.
            for (std::size_t j = at; j < n; ++j) {
                const ChainStep& s = m_chain[j];
                const TLCItem& e = ladder[j];
                if (j > at) {
                    // The figure from (V, I) before the element: ∂ln|F'| = Re(∂I/I) for the
                    // series current (a series capacitor's voltage is I·Ze, Ze fixed here) or
                    // Re(∂V/V) for the parallel voltage (a parallel coil's current is V/Ze).
                    if (active[j] > 0 && !e.isLine())
                        column[j] = (e.conn == ctSeries ? ti / s.i : tv / s.v).real();
                    const C nv = s.a * tv + s.b * ti;
                    ti = s.c * tv + s.d * ti;
                    tv = nv;
                } else if (active[j] > 0 && !e.isLine()) {
                    // The varied element's own figure: its node stays, its impedance moves as
                    // ln Ze = ±ln v, which a parallel coil's current and a series capacitor's
                    // voltage both take as −1.
                    const bool throughZe = (e.conn == ctSeries) == (e.xtype == xtCapacitor);
                    column[j] = throughZe ? -1.0 : 0.0;
                }
            }
            const double shared = -0.5 * dz[at].real() / zin.real() - (ti / iIn).real();
            for (std::size_t j = 0; j < n; ++j)
                if (active[j] > 0 && !ladder[j].isLine())
                    column[j] = (active[j] + LimitWeight) * (column[j] + shared);
        }
    } catch (const FloatingPointError&) {
        // No slopes where the walk overflows, as there are no figures.
    }
}

void Fitter::slopesAt(const LadderShape& shape, std::span<const double> logValues, bool minimax,
                      double scale, unsigned power, std::vector<double>& r,
                      std::vector<double>& slopes) {
    std::int64_t evaluations = 0;
    m_evaluations = &evaluations;
    m_net.assign(shape.elements.begin(), shape.elements.end());
    m_ladderLoses = LosesPower(std::span<const TLCItem>(m_net).subspan(m_feed), m_settings);
    m_free.clear();
    for (std::size_t i = 0; i < m_net.size() && m_free.size() < logValues.size(); ++i) {
        const TLCItem& e = m_net[i];
        if (e.locked || !m_ranges[e.xtype].variable)
            continue;
        const std::size_t k = m_free.size();
        m_free.push_back(i);
        m_x[k] = logValues[k];
        m_lo[k] = m_ranges[e.xtype].lnLo;
        m_hi[k] = m_ranges[e.xtype].lnHi;
    }
    const std::size_t m = m_free.size();
    m_minimax = minimax;
    m_quarterPower = power / 4;
    m_invScale2 = 1 / (scale * scale);
    apply(m_x.data());
    residuals(m_r.data());
    const auto never = [] { return false; };
    jacobian(m, never);
    r.assign(m_r.begin(), m_r.end());
    slopes.assign(m_jacobian.begin(),
                  m_jacobian.begin() + static_cast<std::ptrdiff_t>(m * m_residualCount));
    m_minimax = false;
}

void Fitter::normalEquations(std::size_t m) {
    const std::size_t rows = m_residualCount;
    for (std::size_t a = 0; a < m; ++a) {
        const double* ca = &m_jacobian[a * rows];
        double g = 0;
        for (std::size_t j = 0; j < rows; ++j)
            g += ca[j] * m_r[j];
        m_g[a] = g;
        for (std::size_t b = 0; b <= a; ++b) {
            const double* cb = &m_jacobian[b * rows];
            double s = 0;
            for (std::size_t j = 0; j < rows; ++j)
                s += ca[j] * cb[j];
            m_normal[a * m + b] = s;
            m_normal[b * m + a] = s;
        }
    }
}

bool Fitter::solve(std::size_t m, double lambda) {
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < m; ++b) {
            double v = m_normal[a * m + b];
            if (a == b)
                v += lambda * (v + 1e-12);
            m_factor[a * m + b] = v;
        }
    // The factor's diagonal is kept as its inverse: one division per row, not one per entry,
    // since a division costs as much as a dozen multiplications and the solve runs at every
    // damping a step tries.
    double* inverseDiagonal = m_inverseDiagonal.data();
    for (std::size_t a = 0; a < m; ++a) {
        for (std::size_t b = 0; b <= a; ++b) {
            double s = m_factor[a * m + b];
            for (std::size_t c = 0; c < b; ++c)
                s -= m_factor[a * m + c] * m_factor[b * m + c];
            if (a == b) {
                if (!(s > 0))
                    return false;
                const double d = std::sqrt(s);
                m_factor[a * m + a] = d;
                inverseDiagonal[a] = 1 / d;
            } else {
                m_factor[a * m + b] = s * inverseDiagonal[b];
            }
        }
    }
    for (std::size_t a = 0; a < m; ++a) {
        double s = -m_g[a];
        for (std::size_t c = 0; c < a; ++c)
            s -= m_factor[a * m + c] * m_delta[c];
        m_delta[a] = s * inverseDiagonal[a];
    }
    for (std::size_t a = m; a-- > 0;) {
        double s = m_delta[a];
        for (std::size_t c = a + 1; c < m; ++c)
            s -= m_factor[c * m + a] * m_delta[c];
        m_delta[a] = s * inverseDiagonal[a];
    }
    for (std::size_t a = 0; a < m; ++a)
        if (!std::isfinite(m_delta[a]))
            return false;
    return true;
}
