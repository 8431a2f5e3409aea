// Vector network analyzer calibration: the three error terms per point of an even frequency
// grid, their computation from measured standards, the correction of raw measurements and the
// calibration file (key=value lines).
#pragma once

#include "core/model/complex_math.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One raw measurement: the complex voltage and current. V/I is the uncorrected impedance.
struct TVNAData {
    TRectComplex V;
    TRectComplex I;
};

// Error model: a raw ratio m = V/I corrects to Z = (m + B) / (C·m + D). Grid point k lies at
// FreqMin + k·FreqStep kHz; after a successful SetCalibOSL, SetCalib3Load or LoadFromFile each
// array holds MaxFreqIndex + 1 points. The grid fields are the caller's to set.
struct TVNACalibrationData {
    std::vector<TRectComplex> CalibB;
    std::vector<TRectComplex> CalibC;
    std::vector<TRectComplex> CalibD;
    std::int32_t MaxFreqIndex = 0;
    std::int32_t FreqMin = 0;  // kHz
    std::int32_t FreqMax = 0;  // kHz
    std::int32_t FreqStep = 0; // kHz

    // The grid index nearest to f (Hz), halves going to the even index; 0 below the grid.
    // Throws AppError "Exceed max freq limit" above MaxFreqIndex, or when the nearest grid
    // point lies outside the 32-bit hertz range; a zero FreqStep raises FloatingPointError.
    std::int32_t Freq2Idx(std::int32_t f) const;

    // The corrected impedance of a measurement taken at freq (Hz), with the error terms
    // interpolated by the quadratic through three neighbouring grid points. A negative
    // resistance reads as 0. Any failure (beyond the grid, fewer than three points, a grid
    // that does not rise, arrays of unequal length, an arithmetic fault) gives 0 + j0.
    TRectComplex Cvt(std::int32_t freq, const TVNAData& data) const noexcept;

    // Computes every error term from one measurement per grid point of an open, a short and
    // a load of resistance RLoad. Arrays that do not hold MaxFreqIndex + 1 measurements are
    // ignored. An arithmetic fault (a zero current, open and load alike) propagates and leaves
    // the record as it was.
    void SetCalibOSL(double RLoad, std::span<const TVNAData> DataOpen,
                     std::span<const TVNAData> DataShort, std::span<const TVNAData> DataLoad);

    // Computes every error term from one measurement per grid point of three loads of known
    // resistance. Wrong lengths are ignored as in SetCalibOSL; a singular system raises
    // nothing (its determinant is kept away from zero), an overflow propagates and leaves the
    // record as it was.
    void SetCalib3Load(double RLoad1, double RLoad2, double RLoad3, std::span<const TVNAData> Data1,
                       std::span<const TVNAData> Data2, std::span<const TVNAData> Data3);

    // Writes the calibration file; an existing file is replaced only by a complete new one.
    // Throws FileError "Cannot create file ...".
    void SaveToFile(const std::string& FileName) const;

    // Reads a calibration file. On any failure the record keeps its previous contents.
    // Errors: FileError "Cannot open file ...", the integer and float conversion messages,
    // "Division by zero" for a zero FreqStep, "Invalid calibration file" for a point list of
    // the wrong length, an item that is not two numbers separated by "/", or a grid whose
    // frequencies leave the 32-bit hertz range.
    void LoadFromFile(const std::string& FileName);
};

// The calibration file's lines: FreqMin, FreqMax, FreqStep, CalibB, CalibC, CalibD.
std::vector<std::string> CalibrationFileLines(const TVNACalibrationData& calibration);

// Parses the lines of a calibration file into a new record (errors as LoadFromFile).
TVNACalibrationData ParseCalibrationLines(const std::vector<std::string>& lines);
