// State shared between the parts of the host runtime.
#pragma once

#include "host_plugins.h"

namespace hostrt
{
void SetCurrentModule(LoadedModule* module);
void DropRegistrationsOf(LoadedModule* module);
// Frees every document of the host; runs before modules close, since node data lives in them.
void FreeAllDocuments();
}  // namespace hostrt
