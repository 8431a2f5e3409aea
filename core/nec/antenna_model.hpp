// An antenna model as the design keeps it: the template's numbers and the bands it is computed
// over, written as `antenna.` keys in the design file's block, so that a reopened design
// computes the same curve again. core/files keeps these keys as keys it does not know; this is
// where they are read and written.
#pragma once

#include "core/files/design_file.hpp"
#include "core/nec/antenna_templates.hpp"
#include "core/nec/nec_compute.hpp"
#include "core/nec/nec_deck.hpp"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

struct AntennaModel {
    AntennaTemplate antenna;
    std::vector<NecBand> bands;
};

// The prefix every key of the model has ("antenna.kind=dipole").
inline constexpr const char* AntennaKeyPrefix = "antenna.";

// The model's keys, in the order they are written: kind, the kind's numbers, wire diameter,
// material, ground and bands ("antenna.bands=7000000 7300000 31; 14000000 14350000 31").
// Numbers are written so that they read back to the same bits.
std::vector<TDesignOptions::OtherKey> AntennaModelKeys(const AntennaModel& model);

// Takes the model's keys out of `keys` and reads them. When there are none, or one of them is
// not what AntennaModelKeys writes (a value that is no number, a kind, ground or material this
// version does not know, a band without three numbers, a key twice), `keys` are left as they
// were, to be written back as read, and the design has no model.
std::optional<AntennaModel> TakeAntennaModelKeys(std::vector<TDesignOptions::OtherKey>& keys);

// The frequencies the model is computed at, in increasing order.
std::vector<double> AntennaModelFrequencies(const AntennaModel& model);

// The deck the engine runs: the template segmented for the highest frequency asked for and
// checked at the lowest. Throws AppError without a band and for a template that breaks a rule.
std::string AntennaModelDeck(const AntennaModel& model);

// The model's load curve, computed by `engine` (see ComputeNecCurve).
LoadCurve ComputeAntennaModel(const AntennaModel& model, const NecEngine& engine,
                              std::stop_token stop, const NecProgress& progress = {});
