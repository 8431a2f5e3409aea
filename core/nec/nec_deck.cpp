#include "core/nec/nec_deck.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

struct GroundRow {
    NecGround ground;
    std::string_view name;
    std::optional<NecGroundConstants> constants;
};

constexpr std::array<GroundRow, 6> grounds{{
    {NecGround::FreeSpace, "free space", std::nullopt},
    {NecGround::Perfect, "perfect", std::nullopt},
    {NecGround::Poor, "poor", NecGroundConstants{5, 0.001}},
    {NecGround::Average, "average", NecGroundConstants{13, 0.005}},
    {NecGround::VeryGood, "very good", NecGroundConstants{20, 0.0303}},
    {NecGround::SeaWater, "sea water", NecGroundConstants{81, 5}},
}};

const GroundRow& row(NecGround ground) {
    for (const GroundRow& r : grounds)
        if (r.ground == ground)
            return r;
    return grounds.front();
}

// Shortest text that reads back as the same double, never in the locale's form.
std::string number(double v) {
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return ec == std::errc{} ? std::string(buf.data(), end) : std::string("0");
}

// A figure of a message, to the four digits a reader takes in.
std::string shown(double v) {
    return FloatToStrThroughAllDigits(v, 4);
}

std::string metres(double v) {
    return shown(v) + " m";
}

double wireLength(const NecWire& w) {
    return std::hypot(w.to.x - w.from.x, w.to.y - w.from.y, w.to.z - w.from.z);
}

bool touchesGround(const NecWire& w) {
    return w.from.z == 0 || w.to.z == 0;
}

} // namespace

std::optional<NecGroundConstants> GroundConstants(NecGround ground) {
    return row(ground).constants;
}

bool IsRealGround(NecGround ground) {
    return row(ground).constants.has_value();
}

std::string_view GroundName(NecGround ground) {
    return row(ground).name;
}

std::optional<NecGround> GroundFromName(std::string_view name) {
    for (const GroundRow& r : grounds) {
        if (r.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            const char c = name[i] == '-' ? ' ' : name[i];
            same = std::tolower(static_cast<unsigned char>(c)) == r.name[i];
        }
        if (same)
            return r.ground;
    }
    return std::nullopt;
}

std::vector<double> BandFrequencies(std::span<const NecBand> bands) {
    std::vector<double> freqs;
    for (const NecBand& b : bands) {
        const double step = b.points > 1 ? (b.toHz - b.fromHz) / (b.points - 1) : 0.0;
        for (int i = 0; i < b.points; ++i)
            freqs.push_back(i == b.points - 1 && b.points > 1 ? b.toHz : b.fromHz + i * step);
    }
    return freqs;
}

std::string FrequencyCard(const NecBand& band) {
    const double step = band.points > 1 ? (band.toHz - band.fromHz) / (band.points - 1) : 0.0;
    return "FR 0 " + std::to_string(band.points) + " 0 0 " + number(band.fromHz / 1e6) + " " +
           number(step / 1e6);
}

std::string DeckText(const NecModel& model, std::span<const NecBand> bands) {
    std::string comment = model.comment;
    std::replace_if(
        comment.begin(), comment.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::string deck = "CM " + comment + "\nCE\n";
    bool grounded = false;
    for (const NecWire& w : model.wires) {
        deck += "GW " + std::to_string(w.tag) + " " + std::to_string(w.segments) + " " +
                number(w.from.x) + " " + number(w.from.y) + " " + number(w.from.z) + " " +
                number(w.to.x) + " " + number(w.to.y) + " " + number(w.to.z) + " " +
                number(w.radius) + "\n";
        grounded = grounded || touchesGround(w);
    }
    // A wire that ends on the ground plane takes its image's current there.
    const bool overGround = model.ground != NecGround::FreeSpace;
    deck += overGround && grounded ? "GE 1\n" : "GE 0\n";
    if (!overGround) {
        deck += "GN -1\n";
    } else if (const auto c = GroundConstants(model.ground)) {
        // Sommerfeld-Norton: the one real-ground model good for wires near or on the ground.
        deck += "GN 2 0 0 0 " + number(c->permittivity) + " " + number(c->conductivity) + "\n";
    } else {
        deck += "GN 1\n";
    }
    if (model.material == WireMaterial::Copper)
        deck += "LD 5 0 0 0 " + number(CopperConductivity) + "\n";
    deck += "PT -1\n";
    deck += "EX 0 " + std::to_string(model.feed.tag) + " " + std::to_string(model.feed.segment) +
            " 0 1 0\n";
    for (const NecBand& b : bands)
        deck += FrequencyCard(b) + "\nXQ\n";
    deck += "EN\n";
    return deck;
}

int SegmentsFor(double length, double maxSegmentLength, bool odd) {
    const double n = std::ceil(length / maxSegmentLength - 1e-9);
    int segments = n < 1 ? 1 : n > MaxModelSegments ? MaxModelSegments + 1 : static_cast<int>(n);
    if (odd && segments % 2 == 0)
        ++segments;
    return segments;
}

void CheckModelRules(const NecModel& model, double lowHz, double highHz) {
    if (!(lowHz > 0) || !(highHz >= lowHz) || !std::isfinite(highHz))
        throw AppError("The model needs frequencies above 0 Hz");
    if (model.wires.empty())
        throw AppError("The model has no wire");
    const double shortest = SpeedOfLight / highHz;
    const double longest = SpeedOfLight / lowHz;
    long total = 0;
    bool feedFound = false;
    for (const NecWire& w : model.wires) {
        const std::string name = "Wire " + std::to_string(w.tag);
        const double length = wireLength(w);
        if (!(length > 0) || !std::isfinite(length))
            throw AppError(name + " has no length");
        if (w.segments < 1)
            throw AppError(name + " has no segment");
        if (!(w.radius > 0))
            throw AppError(name + " has no thickness");
        if (model.ground != NecGround::FreeSpace && (w.from.z < 0 || w.to.z < 0))
            throw AppError(name + " runs below the ground");
        total += w.segments;
        const double segment = length / w.segments;
        const bool fed = w.tag == model.feed.tag;
        if (fed) {
            feedFound = model.feed.segment >= 1 && model.feed.segment <= w.segments;
            if (!feedFound)
                throw AppError("The source is on segment " + std::to_string(model.feed.segment) +
                               " of wire " + std::to_string(w.tag) + ", which has " +
                               std::to_string(w.segments));
        }
        const double limit = (fed ? MaxFeedSegmentWavelengths : MaxSegmentWavelengths) * shortest;
        if (segment > limit * (1 + 1e-9))
            throw AppError(name + "'s segments are " + metres(segment) + " long, more than " +
                           (fed ? "a twentieth" : "a tenth") + " of the wavelength at " +
                           shown(highHz / 1e6) + " MHz (" + metres(limit) +
                           "): give it more segments");
        if (segment < MinSegmentRadii * w.radius)
            throw AppError(name + "'s segments are " + metres(segment) +
                           " long, shorter than four times the wire's radius (" +
                           metres(MinSegmentRadii * w.radius) + "): use a thinner wire");
        // The rule is for wires that run along the ground, not for those that rise from it.
        const double rise = std::fabs(w.to.z - w.from.z);
        const bool horizontal = rise < std::hypot(w.to.x - w.from.x, w.to.y - w.from.y);
        const double lowest = std::min(w.from.z, w.to.z);
        // Its image would short a wire along a ground plane.
        if (model.ground != NecGround::FreeSpace && horizontal && lowest <= w.radius)
            throw AppError(name + " lies on the ground, where NEC-2 cannot model it: raise it");
        const double minHeight = MinRealGroundHeightWavelengths * longest;
        if (IsRealGround(model.ground) && horizontal && lowest < minHeight)
            throw AppError(name + " comes down to " + metres(lowest) +
                           ", lower than a tenth of "
                           "the wavelength at " +
                           shown(lowHz / 1e6) + " MHz (" + metres(minHeight) +
                           "), where NEC-2 over real ground is unreliable");
    }
    if (!feedFound)
        throw AppError("The source is on wire " + std::to_string(model.feed.tag) +
                       ", which the model does not have");
    if (total > MaxModelSegments)
        throw AppError("The model has " + std::to_string(total) + " segments, more than " +
                       std::to_string(MaxModelSegments) + " the engine computes in good time");
}
