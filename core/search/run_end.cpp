#include "run_end.hpp"

#include "optimizer.hpp"
#include "stress_limits.hpp"

#include "core/model/number_text.hpp"
#include "core/parts/element_names.hpp"

namespace {

// Three significant digits, in kilo from 1000 on: "42.6 A", "1.80 kV".
std::string figureText(double value, const char* unit) {
    const bool kilo = value >= 1000;
    const double shown = kilo ? value / 1000 : value;
    const char* format = shown < 10 ? "#0.00" : shown < 100 ? "#0.0" : "#0";
    return FormatFloat(format, shown) + (kilo ? " k" : " ") + unit;
}

std::string limitText(double limit, const char* unit) {
    return limit >= 1000 ? FloatToStr(limit / 1000) + " k" + unit : FloatToStr(limit) + " " + unit;
}

} // namespace

std::string StressLimitText(std::span<const TLCItem> network, const TStressWorst& worst,
                            bool current, const TComponentSettings& settings) {
    const TStressLimits limits = StressLimits(settings);
    const double limit = current ? limits.maxCurrent : limits.maxVoltage;
    const char* unit = current ? "A" : "V";
    return figureText(worst.value, unit) + (current ? " rms in " : " peak across ") +
           ElementName(network, worst.element) + " at " + FloatToStr(limits.powerW) + " W, " +
           (worst.ratio > 1 ? "above" : "within") + " the " + limitText(limit, unit) + " limit";
}

TRunEnd JudgeRunEnd(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    double r0, const TComponentSettings& settings) {
    TRunEnd end;
    end.standing = GoalStanding(network, points, r0, settings);
    end.goalReached = end.standing.worstSwr <= OptimizeGoalSwr;
    const TStressStanding stress = StressStanding(network, points, settings);
    if (stress.overLimit() > 0 && end.goalReached) {
        end.goalReached = false;
        end.notes.push_back("Every point is within SWR " + FormatFloat("#0.0", OptimizeGoalSwr) +
                            ", but a part stands above its stress limit: not at the goal");
    }
    if (stress.current)
        end.notes.push_back(StressLimitText(network, *stress.current, true, settings));
    if (stress.voltage)
        end.notes.push_back(StressLimitText(network, *stress.voltage, false, settings));
    return end;
}
