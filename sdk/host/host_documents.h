// Host-side view of documents: the document list, scene files and descriptions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "c4d_basedocument.h"
#include "c4d_description.h"

namespace hostrt
{
// Frees every document of the host; with makeEmpty a new empty document becomes the active one,
// as the host has at start-up.
void ResetDocuments(bool makeEmpty = true);
// The host's open documents, in the order they were inserted.
std::vector<BaseDocument*> Documents();
// Number of EventAdd calls so far.
Int32 EventCount();
// Number of DrawViews calls so far.
Int32 DrawViewsCount();
// The commands that plug-ins called with CallCommand, in order.
std::vector<Int32> CalledCommands();

// One record of an undo step: its kind and its node (null once the node has died).
struct UndoEntry
{
  UNDOTYPE type = UNDOTYPE::NONE;
  BaseList2D* node = nullptr;
};
// The records of the document's last closed undo step, in the order they were added; empty without one.
std::vector<UndoEntry> LastUndoStep(const BaseDocument* doc);

// Called by C4DAtom::SetParameter once the value is stored, right before the node's post-set message, with
// the node and the parameter; an empty function removes the observer.
void SetPostSetObserver(std::function<void(BaseList2D* node, const DescID& id)> observer);

// Reads a scene file (docs/formats.md) into a new document that is not inserted; plug-in node types
// come from the registry, so their modules must be loaded first. Null with a one-line reason.
BaseDocument* LoadSceneFile(const std::string& path, std::string* error);
// Writes a document as a scene file; false with a reason.
bool SaveSceneFile(BaseDocument* doc, const std::string& path, std::string* error);

// Host name of an object or tag type ("camera", "protection", ...), or empty for plug-in types.
std::string HostTypeName(Int32 type);

// The description the attribute view shows for a node: the node data's GetDDescription, and the
// registered description resource when the node data does not load one itself.
bool GetNodeDescription(BaseList2D* node, Description* description);

// Plug-in folder of registrations made outside any module (the host's own or a test's), where their
// description resources are looked up.
void SetHostPluginFolder(const std::string& folder);
}  // namespace hostrt
