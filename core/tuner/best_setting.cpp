#include "best_setting.hpp"

#include "relay_search.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/element_names.hpp"
#include "core/parts/stress.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <vector>

namespace {

using Complex = std::complex<double>;
constexpr double inf = std::numeric_limits<double>::infinity();
// The knobs by number: 0 C1 (an L's C), 1 L, 2 C2. The searches work in the logarithm of each
// value, where ranges of 10 pF to 250 pF and 0.3 µH to 28 µH are alike in scale.
using Knobs = std::array<double, 3>;

// 1/z without the library's care for infinities, which the closed-form walk, calling it in its
// innermost loop, does not need: its values are finite and far from overflow.
Complex inverse(const Complex& z) {
    const double d = z.real() * z.real() + z.imag() * z.imag();
    return {z.real() / d, -z.imag() / d};
}

double dbOf(double efficiency) {
    return efficiency > 0 ? -10.0 * std::log10(efficiency) : inf;
}

class Search {
public:
    Search(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load, TFamilyStart start)
        : m_tuner(tuner), m_job(job), m_load(load), m_count(tuner.hasC2() ? 3 : 2) {
        m_parts = {&tuner.c1, &tuner.l, &tuner.c2};
        for (int k = 0; k < 3; ++k) {
            const TTunerPart& p = *m_parts[k];
            m_lo[k] = std::log(p.lowest());
            m_hi[k] = std::log(p.highest());
        }
        // The closed form needs the load at the tuner's own terminals and r0 at its input.
        if (start == TFamilyStart::ClosedForm &&
            (job.feedLine.empty() || job.place == TTunerPlace::Shack)) {
            const TRectComplex z = job.feedLine.empty()
                                       ? load.z
                                       : FeedLineInputImpedance(load.z, job.feedLine, load.freq);
            m_tunerLoad = Complex(z.Re, z.Im);
        }
        m_omega = TwoPi * load.freq;
        // TunerCoilQ's line, for the closed form's inner loop.
        m_lLo = tuner.l.lowest();
        m_lHi = tuner.l.highest();
        m_qAtLo = tuner.qLMin;
        m_qSlope = m_lHi > m_lLo ? (tuner.qLMax - tuner.qLMin) / (m_lHi - m_lLo) : 0.0;
    }

    TTunerSetting setting(const Knobs& u, TCapacitorSide side) const {
        TTunerSetting s;
        s.c1 = value(u, 0);
        s.l = value(u, 1);
        s.c2 = m_count == 3 ? value(u, 2) : 0.0;
        s.side = side;
        return s;
    }

    // Knob k's value: a limit or a switch position exactly as the tuner gives it, not as the
    // exponential of its logarithm comes back.
    double value(const Knobs& u, int k) const {
        const TTunerPart& p = *m_parts[k];
        if (p.stepped()) {
            double best = p.positions.front();
            for (const double v : p.positions)
                if (std::fabs(std::log(v) - u[k]) < std::fabs(std::log(best) - u[k]))
                    best = v;
            return best;
        }
        if (u[k] <= m_lo[k])
            return p.min;
        if (u[k] >= m_hi[k])
            return p.max;
        return std::exp(u[k]);
    }

    // The reflection at the transmitter against r0; 1 where the evaluation faults, as bad as a
    // short or an open.
    Complex gamma(const Knobs& u, TCapacitorSide side) {
        try {
            const TTunerSetting s = setting(u, side);
            fill(s);
            const TRectComplex z =
                NetworkInputImpedance(m_load.z, m_net, m_load.freq, TunerSettings(m_tuner, s));
            const Complex zc(z.Re, z.Im);
            const Complex g = (zc - m_job.r0) / (zc + m_job.r0);
            return std::isfinite(g.real()) && std::isfinite(g.imag()) ? g : Complex(1.0);
        } catch (const AppError&) {
            return Complex(1.0);
        }
    }

    double loss(const Knobs& u, TCapacitorSide side) {
        try {
            const TTunerSetting s = setting(u, side);
            fill(s);
            const double eta =
                NetworkEfficiency(m_load.z, m_net, m_load.freq, TunerSettings(m_tuner, s));
            return std::isfinite(eta) && eta > 0 ? 1.0 - eta : inf;
        } catch (const AppError&) {
            return inf;
        }
    }

    std::optional<TTunerSetting> best() {
        for (const TCapacitorSide side : sides()) {
            m_side = side;
            searchPositions();
        }
        if (!m_bestMatch)
            return std::nullopt;
        return setting(m_bestMatch->u, m_bestMatch->side);
    }

    // The setting of the lowest SWR inside the ranges, for a load nothing matches, and what
    // holds it there.
    TTunerSetting closest(std::string& limit) {
        std::optional<Candidate> bestAll;
        double bestG = inf;
        for (const TCapacitorSide side : sides()) {
            m_side = side;
            std::vector<int> stepped;
            std::vector<int> free;
            for (int k = 0; k < m_count; ++k)
                (m_parts[k]->stepped() ? stepped : free).push_back(k);
            forEachCombination(stepped, [&](Knobs u) {
                double g = descend(u, free);
                if (g < bestG) {
                    bestG = g;
                    bestAll = Candidate{u, side, 0};
                }
            });
        }
        const Knobs u = bestAll ? bestAll->u : Knobs{m_lo[0], m_lo[1], m_lo[2]};
        limit = limitText(u);
        return setting(u, bestAll ? bestAll->side : TCapacitorSide::Tx);
    }

private:
    struct Candidate {
        Knobs u;
        TCapacitorSide side;
        double loss;
    };

    std::vector<TCapacitorSide> sides() const {
        if (m_tuner.topology == TTunerTopology::L)
            return {TCapacitorSide::Tx, TCapacitorSide::Ant};
        return {TCapacitorSide::Tx};
    }

    // The network at setting s: built once per end of an L's capacitor, then only its values
    // change, so that a search allocates nothing per evaluation.
    void fill(const TTunerSetting& s) {
        if (m_net.empty() || s.side != m_netSide) {
            m_net = PlacedTunerNetwork(m_tuner, m_job, s);
            m_netSide = s.side;
            return;
        }
        const std::size_t off = m_job.place == TTunerPlace::Shack ? m_job.feedLine.size() : 0;
        const TTunerElementIndex at = TunerElementIndex(m_tuner, s);
        m_net[off + static_cast<std::size_t>(at.c1)].value = s.c1;
        m_net[off + static_cast<std::size_t>(at.l)].value = s.l;
        if (at.c2 >= 0)
            m_net[off + static_cast<std::size_t>(at.c2)].value = s.c2;
        if (at.c2Shunt >= 0)
            m_net[off + static_cast<std::size_t>(at.c2Shunt)].value = s.c2;
    }

    bool inBox(Knobs& u, int k) const {
        constexpr double slack = 1e-9;
        if (u[k] < m_lo[k] - slack || u[k] > m_hi[k] + slack)
            return false;
        u[k] = std::clamp(u[k], m_lo[k], m_hi[k]);
        return true;
    }

    void consider(const Knobs& u) {
        if (std::abs(gamma(u, m_side)) > 0.99 * (TunerMatchedSwr - 1) / (TunerMatchedSwr + 1))
            return;
        accept(u);
    }
    // A match solve() found, whose reflection is far below consider()'s bound: its loss, kept
    // when it is the lowest yet.
    double accept(const Knobs& u) {
        const double l = loss(u, m_side);
        if (!m_bestMatch || l < m_bestMatch->loss)
            m_bestMatch = Candidate{u, m_side, l};
        return l;
    }

    template <class F> void forEachCombination(const std::vector<int>& stepped, F&& f) {
        Knobs u{m_lo[0], m_lo[1], m_lo[2]};
        combine(stepped, 0, u, f);
    }
    template <class F>
    void combine(const std::vector<int>& stepped, std::size_t at, Knobs& u, F& f) {
        if (at == stepped.size()) {
            f(u);
            return;
        }
        const int k = stepped[at];
        for (const double v : m_parts[k]->positions) {
            u[k] = std::log(v);
            combine(stepped, at + 1, u, f);
        }
    }

    // Every combination of switch positions, with the free knobs solved at each.
    void searchPositions() {
        std::vector<int> stepped;
        std::vector<int> free;
        for (int k = 0; k < m_count; ++k)
            (m_parts[k]->stepped() ? stepped : free).push_back(k);
        forEachCombination(stepped, [&](Knobs u) {
            if (free.size() == 3 && m_tunerLoad)
                walkClosedFormFamily(u);
            else if (free.size() == 3)
                walkFamily(u);
            else if (free.size() == 2)
                for (const Knobs& s : solveFromGrid(u, free[0], free[1]))
                    consider(s);
            else
                consider(minimizeReflection(u, free));
        });
    }

    // Newton's method on Γ = 0 in the two knobs i and j, from u; the solution when it converges
    // inside the ranges.
    std::optional<Knobs> solve(Knobs u, int i, int j) {
        constexpr double h = 1e-7;
        Complex g = gamma(u, m_side);
        for (int iter = 0; iter < 60; ++iter) {
            if (std::abs(g) < 1e-12)
                break;
            Knobs ui = u;
            ui[i] += h;
            Knobs uj = u;
            uj[j] += h;
            const Complex di = (gamma(ui, m_side) - g) / h;
            const Complex dj = (gamma(uj, m_side) - g) / h;
            // The real 2 × 2 system [Re; Im] of di·δi + dj·δj = −g.
            const double a = di.real(), b = dj.real(), c = di.imag(), d = dj.imag();
            const double det = a * d - b * c;
            if (!(std::fabs(det) > 0))
                return std::nullopt;
            double si = (-g.real() * d + b * g.imag()) / det;
            double sj = (-a * g.imag() + c * g.real()) / det;
            const double longest = std::max(std::fabs(si), std::fabs(sj));
            if (longest > 1.0) {
                si /= longest;
                sj /= longest;
            }
            bool better = false;
            double t = 1.0;
            for (int halving = 0; halving < 14; ++halving, t *= 0.5) {
                Knobs next = u;
                next[i] = std::clamp(u[i] + t * si, m_lo[i] - 3.0, m_hi[i] + 3.0);
                next[j] = std::clamp(u[j] + t * sj, m_lo[j] - 3.0, m_hi[j] + 3.0);
                const Complex gn = gamma(next, m_side);
                if (std::abs(gn) < std::abs(g)) {
                    u = next;
                    g = gn;
                    better = true;
                    break;
                }
            }
            if (!better)
                break;
        }
        if (!(std::abs(g) < 1e-9) || !inBox(u, i) || !inBox(u, j))
            return std::nullopt;
        return u;
    }

    // Every solution in knobs i and j that Newton's method reaches from the best few cells of a
    // grid over their ranges.
    std::vector<Knobs> solveFromGrid(const Knobs& base, int i, int j) {
        constexpr int n = 12;
        struct Cell {
            double g;
            Knobs u;
        };
        std::vector<Cell> cells;
        std::array<std::array<double, n>, n> mag{};
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                Knobs u = base;
                u[i] = m_lo[i] + (m_hi[i] - m_lo[i]) * a / (n - 1);
                u[j] = m_lo[j] + (m_hi[j] - m_lo[j]) * b / (n - 1);
                mag[a][b] = std::abs(gamma(u, m_side));
            }
        // The cells lower than every neighbour: one start per valley.
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                bool lowest = true;
                for (int da = -1; da <= 1; ++da)
                    for (int db = -1; db <= 1; ++db) {
                        const int x = a + da, y = b + db;
                        if ((da || db) && x >= 0 && x < n && y >= 0 && y < n &&
                            mag[x][y] < mag[a][b])
                            lowest = false;
                    }
                if (lowest) {
                    Knobs u = base;
                    u[i] = m_lo[i] + (m_hi[i] - m_lo[i]) * a / (n - 1);
                    u[j] = m_lo[j] + (m_hi[j] - m_lo[j]) * b / (n - 1);
                    cells.push_back({mag[a][b], u});
                }
            }
        std::sort(cells.begin(), cells.end(),
                  [](const Cell& x, const Cell& y) { return x.g < y.g; });
        if (cells.size() > 4)
            cells.resize(4);
        std::vector<Knobs> found;
        for (const Cell& c : cells)
            if (const auto s = solve(c.u, i, j)) {
                const bool known = std::any_of(found.begin(), found.end(), [&](const Knobs& f) {
                    return std::fabs(f[i] - (*s)[i]) < 1e-6 && std::fabs(f[j] - (*s)[j]) < 1e-6;
                });
                if (!known)
                    found.push_back(*s);
            }
        return found;
    }

    // The family of a three-knob tuner: for each C2 the C1 and L that match, the lowest loss
    // along it, and the ends of it where C1 or L reach a limit.
    void walkFamily(const Knobs& base) {
        constexpr int n = 41;
        std::vector<Knobs> previous;
        std::vector<std::pair<double, Knobs>> along; // the lowest loss at each C2, or none
        for (int k = 0; k < n; ++k) {
            const double w = m_lo[2] + (m_hi[2] - m_lo[2]) * k / (n - 1);
            std::vector<Knobs> found;
            for (Knobs p : previous) {
                p[2] = w;
                if (const auto s = solve(p, 0, 1))
                    found.push_back(*s);
            }
            if (found.empty()) {
                Knobs b = base;
                b[2] = w;
                found = solveFromGrid(b, 0, 1);
            }
            double bestLoss = inf;
            Knobs bestU{};
            for (const Knobs& s : found) {
                consider(s);
                const double l = loss(s, m_side);
                if (l < bestLoss) {
                    bestLoss = l;
                    bestU = s;
                }
            }
            along.emplace_back(bestLoss, bestU);
            previous = found;
        }
        refineAlong(along, 1e-9, [&](const Knobs& start, double w) {
            Knobs p = start;
            p[2] = w;
            return solve(p, 0, 1);
        });
        // The ends of the family inside the ranges: C1 or L held at a limit, C2 and the other
        // free.
        for (const int held : {0, 1})
            for (const double bound : {m_lo[held], m_hi[held]}) {
                Knobs b = base;
                b[held] = bound;
                for (const Knobs& s : solveFromGrid(b, held == 0 ? 1 : 0, 2))
                    consider(s);
            }
    }

    // Refines around the lowest interior point of a walk along C2 (the lowest loss at each step)
    // by golden section in C2, solving C1 and L at each C2 with solveAt(start, C2).
    template <class SolveAt>
    void refineAlong(const std::vector<std::pair<double, Knobs>>& along, double width,
                     SolveAt&& solveAt) {
        std::size_t at = 0;
        for (std::size_t k = 1; k < along.size(); ++k)
            if (along[k].first < along[at].first)
                at = k;
        refineAround(along, at, width, solveAt);
    }
    // The golden section around step `at` of the walk, when it is inside the walk; with
    // toTheEnds, at either end of the walk too, over the one step inside C2's range.
    template <class SolveAt>
    void refineAround(const std::vector<std::pair<double, Knobs>>& along, std::size_t at,
                      double width, SolveAt& solveAt, bool toTheEnds = false) {
        const int n = static_cast<int>(along.size());
        if (std::isfinite(along[at].first) && (toTheEnds || (at > 0 && at + 1 < along.size()))) {
            const double step = (m_hi[2] - m_lo[2]) / (n - 1);
            double a = std::max(m_lo[2], along[at].second[2] - step);
            double b = std::min(m_hi[2], along[at].second[2] + step);
            const Knobs start = along[at].second;
            auto f = [&](double w) {
                const std::optional<Knobs> s = solveAt(start, w);
                if (!s)
                    return inf;
                return accept(*s);
            };
            const double r = (std::sqrt(5.0) - 1) / 2;
            double x1 = b - r * (b - a), x2 = a + r * (b - a);
            double f1 = f(x1), f2 = f(x2);
            for (int iter = 0; iter < 40 && b - a > width; ++iter) {
                if (f1 < f2) {
                    b = x2;
                    x2 = x1;
                    f2 = f1;
                    x1 = b - r * (b - a);
                    f1 = f(x1);
                } else {
                    a = x1;
                    x1 = x2;
                    f1 = f2;
                    x2 = a + r * (b - a);
                    f2 = f(x2);
                }
            }
        }
    }

    // A capacitor's and the coil's impedance as the evaluation models them: the capacitor's Q
    // a resistance across it, the coil's a resistance in series.
    Complex capacitorZ(double c) const {
        const double x = -1 / (m_omega * c);
        if (!(m_tuner.qC > 0))
            return {0, x};
        return inverse(Complex(1 / (std::fabs(x) * m_tuner.qC), -1 / x));
    }
    Complex coilZ(double l) const {
        const double x = m_omega * l;
        return {x / (m_qAtLo + m_qSlope * std::clamp(l, m_lLo, m_lHi)), x};
    }

    // With C2 fixed, a T, Pi or SPC is an L network into the load seen through C2: the coil
    // alone sets the resistance at C1, and C1 then cancels the reactance left there. What the
    // coil's branch is joined to at C2 = e^w: a T's or SPC's admittance beyond its shunt branch
    // (an SPC's second C2 section across the coil included), a Pi's impedance before its coil.
    Complex beyondCoil(double w) const {
        const Complex zc2 = capacitorZ(std::exp(w));
        const Complex z = *m_tunerLoad;
        switch (m_tuner.topology) {
        case TTunerTopology::Pi:
            return inverse(inverse(z) + inverse(zc2));
        case TTunerTopology::Spc:
            return inverse(z + zc2) + inverse(zc2);
        default:
            return inverse(z + zc2);
        }
    }
    // The resistance at C1 against r0 with the coil at L = e^v (0 where the coil matches), and
    // the C1 that cancels the reactance there (0 where no positive C1 does). A Pi's C1 is a
    // shunt: there the conductance against 1/r0 and the susceptance.
    struct AtC1 {
        double residual;
        double c1;
    };
    AtC1 atC1(const Complex& beyond, double v) const { return atC1Of(beyond, std::exp(v)); }
    // atC1Of's residual alone, the scan's inner loop, with the fewest divisions.
    double residualOf(const Complex& beyond, double l) const {
        const double x = m_omega * l;
        const double r = x / (m_qAtLo + m_qSlope * std::clamp(l, m_lLo, m_lHi));
        if (m_tuner.topology == TTunerTopology::Pi) {
            const double zr = beyond.real() + r, zi = beyond.imag() + x;
            return zr * m_job.r0 / (zr * zr + zi * zi) - 1;
        }
        const double d = r * r + x * x;
        const double yr = beyond.real() + r / d, yi = beyond.imag() - x / d;
        return yr / ((yr * yr + yi * yi) * m_job.r0) - 1;
    }
    AtC1 atC1Of(const Complex& beyond, double l) const {
        const Complex zl = coilZ(l);
        if (m_tuner.topology == TTunerTopology::Pi) {
            const Complex y = inverse(beyond + zl);
            return {y.real() * m_job.r0 - 1, y.imag() < 0 ? -y.imag() / m_omega : 0.0};
        }
        const Complex z = inverse(beyond + inverse(zl));
        return {z.real() / m_job.r0 - 1, z.imag() > 0 ? 1 / (m_omega * z.imag()) : 0.0};
    }

    // The root of f between a and b, where f(a) = fa and f(b) = fb differ in sign, by regula
    // falsi with the Illinois step; it stops early where roughEnough(x, f(x)) says that a root
    // this close serves.
    template <class F, class Rough>
    static double rootBetween(F&& f, double a, double fa, double b, double fb,
                              Rough&& roughEnough) {
        int side = 0;
        double x = a;
        for (int iter = 0; iter < 60; ++iter) {
            x = (a * fb - b * fa) / (fb - fa);
            const double fx = f(x);
            if (fx == 0 || std::fabs(b - a) < 1e-14 * std::fmax(std::fabs(a), std::fabs(b)))
                break;
            if ((fx < 0) == (fb < 0)) {
                b = x;
                fb = fx;
                if (side == -1)
                    fa /= 2;
                side = -1;
            } else {
                a = x;
                fa = fx;
                if (side == 1)
                    fb /= 2;
                side = 1;
            }
            if (std::fabs(fx) < 1e-13 || roughEnough(x, fx))
                break;
        }
        return x;
    }

    // Every match at C2 = e^w with L inside its range or a little beyond, C1 from the closed form
    // (inside its range or not): the walk sees from them where a branch crosses a limit. And the
    // residual at L's two limits.
    struct Step {
        std::vector<Knobs> matches;
        double atLo = 0, atHi = 0;
    };
    Step matchesAt(const Knobs& base, double w) const {
        constexpr int n = 10;
        constexpr double beyondRange = 0.4;
        const Complex beyond = beyondCoil(w);
        const double vLo = m_lo[1] - beyondRange, vHi = m_hi[1] + beyondRange;
        const double ratio = std::exp((vHi - vLo) / n);
        // The coil's resonance with what it is joined to: the resistance at C1 peaks there, and
        // a high-Q peak may rise above r0 between two samples, hiding both of its matches.
        const double xRes =
            m_tuner.topology == TTunerTopology::Pi ? -beyond.imag() : 1 / beyond.imag();
        const double vRes = xRes > 0 ? std::log(xRes / m_omega) : -inf;
        // The roots are sought in L itself, which spares an exponential at every step.
        const auto residualOf = [&](double l) { return this->residualOf(beyond, l); };
        // A match well outside the ranges only shows where its branch crosses a limit: a
        // residual of 1e-4 places it closely enough for that.
        const auto rough = [&](double l, double r) {
            if (!(std::fabs(r) < 1e-4))
                return false;
            constexpr double margin = 0.1;
            const double v = std::log(l);
            if (v < m_lo[1] - margin || v > m_hi[1] + margin)
                return true;
            const double c1 = atC1Of(beyond, l).c1;
            return !(c1 > 0) || std::log(c1) < m_lo[0] - margin || std::log(c1) > m_hi[0] + margin;
        };
        Step step;
        step.atLo = residualOf(m_lLo);
        step.atHi = residualOf(m_lHi);
        double v0 = vLo, l0 = std::exp(vLo), r0 = residualOf(l0);
        const auto next = [&](double v1, double l1) {
            const double r1 = residualOf(l1);
            if ((r0 < 0) != (r1 < 0) && std::isfinite(r0) && std::isfinite(r1)) {
                const double l = rootBetween(residualOf, l0, r0, l1, r1, rough);
                if (const double c1 = atC1Of(beyond, l).c1; c1 > 0) {
                    Knobs u = base;
                    u[0] = std::log(c1);
                    u[1] = std::log(l);
                    u[2] = w;
                    step.matches.push_back(u);
                }
            }
            v0 = v1;
            l0 = l1;
            r0 = r1;
        };
        double l = l0;
        for (int k = 1; k <= n; ++k) {
            l *= ratio;
            const double v1 = vLo + (vHi - vLo) * k / n;
            if (vRes > v0 && vRes < v1)
                next(vRes, xRes / m_omega);
            next(v1, l);
        }
        return step;
    }

    static bool never(double, double) { return false; }

    // The match at C2 = e^w whose L is the nearest to start's, found from a bracket that
    // widens around it; nothing where none is near.
    std::optional<Knobs> matchNear(const Knobs& start, double w) const {
        const Complex beyond = beyondCoil(w);
        const auto residual = [&](double v) { return atC1(beyond, v).residual; };
        const double v0 = start[1], r0 = residual(v0);
        // The bracket's half-width: 0.01, 0.02, 0.04, 0.08, 0.16 in the log of L.
        for (int widening = 0; widening < 5; ++widening) {
            const double d = 0.01 * static_cast<double>(1 << widening);
            for (const double v1 : {v0 - d, v0 + d}) {
                const double r1 = residual(v1);
                if ((r0 < 0) == (r1 < 0) || !std::isfinite(r0) || !std::isfinite(r1))
                    continue;
                const double v = rootBetween(residual, v0, r0, v1, r1, never);
                const double c1 = atC1(beyond, v).c1;
                if (!(c1 > 0))
                    return std::nullopt;
                Knobs u = start;
                u[0] = std::log(c1);
                u[1] = v;
                u[2] = w;
                return u;
            }
        }
        return std::nullopt;
    }

    // The match found in closed form made exact on the real network (where the capacitors' Q
    // moves it a little), knobs i and j free; nothing where it falls outside the ranges.
    std::optional<Knobs> polish(const Knobs& u, int i, int j) {
        for (const int k : {0, 1, 2})
            if (u[k] < m_lo[k] - 0.05 || u[k] > m_hi[k] + 0.05)
                return std::nullopt;
        return solve(u, i, j);
    }

    // The family walk from closed-form matches: at each of the walk's C2 values every match,
    // each made exact on the real network; the lowest loss refined by golden section; and the
    // family's ends, where L at a limit matches at a C2 between two steps, or where C1 crosses a
    // limit between one step's match and the nearest of the next.
    void walkClosedFormFamily(const Knobs& base) {
        constexpr int n = 41;
        const auto wAt = [&](int k) { return m_lo[2] + (m_hi[2] - m_lo[2]) * k / (n - 1); };
        std::vector<std::pair<double, Knobs>> along;
        std::vector<Step> steps;
        for (int k = 0; k < n; ++k) {
            Step step = matchesAt(base, wAt(k));
            double bestLoss = inf;
            Knobs bestU{};
            for (const Knobs& m : step.matches)
                if (const auto s = polish(m, 0, 1)) {
                    const double l = accept(*s);
                    if (l < bestLoss) {
                        bestLoss = l;
                        bestU = *s;
                    }
                }
            along.emplace_back(bestLoss, bestU);
            steps.push_back(std::move(step));
        }
        const auto solveAt = [&](const Knobs& start, double w) -> std::optional<Knobs> {
            if (const auto m = matchNear(start, w))
                return polish(*m, 0, 1);
            const Step step = matchesAt(base, w);
            const Knobs* nearest = nullptr;
            for (const Knobs& m : step.matches)
                if (!nearest || std::fabs(m[1] - start[1]) < std::fabs((*nearest)[1] - start[1]))
                    nearest = &m;
            return nearest ? polish(*nearest, 0, 1) : std::nullopt;
        };
        // Every local minimum of the walk, not only its lowest: the lowest loss along a branch
        // may lie between two steps where another branch is lower at the nearest step. And a
        // family that begins or ends between two steps may have its lowest loss inside that
        // step, with the one step that sees it at an end of the walk. A width of 1e-4 in log C2
        // moves the loss at a minimum by far less than 1e-6 dB.
        for (std::size_t k = 0; k < along.size(); ++k) {
            const double here = along[k].first;
            const double before = k > 0 ? along[k - 1].first : inf;
            const double after = k + 1 < along.size() ? along[k + 1].first : inf;
            const bool lone =
                k == 0 ? !std::isfinite(after) : k + 1 == along.size() && !std::isfinite(before);
            if (here <= before && here <= after)
                refineAround(along, k, 1e-4, solveAt, lone);
        }
        // The ends between two steps a (at C2 = e^wa) and b.
        const auto endsBetween = [&](const Step& a, double wa, const Step& b, double wb) {
            for (const bool high : {false, true}) {
                const double ra = high ? a.atHi : a.atLo, rb = high ? b.atHi : b.atLo;
                if ((ra < 0) == (rb < 0) || !std::isfinite(ra) || !std::isfinite(rb))
                    continue;
                const double v = high ? m_hi[1] : m_lo[1];
                const auto residual = [&](double w) { return atC1(beyondCoil(w), v).residual; };
                const double w = rootBetween(residual, wa, ra, wb, rb, never);
                if (const double c1 = atC1(beyondCoil(w), v).c1; c1 > 0) {
                    Knobs u = base;
                    u[0] = std::log(c1);
                    u[1] = v;
                    u[2] = w;
                    if (const auto s = polish(u, 0, 2))
                        accept(*s);
                }
            }
            for (const Knobs& mb : b.matches) {
                const Knobs* ma = nullptr;
                for (const Knobs& m : a.matches)
                    if (!ma || std::fabs(m[1] - mb[1]) < std::fabs((*ma)[1] - mb[1]))
                        ma = &m;
                if (!ma)
                    continue;
                for (const int held : {0, 1})
                    for (const double bound : {m_lo[held], m_hi[held]}) {
                        const double da = (*ma)[held] - bound, db = mb[held] - bound;
                        if ((da < 0) == (db < 0))
                            continue;
                        const double t = da / (da - db);
                        Knobs u = base;
                        for (const int j : {0, 1, 2})
                            u[j] = (*ma)[j] + t * (mb[j] - (*ma)[j]);
                        u[held] = bound;
                        if (const auto s = polish(u, held == 0 ? 1 : 0, 2))
                            accept(*s);
                    }
            }
        };
        for (int k = 1; k < n; ++k) {
            const Step& a = steps[static_cast<std::size_t>(k - 1)];
            const Step& b = steps[static_cast<std::size_t>(k)];
            if (a.matches.size() == b.matches.size()) {
                endsBetween(a, wAt(k - 1), b, wAt(k));
                continue;
            }
            // Matches appear or vanish between the two steps: the family folds back there, and
            // a branch born inside the step may cross a limit and come back within it. Finer
            // steps see it, each of their matches a point of the family too.
            constexpr int fine = 8;
            Step last = a;
            for (int j = 1; j <= fine; ++j) {
                const double wl = wAt(k - 1) + (wAt(k) - wAt(k - 1)) * (j - 1) / fine;
                const double w = wAt(k - 1) + (wAt(k) - wAt(k - 1)) * j / fine;
                Step here = j == fine ? b : matchesAt(base, w);
                if (j < fine)
                    for (const Knobs& m : here.matches)
                        if (const auto s = polish(m, 0, 1))
                            accept(*s);
                endsBetween(last, wl, here, w);
                last = std::move(here);
            }
        }
    }

    // The knob values among `free` (at most one) with the least reflection.
    Knobs minimizeReflection(Knobs u, const std::vector<int>& free) {
        descend(u, free);
        return u;
    }

    // Brings |Γ| down over the free knobs inside their ranges: the best point of a grid, then
    // a pattern search whose steps halve; gives the |Γ| reached and leaves u there.
    double descend(Knobs& u, const std::vector<int>& free) {
        if (free.empty())
            return std::abs(gamma(u, m_side));
        const int n = free.size() == 1 ? 64 : free.size() == 2 ? 24 : 10;
        double best = inf;
        Knobs bestU = u;
        std::array<int, 3> idx{};
        const std::size_t total = static_cast<std::size_t>(std::pow(n, free.size()));
        for (std::size_t c = 0; c < total; ++c) {
            std::size_t rest = c;
            Knobs p = u;
            for (std::size_t f = 0; f < free.size(); ++f) {
                idx[f] = static_cast<int>(rest % n);
                rest /= n;
                const int k = free[f];
                p[k] = m_lo[k] + (m_hi[k] - m_lo[k]) * idx[f] / (n - 1);
            }
            const double g = std::abs(gamma(p, m_side));
            if (g < best) {
                best = g;
                bestU = p;
            }
        }
        u = bestU;
        double step = 0;
        for (const int k : free)
            step = std::max(step, (m_hi[k] - m_lo[k]) / (n - 1));
        while (step > 1e-10) {
            bool moved = false;
            for (const int k : free)
                for (const double dir : {-1.0, 1.0}) {
                    Knobs p = u;
                    p[k] = std::clamp(u[k] + dir * step, m_lo[k], m_hi[k]);
                    const double g = std::abs(gamma(p, m_side));
                    if (g < best) {
                        best = g;
                        u = p;
                        moved = true;
                    }
                }
            if (!moved)
                step *= 0.5;
        }
        return best;
    }

    std::string limitText(const Knobs& u) const {
        const bool isL = m_tuner.topology == TTunerTopology::L;
        const char* names[3] = {isL ? "C" : "C1", "L", "C2"};
        std::string text;
        for (int k = 0; k < m_count; ++k) {
            // A switch of one position is no limit: nothing moves it.
            if (m_parts[k]->stepped() && m_parts[k]->positions.size() < 2)
                continue;
            const bool atMin = std::fabs(u[k] - m_lo[k]) < 1e-6;
            const bool atMax = std::fabs(u[k] - m_hi[k]) < 1e-6;
            if (!atMin && !atMax)
                continue;
            if (!text.empty())
                text += ", ";
            text += std::string(names[k]) + " at its " + (atMax ? "maximum " : "minimum ") +
                    PartValueText(k == 1 ? xtInductor : xtCapacitor, value(u, k));
        }
        return text.empty() ? "no setting inside the ranges matches" : text;
    }

    const TTuner& m_tuner;
    const TTunerJob& m_job;
    const TMatchPoint& m_load;
    const int m_count;
    std::array<const TTunerPart*, 3> m_parts{};
    Knobs m_lo{}, m_hi{};
    TCapacitorSide m_side = TCapacitorSide::Tx;
    // The load at the tuner's terminals, when the closed-form starts are asked for and apply.
    std::optional<Complex> m_tunerLoad;
    double m_omega = 0;
    double m_lLo = 0, m_lHi = 0, m_qAtLo = 0, m_qSlope = 0;
    TLCNetwork m_net;
    TCapacitorSide m_netSide = TCapacitorSide::Tx;
    std::optional<Candidate> m_bestMatch;
};

// What keeps a relay tuner from its target: a bank with every relay closed or none, else the
// steps between its settings.
std::string relayLimitText(const TTuner& tuner, const TTunerSetting& s) {
    const unsigned allL = (1u << tuner.relayL.size()) - 1;
    const unsigned allC = (1u << tuner.relayC.size()) - 1;
    std::string text;
    const auto add = [&](const std::string& what) { text += (text.empty() ? "" : ", ") + what; };
    if (!tuner.relayL.empty() && (s.lMask == allL || s.lMask == 0))
        add(std::string("L at its ") + (s.lMask == allL ? "maximum " : "minimum ") +
            PartValueText(xtInductor, s.l));
    if (!tuner.relayC.empty() && (s.cMask == allC || s.cMask == 0))
        add(std::string("C at its ") + (s.cMask == allC ? "maximum " : "minimum ") +
            PartValueText(xtCapacitor, s.c1));
    return text.empty() ? "no relay setting within SWR " + FloatToStr(tuner.targetSwr) +
                              " between the relay steps"
                        : text;
}

} // namespace

TLCNetwork PlacedTunerNetwork(const TTuner& tuner, const TTunerJob& job,
                              const TTunerSetting& setting) {
    const TLCNetwork t = TunerNetwork(tuner, setting);
    TLCNetwork net;
    net.reserve(t.size() + job.feedLine.size());
    if (job.place == TTunerPlace::Shack) {
        net.insert(net.end(), job.feedLine.begin(), job.feedLine.end());
        net.insert(net.end(), t.begin(), t.end());
    } else {
        net.insert(net.end(), t.begin(), t.end());
        net.insert(net.end(), job.feedLine.begin(), job.feedLine.end());
    }
    return net;
}

TTunerResult TunerFigures(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load,
                          const TTunerSetting& setting) {
    TTunerResult r;
    r.load = load;
    r.setting = setting;
    // A relay tuner has no dials: its masks say which relays are closed.
    r.c1Dial = tuner.relay() ? 0.0 : CapacitorDial(tuner.c1, setting.c1);
    r.lDial = tuner.relay() ? 0.0 : CoilDial(tuner, setting.l);
    r.c2Dial = tuner.hasC2() ? CapacitorDial(tuner.c2, setting.c2) : 0.0;
    const TComponentSettings settings = TunerSettings(tuner, setting);
    const TLCNetwork net = PlacedTunerNetwork(tuner, job, setting);
    r.zin = NetworkInputImpedance(load.z, net, load.freq, settings);
    r.swr = CalcSwr(r.zin, job.r0, 0);
    r.matched = r.swr <= TunerMatchSwr(tuner);

    const std::size_t nLine = job.feedLine.size();
    const std::size_t tunerAt = job.place == TTunerPlace::Shack ? nLine : 0;
    const std::size_t lineAt = job.place == TTunerPlace::Shack ? 0 : net.size() - nLine;
    const std::span<const TLCItem> all(net);
    const auto tunerPart = all.subspan(tunerAt, net.size() - nLine);
    const auto linePart = all.subspan(lineAt, nLine);
    // The load each piece sees: the tuner the antenna through the line, or the antenna itself.
    const TRectComplex tunerLoad = job.place == TTunerPlace::Shack
                                       ? FeedLineInputImpedance(load.z, linePart, load.freq)
                                       : load.z;
    const TRectComplex lineLoad =
        job.place == TTunerPlace::Shack
            ? load.z
            : NetworkInputImpedance(load.z, tunerPart, load.freq, settings);
    const double tunerEta = NetworkEfficiency(tunerLoad, tunerPart, load.freq, settings);
    const double lineEta = nLine ? NetworkEfficiency(lineLoad, linePart, load.freq, settings) : 1;
    r.lossDb = dbOf(tunerEta);
    r.lineLossDb = nLine ? dbOf(lineEta) : 0.0;
    r.totalLossDb = dbOf(NetworkEfficiency(load.z, net, load.freq, settings));

    const TPointStress stress = PointStress(net, load, job.powerW, settings);
    const TTunerElementIndex at = TunerElementIndex(tuner, setting);
    const auto part = [&](int k) -> const TElementStress& {
        return stress.elements[tunerAt + static_cast<std::size_t>(k)];
    };
    if (at.c1 >= 0) {
        r.c1W = part(at.c1).dissipatedW;
        r.c1VPeak = part(at.c1).voltagePeak;
    }
    r.lW = part(at.l).dissipatedW;
    r.lIRms = part(at.l).currentRms;
    if (at.c2 >= 0) {
        r.c2W = part(at.c2).dissipatedW;
        r.c2VPeak = part(at.c2).voltagePeak;
    }
    if (at.c2Shunt >= 0) {
        r.c2W += part(at.c2Shunt).dissipatedW;
        r.c2VPeak = std::max(r.c2VPeak, part(at.c2Shunt).voltagePeak);
    }
    r.lossW = r.c1W + r.lW + r.c2W;
    r.c1OverRating = tuner.c1RatingV > 0 && r.c1VPeak > tuner.c1RatingV;
    r.c2OverRating = tuner.hasC2() && tuner.c2RatingV > 0 && r.c2VPeak > tuner.c2RatingV;
    for (std::size_t k = 0; k < nLine; ++k)
        r.lineVPeak = std::max(r.lineVPeak, stress.elements[lineAt + k].voltagePeak);
    return r;
}

TTunerResult BestTunerSetting(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load,
                              TFamilyStart start) {
    // Only a resistance takes the power a match brings; into none, every setting's loss is
    // the whole power, and into a negative one the antenna would give power back.
    if (!(load.z.Re > 0) || !std::isfinite(load.z.Re) || !std::isfinite(load.z.Im))
        throw AppError("No tuner matches " + CplxToStr(load.z) + " ohms at " +
                       std::to_string(load.freq) +
                       " Hz: a load takes power only with a "
                       "resistance above 0");
    if (tuner.relay()) {
        TTunerResult r = TunerFigures(tuner, job, load, BestRelaySetting(tuner, job, load));
        if (!r.matched)
            r.limit = relayLimitText(tuner, r.setting);
        return r;
    }
    Search search(tuner, job, load, start);
    if (const auto best = search.best())
        return TunerFigures(tuner, job, load, *best);
    std::string limit;
    const TTunerSetting closest = search.closest(limit);
    TTunerResult r = TunerFigures(tuner, job, load, closest);
    r.limit = r.matched ? std::string() : limit;
    return r;
}
