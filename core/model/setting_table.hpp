// Every component setting, declared once: its key in the design file, its unit, whether the
// design file and an undo step keep it, and its flag on korvane-cli's command line. The design
// file's block, the undo comparison, the command line's flags and the options dialog all go
// through these entries, so that a setting added here is all of them at once. The defaults are
// the record's own (TComponentSettings{}).
#pragma once

#include "elements.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The member of TComponentSettings an entry stands for.
using TSettingField =
    std::variant<double TComponentSettings::*, bool TComponentSettings::*,
                 std::int32_t TComponentSettings::*, TSearchMethod TComponentSettings::*>;

enum class TSettingSaving {
    Always,      // in every design file that has the block
    WhenChanged, // only when it is not the default, so that files without it stay as they were
    Never,       // a preference of the window, not part of the design
};

// How korvane-cli reads the entry's flag; each form has one rule and one usage message.
enum class TCliForm {
    None,        // no flag
    Positive,    // a positive finite number ("--min-c: give a positive capacitance in farads")
    NonNegative, // 0 or more ("--swr-weight: give a weight of 0 or more")
    Frequency,   // a positive frequency in hertz, k, M or G suffix allowed
    Count,       // a whole number, 0 for no limit
    ClearsFlag,  // a flag without a value that turns the setting off ("--fixed-kinds")
    Factor,      // a factor of 1 or more
    Seconds,     // a positive number of seconds
    Choice,      // one of the words of a method ("--method: give classic or thorough")
    Switch,      // one of two words for on and off ("--coil-q: 'x' is neither estimated nor fixed")
    FlagPair,    // two flags without a value, cliFlag for on and cliOffFlag for off
};

// Which commands take the flag.
enum class TCliGroup : unsigned {
    Search = 1, // what bounds a search: optimize
    Loss = 2,   // the loss models: every command that evaluates
    Parts = 4,  // the parts' ratings: parts and buildsheet
};
constexpr TCliGroup operator|(TCliGroup a, TCliGroup b) {
    return static_cast<TCliGroup>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool operator&(TCliGroup a, TCliGroup b) {
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

struct TSettingEntry {
    const char* key; // the design file's key, and the entry's name everywhere
    TSettingField field;
    const char* unit; // SI unit of the value ("F", "H", "m", "Hz", "s"); "" for a plain number
    TSettingSaving saving;
    bool undone; // an undo step puts it back
    const char* cliFlag = nullptr;
    TCliForm cliForm = TCliForm::None;
    TCliGroup cliGroup = TCliGroup::Search;
    const char* cliWhat = ""; // what a usage error asks for: "capacitance in farads"
    // A setting the flag turns on as well: a Q given on the command line switches its model on.
    bool TComponentSettings::*switchesOn = nullptr;
    const char* cliOffFlag = nullptr; // a FlagPair's flag for off ("--no-tolerant")
};

// The entries, in the order the design file writes them.
std::span<const TSettingEntry> SettingTable();
// The entry of a design-file key, or null.
const TSettingEntry* FindSetting(std::string_view key);
// The entry of a member, or null.
const TSettingEntry* FindSetting(const TSettingField& field);

// The entry of a key the program itself names; an unknown key is a fault of the program
// (std::logic_error).
const TSettingEntry& Setting(std::string_view key);

// The member an entry stands for, of the type it has (std::bad_variant_access for another).
template <class T> T& SettingMember(const TSettingEntry& entry, TComponentSettings& settings) {
    return settings.*std::get<T TComponentSettings::*>(entry.field);
}
template <class T>
const T& SettingMember(const TSettingEntry& entry, const TComponentSettings& settings) {
    return settings.*std::get<T TComponentSettings::*>(entry.field);
}

// The value as the design file writes it: a real in the general real-number text, a flag as 0
// or 1, a count in decimal, a method as "classic" or "thorough".
std::string SettingText(const TSettingEntry& entry, const TComponentSettings& settings);
// Reads the design file's text into the member. Throws ConvertError for a number that is not
// one, and AppError (with the entry's key) for a flag other than 0 or 1 or an unknown method.
void ReadSetting(const TSettingEntry& entry, std::string_view text, TComponentSettings& settings);
// Whether the member holds the same bits in both (-0 differs from 0, a NaN equals itself).
bool SameSetting(const TSettingEntry& entry, const TComponentSettings& a,
                 const TComponentSettings& b);
// Whether the entry's text is the default's: what writes as the default reads back as it.
bool SettingAtDefault(const TSettingEntry& entry, const TComponentSettings& settings);

// Whether two records agree on every entry an undo step puts back.
bool SameUndoneSettings(const TComponentSettings& a, const TComponentSettings& b);

// The words a Choice or Switch flag takes, and the value each stands for (a TSearchMethod, or 1
// and 0 for on and off), in the order a usage message names them.
struct TSettingWord {
    const char* word;
    int value;
};
std::span<const TSettingWord> SettingWords(const TSettingEntry& entry);
