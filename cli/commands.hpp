// The korvane-cli commands. Each takes the arguments after its name and returns the exit
// code; errors travel as AppError (exit 1) or UsageError (exit 2) to main. optimize returns 3
// when it was stopped before every point reached its goal.
#pragma once

#include <string>
#include <vector>

using CliCommand = int (*)(const std::vector<std::string>& args);

struct CliCommandInfo {
    const char* name;
    CliCommand run;
    const char* usage;
};

int EvalCommand(const std::vector<std::string>& args);
int BuildCommand(const std::vector<std::string>& args);
int OptimizeCommand(const std::vector<std::string>& args);
int ExportCsvCommand(const std::vector<std::string>& args);
int ImportCommand(const std::vector<std::string>& args);
int SweepCommand(const std::vector<std::string>& args);
int AsBuiltCommand(const std::vector<std::string>& args);
int BandwidthCommand(const std::vector<std::string>& args);
int PartsCommand(const std::vector<std::string>& args);
int SnapCommand(const std::vector<std::string>& args);
int ToleranceCommand(const std::vector<std::string>& args);
int LineCommand(const std::vector<std::string>& args);
// Returns 3 when some load was not matched inside the tuner's ranges.
int TunerCommand(const std::vector<std::string>& args);
int AntennaCommand(const std::vector<std::string>& args);
// Built only with the desktop program's library (it draws with it).
int ExportPngCommand(const std::vector<std::string>& args);
// Built only with the serial port library (it needs Qt's).
int MeasureCommand(const std::vector<std::string>& args);
int PlotCommand(const std::vector<std::string>& args);
int BuildSheetCommand(const std::vector<std::string>& args);
// TunerCommand that also prints -o CHART.pdf.
int TunerPdfCommand(const std::vector<std::string>& args);
