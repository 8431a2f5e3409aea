#include "relay_search.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

namespace {

using Complex = std::complex<double>;
constexpr double inf = std::numeric_limits<double>::infinity();

// Whether a candidate (gamma, loss) beats the best so far: a match beats no match, of two
// matches the lower loss wins, of two misses the lower |Γ|, then the lower loss.
bool better(double gamma, double loss, double rhoTarget, const TRelayChoice& best) {
    const bool matched = gamma <= rhoTarget;
    if (matched != best.matched)
        return matched;
    if (matched)
        return loss < best.loss;
    return gamma < best.gamma || (gamma == best.gamma && loss < best.loss);
}

double rhoOfSwr(double swr) {
    return (swr - 1) / (swr + 1);
}

// The largest reactance a (normalised to the reference) an input whose resistance lies in
// [lo, hi] (normalised too) may have and still reach |Γ| ≤ rho; below 0 when none can.
// |Γ| ≤ rho is a²(1 − rho²) ≤ rho²(R + 1)² − (R − 1)², whose right side is largest at
// R = (1 + rho²)/(1 − rho²) and falls on either side of it.
double reachableReactance(double rho, double lo, double hi) {
    if (!(rho < 1))
        return inf;
    const double r = std::clamp((1 + rho * rho) / (1 - rho * rho), lo, hi);
    const double h = rho * rho * (r + 1) * (r + 1) - (r - 1) * (r - 1);
    return h < 0 ? -1.0 : std::sqrt(h / (1 - rho * rho));
}

class Walk {
public:
    Walk(const RelayBanks& banks, const TRectComplex& z, double r0)
        : m_banks(banks), m_z(z.Re, z.Im), m_r0(r0), m_rho(rhoOfSwr(banks.tuner().targetSwr)) {}

    TRelayChoice run(TRelayWalk walk) {
        if (walk == TRelayWalk::Every) {
            for (unsigned lm = 0; lm < m_banks.coils.size(); ++lm)
                for (unsigned cm = 0; cm < m_banks.caps.size(); ++cm)
                    evalTx(lm, cm);
            for (unsigned lm = 0; lm < m_banks.coils.size(); ++lm)
                for (unsigned cm = 0; cm < m_banks.caps.size(); ++cm)
                    evalAnt(lm, cm);
            return m_best;
        }
        pruneTx();
        pruneAnt();
        return m_best;
    }

private:
    double bound() const { return std::max(m_rho, m_best.gamma); }
    // The reach of the row being walked, whose inputs' resistances lie in [m_lo, m_hi]; it
    // narrows each time a better setting lowers the bound.
    void updateReach() { m_reach = reachableReactance(bound(), m_lo, m_hi); }

    // Capacitor at the Tx end: the coil in series with the load, the bank across the input.
    // Worked in admittances normalised to 1/r0, where the bank only adds.
    void pruneTx() {
        const std::size_t n = m_banks.capB.size();
        for (unsigned lm = 0; lm < m_banks.coils.size(); ++lm) {
            const RelayBanks::Coil& c = m_banks.coils[lm];
            const Complex y2 = m_r0 / (m_z + Complex(c.r, c.x));
            m_lo = y2.real() + m_banks.gMin * m_r0;
            m_hi = y2.real() + m_banks.gMax * m_r0;
            updateReach();
            if (m_reach < 0)
                continue;
            const double want = -y2.imag() / m_r0;
            const std::size_t at =
                std::lower_bound(m_banks.capB.begin(), m_banks.capB.end(), want) -
                m_banks.capB.begin();
            for (std::size_t i = at; i < n && (m_banks.capB[i] - want) * m_r0 <= m_reach; ++i)
                evalTx(lm, m_banks.capOrder[i]);
            for (std::size_t i = at; i-- > 0 && (want - m_banks.capB[i]) * m_r0 <= m_reach;)
                evalTx(lm, m_banks.capOrder[i]);
        }
    }

    // Capacitor at the Ant end: the bank across the load, the coil in series toward the Tx.
    // Worked in impedances normalised to r0, where the coil only adds.
    void pruneAnt() {
        const std::size_t n = m_banks.coilX.size();
        for (unsigned cm = 0; cm < m_banks.caps.size(); ++cm) {
            const RelayBanks::Capacitor& k = m_banks.caps[cm];
            const Complex z1 = 1.0 / ((1.0 / m_z + Complex(k.g, k.b)) * m_r0);
            m_lo = z1.real() + m_banks.rMin / m_r0;
            m_hi = z1.real() + m_banks.rMax / m_r0;
            updateReach();
            if (m_reach < 0)
                continue;
            const double want = -z1.imag() * m_r0;
            const std::size_t at =
                std::lower_bound(m_banks.coilX.begin(), m_banks.coilX.end(), want) -
                m_banks.coilX.begin();
            for (std::size_t i = at; i < n && (m_banks.coilX[i] - want) / m_r0 <= m_reach; ++i)
                evalAnt(m_banks.coilOrder[i], cm);
            for (std::size_t i = at; i-- > 0 && (want - m_banks.coilX[i]) / m_r0 <= m_reach;)
                evalAnt(m_banks.coilOrder[i], cm);
        }
    }

    void evalTx(unsigned lm, unsigned cm) {
        const RelayBanks::Coil& c = m_banks.coils[lm];
        const RelayBanks::Capacitor& k = m_banks.caps[cm];
        const Complex z2 = m_z + Complex(c.r, c.x);
        const Complex y2 = 1.0 / z2;
        const Complex yin = y2 + Complex(k.g, k.b);
        const double gamma = std::abs((1.0 - yin * m_r0) / (1.0 + yin * m_r0));
        if (!(gamma <= bound()))
            return;
        // The power into the input splits between the bank and the branch of the coil, and
        // the branch's between the coil's resistance and the load.
        const double eta = y2.real() / yin.real() * (m_z.real() / z2.real());
        // V² = P / G_in at the input, across the bank.
        take(gamma, 1 - eta, std::sqrt(2.0 / yin.real()), lm, cm, TCapacitorSide::Tx);
    }

    void evalAnt(unsigned lm, unsigned cm) {
        const RelayBanks::Coil& c = m_banks.coils[lm];
        const RelayBanks::Capacitor& k = m_banks.caps[cm];
        const Complex yl = 1.0 / m_z;
        const Complex y1 = yl + Complex(k.g, k.b);
        const Complex z1 = 1.0 / y1;
        const Complex zin = z1 + Complex(c.r, c.x);
        const double gamma = std::abs((zin - m_r0) / (zin + m_r0));
        if (!(gamma <= bound()))
            return;
        const double eta = z1.real() / zin.real() * (yl.real() / y1.real());
        // I² = P / R_in through the coil; the bank carries I·|Z1|.
        take(gamma, 1 - eta, std::sqrt(2.0 / zin.real()) * std::abs(z1), lm, cm,
             TCapacitorSide::Ant);
    }

    void take(double gamma, double loss, double vPeak, unsigned lm, unsigned cm,
              TCapacitorSide side) {
        if (!std::isfinite(gamma) || !better(gamma, loss, m_rho, m_best))
            return;
        m_best = {lm, cm, side, gamma, loss, vPeak, gamma <= m_rho};
        updateReach();
    }

    const RelayBanks& m_banks;
    const Complex m_z;
    const double m_r0;
    const double m_rho;
    double m_lo = 0, m_hi = inf, m_reach = inf;
    TRelayChoice m_best;
};

} // namespace

RelayBanks::RelayBanks(const TTuner& tuner, double freq) : m_tuner(&tuner), m_freq(freq) {
    if (tuner.relayL.size() > MaxRelays || tuner.relayC.size() > MaxRelays)
        throw AppError("A relay bank has at most " + std::to_string(MaxRelays) + " relays");
    const double w = TwoPi * freq;
    const unsigned nL = 1u << tuner.relayL.size();
    const unsigned nC = 1u << tuner.relayC.size();
    coils.resize(nL);
    for (unsigned m = 0; m < nL; ++m) {
        const double x = w * RelayInductance(tuner, m);
        coils[m] = {x, x > 0 ? x / RelayCoilQ(tuner, m) : 0.0};
    }
    caps.resize(nC);
    for (unsigned m = 0; m < nC; ++m) {
        const double b = w * RelayCapacitance(tuner, m);
        caps[m] = {b, tuner.qC > 0 ? b / tuner.qC : 0.0};
    }
    coilOrder.resize(nL);
    std::iota(coilOrder.begin(), coilOrder.end(), 0u);
    std::stable_sort(coilOrder.begin(), coilOrder.end(),
                     [&](unsigned a, unsigned b) { return coils[a].x < coils[b].x; });
    capOrder.resize(nC);
    std::iota(capOrder.begin(), capOrder.end(), 0u);
    std::stable_sort(capOrder.begin(), capOrder.end(),
                     [&](unsigned a, unsigned b) { return caps[a].b < caps[b].b; });
    for (const unsigned m : coilOrder)
        coilX.push_back(coils[m].x);
    for (const unsigned m : capOrder)
        capB.push_back(caps[m].b);
    rMin = rMax = coils[0].r;
    for (const Coil& c : coils) {
        rMin = std::min(rMin, c.r);
        rMax = std::max(rMax, c.r);
    }
    gMin = gMax = caps[0].g;
    for (const Capacitor& c : caps) {
        gMin = std::min(gMin, c.g);
        gMax = std::max(gMax, c.g);
    }
}

TRelayChoice BestRelayChoice(const RelayBanks& banks, const TRectComplex& z, double r0,
                             TRelayWalk walk) {
    return Walk(banks, z, r0).run(walk);
}

TTunerSetting RelaySettingByWalk(const TTuner& tuner, const TTunerJob& job,
                                 const TMatchPoint& load) {
    const double rho = rhoOfSwr(tuner.targetSwr);
    TRelayChoice best;
    TTunerSetting bestSetting;
    const unsigned nL = 1u << tuner.relayL.size();
    const unsigned nC = 1u << tuner.relayC.size();
    for (const TCapacitorSide side : {TCapacitorSide::Tx, TCapacitorSide::Ant})
        for (unsigned lm = 0; lm < nL; ++lm)
            for (unsigned cm = 0; cm < nC; ++cm) {
                const TTunerSetting s = RelaySetting(tuner, lm, cm, side);
                const TLCNetwork net = PlacedTunerNetwork(tuner, job, s);
                const TComponentSettings settings = TunerSettings(tuner, s);
                double gamma = 0, loss = 0;
                try {
                    gamma = ReflectionMagnitude(
                        NetworkInputImpedance(load.z, net, load.freq, settings), job.r0);
                    loss = 1 - NetworkEfficiency(load.z, net, load.freq, settings);
                } catch (const AppError&) {
                    continue;
                }
                if (std::isfinite(gamma) && better(gamma, loss, rho, best)) {
                    best = {lm, cm, side, gamma, loss, 0, gamma <= rho};
                    bestSetting = s;
                }
            }
    return bestSetting;
}

TTunerSetting BestRelaySetting(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load) {
    if (job.place == TTunerPlace::Antenna && !job.feedLine.empty())
        return RelaySettingByWalk(tuner, job, load);
    const TRectComplex z =
        job.feedLine.empty() ? load.z : FeedLineInputImpedance(load.z, job.feedLine, load.freq);
    const TRelayChoice c = BestRelayChoice(RelayBanks(tuner, load.freq), z, job.r0);
    return RelaySetting(tuner, c.lMask, c.cMask, c.side);
}
