#include "core/nec/antenna_model.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <map>
#include <sstream>
#include <type_traits>
#include <utility>

namespace {

using OtherKey = TDesignOptions::OtherKey;

// One number of a template: its key (after the prefix) and where it lives.
template <class Shape> struct Field {
    const char* key;
    double Shape::*member;
};

constexpr Field<DipoleTemplate> dipoleFields[] = {{"length", &DipoleTemplate::length},
                                                  {"apex-height", &DipoleTemplate::apexHeight},
                                                  {"droop", &DipoleTemplate::droopDeg},
                                                  {"feed-offset", &DipoleTemplate::feedOffset}};
constexpr Field<EndFedTemplate> endFedFields[] = {{"length", &EndFedTemplate::length},
                                                  {"feed-height", &EndFedTemplate::feedHeight},
                                                  {"far-height", &EndFedTemplate::farHeight},
                                                  {"counterpoise", &EndFedTemplate::counterpoise}};
constexpr Field<VerticalTemplate> verticalFields[] = {
    {"height", &VerticalTemplate::height},
    {"radial-length", &VerticalTemplate::radialLength},
    {"base-height", &VerticalTemplate::baseHeight}};
constexpr Field<LoopTemplate> loopFields[] = {{"perimeter", &LoopTemplate::perimeter},
                                              {"height", &LoopTemplate::height}};

template <class Shape> constexpr auto& fieldsOf() {
    if constexpr (std::is_same_v<Shape, DipoleTemplate>)
        return dipoleFields;
    else if constexpr (std::is_same_v<Shape, EndFedTemplate>)
        return endFedFields;
    else if constexpr (std::is_same_v<Shape, VerticalTemplate>)
        return verticalFields;
    else
        return loopFields;
}

OtherKey key(const std::string& name, const std::string& value) {
    return {AntennaKeyPrefix + name + "=" + value, {}};
}

std::string materialName(WireMaterial m) {
    return m == WireMaterial::Copper ? "copper" : "lossless";
}

// A number as AntennaModelKeys writes it; nullopt for anything else.
std::optional<double> readNumber(const std::string& text) {
    try {
        return StrToFloat(text);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<NecBand>> readBands(const std::string& text) {
    std::vector<NecBand> bands;
    std::stringstream all(text);
    std::string one;
    while (std::getline(all, one, ';')) {
        std::istringstream words(one);
        std::string from, to, points, extra;
        if (!(words >> from >> to >> points) || (words >> extra))
            return std::nullopt;
        const auto f = readNumber(from), t = readNumber(to);
        int n = 0;
        try {
            n = StrToInt(points);
        } catch (const AppError&) {
            return std::nullopt;
        }
        if (!f || !t || n < 1)
            return std::nullopt;
        bands.push_back({*f, *t, n});
    }
    if (bands.empty())
        return std::nullopt;
    return bands;
}

template <class Shape> std::optional<Shape> readShape(std::map<std::string, std::string>& values) {
    Shape shape;
    for (const auto& f : fieldsOf<Shape>()) {
        const auto it = values.find(f.key);
        if (it == values.end())
            return std::nullopt;
        const auto v = readNumber(it->second);
        if (!v)
            return std::nullopt;
        shape.*f.member = *v;
        values.erase(it);
    }
    if constexpr (std::is_same_v<Shape, VerticalTemplate>) {
        const auto it = values.find("radials");
        if (it == values.end())
            return std::nullopt;
        try {
            shape.radials = StrToInt(it->second);
        } catch (const AppError&) {
            return std::nullopt;
        }
        values.erase(it);
    }
    return shape;
}

} // namespace

std::vector<OtherKey> AntennaModelKeys(const AntennaModel& model) {
    std::vector<OtherKey> keys{key("kind", TemplateKind(model.antenna))};
    std::visit(
        [&](const auto& shape) {
            using Shape = std::decay_t<decltype(shape)>;
            for (const auto& f : fieldsOf<Shape>()) {
                keys.push_back(key(f.key, FloatToStrExact(shape.*f.member)));
                if constexpr (std::is_same_v<Shape, VerticalTemplate>)
                    if (std::string_view(f.key) == "height")
                        keys.push_back(key("radials", std::to_string(shape.radials)));
            }
        },
        model.antenna.shape);
    keys.push_back(key("wire-diameter", FloatToStrExact(model.antenna.wireDiameter)));
    keys.push_back(key("material", materialName(model.antenna.material)));
    keys.push_back(key("ground", std::string(GroundName(model.antenna.ground))));
    std::string bands;
    for (const NecBand& b : model.bands) {
        if (!bands.empty())
            bands += "; ";
        bands += FloatToStrExact(b.fromHz) + " " + FloatToStrExact(b.toHz) + " " +
                 std::to_string(b.points);
    }
    keys.push_back(key("bands", bands));
    return keys;
}

std::optional<AntennaModel> TakeAntennaModelKeys(std::vector<OtherKey>& keys) {
    const std::string prefix = AntennaKeyPrefix;
    std::map<std::string, std::string> values;
    for (const OtherKey& k : keys) {
        if (k.line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::size_t eq = k.line.find('=');
        if (!k.data.empty() ||
            !values.emplace(k.line.substr(prefix.size(), eq - prefix.size()), k.line.substr(eq + 1))
                 .second)
            return std::nullopt;
    }
    if (values.empty())
        return std::nullopt;

    AntennaModel model;
    const auto take = [&](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        std::string v = std::move(it->second);
        values.erase(it);
        return v;
    };
    const auto kind = take("kind");
    const auto diameter = take("wire-diameter");
    const auto material = take("material");
    const auto ground = take("ground");
    const auto bands = take("bands");
    if (!kind || !diameter || !material || !ground || !bands)
        return std::nullopt;
    bool known = true;
    if (*kind == "dipole") {
        if (auto s = readShape<DipoleTemplate>(values))
            model.antenna.shape = *s;
        else
            known = false;
    } else if (*kind == "end-fed") {
        if (auto s = readShape<EndFedTemplate>(values))
            model.antenna.shape = *s;
        else
            known = false;
    } else if (*kind == "vertical") {
        if (auto s = readShape<VerticalTemplate>(values))
            model.antenna.shape = *s;
        else
            known = false;
    } else if (*kind == "loop") {
        if (auto s = readShape<LoopTemplate>(values))
            model.antenna.shape = *s;
        else
            known = false;
    } else {
        known = false;
    }
    const auto d = readNumber(*diameter);
    const auto g = GroundFromName(*ground);
    auto b = readBands(*bands);
    if (!known || !values.empty() || !d || !g || !b ||
        (*material != "copper" && *material != "lossless"))
        return std::nullopt;
    model.antenna.wireDiameter = *d;
    model.antenna.material = *material == "copper" ? WireMaterial::Copper : WireMaterial::Lossless;
    model.antenna.ground = *g;
    model.bands = std::move(*b);
    std::erase_if(keys,
                  [&](const OtherKey& k) { return k.line.compare(0, prefix.size(), prefix) == 0; });
    return model;
}

std::vector<double> AntennaModelFrequencies(const AntennaModel& model) {
    return BandFrequencies(model.bands);
}

std::string AntennaModelDeck(const AntennaModel& model) {
    if (model.bands.empty())
        throw AppError("Choose a band to compute the antenna over");
    double low = model.bands.front().fromHz, high = model.bands.front().toHz;
    for (const NecBand& b : model.bands) {
        low = std::min({low, b.fromHz, b.toHz});
        high = std::max({high, b.fromHz, b.toHz});
    }
    return DeckText(TemplateModel(model.antenna, low, high), model.bands);
}

LoadCurve ComputeAntennaModel(const AntennaModel& model, const NecEngine& engine,
                              std::stop_token stop, const NecProgress& progress) {
    const std::string deck = AntennaModelDeck(model);
    return ComputeNecCurve(deck, AntennaModelFrequencies(model), engine, std::move(stop), progress);
}
