// Values that no real part or load can have. The dialogs and the file reader take values as
// typed, on purpose; these say why such a value cannot describe anything that can be built or
// measured, so that wherever the value shows the user is told.
#pragma once

#include "elements.hpp"
#include "setting_table.hpp"

#include <string>

// Why an element's value cannot be a real part's (a value of 0 or below), or empty.
std::string ElementValueProblem(const TLCItem& item);

// Why a match point cannot be a real load (a frequency of 0 Hz or below, a negative
// resistance), or empty. Both reasons, when both apply.
std::string MatchPointProblem(const TMatchPoint& point);

// Why a setting's value cannot be what the setting stands for, or empty: a limit of a part's
// value or a line's length of 0 or below, a Q of 0 or below for a loss model that is on, a Q
// frequency or an SWR weight below 0, a rating margin below 1. The options dialog writes some of
// them as typed, and a file edited by hand may hold any; the sentence says what such a value
// does.
std::string SettingValueProblem(const TSettingEntry& entry, const TComponentSettings& s);

// What the settings do to a run, or empty: a minimum above its maximum (capacitance or
// inductance), which keeps Classic from tuning, and a Q of 0 or below for a loss model that is
// on, which ends a run at its first evaluation (0) or tunes it for parts that do not exist
// (below 0). The options dialog writes such values as typed. Short sentences, for a note where
// the user looks.
std::string OptimizerLimitsNote(const TComponentSettings& s);
