// Base classes of plug-in data objects: nodes (tags, render effects), commands and custom GUIs.
#pragma once

#include "c4d_basecontainer.h"

class GeListNode;
class BaseDocument;
class CDialog;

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

  // The node this object belongs to, set by the host.
  GeListNode* Get() const { return _node; }
  void SetNodeLink(GeListNode* node) { _node = node; }

private:
  GeListNode* _node = nullptr;
};

class TagData : public NodeData
{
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
