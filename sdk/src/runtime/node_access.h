// The runtime's access to node internals: creation of every node kind, destruction and the lists they own.
#pragma once

#include "c4d_basedocument.h"
#include "c4d_shader.h"
#include "host_plugins.h"

struct UndoStep;

struct NodeAccess
{
  // Plain nodes of each kind (no type check, no plug-in data).
  static BaseObject* NewObject(Int32 type);
  static BaseTag* NewTag(Int32 type) { return new BaseTag(type); }
  static BaseVideoPost* NewVideoPost(Int32 type) { return new BaseVideoPost(type); }
  static BaseShader* NewShader(Int32 type) { return new BaseShader(type); }
  static RenderData* NewRenderData() { return new RenderData(); }
  static BaseDocument* NewDocument() { return new BaseDocument(); }

  // Gives node the data of a registered plug-in and runs Init; false (node untouched) when that fails.
  static bool AttachPluginData(GeListNode* node, const hostrt::Registration& reg);
  // Removes the node from its list, frees its plug-in data, everything it owns, then the node itself.
  static void Destroy(GeListNode* node);

  // The list the node is in, or null.
  static NodeList* OwningList(const GeListNode* node) { return node->_list; }
  // What links to the node hold; cleared when the node dies.
  static const std::shared_ptr<LinkAnchor>& Anchor(const BaseList2D* node) { return node->_anchor; }
  static NodeList& Tags(BaseObject* op) { return op->_tags; }
  static NodeList& Effects(RenderData* rd) { return rd->_effects; }
  static NodeList& Objects(BaseDocument* doc) { return doc->_objects; }
  static NodeList& RenderDataList(BaseDocument* doc) { return doc->_renderData; }
  static void InsertInto(GeListNode* node, NodeList& list, GeListNode* pred) { node->InsertIntoList(list, pred); }
  static void SetPosRotScale(BaseObject* op, const Vector& pos, const Vector& rot, const Vector& scale)
  {
    op->_pos = pos;
    op->_rot = rot;
    op->_scale = scale;
  }
  static void CopyBase(const BaseList2D* from, BaseList2D* to) { from->CopyBaseTo(to); }
  static std::recursive_mutex& PassLock(const BaseDocument* doc) { return doc->_passLock; }
  static const std::vector<std::unique_ptr<UndoStep>>& UndoSteps(const BaseDocument* doc) { return doc->_undo; }
};

namespace hostrt
{
// The registration kind of a node's plug-in data (tags and effects), if the node kind has one.
bool PluginKindOf(const GeListNode* node, PluginKind* kind);
// Undo steps hold nodes; freeing them needs the full type.
void FreeUndoSteps(std::vector<std::unique_ptr<UndoStep>>& steps, std::unique_ptr<UndoStep>& open);
// Whether a node type has a parameter in its registered description, and its value type.
bool DescribedParameter(Int32 nodeType, Int32 paramId, Int32* dtype);
}  // namespace hostrt
