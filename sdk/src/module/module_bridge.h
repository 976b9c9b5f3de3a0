// Calls between a module's own SDK part and the host runtime (not part of the plug-in API).
#pragma once

#include "c4d_basictypes.h"

extern "C"
{
// Records a module's identity and the frameworks it depends on; called while the module loads.
void hostrt_DeclareModule(const char* identity, const char* const* frameworks, Int32 count);
void hostrt_UndeclareModule(const char* identity);

// String tables of a plug-in's resource folder; null when missing or malformed.
void* hostrt_LoadStringTable(const char* pluginFolder);
void hostrt_FreeStringTable(void* table);
// The string with an ID, or null; valid while the table lives.
const char* hostrt_LookupString(const void* table, Int32 id);
}
