#include "core/nec/antenna_templates.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace {

// A figure of a message, to the four digits a reader takes in.
std::string shown(double v) {
    return FloatToStrThroughAllDigits(v, 4);
}

std::string number(double v) {
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return ec == std::errc{} ? std::string(buf.data(), end) : std::string("?");
}

void requirePositive(double value, const char* what) {
    if (!(value > 0) || !std::isfinite(value))
        throw AppError(std::string("The ") + what + " must be a positive number of metres");
}

void requireHeight(double value, const char* what) {
    if (!(value >= 0) || !std::isfinite(value))
        throw AppError(std::string("The ") + what + " must be 0 m or more");
}

// Builds the wires with tags in order, all of one radius.
class WireList {
public:
    WireList(NecModel& model, double radius) : m_model(model), m_radius(radius) {}
    int add(NecPoint from, NecPoint to, int segments) {
        const int tag = static_cast<int>(m_model.wires.size()) + 1;
        m_model.wires.push_back({tag, segments, from, to, m_radius});
        return tag;
    }

private:
    NecModel& m_model;
    double m_radius;
};

// The source sits on a wire of one segment, `s` long, centred on the feed point; the wires that
// join it start at its ends, so that they share their end points exactly.
void dipoleWires(const DipoleTemplate& d, double s, WireList& wires, NecModel& model) {
    requirePositive(d.length, "dipole's length");
    requireHeight(d.apexHeight, "apex height");
    if (!(d.droopDeg >= 0 && d.droopDeg < 90))
        throw AppError("The droop angle must be from 0 to less than 90 degrees");
    const double minus = d.length / 2 + d.feedOffset - s / 2;
    const double plus = d.length / 2 - d.feedOffset - s / 2;
    if (!(std::min(minus, plus) >= s))
        throw AppError("The feed offset of " + number(d.feedOffset) +
                       " m leaves a leg shorter "
                       "than the source's segment (" +
                       shown(s) + " m): give a smaller offset");
    const double droop = d.droopDeg * std::numbers::pi / 180;
    const double h = d.apexHeight;
    const NecPoint a{0, -s / 2, h}, b{0, s / 2, h};
    const NecPoint endMinus{0, a.y - minus * std::cos(droop), h - minus * std::sin(droop)};
    const NecPoint endPlus{0, b.y + plus * std::cos(droop), h - plus * std::sin(droop)};
    model.feed = {wires.add(a, b, 1), 1};
    wires.add(a, endMinus, SegmentsFor(minus, s, false));
    wires.add(b, endPlus, SegmentsFor(plus, s, false));
}

void endFedWires(const EndFedTemplate& e, double s, WireList& wires, NecModel& model) {
    requirePositive(e.length, "wire's length");
    requireHeight(e.feedHeight, "feed end's height");
    requireHeight(e.farHeight, "far end's height");
    requirePositive(e.counterpoise, "counterpoise's length");
    // A short counterpoise gets segments short enough for the source's to fit on it.
    s = std::min(s, e.counterpoise / 2);
    const double wire = e.length - s / 2;
    const double rise = e.farHeight - e.feedHeight;
    if (!(wire > std::fabs(rise)))
        throw AppError("A wire of " + number(e.length) + " m cannot span the " +
                       number(std::fabs(rise)) + " m between the heights of its ends");
    const double counter = e.counterpoise - s / 2;
    const double h = e.feedHeight;
    const NecPoint a{0, -s / 2, h}, b{0, s / 2, h};
    model.feed = {wires.add(a, b, 1), 1};
    const NecPoint far{0, b.y + std::sqrt(wire * wire - rise * rise), e.farHeight};
    wires.add(b, far, SegmentsFor(wire, s, false));
    wires.add(a, NecPoint{0, a.y - counter, h}, SegmentsFor(counter, s, false));
}

void verticalWires(const VerticalTemplate& v, NecGround ground, double s, WireList& wires,
                   NecModel& model) {
    requirePositive(v.height, "vertical's height");
    requireHeight(v.baseHeight, "base height");
    if (v.radials < 0 || v.radials > 120)
        throw AppError("The number of radials must be from 0 to 120");
    if (v.radials > 0)
        requirePositive(v.radialLength, "radials' length");
    const bool onGround = v.baseHeight == 0;
    if (onGround && ground == NecGround::FreeSpace)
        throw AppError("A vertical in free space needs a base height and radials");
    if (onGround && v.radials > 0)
        throw AppError(ground == NecGround::Perfect
                           ? "Radials on a perfect ground lie in it and add nothing: give none, "
                             "or raise the base for elevated radials"
                           : "NEC-2 cannot model radials lying on real ground: raise the base "
                             "for elevated radials, or choose the perfect ground");
    if (!onGround && v.radials == 0)
        throw AppError("A vertical with a raised base needs radials to feed against");
    const NecPoint base{0, 0, v.baseHeight};
    model.feed = {wires.add(base, {0, 0, v.baseHeight + v.height}, SegmentsFor(v.height, s, false)),
                  1};
    for (int i = 0; i < v.radials; ++i) {
        const double angle = 2 * std::numbers::pi * i / v.radials;
        wires.add(
            base,
            {v.radialLength * std::cos(angle), v.radialLength * std::sin(angle), v.baseHeight},
            SegmentsFor(v.radialLength, s, false));
    }
}

void loopWires(const LoopTemplate& l, double s, WireList& wires, NecModel& model) {
    requirePositive(l.perimeter, "loop's perimeter");
    requireHeight(l.height, "loop's height");
    const double half = l.perimeter / 8;
    const double h = l.height;
    const std::array<NecPoint, 4> corners{
        {{-half, -half, h}, {half, -half, h}, {half, half, h}, {-half, half, h}}};
    const int fedSegments = SegmentsFor(2 * half, s, true);
    model.feed = {wires.add(corners[0], corners[1], fedSegments), (fedSegments + 1) / 2};
    for (int i = 1; i < 4; ++i)
        wires.add(corners[i], corners[(i + 1) % 4], SegmentsFor(2 * half, s, false));
}

struct KindName {
    std::string operator()(const DipoleTemplate& d) const {
        return d.droopDeg > 0 ? "inverted V" : "dipole";
    }
    std::string operator()(const EndFedTemplate&) const { return "end-fed wire"; }
    std::string operator()(const VerticalTemplate&) const { return "vertical"; }
    std::string operator()(const LoopTemplate&) const { return "loop"; }
};

struct Summary {
    std::string operator()(const DipoleTemplate& d) const {
        std::string text = number(d.length) + " m at " + number(d.apexHeight) + " m";
        if (d.droopDeg > 0)
            text += ", legs " + number(d.droopDeg) + " degrees down";
        if (d.feedOffset != 0)
            text += ", fed " + number(d.feedOffset) + " m off centre";
        return text;
    }
    std::string operator()(const EndFedTemplate& e) const {
        return number(e.length) + " m from " + number(e.feedHeight) + " m to " +
               number(e.farHeight) + " m, counterpoise " + number(e.counterpoise) + " m";
    }
    std::string operator()(const VerticalTemplate& v) const {
        std::string text = number(v.height) + " m";
        if (v.radials > 0)
            text += ", " + std::to_string(v.radials) + " radials of " + number(v.radialLength) +
                    " m at " + number(v.baseHeight) + " m";
        return text;
    }
    std::string operator()(const LoopTemplate& l) const {
        return number(l.perimeter) + " m around at " + number(l.height) + " m";
    }
};

} // namespace

std::string TemplateKind(const AntennaTemplate& antenna) {
    switch (antenna.shape.index()) {
    case 0:
        return "dipole";
    case 1:
        return "end-fed";
    case 2:
        return "vertical";
    default:
        return "loop";
    }
}

std::string TemplateSummary(const AntennaTemplate& antenna) {
    return std::visit(KindName{}, antenna.shape) + " " + std::visit(Summary{}, antenna.shape) +
           (antenna.ground == NecGround::FreeSpace
                ? ", in free space"
                : ", over " + std::string(GroundName(antenna.ground)) + " ground") +
           (antenna.material == WireMaterial::Copper ? ", copper " : ", lossless ") +
           number(antenna.wireDiameter * 1000) + " mm wire";
}

NecModel TemplateModel(const AntennaTemplate& antenna, double lowHz, double highHz) {
    if (!(lowHz > 0) || !(highHz >= lowHz) || !std::isfinite(highHz))
        throw AppError("The model needs frequencies above 0 Hz");
    if (!(antenna.wireDiameter > 0) || !std::isfinite(antenna.wireDiameter))
        throw AppError("The wire's diameter must be a positive number");
    NecModel model;
    model.ground = antenna.ground;
    model.material = antenna.material;
    model.comment = TemplateSummary(antenna);
    const double s = MaxFeedSegmentWavelengths * SpeedOfLight / highHz;
    WireList wires(model, antenna.wireDiameter / 2);
    std::visit(
        [&](const auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, DipoleTemplate>)
                dipoleWires(shape, s, wires, model);
            else if constexpr (std::is_same_v<T, EndFedTemplate>)
                endFedWires(shape, s, wires, model);
            else if constexpr (std::is_same_v<T, VerticalTemplate>)
                verticalWires(shape, antenna.ground, s, wires, model);
            else
                loopWires(shape, s, wires, model);
        },
        antenna.shape);
    CheckModelRules(model, lowHz, highHz);
    return model;
}
