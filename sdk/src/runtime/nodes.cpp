// Nodes: atoms with parameters and messages, list nodes, named nodes with a container and links to them.
#include "c4d_description.h"
#include "c4d_memory.h"
#include "c4d_priority.h"
#include "host_documents.h"
#include "node_access.h"
#include "host_access.h"

namespace
{
// The host's watcher of parameter writes (tests); set on the main thread only.
std::function<void(BaseList2D*, const DescID&)> g_postSetObserver;

// A typed empty value for a described parameter that the container does not hold yet.
GeData ZeroOfType(Int32 dtype)
{
  // Maps a described data type to the value an unwritten parameter reads as. Bool shares the Int32
  // zero, and colour shares the zero vector. A type not listed gives an empty GeData, so the read
  // still succeeds, just with no typed value.
  switch (dtype)
  {
    case DTYPE_BOOL:
    case DTYPE_LONG: return GeData(Int32(0));
    case DTYPE_REAL: return GeData(Float(0.0));
    case DTYPE_VECTOR:
    case DTYPE_COLOR: return GeData(Vector());
    case DTYPE_STRING: return GeData(String());
    case DTYPE_FILENAME: return GeData(Filename());
    case DTYPE_TIME: return GeData(BaseTime());
    // A link parameter reads as a link value whose target resolves to null, not as a typeless
    // value.
    case DTYPE_BASELISTLINK:
    {
      GeData link;
      link.SetBaseList2D(nullptr);
      return link;
    }
    default: return GeData();
  }
}
}  // namespace

// ---- C4DAtom

C4DAtom::~C4DAtom() = default;

// An exact type match wins first. Otherwise only the base kind IDs are answered, by dynamic_cast:
// a node of type Ocamera asked about Obase passes because it is a BaseObject. Any other ID that is
// not the node's own type is false.
Bool C4DAtom::IsInstanceOf(Int32 id) const
{
  if (id == _type)
    return true;
  switch (id)
  {
    case Tbaselist2d: return dynamic_cast<const BaseList2D*>(this) != nullptr;
    case Obase: return dynamic_cast<const BaseObject*>(this) != nullptr;
    case Tbase: return dynamic_cast<const BaseTag*>(this) != nullptr;
    case VPbase: return dynamic_cast<const BaseVideoPost*>(this) != nullptr;
    case Xbase: return dynamic_cast<const BaseShader*>(this) != nullptr;
    case Rbase: return dynamic_cast<const RenderData*>(this) != nullptr;
    default: return false;
  }
}

// The value comes from the first source that answers, in this order: the node data, the name, the
// container, then the registered description.
Bool C4DAtom::GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags)
{
  auto* node = dynamic_cast<BaseList2D*>(this);
  if (!node || id.GetDepth() < 1)
    return false;
  // The node data may answer itself; otherwise the container holds the value.
  DESCFLAGS_GET f = flags;
  // Only the copy f is handed to the node data, so it can set PARAM_GET to say it filled t_data. A
  // false answer fails the read outright.
  if (NodeData* data = node->GetNodeData())
    if (!data->GetDParameter(node, id, t_data, f))
      return false;
  // With PARAM_GET in f, whether passed in by the caller or set by the node data, the read ends
  // here with t_data as it stands.
  if ((f & DESCFLAGS_GET::PARAM_GET) != DESCFLAGS_GET::NONE)
    return true;
  // Only the first level of the DescID selects the value; deeper levels are not looked at here.
  const Int32 param = id[0].id;
  if (param == ID_BASELIST_NAME)
  {
    t_data = GeData(node->GetName());
    return true;
  }
  // The name is not kept in the container, so only other IDs reach the container lookup.
  if (const GeData* stored = node->GetDataInstance()->GetDataPointer(param))
  {
    t_data = *stored;
    return true;
  }
  // A described parameter that was never written reads as the zero of its type.
  Int32 dtype = DTYPE_NONE;
  // The lookup uses this atom's own type, so the zero comes from its registered description.
  if (hostrt::DescribedParameter(_type, param, &dtype))
  {
    t_data = ZeroOfType(dtype);
    return true;
  }
  return false;
}

// A write passes through the node data, then the container or name, then the dirty count, the
// observer and the post-set message, in that order.
Bool C4DAtom::SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags)
{
  auto* node = dynamic_cast<BaseList2D*>(this);
  if (!node || id.GetDepth() < 1)
    return false;
  // The node data sees the value first and may take it.
  DESCFLAGS_SET f = flags;
  // A refusal from the node data ends the write with nothing stored, no dirty count and no
  // message.
  if (NodeData* data = node->GetNodeData())
    if (!data->SetDParameter(node, id, t_data, f))
      return false;
  // PARAM_SET in f means the node data stored the value itself. Only the container write is
  // skipped; the dirty count, observer and message still follow.
  if ((f & DESCFLAGS_SET::PARAM_SET) == DESCFLAGS_SET::NONE)
  {
    if (id[0].id == ID_BASELIST_NAME)
      node->SetName(t_data.GetString());
    else
      node->GetDataInstance()->SetData(id[0].id, t_data);
  }
  // Every accepted write bumps the data counter, even one the node data took over.
  SetDirty(DIRTYFLAGS::DATA);
  if (g_postSetObserver)
    g_postSetObserver(node, id);
  // Tell the node what changed.
  DescriptionPostSetValue post;
  post.element = this;
  post.descID = &id;
  // The user-interaction flag comes from the caller's flags, not from f as the node data left it.
  post.userInteraction = (flags & DESCFLAGS_SET::USERINTERACTION) != DESCFLAGS_SET::NONE;
  Message(MSG_DESCRIPTION_POSTSETPARAMETER, &post);
  return true;
}

// Atoms that are not list nodes, and nodes without node data, accept every message.
Bool C4DAtom::Message(Int32 type, void* data)
{
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData ? nodeData->Message(node, type, data) : true;
}

// Each flag bumps its own counter, so a combined mask bumps several at once.
void C4DAtom::SetDirty(DIRTYFLAGS flags)
{
  const auto has = [flags](DIRTYFLAGS f) { return (flags & f) != DIRTYFLAGS::NONE; };
  if (has(DIRTYFLAGS::MATRIX)) ++_dirtyMatrix;
  if (has(DIRTYFLAGS::DATA)) ++_dirtyData;
  if (has(DIRTYFLAGS::CHILDREN)) ++_dirtyChildren;
  if (has(DIRTYFLAGS::DESCRIPTION)) ++_dirtyDescription;
}

// Returns the sum of the selected counters. With MATRIX|DATA and counters of 2 and 3 it returns 5,
// and any later bump of either makes the sum grow.
UInt32 C4DAtom::GetDirty(DIRTYFLAGS flags) const
{
  const auto has = [flags](DIRTYFLAGS f) { return (flags & f) != DIRTYFLAGS::NONE; };
  return (has(DIRTYFLAGS::MATRIX) ? _dirtyMatrix : 0) + (has(DIRTYFLAGS::DATA) ? _dirtyData : 0) +
         (has(DIRTYFLAGS::CHILDREN) ? _dirtyChildren : 0) + (has(DIRTYFLAGS::DESCRIPTION) ? _dirtyDescription : 0);
}

C4DAtom* C4DAtom::GetClone(COPYFLAGS flags, AliasTrans*) const
{
  return CloneNode(flags);
}

// ---- GeListNode

GeListNode::GeListNode(Int32 type) : C4DAtom(type)
{
  // The tree flag marks this as the hierarchy list, so GetUp of a child returns this node. Lists
  // without the flag have no up.
  _children.owner = this;
  _children.tree = true;
}

GeListNode::~GeListNode()
{
  // Normally NodeAccess::Destroy has emptied the node; this keeps a direct delete safe.
  Remove();
  // Destroying each child unlinks it first, so the loop empties the list.
  DestroyList(_children);
}

GeListNode* GeListNode::GetUp() const
{
  return _list && _list->tree ? _list->owner : nullptr;
}

GeListNode* GeListNode::GetDownLast() const
{
  GeListNode* n = _children.first;
  while (n && n->_next)
    n = n->_next;
  return n;
}

// Climbs through the owner of any list, tree or not, so a tag finds its document through its
// object. Returns null when no Tbasedocument is above.
BaseDocument* GeListNode::GetDocument() const
{
  const GeListNode* n = this;
  while (n)
  {
    if (n->_type == Tbasedocument)
      return const_cast<BaseDocument*>(static_cast<const BaseDocument*>(n));
    n = n->_list ? n->_list->owner : nullptr;
  }
  return nullptr;
}

void GeListNode::InsertIntoList(NodeList& list, GeListNode* pred)
{
  // Using itself as predecessor would link the node to itself, so that call does nothing.
  if (pred == this)
    return;
  // The node is unlinked first, even from this same list. pred is then tested by its list after
  // that removal.
  Remove();
  _list = &list;
  // A missing predecessor, or one in another list, puts the node at the head.
  if (!pred || pred->_list != &list)
  {
    _next = list.first;
    if (_next)
      _next->_pred = this;
    list.first = this;
  }
  else
  {
    _pred = pred;
    _next = pred->_next;
    if (_next)
      _next->_pred = this;
    pred->_next = this;
  }
  // The old owner was already marked dirty by Remove, and the new owner is marked here.
  if (list.owner)
    list.owner->SetDirty(DIRTYFLAGS::CHILDREN);
}

void GeListNode::InsertUnder(GeListNode* parent)
{
  if (parent && parent != this)
    InsertIntoList(parent->_children, nullptr);
}

void GeListNode::InsertUnderLast(GeListNode* parent)
{
  // If this is already the last child, GetDownLast returns this and InsertIntoList leaves it in
  // place, which is already last.
  if (parent && parent != this)
    InsertIntoList(parent->_children, parent->GetDownLast());
}

void GeListNode::InsertAfter(GeListNode* pred)
{
  if (pred && pred->_list && pred != this)
    InsertIntoList(*pred->_list, pred);
}

void GeListNode::InsertBefore(GeListNode* next)
{
  // When this sits directly before next, next's predecessor is this. Its own predecessor is used
  // instead, so it lands back in the same spot, or at the head when it was first.
  if (next && next->_list && next != this)
    InsertIntoList(*next->_list, next->_pred == this ? _pred : next->_pred);
}

void GeListNode::Remove()
{
  if (!_list)
    return;
  if (_pred)
    _pred->_next = _next;
  else
    _list->first = _next;
  if (_next)
    _next->_pred = _pred;
  if (_list->owner)
    _list->owner->SetDirty(DIRTYFLAGS::CHILDREN);
  _list = nullptr;
  _pred = _next = nullptr;
}

// Destroy unlinks list.first on each pass, so the loop ends once the list is empty.
void GeListNode::DestroyList(NodeList& list)
{
  while (list.first)
    NodeAccess::Destroy(list.first);
}

// ---- BaseList2D

BaseList2D::BaseList2D(Int32 type) : GeListNode(type), _anchor(std::make_shared<LinkAnchor>())
{
  // Links hold weak pointers to this shared anchor, not to the node, so they can outlive it.
  _anchor->node = this;
}

BaseList2D::~BaseList2D()
{
  // Links to this node resolve to null from now on.
  _anchor->node = nullptr;
}

Bool BaseList2D::SetData(const BaseContainer& bc, Bool add)
{
  // With add false the container is replaced; with add true each entry overwrites the same ID and
  // keeps all other entries.
  if (!add)
    _data = bc;
  else
    for (const auto& [id, value] : HostAccess::Entries(bc))
      _data.SetData(id, value);
  SetDirty(DIRTYFLAGS::DATA);
  return true;
}

// Copies only the container, name and bits; node data, lists and transforms are left to the
// callers.
void BaseList2D::CopyBaseTo(BaseList2D* dest) const
{
  dest->_data = _data;
  dest->_name = _name;
  dest->_bits = _bits;
}

// ---- AtomArray

AtomArray* AtomArray::Alloc()
{
  return NewObjClear<AtomArray>();
}

void AtomArray::Free(AtomArray*& arr)
{
  DeleteObj(arr);
}

Bool AtomArray::Append(C4DAtom* atom)
{
  // A null atom is refused and not stored.
  if (!atom)
    return false;
  _atoms.push_back(atom);
  return true;
}

// ---- Creation and destruction

bool NodeAccess::AttachPluginData(GeListNode* node, const hostrt::Registration& reg)
{
  // A missing allocator or a null allocation fails before the node is touched.
  if (!reg.alloc)
    return false;
  NodeData* data = reg.alloc();
  if (!data)
    return false;
  // Node and data are linked before Init so Init can reach its node.
  node->_nodeData = data;
  data->_node = node;
  if (data->Init(node))
    return true;
  // On a failed Init the data is freed and deleted and the pointer cleared, leaving the node as it
  // was.
  data->Free(node);
  node->_nodeData = nullptr;
  DeleteObj(data);
  return false;
}

void NodeAccess::Destroy(GeListNode* node)
{
  if (!node)
    return;
  // Unlinks first, then frees the plug-in data while the lists the node owns still exist, then
  // those lists, and deletes the node last.
  node->Remove();
  if (NodeData* data = node->_nodeData)
  {
    data->Free(node);
    node->_nodeData = nullptr;
    DeleteObj(data);
  }
  // What the node owns goes with it.
  if (auto* op = dynamic_cast<BaseObject*>(node))
    node->DestroyList(op->_tags);
  if (auto* rd = dynamic_cast<RenderData*>(node))
    node->DestroyList(rd->_effects);
  if (auto* doc = dynamic_cast<BaseDocument*>(node))
  {
    // Undo steps hold nodes, so they are freed before the object and render data lists.
    hostrt::FreeUndoSteps(doc->_undo, doc->_openStep);
    node->DestroyList(doc->_objects);
    node->DestroyList(doc->_renderData);
  }
  node->DestroyList(node->_children);
  // The destructors run after this and find the lists already empty.
  delete node;
}

namespace hostrt
{
// Only tags and video posts have a plug-in kind. For every other node it returns false and leaves
// kind untouched.
bool PluginKindOf(const GeListNode* node, PluginKind* kind)
{
  if (dynamic_cast<const BaseTag*>(node))
    *kind = PluginKind::Tag;
  else if (dynamic_cast<const BaseVideoPost*>(node))
    *kind = PluginKind::VideoPost;
  else
    return false;
  return true;
}
}  // namespace hostrt

// ---- Links in values

void GeData::SetBaseList2D(BaseList2D* node)
{
  // A null node stores an empty weak pointer, so the link reads back as null.
  _v = Link{node ? std::weak_ptr<LinkAnchor>(NodeAccess::Anchor(node)) : std::weak_ptr<LinkAnchor>()};
}

BaseList2D* GeData::GetLink(const BaseDocument* doc) const
{
  // Values that are not links read as null.
  const Link* link = std::get_if<Link>(&_v);
  if (!link)
    return nullptr;
  const std::shared_ptr<LinkAnchor> anchor = link->anchor.lock();
  BaseList2D* node = anchor ? anchor->node : nullptr;
  // Given a document, a node that is not inside it, or not in any document, reads as null.
  if (node && doc && node->GetDocument() != doc)
    return nullptr;
  return node;
}

void BaseContainer::SetLink(Int32 id, BaseList2D* node)
{
  GeData v;
  v.SetBaseList2D(node);
  SetData(id, v);
}

BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* doc) const
{
  const GeData* p = GetDataPointer(id);
  return p ? p->GetLink(doc) : nullptr;
}

namespace hostrt
{
void SetPostSetObserver(std::function<void(BaseList2D* node, const DescID& id)> observer)
{
  g_postSetObserver = std::move(observer);
}
}  // namespace hostrt
