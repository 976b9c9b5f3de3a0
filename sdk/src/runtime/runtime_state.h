// State shared between the parts of the host runtime.
#pragma once

#include "host_plugins.h"

class BaseDocument;

namespace hostrt
{
void SetCurrentModule(LoadedModule* module);
// Why the last string table this thread asked for could not be read (empty: it was read); cleared by the call.
std::string TakeStringTableError();
void DropRegistrationsOf(LoadedModule* module);
// Reads the description <folder>/res/description/<name>.json as a module's node plug-in registers it; false with
// a reason that names the file.
bool ReadRegisteredDescription(const std::string& folder, const std::string& name,
                               std::shared_ptr<const std::vector<Description::Element>>* elements, std::string* error);
// Makes doc the active document without handing it to the host; answers the one active before. The scene
// reader loads into the document it builds, so nodes made while loading find that document.
BaseDocument* SwapActiveDocument(BaseDocument* doc);
// Frees every document of the host; runs before modules close, since node data lives in them.
void FreeAllDocuments();
}  // namespace hostrt
