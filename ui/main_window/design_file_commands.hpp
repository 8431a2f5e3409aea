// Saving and loading designs from the main window: the "Save" and "Load" buttons with their
// file dialogs, and TMatchForm::SaveToFile / LoadFromFile over the design file code (the
// window's side is defined in design_file_commands.cpp).
#pragma once

#include "ui/app/ui_seams.hpp"

#include <QString>

// The extension of a file name: from the last "." of its last path component to the end,
// dot included; empty when there is none.
QString ExtractFileExt(const QString& fileName);

// The folder part of a file name, up to and including its last path separator.
QString ExtractFilePath(const QString& fileName);

// The two dialogs as the window starts with them (before their folder is set).
FileDialogOptions DesignSaveDialogOptions();
FileDialogOptions DesignOpenDialogOptions();
