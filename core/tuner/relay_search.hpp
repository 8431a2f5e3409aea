// The best setting of a relay tuner: every combination of its relays and both ends of its
// capacitor bank, 2^(nL + nC + 1) settings. Of those within the tuner's target SWR the one
// that loses least, else the one of the lowest SWR. The pruned search fixes one bank, bounds
// the input resistance over the other, and walks the other bank outward from the reactance
// that would cancel only as far as a setting could still beat the best one found so far (or
// reach the target): the same setting as the walk over all of them, for a few dozen
// evaluations a load instead of 2^(nL + nC + 1).
#pragma once

#include "best_setting.hpp"

#include <vector>

// The banks' reactances and loss resistances at one frequency, for every mask: computed once
// and shared by every load of a map (read only, so workers may share it).
class RelayBanks {
public:
    RelayBanks(const TTuner& tuner, double freq);

    const TTuner& tuner() const { return *m_tuner; }
    double freq() const { return m_freq; }

    struct Coil {
        double x, r; // ωL and its series loss resistance
    };
    struct Capacitor {
        double b, g; // ωC and its parallel loss conductance
    };
    std::vector<Coil> coils;     // by mask
    std::vector<Capacitor> caps; // by mask
    // The masks in increasing reactance (coils) and susceptance (capacitors), with the values
    // in that order beside them for a binary search.
    std::vector<unsigned> coilOrder, capOrder;
    std::vector<double> coilX, capB;
    double rMin = 0, rMax = 0, gMin = 0, gMax = 0;

private:
    const TTuner* m_tuner;
    double m_freq;
};

// One setting's figures as the closed-form L evaluation gives them, at the tuner's own
// terminals (the load it sees, the goal r0 at its input).
struct TRelayChoice {
    unsigned lMask = 0, cMask = 0;
    TCapacitorSide side = TCapacitorSide::Tx;
    double gamma = 2;  // |Γ| at the input against r0; above 1 while nothing is chosen
    double loss = 1;   // the fraction of the input power the tuner loses
    double cVPeak = 0; // the capacitor's peak voltage per √W of input power
    bool matched = false;
};

enum class TRelayWalk { Pruned, Every };

// The best relay setting for a load z at the tuner's terminals, against r0. With Every, each
// combination is evaluated (the reference the pruned walk is measured against).
TRelayChoice BestRelayChoice(const RelayBanks& banks, const TRectComplex& z, double r0,
                             TRelayWalk walk = TRelayWalk::Pruned);

// The best relay setting through the program's network evaluation of each combination, the
// tuner placed with the job's feed line: the plain walk, for any placement.
TTunerSetting RelaySettingByWalk(const TTuner& tuner, const TTunerJob& job,
                                 const TMatchPoint& load);

// BestTunerSetting's relay branch: the pruned walk where the tuner's input is the
// transmitter's (in the shack, or with no feed line), else the plain walk.
TTunerSetting BestRelaySetting(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load);
