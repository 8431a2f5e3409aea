// The "Optimize" command: the optimizer over the checked match points on a worker thread. The
// user-interface thread waits in its event loop meanwhile, shows each better network as it is
// found, counts the tries in the progress window and lets the user stop the run.
#pragma once

#include <cstdint>
#include <optional>

class TMatchForm;

// The loss term's weight for a position (0 to 100) of the track bar: 2 at the "SWR" end, 4.5 in
// the middle, 7 at the "η" end.
double SwrWeightFromTrackBar(int position);
// The track bar's position for a weight: the nearest one, within 0 to 100.
int TrackBarFromSwrWeight(double weight);
// Where the track bar starts.
inline constexpr int DefaultTrackBarPosition = 50;

// Sets SwrWeight from the window's track bar, then runs the optimizer over the checked points
// from MatchNetwork with the goal field's resistance, and returns when the run has ended: by
// reaching the goal, by the progress window's "Stop", or because the window closed. Throws
// "You need check points for run optimization" without checked points and ConvertError for a
// goal that is not a number, both before anything is shown. An evaluation fault that ended the
// run is thrown after the progress window has closed, as an AppError that names the list row
// and frequency of the point that faulted; MatchNetwork then keeps the last network that the
// run reported. When the application is told to quit during the run (the session ends), the
// run stops first and the quit goes on after it.
void RunOptimization(TMatchForm& form);

// Asks the run in progress, if any, to stop after its current try. Safe to call at any time on
// the user-interface thread.
void StopOptimization();

// Whether a run is in progress.
bool OptimizationRunning();

// The seed of the runs' random numbers: none (the default) seeds every run from the clock; a
// fixed seed makes runs repeatable.
void SetOptimizationSeed(std::optional<std::uint64_t> seed);
