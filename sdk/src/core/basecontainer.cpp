// BaseContainer: ordered parameter values by ID.
#include "c4d_basecontainer.h"

namespace
{
// GetData returns a reference, so a missing ID needs a value that outlives the call; this one
// holds no value.
const GeData kNil;
}

// An ID that is already present is overwritten in place and keeps its position, and a new ID goes
// to the end, so each ID appears once and the order is the order of first insertion.
void BaseContainer::SetData(Int32 id, const GeData& v)
{
  if (GeData* slot = GetDataPointerMutable(id))
    *slot = v;
  else
    _entries.emplace_back(id, v);
}

const GeData& BaseContainer::GetData(Int32 id) const
{
  const GeData* p = GetDataPointer(id);
  return p ? *p : kNil;
}

const GeData* BaseContainer::GetDataPointer(Int32 id) const
{
  // A linear search in insertion order; lookups cost grow with the number of entries.
  for (const auto& [key, value] : _entries)
    if (key == id)
      return &value;
  return nullptr;
}

GeData* BaseContainer::GetDataPointerMutable(Int32 id)
{
  for (auto& [key, value] : _entries)
    if (key == id)
      return &value;
  return nullptr;
}

// Entries after the removed one move up one position, so the indices that GetIndexId uses change.
Bool BaseContainer::RemoveData(Int32 id)
{
  for (auto it = _entries.begin(); it != _entries.end(); ++it)
    if (it->first == id)
    {
      _entries.erase(it);
      return true;
    }
  return false;
}

Int32 BaseContainer::GetIndexId(Int32 index) const
{
  // Index is a position in insertion order; anything outside 0 to size - 1 gives NOTOK.
  if (index < 0 || index >= Int32(_entries.size()))
    return NOTOK;
  return _entries[size_t(index)].first;
}

Bool BaseContainer::GetBool(Int32 id, Bool def) const
{
  const GeData* p = GetDataPointer(id);
  if (!p)
    return def;
  const Int32 t = p->GetType();
  // Any of the three numeric types counts; a Float is truncated through GetInt64 first, so 0.5
  // reads as false. Other types give def.
  return (t == DA_LONG || t == DA_LLONG || t == DA_REAL) ? p->GetInt64() != 0 : def;
}

Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const
{
  const GeData* p = GetDataPointer(id);
  if (!p)
    return def;
  const Int32 t = p->GetType();
  // Int64 and Float values are narrowed to Int32, so 2.9 reads as 2.
  return (t == DA_LONG || t == DA_LLONG || t == DA_REAL) ? p->GetInt32() : def;
}

Int64 BaseContainer::GetInt64(Int32 id, Int64 def) const
{
  const GeData* p = GetDataPointer(id);
  if (!p)
    return def;
  const Int32 t = p->GetType();
  return (t == DA_LONG || t == DA_LLONG || t == DA_REAL) ? p->GetInt64() : def;
}

Float BaseContainer::GetFloat(Int32 id, Float def) const
{
  const GeData* p = GetDataPointer(id);
  if (!p)
    return def;
  const Int32 t = p->GetType();
  return (t == DA_LONG || t == DA_LLONG || t == DA_REAL) ? p->GetFloat() : def;
}

Vector BaseContainer::GetVector(Int32 id, const Vector& def) const
{
  const GeData* p = GetDataPointer(id);
  return (p && p->GetType() == DA_VECTOR) ? p->GetVector() : def;
}

Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& def) const
{
  const GeData* p = GetDataPointer(id);
  return (p && p->GetType() == DA_MATRIX) ? p->GetMatrix() : def;
}

BaseTime BaseContainer::GetTime(Int32 id, const BaseTime& def) const
{
  const GeData* p = GetDataPointer(id);
  return (p && p->GetType() == DA_TIME) ? p->GetTime() : def;
}

String BaseContainer::GetString(Int32 id, const String& def) const
{
  const GeData* p = GetDataPointer(id);
  // String and Filename entries can each be read by either getter.
  return (p && (p->GetType() == DA_STRING || p->GetType() == DA_FILENAME)) ? p->GetString() : def;
}

Filename BaseContainer::GetFilename(Int32 id, const Filename& def) const
{
  const GeData* p = GetDataPointer(id);
  return (p && (p->GetType() == DA_STRING || p->GetType() == DA_FILENAME)) ? p->GetFilename() : def;
}

BaseContainer BaseContainer::GetContainer(Int32 id) const
{
  // Returns a copy; a missing ID or an entry that holds no container gives an empty container.
  const GeData* p = GetDataPointer(id);
  if (p && p->GetContainer())
    return *p->GetContainer();
  return BaseContainer();
}

BaseContainer* BaseContainer::GetContainerInstance(Int32 id)
{
  // The pointer leads to the entry's own container, so changes go into this container; it stays
  // valid until the entry is overwritten or removed.
  GeData* p = GetDataPointerMutable(id);
  return p ? p->GetContainer() : nullptr;
}
