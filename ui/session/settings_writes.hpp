// The component settings (the core's global Settings) are read on whichever thread evaluates a
// network. A window that evaluates on a thread of its own while the user goes on working
// registers how to stop that thread; the user-interface thread changes the settings only
// through WriteComponentSettings, which stops every such thread first. A stopped window starts
// again once the change reaches it.
#pragma once

#include "core/model/elements.hpp"

#include <functional>

class QObject;

// `stop` is called, on the user-interface thread, before each change of the settings for as
// long as `owner` lives. It must return only once the owner's threads no longer read them.
void RegisterSettingsReader(QObject& owner, std::function<void()> stop);

// Stops every registered reader, then lets `write` change the settings.
void WriteComponentSettings(const std::function<void(TComponentSettings&)>& write);
