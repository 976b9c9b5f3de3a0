// Base classes of plug-in data objects: nodes (tags, render effects), commands and custom GUIs.
#pragma once

#include "c4d_baselist.h"

class GeListNode;
class BaseDocument;
class BaseObject;
class BaseTag;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class Description;
class CDialog;

enum class EXECUTIONRESULT : Int32
{
  OK = 0,
  USERBREAK = 1,
  OUTOFMEMORY = 2,
};

enum class EXECUTIONFLAGS : Int32
{
  NONE = 0,
  ANIMATION = 2,
  EXPRESSION = 4,
};
PANTOR_ENUM_FLAGS(EXECUTIONFLAGS)

class BaseData
{
public:
  virtual ~BaseData() = default;
};

// Data of a plug-in node; the host allocates it through the registered allocator and then calls Init.
class NodeData : public BaseData
{
public:
  virtual Bool Init(GeListNode* node) { return true; }
  virtual void Free(GeListNode* node) {}
  // Messages to the node (parameter changes, buttons, icon and bitmap requests).
  virtual Bool Message(GeListNode* node, Int32 type, void* data) { return true; }
  // Fills the node's description; without DESCFLAGS_DESC::LOADED the host loads the registered one.
  virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) { return true; }
  // Parameter access: set PARAM_GET / PARAM_SET in flags to take the value instead of the container.
  virtual Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) { return true; }
  virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
  {
    return true;
  }
  virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                            const BaseContainer* itemdesc)
  {
    return true;
  }
  // Copies the plug-in's own members into the data of a cloned node.
  virtual Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn)
  {
    return true;
  }

  // The node this object belongs to, set by the host.
  GeListNode* Get() const { return _node; }

private:
  GeListNode* _node = nullptr;

  friend struct NodeAccess;
};

class TagData : public NodeData
{
public:
  // Draws into a viewport.
  virtual Bool Draw(BaseTag* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh) { return true; }
  // Runs when the host evaluates the document (expression tags).
  virtual EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority,
                                  EXECUTIONFLAGS flags)
  {
    return EXECUTIONRESULT::OK;
  }
};

class CommandData : public BaseData
{
public:
  virtual Bool Execute(BaseDocument* doc) { return true; }
  virtual Bool ExecuteSubID(BaseDocument* doc, Int32 subid) { return true; }
  // Fills a submenu; false when the command has none.
  virtual Bool GetSubContainer(BaseDocument* doc, BaseContainer& submenu) { return false; }
};

class CustomGuiData : public BaseData
{
public:
  virtual Int32 GetId() = 0;
  virtual CDialog* Alloc(const BaseContainer& settings) = 0;
  virtual void Free(CDialog* dlg, void* userdata) = 0;
  virtual const Char* GetResourceSym() = 0;
  // Points table at the value types the GUI edits and answers their count.
  virtual Int32 GetResourceDataType(Int32*& table) = 0;
};
