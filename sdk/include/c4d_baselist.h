// Nodes of the host: atoms with parameters and messages, list nodes, and named nodes with a container.
#pragma once

#include <memory>
#include <vector>

#include "c4d_basecontainer.h"

class BaseDocument;
class NodeData;
class AliasTrans;

// Bit operators for the host's flag enums.
#define PANTOR_ENUM_FLAGS(E)                                                                                        \
  constexpr E operator|(E a, E b) { return E(Int32(a) | Int32(b)); }                                                \
  constexpr E operator&(E a, E b) { return E(Int32(a) & Int32(b)); }                                                \
  constexpr E operator~(E a) { return E(~Int32(a)); }                                                               \
  constexpr E& operator|=(E& a, E b) { return a = a | b; }                                                          \
  constexpr E& operator&=(E& a, E b) { return a = a & b; }                                                          \
  constexpr bool operator!(E a) { return Int32(a) == 0; }

enum class DESCFLAGS_GET : Int32
{
  NONE = 0,
  PARAM_GET = 2,  // the node data filled the value; the host does not read its container
};
PANTOR_ENUM_FLAGS(DESCFLAGS_GET)

enum class DESCFLAGS_SET : Int32
{
  NONE = 0,
  PARAM_SET = 2,        // the node data took the value; the host does not store it
  USERINTERACTION = 4,  // the change comes from the user
};
PANTOR_ENUM_FLAGS(DESCFLAGS_SET)

enum class DESCFLAGS_DESC : Int32
{
  NONE = 0,
  LOADED = 2,  // the node data filled the description
};
PANTOR_ENUM_FLAGS(DESCFLAGS_DESC)

enum class DESCFLAGS_ENABLE : Int32
{
  NONE = 0,
};
PANTOR_ENUM_FLAGS(DESCFLAGS_ENABLE)

enum class DIRTYFLAGS : Int32
{
  NONE = 0,
  MATRIX = 2,
  DATA = 4,
  CHILDREN = 32,
  DESCRIPTION = 64,
  ALL = -1,
};
PANTOR_ENUM_FLAGS(DIRTYFLAGS)

enum class COPYFLAGS : Int32
{
  NONE = 0,
  NO_HIERARCHY = 4,  // objects: leave out the children
};
PANTOR_ENUM_FLAGS(COPYFLAGS)

// Bits of BaseList2D::GetAllBits.
enum : Int32
{
  BIT_ACTIVE = 2,      // selected
  BIT_VPDISABLED = 4,  // render effect switched off
};

// Selection modes of BaseDocument::SetActiveObject and SetActiveTag.
enum : Int32
{
  SELECTION_NEW = 0,
  SELECTION_ADD = 1,
  SELECTION_SUB = 2,
};

// Node messages sent with C4DAtom::Message.
enum : Int32
{
  MSG_UPDATE = 5,                          // the node's data changed
  MSG_CHANGE = 7,
  MSG_DESCRIPTION_COMMAND = 18,            // data: DescriptionCommand
  MSG_DESCRIPTION_POSTSETPARAMETER = 19,   // data: DescriptionPostSetValue
  MSG_DESCRIPTION_GETBITMAP = 27,          // data: DescriptionGetBitmap
  MSG_GETCUSTOMICON = 1001090,             // data: GetCustomIconData
  MSG_DOCUMENTINFO = 1001078,              // data: DocumentInfoData
  MSG_MULTI_RENDERNOTIFICATION = 1001071,
};

// Node types that are not objects, tags or effects.
enum : Int32
{
  Tbaselist2d = 110050,
  Tbasedocument = 110059,
  Rbase = 110304,        // render settings
  Xbase = 5707,          // shaders
  ID_BASELIST_NAME = 900,
  EXPRESSION_PRIORITY = 1000998,  // every tag's priority parameter (PriorityData)
};

class C4DAtom
{
public:
  C4DAtom(const C4DAtom&) = delete;
  C4DAtom& operator=(const C4DAtom&) = delete;
  virtual ~C4DAtom();

  Int32 GetType() const { return _type; }
  // True when the node is of type id, or of a base kind id (Tbaselist2d, Obase, Tbase, ...).
  Bool IsInstanceOf(Int32 id) const;

  // Reads a parameter: the node data first, then the node's own storage.
  Bool GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags);
  // Writes a parameter: the node data first, then the node's storage unless the node data took it,
  // then MSG_DESCRIPTION_POSTSETPARAMETER to the node.
  Bool SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags);

  // Sends a message to the node's data; true when there is none.
  Bool Message(Int32 type, void* data = nullptr);

  void SetDirty(DIRTYFLAGS flags);
  // Sum of the change counters of the given kinds.
  UInt32 GetDirty(DIRTYFLAGS flags) const;

  // A copy of the node (with its plug-in data initialised and copied); null when it cannot be made.
  C4DAtom* GetClone(COPYFLAGS flags, AliasTrans* trn) const;

protected:
  explicit C4DAtom(Int32 type) : _type(type) {}
  // The kind-specific copy behind GetClone.
  virtual C4DAtom* CloneNode(COPYFLAGS flags) const = 0;

  Int32 _type;
  UInt32 _dirtyMatrix = 0, _dirtyData = 0, _dirtyChildren = 0, _dirtyDescription = 0;
};

class GeListNode;

// A list of nodes owned by one node: a document's objects, an object's children or tags, ...
struct NodeList
{
  GeListNode* owner = nullptr;
  GeListNode* first = nullptr;
  bool tree = false;  // members answer the owner in GetUp
};

class GeListNode : public C4DAtom
{
public:
  GeListNode* GetNext() const { return _next; }
  GeListNode* GetPred() const { return _pred; }
  // The parent in the object tree; null at the top and for nodes that are not tree children.
  GeListNode* GetUp() const;
  GeListNode* GetDown() const { return _children.first; }
  GeListNode* GetDownLast() const;
  // The document the node lives in, or null.
  BaseDocument* GetDocument() const;

  // Inserts the node as the first (or last) child of parent; a node in a list is removed first.
  void InsertUnder(GeListNode* parent);
  void InsertUnderLast(GeListNode* parent);
  void InsertAfter(GeListNode* pred);
  void InsertBefore(GeListNode* next);
  // Takes the node out of its list; the caller owns it afterwards.
  void Remove();

  // The plug-in data of a plug-in node, else null.
  template <typename T = NodeData>
  T* GetNodeData(Int32 index = 0) const
  {
    return static_cast<T*>(_nodeData);
  }

protected:
  explicit GeListNode(Int32 type);
  ~GeListNode() override;

  void InsertIntoList(NodeList& list, GeListNode* pred);  // at the start when pred is null
  void DestroyList(NodeList& list);

  GeListNode* _next = nullptr;
  GeListNode* _pred = nullptr;
  NodeList* _list = nullptr;  // the list the node is in
  NodeList _children;
  NodeData* _nodeData = nullptr;

  friend struct NodeAccess;
};

class BaseList2D : public GeListNode
{
public:
  // The node's live container; writes go straight in, without the parameter interface.
  BaseContainer* GetDataInstance() { return &_data; }
  const BaseContainer* GetDataInstance() const { return &_data; }
  // A copy of the container.
  BaseContainer GetData() const { return _data; }
  // Replaces the container, or with add merges bc's entries into it.
  Bool SetData(const BaseContainer& bc, Bool add = true);

  String GetName() const { return _name; }
  void SetName(const String& name) { _name = name; }

  Int32 GetAllBits() const { return _bits; }
  void SetAllBits(Int32 bits) { _bits = bits; }
  Bool GetBit(Int32 mask) const { return (_bits & mask) != 0; }
  void SetBit(Int32 mask) { _bits |= mask; }
  void DelBit(Int32 mask) { _bits &= ~mask; }

protected:
  explicit BaseList2D(Int32 type);
  ~BaseList2D() override;
  // Copies the container, name and bits into dest.
  void CopyBaseTo(BaseList2D* dest) const;

  BaseContainer _data;
  String _name;
  Int32 _bits = 0;
  std::shared_ptr<LinkAnchor> _anchor;  // what links to this node hold; cleared when the node dies

  friend struct NodeAccess;
};

// An ordered set of atoms, as the host passes several selected nodes.
class AtomArray
{
public:
  static AtomArray* Alloc();
  static void Free(AtomArray*& arr);

  Int32 GetCount() const { return Int32(_atoms.size()); }
  C4DAtom* GetIndex(Int32 i) const { return i >= 0 && i < GetCount() ? _atoms[size_t(i)] : nullptr; }
  Bool Append(C4DAtom* atom);
  void Flush() { _atoms.clear(); }

private:
  std::vector<C4DAtom*> _atoms;
};
