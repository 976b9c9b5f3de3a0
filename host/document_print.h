// The printed form of a document: objects with their tags, render settings with their effects, every
// container by parameter ID.
#pragma once

#include <string>

#include "c4d_basedocument.h"

namespace pantorhost
{
void PrintDocument(const BaseDocument* doc);
// The host's open documents, one line each, the active one marked.
void PrintOpenDocuments();
// The first object of that name in a depth-first walk from op, or null.
BaseObject* FindObjectByName(BaseObject* op, const std::string& name);
}  // namespace pantorhost
