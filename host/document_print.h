// The printed form of a document: objects with their tags, render settings with their effects, every
// container by parameter ID.
#pragma once

#include <string>

#include "c4d_basedocument.h"

namespace pantorhost
{
// A text on one line, in double quotes: its quotes escaped (\") and its controls as hostrt::TerminalText writes them
// (\n, \r, \e, \x7F, ...).
std::string Quoted(const std::string& text);
// Asks each tag which icon it shows (a message to the tag), so the document is not const.
void PrintDocument(BaseDocument* doc);
// The host's open documents, one line each, the active one marked.
void PrintOpenDocuments();
// The first object of that name in a depth-first walk from op, or null.
BaseObject* FindObjectByName(BaseObject* op, const std::string& name);
}  // namespace pantorhost
