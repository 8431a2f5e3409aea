// A wire model as NEC-2 cards: the wires, the source, the ground and the frequencies, written
// as the deck the engine reads; and the modelling rules a deck must keep for its figures to be
// trusted.
#pragma once

#include "core/model/line_physics.hpp" // SpeedOfLight

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The grounds a template offers. The real ones carry the constants of NecGroundConstants.
enum class NecGround { FreeSpace, Perfect, Poor, Average, VeryGood, SeaWater };

struct NecGroundConstants {
    double permittivity = 1; // relative
    double conductivity = 0; // S/m
};

// The constants of a real ground (poor, average, very good, sea water); for free space and the
// perfect ground none.
std::optional<NecGroundConstants> GroundConstants(NecGround ground);
bool IsRealGround(NecGround ground);
// "free space", "perfect", "poor", "average", "very good", "sea water".
std::string_view GroundName(NecGround ground);
// The ground a name gives (the names of GroundName, case and '-' for ' ' aside).
std::optional<NecGround> GroundFromName(std::string_view name);

enum class WireMaterial { Copper, Lossless };
inline constexpr double CopperConductivity = 5.8e7; // S/m

struct NecPoint {
    double x = 0, y = 0, z = 0; // metres; z is the height above ground
};

// One straight wire (a GW card).
struct NecWire {
    int tag = 0;
    int segments = 0;
    NecPoint from, to;
    double radius = 0; // metres
};

// The segment that carries the voltage source (an EX card).
struct NecFeed {
    int tag = 0;
    int segment = 0;
};

struct NecModel {
    std::vector<NecWire> wires;
    NecFeed feed;
    NecGround ground = NecGround::FreeSpace;
    WireMaterial material = WireMaterial::Lossless;
    std::string comment; // one line; the deck's CM card
};

// A band of `points` frequencies evenly spaced from fromHz to toHz, both included (one point:
// fromHz alone). One FR card.
struct NecBand {
    double fromHz = 0;
    double toHz = 0;
    int points = 0;
};

// The frequencies the bands' FR cards make the engine compute, in deck order.
std::vector<double> BandFrequencies(std::span<const NecBand> bands);

// The FR card of a band, without its line end.
std::string FrequencyCard(const NecBand& band);

// The deck of a model over the bands: comments, wires, ground, the copper load, the source, one
// FR and XQ per band and EN. Lines end in "\n". Currents are not printed (PT -1): only the
// input-parameter tables are read, and the report stays small.
std::string DeckText(const NecModel& model, std::span<const NecBand> bands);

// Modelling rules. Segments are no longer than a tenth of the shortest wavelength asked for, a
// twentieth next to the source.
inline constexpr double MaxSegmentWavelengths = 0.1;
inline constexpr double MaxFeedSegmentWavelengths = 0.05;
// A segment at least this many times as long as the wire's radius is thick.
inline constexpr double MinSegmentRadii = 4.0;
// Over real ground NEC-2 is unreliable for horizontal wires lower than this many wavelengths.
inline constexpr double MinRealGroundHeightWavelengths = 0.1;
// A bound on the engine's matrix (it grows with the square of the segments).
inline constexpr int MaxModelSegments = 2000;

// The segments for a wire of `length` metres: as few as keep each within maxSegmentLength,
// odd when `odd` (a centre source), at least one (three when odd and the wire is longer than
// one segment's length).
int SegmentsFor(double length, double maxSegmentLength, bool odd);

// Throws AppError naming the first rule the model breaks between lowHz and highHz: a segment
// longer than a tenth of the wavelength (a twentieth at the source) or shorter than four radii,
// a source outside its wire, a wire of no length or below ground, a horizontal wire on the
// ground or, over real ground, lower than a tenth of the wavelength, or more than
// MaxModelSegments segments.
void CheckModelRules(const NecModel& model, double lowHz, double highHz);
