// Wire antennas from a few numbers: each template is a plain value that builds its NEC-2 model
// for the frequencies asked for, segmented by the rules of nec_deck.hpp, or says which rule it
// would break.
#pragma once

#include "core/nec/nec_deck.hpp"

#include <string>
#include <variant>

// A dipole, an inverted V when its legs droop, off-centre fed when the feed is offset. The feed
// point sits at the apex; each leg runs from it along y, sloping down by the droop angle.
struct DipoleTemplate {
    double length = 20.0;     // metres, end to end along the wire
    double apexHeight = 10.0; // metres
    double droopDeg = 0.0;    // each leg below horizontal, 0 to 89 degrees
    double feedOffset = 0.0;  // metres from the middle of the wire towards its +y end
};

// An end-fed half-wave or random wire: the wire from its feed end to its far end (heights of
// both), and a counterpoise that runs back from the feed point, level with it.
struct EndFedTemplate {
    double length = 20.0;
    double feedHeight = 3.0;
    double farHeight = 10.0;
    double counterpoise = 2.0;
};

// A vertical radiator fed at its base. Radials, when it has any, run out level from the base,
// evenly spread; the base is on the ground (height 0) or raised with elevated radials. Over a
// perfect ground a vertical on the ground needs no radials: the ground is its return.
struct VerticalTemplate {
    double height = 5.0;
    int radials = 0;
    double radialLength = 0.0;
    double baseHeight = 0.0;
};

// A square horizontal loop, fed in the middle of one side.
struct LoopTemplate {
    double perimeter = 42.0;
    double height = 10.0;
};

struct AntennaTemplate {
    std::variant<DipoleTemplate, EndFedTemplate, VerticalTemplate, LoopTemplate> shape;
    double wireDiameter = 0.002; // metres
    WireMaterial material = WireMaterial::Copper;
    NecGround ground = NecGround::Average;
};

// The template's kind as the user names it: "dipole", "end-fed", "vertical", "loop".
std::string TemplateKind(const AntennaTemplate& antenna);

// One line for the user: "dipole 20.3 m at 10 m, droop 0°, over average ground".
std::string TemplateSummary(const AntennaTemplate& antenna);

// The model of the template between lowHz and highHz: segments of at most a tenth of the
// wavelength at highHz (a twentieth at the source). Throws AppError for numbers that give no
// antenna (a length of 0, a leg shorter than the source's segment, a wire below the ground) and
// for a model that breaks a rule (CheckModelRules).
NecModel TemplateModel(const AntennaTemplate& antenna, double lowHz, double highHz);
