#include "setting_options.hpp"

#include <cmath>
#include <variant>

namespace {

bool takesValue(const TSettingEntry& e) {
    return e.cliFlag && e.cliForm != TCliForm::ClearsFlag && e.cliForm != TCliForm::FlagPair;
}

template <class Member> const Member* member(const TSettingEntry& e) {
    return std::get_if<Member>(&e.field);
}

double realOption(const CliArgs& args, const TSettingEntry& e, double current) {
    const std::string flag = e.cliFlag;
    switch (e.cliForm) {
    case TCliForm::Positive:
        return PositiveOption(args, flag, current, e.cliWhat);
    case TCliForm::NonNegative: {
        const double v = args.number(flag, current);
        if (!(v >= 0 && std::isfinite(v)))
            throw UsageError(flag + ": give a " + e.cliWhat + " of 0 or more");
        return v;
    }
    case TCliForm::Frequency: {
        const double hz = ParseFrequency(flag, args.value(flag));
        if (!(hz > 0))
            throw UsageError(flag + ": give a positive frequency in hertz");
        return hz;
    }
    case TCliForm::Factor: {
        const double v = args.number(flag, current);
        if (!(v >= 1 && std::isfinite(v)))
            throw UsageError(flag + ": give a factor of 1 or more");
        return v;
    }
    case TCliForm::Seconds: {
        const double v = args.number(flag, current);
        if (!(v > 0 && v < 1e9))
            throw UsageError(flag + ": give a positive number of seconds");
        return v;
    }
    default:
        return current;
    }
}

int wordOption(const CliArgs& args, const TSettingEntry& e) {
    const std::string flag = e.cliFlag;
    const std::string& text = args.value(flag);
    const std::span<const TSettingWord> words = SettingWords(e);
    for (const TSettingWord& w : words)
        if (text == w.word)
            return w.value;
    if (e.cliForm == TCliForm::Switch)
        throw UsageError(flag + ": '" + text + "' is neither " + words[0].word + " nor " +
                         words[1].word);
    throw UsageError(flag + ": give " + words[0].word + " or " + words[1].word);
}

} // namespace

std::vector<std::string> WithSettingOptions(std::vector<std::string> options, TCliGroup groups) {
    for (const TSettingEntry& e : SettingTable())
        if (takesValue(e) && (e.cliGroup & groups))
            options.emplace_back(e.cliFlag);
    return options;
}

std::vector<std::string> SettingFlags(TCliGroup groups) {
    std::vector<std::string> flags;
    for (const TSettingEntry& e : SettingTable())
        if (e.cliFlag && (e.cliForm == TCliForm::ClearsFlag || e.cliForm == TCliForm::FlagPair) &&
            (e.cliGroup & groups)) {
            flags.emplace_back(e.cliFlag);
            if (e.cliOffFlag)
                flags.emplace_back(e.cliOffFlag);
        }
    return flags;
}

void ApplySettingOptions(const CliArgs& args, TCliGroup groups, TComponentSettings& s) {
    for (const TSettingEntry& e : SettingTable()) {
        if (!e.cliFlag || !(e.cliGroup & groups))
            continue;
        if (e.cliForm == TCliForm::FlagPair) {
            const bool on = args.has(e.cliFlag);
            if (on && args.has(e.cliOffFlag))
                throw UsageError(std::string(e.cliFlag) + " and " + e.cliOffFlag +
                                 ": give one of them");
            if (on || args.has(e.cliOffFlag))
                s.**member<bool TComponentSettings::*>(e) = on;
            continue;
        }
        if (!args.has(e.cliFlag))
            continue;
        bool on = true;
        if (auto* real = member<double TComponentSettings::*>(e)) {
            s.** real = realOption(args, e, s.**real);
        } else if (auto* flag = member<bool TComponentSettings::*>(e)) {
            on = e.cliForm == TCliForm::ClearsFlag ? false : wordOption(args, e) != 0;
            s.** flag = on;
        } else if (auto* count = member<std::int32_t TComponentSettings::*>(e)) {
            const double n = args.number(e.cliFlag, 0);
            if (!(n >= 0 && n <= 1000000 && n == static_cast<std::int32_t>(n)))
                throw UsageError(std::string(e.cliFlag) + ": give a whole number, 0 for no limit");
            s.** count = static_cast<std::int32_t>(n);
        } else if (auto* method = member<TSearchMethod TComponentSettings::*>(e)) {
            s.** method = static_cast<TSearchMethod>(wordOption(args, e));
        }
        if (e.switchesOn && on)
            s.*e.switchesOn = true;
    }
}
