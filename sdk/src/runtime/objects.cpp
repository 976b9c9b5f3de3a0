// Objects, cameras, tags, render settings, render effects and shaders: creation, lists and transforms.
#include "c4d_priority.h"
#include "host_objects.h"
#include "host_shaders.h"
#include "node_access.h"
#include "host_access.h"

using hostrt::PluginKind;

namespace
{
// Writes the default parameters of a host object type; false for a type the host does not know.
bool WriteObjectDefaults(Int32 type, BaseContainer& bc)
{
  // This also decides which object types the host knows: Alloc runs it on a throwaway container
  // and refuses types that return false.
  switch (type)
  {
    case Ocamera:
      bc.SetFloat(CAMERA_FOCUS, 36.0);
      bc.SetBool(1007, true);  // a camera option that the wide-angle presets switch off
      bc.SetInt32(CAMERAOBJECT_STEREO_MODE, 0);
      bc.SetFloat(CAMERAOBJECT_STEREO_EYESEPARATION, 6.5);
      bc.SetInt32(CAMERAOBJECT_STEREO_PLACEMENT, 0);
      bc.SetFloat(CAMERAOBJECT_STEREO_ZERO_PARALLAX, 1000.0);
      return true;
    // A null object has no defaults but is still a known type.
    case Onull: return true;
    case Osphere:
      bc.SetFloat(hostrt::SPHERE_RADIUS, 100.0);
      bc.SetVector(hostrt::OBJECT_COLOR, Vector(0.8, 0.8, 0.8));
      return true;
    case Ocube:
      bc.SetVector(hostrt::CUBE_SIZE, Vector(200.0, 200.0, 200.0));
      bc.SetVector(hostrt::OBJECT_COLOR, Vector(0.8, 0.8, 0.8));
      return true;
    case Oplane:
      bc.SetFloat(hostrt::PLANE_WIDTH, 400.0);
      bc.SetFloat(hostrt::PLANE_HEIGHT, 400.0);
      bc.SetVector(hostrt::OBJECT_COLOR, Vector(0.8, 0.8, 0.8));
      return true;
    case Osky:
      bc.SetVector(hostrt::SKY_COLOR, Vector(0.35, 0.55, 0.85));
      bc.SetVector(hostrt::SKY_HORIZON_COLOR, Vector(0.85, 0.9, 0.95));
      return true;
    case Olight:
      bc.SetVector(hostrt::LIGHT_COLOR, Vector(1.0, 1.0, 1.0));
      bc.SetFloat(hostrt::LIGHT_BRIGHTNESS, 1.0);
      return true;
    default: return false;
  }
}

// The name a new host object gets.
const char* DefaultObjectName(Int32 type)
{
  switch (type)
  {
    case Ocamera: return "Camera";
    case Onull: return "Null";
    case Osphere: return "Sphere";
    case Ocube: return "Cube";
    case Oplane: return "Plane";
    case Osky: return "Sky";
    case Olight: return "Light";
    default: return "";
  }
}

// Every tag carries an expression priority from its creation on.
void WriteTagDefaults(BaseContainer& bc)
{
  // The priority is stored as custom data of the priority GUI type, holding a default
  // PriorityData.
  bc.SetData(EXPRESSION_PRIORITY, GeData(CUSTOMGUI_PRIORITY_DATA, PriorityData()));
}

// A clone of a plug-in node: a fresh node with its own initialised data, then the source's values.
template <typename Node>
Node* ClonePluginNode(const Node* src, Node* (*make)(Int32), COPYFLAGS flags)
{
  // make is the Alloc of the node kind, so the copy starts with its own node data, already run
  // through Init, and its registration name.
  Node* copy = make(src->GetType());
  if (!copy)
    return nullptr;
  // The source's container, name and bits then overwrite those defaults.
  NodeAccess::CopyBase(src, copy);
  // If either side lacks node data, only the base values are copied. A failed CopyTo destroys the
  // copy and returns null.
  if (NodeData* from = src->GetNodeData())
    if (NodeData* to = copy->GetNodeData())
      if (!from->CopyTo(to, const_cast<Node*>(src), copy, flags, nullptr))
      {
        NodeAccess::Destroy(copy);
        return nullptr;
      }
  return copy;
}
// Points the links of bc (and of its sub-containers) that refer to an original of copied at its copy.
void RelinkCopies(BaseContainer& bc, const std::vector<std::pair<const BaseList2D*, BaseList2D*>>& copied)
{
  // Iterates over a copy of the entries because SetLink writes into bc during the loop.
  for (const auto& [id, value] : std::vector<std::pair<Int32, GeData>>(HostAccess::Entries(bc)))
  {
    if (value.GetType() == DA_CONTAINER)
    {
      if (BaseContainer* sub = bc.GetContainerInstance(id))
        RelinkCopies(*sub, copied);
    }
    else if (value.GetType() == DA_ALIASLINK)
    {
      // No document is passed, so the link resolves wherever its target lives.
      const BaseList2D* target = value.GetLink(nullptr);
      for (const auto& [original, copy] : copied)
        if (target && target == original)
          bc.SetLink(id, copy);
    }
  }
}
}  // namespace

// ---- BaseObject

BaseObject* NodeAccess::NewObject(Int32 type)
{
  // Only Ocamera makes a CameraObject, which is what lets CameraObject::Alloc cast the result of
  // BaseObject::Alloc.
  return type == Ocamera ? new CameraObject() : new BaseObject(type);
}

BaseObject::BaseObject(Int32 type) : BaseList2D(type)
{
  _tags.owner = this;
  // Unknown types get an empty container, since the return value is ignored here.
  WriteObjectDefaults(type, _data);
}

BaseObject::~BaseObject()
{
  DestroyList(_tags);
}

BaseObject* BaseObject::Alloc(Int32 type)
{
  // The probe only tests that the type is known; its values are thrown away, because the
  // constructor writes them again.
  BaseContainer probe;
  if (!WriteObjectDefaults(type, probe))
    return nullptr;
  BaseObject* op = NodeAccess::NewObject(type);
  op->SetName(DefaultObjectName(type));
  return op;
}

void BaseObject::Free(BaseObject*& op)
{
  NodeAccess::Destroy(op);
  op = nullptr;
}

BaseTag* BaseObject::GetFirstTag() const
{
  return static_cast<BaseTag*>(_tags.first);
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const
{
  // nr counts only tags of the given type, from zero. nr=1 returns the second tag of that type,
  // since the decrement runs only on a type match.
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
    if (t->GetType() == type && nr-- == 0)
      return t;
  return nullptr;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred)
{
  // A null or foreign pred puts the tag first in the list.
  if (tag)
    NodeAccess::InsertInto(tag, _tags, pred);
}

void BaseObject::SetRelPos(const Vector& v)
{
  _pos = v;
  SetDirty(DIRTYFLAGS::MATRIX);
}

void BaseObject::SetRelRot(const Vector& v)
{
  _rot = v;
  SetDirty(DIRTYFLAGS::MATRIX);
}

void BaseObject::SetRelScale(const Vector& v)
{
  _scale = v;
  SetDirty(DIRTYFLAGS::MATRIX);
}

Matrix BaseObject::GetMl() const
{
  // Applies scale first, then rotation, then translation: a point p maps to pos + R·(scale·p).
  return MatrixMove(_pos) * HPBToMatrix(_rot) * MatrixScale(_scale);
}

Matrix BaseObject::GetMg() const
{
  // Compose from this object up to the top of the tree: worldFromLocal = parentWorld * local.
  Matrix m = GetMl();
  // A parent at (100,0,0) and a child at (0,10,0), both without rotation or scale, give the child
  // a world position of (100,10,0).
  for (const BaseObject* up = GetUp(); up; up = up->GetUp())
    m = up->GetMl() * m;
  return m;
}

void BaseObject::CopyObjectTo(BaseObject* dest, COPYFLAGS flags) const
{
  NodeAccess::CopyBase(this, dest);
  NodeAccess::SetPosRotScale(dest, _pos, _rot, _scale);
  dest->_renderMode = _renderMode;
  // Tags and, unless excluded, children are cloned in order.
  BaseTag* lastTag = nullptr;
  // A tag whose clone fails is skipped. lastTag keeps the copies in the source order.
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
    if (auto* copy = static_cast<BaseTag*>(t->GetClone(flags, nullptr)))
    {
      dest->InsertTag(copy, lastTag);
      lastTag = copy;
    }
  // NO_HIERARCHY skips only the children; tags are copied either way.
  if ((flags & COPYFLAGS::NO_HIERARCHY) != COPYFLAGS::NONE)
    return;
  // Each child clone runs its own CloneNode, so the whole subtree is copied, and appending keeps
  // the order.
  for (BaseObject* c = GetDown(); c; c = c->GetNext())
    if (auto* copy = static_cast<BaseObject*>(c->GetClone(flags, nullptr)))
      copy->InsertUnderLast(dest);
}

C4DAtom* BaseObject::CloneNode(COPYFLAGS flags) const
{
  // The constructor writes the type's defaults, which CopyObjectTo then overwrites.
  BaseObject* copy = NodeAccess::NewObject(_type);
  CopyObjectTo(copy, flags);
  return copy;
}

// ---- CameraObject

CameraObject::CameraObject() : BaseObject(Ocamera) {}

CameraObject* CameraObject::Alloc()
{
  return static_cast<CameraObject*>(BaseObject::Alloc(Ocamera));
}

C4DAtom* CameraObject::CloneNode(COPYFLAGS flags) const
{
  return BaseObject::CloneNode(flags);
}

// ---- BaseTag

BaseTag::BaseTag(Int32 type) : BaseList2D(type)
{
  WriteTagDefaults(_data);
}

BaseTag* BaseTag::Alloc(Int32 type)
{
  // Protection tags are built in, with no registration and no plug-in data.
  if (type == Tprotection)
  {
    BaseTag* tag = NodeAccess::NewTag(type);
    tag->SetName("Protection");
    return tag;
  }
  // Plug-in tags are named after their registration.
  const hostrt::Registration* reg = hostrt::FindRegistration(PluginKind::Tag, type);
  if (!reg)
    return nullptr;
  BaseTag* tag = NodeAccess::NewTag(type);
  // The name is set before AttachPluginData, so Init already sees it.
  tag->SetName(String(reg->name));
  if (!NodeAccess::AttachPluginData(tag, *reg))
  {
    NodeAccess::Destroy(tag);
    return nullptr;
  }
  return tag;
}

void BaseTag::Free(BaseTag*& tag)
{
  NodeAccess::Destroy(tag);
  tag = nullptr;
}

BaseObject* BaseTag::GetObject() const
{
  // Null when the tag is not in a list, or when the list's owner is not an object.
  return _list ? dynamic_cast<BaseObject*>(_list->owner) : nullptr;
}

C4DAtom* BaseTag::CloneNode(COPYFLAGS flags) const
{
  // Cloning through Alloc means an unregistered tag type cannot be cloned and yields null.
  BaseTag* copy = ClonePluginNode<BaseTag>(this, &BaseTag::Alloc, flags);
  if (!copy || !GetDown())
    return copy;
  // The shaders under the tag come along, and the copy's links to them point to their copies.
  std::vector<std::pair<const BaseList2D*, BaseList2D*>> copied;
  for (const GeListNode* c = GetDown(); c; c = c->GetNext())
    if (auto* child = static_cast<BaseList2D*>(c->GetClone(flags, nullptr)))
    {
      child->InsertUnderLast(copy);
      copied.emplace_back(static_cast<const BaseList2D*>(c), child);
    }
  // Relinking runs after all children are cloned, so links to any of them point at the copies.
  RelinkCopies(*copy->GetDataInstance(), copied);
  return copy;
}

// ---- BaseVideoPost

BaseVideoPost::BaseVideoPost(Int32 type) : BaseList2D(type) {}

BaseVideoPost* BaseVideoPost::Alloc(Int32 type)
{
  // Video posts exist only as registered plug-ins; an unregistered type gives null.
  const hostrt::Registration* reg = hostrt::FindRegistration(PluginKind::VideoPost, type);
  if (!reg)
    return nullptr;
  BaseVideoPost* vp = NodeAccess::NewVideoPost(type);
  vp->SetName(String(reg->name));
  if (!NodeAccess::AttachPluginData(vp, *reg))
  {
    NodeAccess::Destroy(vp);
    return nullptr;
  }
  return vp;
}

void BaseVideoPost::Free(BaseVideoPost*& vp)
{
  NodeAccess::Destroy(vp);
  vp = nullptr;
}

C4DAtom* BaseVideoPost::CloneNode(COPYFLAGS flags) const
{
  return ClonePluginNode<BaseVideoPost>(this, &BaseVideoPost::Alloc, flags);
}

// ---- RenderData

RenderData::RenderData() : BaseList2D(Rbase)
{
  // The owner lets each effect's GetDocument climb through this render data.
  _effects.owner = this;
  _name = "My Render Setting";
  _data.SetFloat(RDATA_XRES, 800.0);
  _data.SetFloat(RDATA_YRES, 600.0);
  _data.SetFloat(RDATA_FRAMERATE, 30.0);
  _data.SetBool(RDATA_STEREO, false);
  _data.SetBool(RDATA_ALPHACHANNEL, false);
}

RenderData::~RenderData()
{
  DestroyList(_effects);
}

RenderData* RenderData::Alloc()
{
  return NodeAccess::NewRenderData();
}

void RenderData::Free(RenderData*& rd)
{
  NodeAccess::Destroy(rd);
  rd = nullptr;
}

void RenderData::InsertVideoPost(BaseVideoPost* pvp, BaseVideoPost* pred)
{
  if (pvp)
    NodeAccess::InsertInto(pvp, _effects, pred);
}

void RenderData::InsertVideoPostLast(BaseVideoPost* pvp)
{
  if (!pvp)
    return;
  BaseVideoPost* last = GetFirstVideoPost();
  // The walk stops at the last node, or earlier at the node just before pvp. For A, B and a new
  // pvp, last is B, so pvp goes third.
  while (last && last->GetNext() && last->GetNext() != pvp)
    last = last->GetNext();
  if (last == pvp)
    last = nullptr;
  // Without a last one the list is empty (or holds only pvp): insert at the start.
  NodeAccess::InsertInto(pvp, _effects, last);
}

C4DAtom* RenderData::CloneNode(COPYFLAGS flags) const
{
  RenderData* copy = NodeAccess::NewRenderData();
  NodeAccess::CopyBase(this, copy);
  BaseVideoPost* last = nullptr;
  // Effects are cloned in order; one whose clone fails is skipped.
  for (BaseVideoPost* vp = GetFirstVideoPost(); vp; vp = vp->GetNext())
    if (auto* c = static_cast<BaseVideoPost*>(vp->GetClone(flags, nullptr)))
    {
      copy->InsertVideoPost(c, last);
      last = c;
    }
  return copy;
}

// ---- BaseShader

BaseShader::BaseShader(Int32 type) : BaseList2D(type) {}

BaseShader::~BaseShader()
{
  // However the shader dies, its render state goes with it, so a later shader at the same address
  // does not find it.
  hostrt::ShaderFreeRender(this);
}

BaseShader* BaseShader::Alloc(Int32 type)
{
  // Only these three shader types can be allocated; any other type gives null.
  if (type != Xcolor && type != Xbitmap && type != Xgradient)
    return nullptr;
  return NodeAccess::NewShader(type);
}

void BaseShader::Free(BaseShader*& sh)
{
  // Render state is freed before the shader is destroyed; the destructor frees it as well.
  if (sh)
    sh->FreeRender();
  NodeAccess::Destroy(sh);
  sh = nullptr;
}

C4DAtom* BaseShader::CloneNode(COPYFLAGS flags) const
{
  BaseShader* copy = NodeAccess::NewShader(_type);
  NodeAccess::CopyBase(this, copy);
  hostrt::ShaderShareRenderState(this, copy);
  // Shaders under this one come along.
  for (const GeListNode* c = GetDown(); c; c = c->GetNext())
    if (auto* child = static_cast<GeListNode*>(c->GetClone(flags, nullptr)))
      child->InsertUnderLast(copy);
  return copy;
}

// ---- PriorityData

Bool PriorityData::SetPriorityValue(Int32 lValueID, const GeData& data)
{
  // Unknown IDs are refused. Camera dependence is stored as true for any nonzero Int32.
  switch (lValueID)
  {
    case PRIORITYVALUE_MODE: _mode = data.GetInt32(); return true;
    case PRIORITYVALUE_PRIORITY: _priority = data.GetInt32(); return true;
    case PRIORITYVALUE_CAMERADEPENDENT: _cameraDependent = data.GetInt32() != 0; return true;
    default: return false;
  }
}

GeData PriorityData::GetPriorityValue(Int32 lValueID) const
{
  switch (lValueID)
  {
    case PRIORITYVALUE_MODE: return GeData(_mode);
    case PRIORITYVALUE_PRIORITY: return GeData(_priority);
    // Camera dependence reads back as a Bool, although it is written as an Int32.
    case PRIORITYVALUE_CAMERADEPENDENT: return GeData(Bool(_cameraDependent));
    default: return GeData();
  }
}

bool PriorityData::IsEqual(const CustomDataType& other) const
{
  // A custom type other than PriorityData never compares equal.
  const auto* o = dynamic_cast<const PriorityData*>(&other);
  return o && o->_mode == _mode && o->_priority == _priority && o->_cameraDependent == _cameraDependent;
}
