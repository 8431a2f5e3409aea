// The editing shortcuts that the dialogs' numeric fields keep although each typed character is
// filtered: paste, copy, cut and select all. Text they bring in is checked by the dialog's OK.
#pragma once

#include <QKeyEvent>
#include <QKeySequence>

inline bool IsClipboardShortcut(const QKeyEvent& key) {
    return key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Copy) ||
           key.matches(QKeySequence::Cut) || key.matches(QKeySequence::SelectAll);
}
