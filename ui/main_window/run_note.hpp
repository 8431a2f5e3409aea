// What a run tells the user beside the progress strip without waiting for an answer: that the
// goal is out of reach over some band, before the wait begins, and the best a run stopped short
// of the goal reached. The strip keeps its layout; the note is a small window of its own.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <QPoint>
#include <QString>

#include <span>

class DesignSession;
class QLabel;
class QWidget;

// One line per band of the points whose bound lies above goalSwr: "SWR 1.1 is out of reach
// over 3.50–3.80 MHz: best possible SWR 1.14 for a lossless network". The load comes from the
// measured curve when there is one, as in the plots, and through the network's feed line. Empty
// when every band may reach the goal or has no bound.
QString UnreachableGoalNote(std::span<const TMatchPoint> points, const LoadCurve* measured,
                            double goalSwr, std::span<const TLCItem> network);

// Shows text in the note window with its top left corner at topLeft (screen coordinates),
// without taking the focus; a note already up gets the new text where it is. The note speaks of
// session's design as it is now: it goes when that design becomes another once no run lasts, when
// the user closes it or when owner goes, and it moves with owner's window.
void ShowRunNote(QWidget& owner, DesignSession& session, const QString& text, QPoint topLeft);
// The note window while one is up, else nullptr.
QLabel* RunNoteWindow();
void CloseRunNote();
