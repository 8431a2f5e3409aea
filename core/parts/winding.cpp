#include "winding.hpp"

#include "part_text.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Inch = 0.0254;

// AL in µH per 100 turns for mix 2 and mix 6, and the sizes in inches (outer and inner
// diameter, height), from the makers' iron-powder tables (Amidon / Micrometals, as reproduced
// by VK6YSF and PA3BYB). The size name is the outer diameter in hundredths of an inch.
struct Size {
    const char* name;
    double al2, al6;
    double od, id, h;
};
constexpr Size sizes[] = {
    {"T-50", 49, 40, 0.500, 0.303, 0.190},    {"T-68", 57, 47, 0.690, 0.370, 0.190},
    {"T-80", 55, 45, 0.795, 0.495, 0.250},    {"T-106", 135, 116, 1.060, 0.570, 0.437},
    {"T-130", 110, 96, 1.300, 0.780, 0.437},  {"T-157", 140, 115, 1.570, 0.950, 0.570},
    {"T-200", 120, 100, 2.000, 1.250, 0.550},
};

TToroidCore coreOf(const Size& s, int mix, double al) {
    TToroidCore c;
    c.name = mix > 0 ? std::string(s.name) + "-" + std::to_string(mix) : s.name;
    c.al = al;
    c.mix = mix;
    c.outerM = s.od * Inch;
    c.innerM = s.id * Inch;
    c.heightM = s.h * Inch;
    return c;
}

const std::vector<TToroidCore>& table() {
    static const std::vector<TToroidCore> cores = [] {
        std::vector<TToroidCore> v;
        for (const Size& s : sizes) {
            v.push_back(coreOf(s, 2, s.al2));
            v.push_back(coreOf(s, 6, s.al6));
        }
        return v;
    }();
    return cores;
}

// "t130-6" and "T-130-6" alike: upper case, the dash after the T supplied.
std::string canonical(const std::string& name) {
    std::string s;
    for (char c : name)
        s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() > 1 && s[0] == 'T' && s[1] != '-')
        s.insert(s.begin() + 1, '-');
    return s;
}

void requirePositive(double value, const char* what) {
    if (!(value > 0) || !std::isfinite(value))
        throw AppError(std::string(what) + " must be a positive number");
}

} // namespace

std::span<const TToroidCore> ToroidCores() {
    return table();
}

std::optional<TToroidCore> FindToroidCore(const std::string& name) {
    const std::string wanted = canonical(name);
    for (const TToroidCore& c : table())
        if (c.name == wanted)
            return c;
    return std::nullopt;
}

std::optional<TToroidCore> ToroidCoreWithAl(const std::string& size, double al) {
    requirePositive(al, "The AL value");
    const std::string wanted = canonical(size);
    for (const Size& s : sizes)
        if (wanted == s.name)
            return coreOf(s, 0, al);
    return std::nullopt;
}

TFrequencyRange MixFrequencyRange(int mix) {
    switch (mix) {
    case 2:
        return {2e6, 30e6};
    case 6:
        return {10e6, 50e6};
    default:
        return {};
    }
}

TToroidWinding WindToroid(double inductance, const TToroidCore& core, double wireM,
                          std::span<const double> freqs) {
    requirePositive(inductance, "The inductance");
    requirePositive(wireM, "The wire diameter");
    requirePositive(core.al, "The AL value");
    TToroidWinding w;
    // L(µH) = AL·N²/10 000.
    const double microH = inductance * 1e6;
    const double exact = 100 * std::sqrt(CheckedDiv(microH, core.al));
    w.turns = std::max(1, static_cast<int>(std::lround(CheckedResult(std::min(exact, 1e9)))));
    const double n = w.turns;
    w.inductance = core.al * n * n / 10000 * 1e-6;
    // The turns lie side by side where the core is narrowest: wire centres on a circle of the
    // inner diameter less one wire.
    const double innerCircle = std::numbers::pi * (core.innerM - wireM);
    // A wire far thinner than any sold fits more turns than an int counts; as many as it
    // counts are plenty.
    w.maxTurns =
        innerCircle > 0
            ? static_cast<int>(std::min(std::floor(innerCircle / wireM),
                                        static_cast<double>(std::numeric_limits<int>::max())))
            : 0;
    w.fits = w.turns <= w.maxTurns;
    // One turn follows the core's cross-section, (OD − ID)/2 by the height, at half a wire's
    // distance: the rectangle's perimeter and a circle of the wire's diameter at the corners.
    const double turnM =
        2 * ((core.outerM - core.innerM) / 2 + core.heightM) + std::numbers::pi * wireM;
    w.wireM = n * turnM + 2 * LeadM;
    if (!w.fits)
        w.warnings.push_back(std::to_string(w.turns) + " turns do not fit on a " + core.name +
                             " (at most " + std::to_string(w.maxTurns) + ")");
    const TFrequencyRange range = MixFrequencyRange(core.mix);
    if (range.to > 0) {
        const auto outside = std::find_if(freqs.begin(), freqs.end(),
                                          [&](double f) { return f < range.from || f > range.to; });
        if (outside != freqs.end())
            w.warnings.push_back("Mix " + std::to_string(core.mix) + " is meant for " +
                                 ThreeSignificant(range.from / 1e6) + " to " +
                                 ThreeSignificant(range.to / 1e6) + " MHz, not " +
                                 ThreeSignificant(*outside / 1e6) + " MHz");
    }
    return w;
}

double WheelerInductance(double diameterM, double turns, double lengthM) {
    // L(µH) = d²·n² / (18·d + 40·ℓ), d and ℓ in inches.
    const double d = diameterM / Inch;
    const double l = lengthM / Inch;
    return CheckedDiv(d * d * turns * turns, 18 * d + 40 * l) * 1e-6;
}

double MedhurstQ(double diameterM, double freq) {
    TCoilWinding air;
    air.kind = TCoilWinding::Air;
    air.diameterM = diameterM;
    return EstimatedCoilQ(air, freq);
}

namespace {

// The fewest whole turns at a pitch that reach the inductance, by Wheeler with ℓ = n·pitch
// solved for n: d²n² − 40·p·L·n − 18·d·L = 0 (inches and µH). Rounding to the nearest turn
// instead could leave the coil short of the value, and stretching a coil only lowers it.
TAirWinding airWinding(double inductance, double diameterM, double pitchM) {
    const double d = diameterM / Inch;
    const double p = pitchM / Inch;
    const double L = inductance * 1e6;
    const double b = 40 * p * L;
    const double exact =
        CheckedDiv(b + std::sqrt(CheckedResult(b * b + 72 * d * d * d * L)), 2 * d * d);
    TAirWinding w;
    w.pitchM = pitchM;
    // A value that whole turns give exactly must not cost a turn more for the last bit.
    w.turns = std::max(1, static_cast<int>(std::ceil(std::min(exact * (1 - 1e-9), 1e9))));
    w.lengthM = w.turns * pitchM;
    w.inductance = WheelerInductance(diameterM, w.turns, w.lengthM);
    // Wheeler solved for ℓ: ℓ = (d²n²/L − 18·d)/40, never shorter than the turns wound.
    const double n = w.turns;
    w.stretchedM = std::max(w.lengthM, (CheckedDiv(d * d * n * n, L) - 18 * d) / 40 * Inch);
    w.wireM = n * std::hypot(std::numbers::pi * diameterM, w.stretchedM / n) + 2 * LeadM;
    return w;
}

} // namespace

TAirCoil WindAirCoil(double inductance, double diameterM, double wireM,
                     std::span<const double> freqs) {
    requirePositive(inductance, "The inductance");
    requirePositive(diameterM, "The coil diameter");
    requirePositive(wireM, "The wire diameter");
    if (!(wireM < diameterM))
        throw AppError("The wire must be thinner than the coil");
    TAirCoil c;
    c.closeWound = airWinding(inductance, diameterM, wireM);
    c.spaced = airWinding(inductance, diameterM, 2 * wireM);
    for (double f : freqs)
        c.q.push_back(MedhurstQ(diameterM, f));
    // The coil as built is the one stretched to the value.
    if (c.spaced.stretchedM < diameterM / 3)
        c.warnings.push_back("Wheeler's formula is less exact for a coil shorter than a third "
                             "of its diameter");
    if (wireM > diameterM / 10)
        c.warnings.push_back("Wheeler's formula is less exact for a wire thicker than a tenth "
                             "of the coil's diameter");
    return c;
}

double WireCurrentLimit(double wireM, double freq) {
    // Heat sets the limit. A 3 mm copper wire in free air carries about 50 A DC for a rise of
    // 45 °C; the heat I²·R_dc ∝ I²/d² leaves through the surface ∝ d, so the DC limit grows as
    // d^1.5. At radio frequencies the skin effect raises the resistance by
    // R_rf/R_dc ≈ 0.0038·D(mm)·√f(Hz) + 0.26 (a fit for wires many skin depths thick, so never
    // taken below 1), and the same heat allows I_dc/√(R_rf/R_dc). Source: Karl-Arne SM0AOM,
    // "Skin Effect and Wire Current Capacity at HF", Amps mailing list, April 2005.
    const double mm = wireM * 1000;
    const double dc = 50 * std::pow(mm / 3, 1.5);
    const double ratio = std::max(1.0, 0.0038 * mm * std::sqrt(std::max(freq, 0.0)) + 0.26);
    return dc / std::sqrt(ratio);
}

std::optional<std::string> WireCurrentWarning(double wireM, std::span<const double> freqs,
                                              std::span<const double> currents, double powerW) {
    if (!(wireM > 0))
        return std::nullopt;
    std::optional<std::size_t> worst;
    double worstShare = 1;
    double thinnestMm = 0; // that carries every current
    for (std::size_t i = 0; i < std::min(freqs.size(), currents.size()); ++i) {
        const double share = currents[i] / WireCurrentLimit(wireM, freqs[i]);
        if (!(share > 1) || !std::isfinite(share))
            continue;
        if (share > worstShare) {
            worstShare = share;
            worst = i;
        }
        // The limit grows with the diameter: halve the range up to a tenth of a millimetre.
        double lo = wireM * 1000, hi = lo;
        while (WireCurrentLimit(hi / 1000, freqs[i]) < currents[i] && hi < 1e4)
            hi *= 2;
        while (hi - lo > 0.01) {
            const double mid = (lo + hi) / 2;
            (WireCurrentLimit(mid / 1000, freqs[i]) < currents[i] ? lo : hi) = mid;
        }
        thinnestMm = std::max(thinnestMm, std::ceil(hi * 10 - 1e-9) / 10);
    }
    if (!worst)
        return std::nullopt;
    const double current = currents[*worst];
    const double freq = freqs[*worst];
    const double area = std::numbers::pi * wireM * wireM / 4 * 1e6; // mm²
    return "At " + ThreeSignificant(powerW) + " W the " + ThreeSignificant(wireM * 1000) +
           " mm wire carries " + ThreeSignificant(current) + " A RMS at " +
           ThreeSignificant(freq / 1e6) + " MHz (" + ThreeSignificant(current / area) +
           " A/mm²), more than the " + ThreeSignificant(WireCurrentLimit(wireM, freq)) +
           " A it takes there without running hot; use wire of " + FormatFloat("#0.0", thinnestMm) +
           " mm or thicker";
}

TWindingSummary SummarizeWinding(double inductance, const TWindingChoice& choice,
                                 std::span<const double> freqs) {
    TWindingSummary s;
    if (choice.kind == TWindingChoice::Kind::None || !(inductance > 0))
        return s;
    s.given = true;
    if (choice.kind == TWindingChoice::Kind::Toroid) {
        const TToroidWinding w = WindToroid(inductance, choice.core, choice.wireM, freqs);
        s.turns = w.turns;
        s.core = choice.core.name;
        s.wireM = w.wireM;
        s.fits = w.fits;
        s.warnings = w.warnings;
        s.text = w.fits ? std::to_string(w.turns) + " t on " + choice.core.name + ", " +
                              ThreeSignificant(w.wireM) + " m of " +
                              ThreeSignificant(choice.wireM * 1000) + " mm wire"
                        : "does not fit on " + choice.core.name;
        return s;
    }
    const TAirCoil c = WindAirCoil(inductance, choice.diameterM, choice.wireM, freqs);
    s.turns = c.spaced.turns;
    s.core = "air " + ThreeSignificant(choice.diameterM * 1000) + " mm";
    s.wireM = c.spaced.wireM;
    s.lengthM = c.spaced.stretchedM;
    s.warnings = c.warnings;
    s.q = c.q;
    const auto mm = [](double m) { return ThreeSignificant(m * 1000) + " mm"; };
    const auto henries = [](double h) { return PartValueText(xtInductor, h); };
    // What the whole turns give as wound, then the length that gives the value asked for,
    // unless the two read the same.
    const auto wound = [&](const TAirWinding& w, const char* how) {
        std::string text =
            std::to_string(w.turns) + " t" + how + mm(w.lengthM) + ": " + henries(w.inductance);
        if (mm(w.stretchedM) != mm(w.lengthM) || henries(w.inductance) != henries(inductance))
            text += ", stretched to " + mm(w.stretchedM) + ": " + henries(inductance);
        return text;
    };
    s.text = wound(c.spaced, " over ");
    if (c.closeWound.turns != c.spaced.turns)
        s.text += " (or " + wound(c.closeWound, " close-wound, ") + ")";
    s.text += ", Ø " + mm(choice.diameterM) + ", " + mm(choice.wireM) + " wire";
    return s;
}

TWindingChoice WindingChoiceOf(const TCoilWinding& w) {
    TWindingChoice c;
    if (w.kind == TCoilWinding::Air) {
        c.kind = TWindingChoice::Kind::Air;
        c.diameterM = w.diameterM;
        c.wireM = w.wireM;
    } else if (w.kind == TCoilWinding::Toroid && w.core >= 0 &&
               static_cast<std::size_t>(w.core) < table().size()) {
        c.kind = TWindingChoice::Kind::Toroid;
        // A typed AL keeps only the size: the mix is not known.
        c.core = w.al > 0 ? coreOf(sizes[w.core / 2], 0, w.al)
                          : table()[static_cast<std::size_t>(w.core)];
        c.wireM = w.wireM;
    }
    return c;
}

TCoilWinding CoilWindingOf(const TWindingChoice& c) {
    TCoilWinding w;
    w.wireM = c.wireM;
    if (c.kind == TWindingChoice::Kind::Air) {
        w.kind = TCoilWinding::Air;
        w.diameterM = c.diameterM;
    } else if (c.kind == TWindingChoice::Kind::Toroid) {
        const std::vector<TToroidCore>& cores = table();
        const bool typedAl = c.core.mix == 0;
        for (std::size_t i = 0; i < cores.size(); ++i) {
            // A typed AL is kept with the size's first entry and the AL itself.
            if (typedAl ? cores[i].outerM == c.core.outerM && cores[i].innerM == c.core.innerM
                        : cores[i].name == c.core.name) {
                w.kind = TCoilWinding::Toroid;
                w.core = static_cast<std::int8_t>(typedAl ? i - i % 2 : i);
                w.al = typedAl ? c.core.al : 0;
                break;
            }
        }
        if (w.kind == TCoilWinding::None)
            w.wireM = 0;
    }
    return w;
}

std::vector<TWindingChoice> NetworkWindingChoices(std::span<const TLCItem> network) {
    std::vector<TWindingChoice> choices;
    choices.reserve(network.size());
    for (const TLCItem& e : network)
        choices.push_back(e.xtype == xtInductor ? WindingChoiceOf(e.winding) : TWindingChoice{});
    return choices;
}

namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> v;
    std::string word;
    for (char c : text + ' ') {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                v.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return v;
}

double positiveMm(const std::string& word, const char* what) {
    double v = 0;
    try {
        v = StrToFloat(word);
    } catch (const ConvertError&) {
    }
    if (!(v > 0) || !std::isfinite(v))
        throw AppError(std::string(what) + " " + QuotedInput(word, '"') + " is no positive number");
    return v;
}

// Millimetres as metres. A length so small that it comes out as 0 m is refused: it would be
// written back as 0, which no reader takes.
double positiveMetres(const std::string& word, const char* what) {
    const double m = positiveMm(word, what) / 1000;
    if (!(m > 0))
        throw AppError(std::string(what) + " \"" + word + "\" is too small a length to keep");
    return m;
}

} // namespace

std::string CoilWindingText(const TCoilWinding& w) {
    const TWindingChoice c = WindingChoiceOf(w);
    switch (c.kind) {
    case TWindingChoice::Kind::Toroid:
        return "toroid " + c.core.name + ' ' + FloatToStr(c.wireM * 1000) +
               (c.core.mix == 0 ? " al " + FloatToStr(c.core.al) : std::string());
    case TWindingChoice::Kind::Air:
        return "air " + FloatToStr(c.diameterM * 1000) + ' ' + FloatToStr(c.wireM * 1000);
    case TWindingChoice::Kind::None:
        break;
    }
    return {};
}

TCoilWinding ParseCoilWinding(const std::string& text) {
    const std::vector<std::string> w = words(text);
    TWindingChoice c;
    if (w.size() == 3 && w[0] == "air") {
        c.kind = TWindingChoice::Kind::Air;
        c.diameterM = positiveMetres(w[1], "the coil diameter");
        c.wireM = positiveMetres(w[2], "the wire diameter");
        if (!(c.wireM < c.diameterM))
            throw AppError("the wire must be thinner than the coil");
    } else if ((w.size() == 3 || (w.size() == 5 && w[3] == "al")) && w[0] == "toroid") {
        c.kind = TWindingChoice::Kind::Toroid;
        const std::optional<TToroidCore> core =
            w.size() == 5 ? ToroidCoreWithAl(w[1], positiveMm(w[4], "the AL value"))
                          : FindToroidCore(w[1]);
        if (!core)
            throw AppError(QuotedInput(w[1], '"') + " is no core of the table");
        c.core = *core;
        c.wireM = positiveMetres(w[2], "the wire diameter");
    } else {
        throw AppError(QuotedInput(text, '"') +
                       " is neither \"toroid CORE WIRE_MM\" nor \"air D_MM WIRE_MM\"");
    }
    return CoilWindingOf(c);
}
