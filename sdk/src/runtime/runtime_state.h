// State shared between the parts of the host runtime.
#pragma once

#include "host_plugins.h"

namespace hostrt
{
void SetCurrentModule(LoadedModule* module);
void DropRegistrationsOf(LoadedModule* module);
}  // namespace hostrt
