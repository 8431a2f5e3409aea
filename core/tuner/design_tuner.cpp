/*
 * Converts between a design's stored tuner lines and a TTuner, leaving the syntax to the tuner
 * file's own reader and writer.
 */
#include "design_tuner.hpp"

#include "tuner_file.hpp"

#include "core/model/text_fields.hpp"

#include <vector>

std::optional<TTuner> DesignTuner(const TDesignOptions& options, const std::string& source) {
    if (options.tunerLines.empty())
        return std::nullopt;
    // Parallel lists: names[i] is how an error refers to lines[i].
    std::vector<std::string> lines, names;
    for (const TDesignOptions::TunerLine& t : options.tunerLines) {
        lines.push_back(t.keyValue);
        // Without an '=' the whole text serves as the key.
        const std::string key(
            Trim(std::string_view(t.keyValue).substr(0, t.keyValue.find('=')), " \t"));
        names.push_back(source + (t.line > 0 ? ":" + std::to_string(t.line) : std::string()) +
                        ": tuner." + key);
    }
    return ParseTunerLines(lines, source + ": the tuner", names);
}

void SetDesignTuner(TDesignOptions& options, const std::optional<TTuner>& tuner) {
    options.tunerLines.clear();
    if (!tuner)
        return;
    for (std::string& line : TunerFileLines(*tuner))
        options.tunerLines.push_back({std::move(line), 0});
}
