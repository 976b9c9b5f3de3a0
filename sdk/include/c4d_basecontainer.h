// BaseContainer: the host's ordered map of parameter IDs to values.
#pragma once

#include <utility>
#include <vector>

#include "c4d_gedata.h"

class BaseContainer
{
public:
  explicit BaseContainer(Int32 id = 0) : _id(id) {}

  Int32 GetId() const { return _id; }
  void SetId(Int32 id) { _id = id; }

  void SetData(Int32 id, const GeData& v);
  // The stored value, or a nil value.
  const GeData& GetData(Int32 id) const;
  // The stored value, or null.
  const GeData* GetDataPointer(Int32 id) const;
  GeData* GetDataPointerMutable(Int32 id);
  Bool RemoveData(Int32 id);
  void FlushAll() { _entries.clear(); }
  Int32 GetEntryCount() const { return Int32(_entries.size()); }
  // The ID at an index in insertion order, or NOTOK.
  Int32 GetIndexId(Int32 index) const;
  void CopyTo(BaseContainer* dest) const { if (dest) *dest = *this; }

  void SetBool(Int32 id, Bool v) { SetData(id, GeData(Int32(v ? 1 : 0))); }
  void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
  void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetTime(Int32 id, const BaseTime& v) { SetData(id, GeData(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
  void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }
  // Stores a link to node; a null node stores an empty link.
  void SetLink(Int32 id, BaseList2D* node);

  // Typed reads: a missing entry, or one of another type, gives the default.
  Bool GetBool(Int32 id, Bool def = false) const;
  Int32 GetInt32(Int32 id, Int32 def = 0) const;
  Int64 GetInt64(Int32 id, Int64 def = 0) const;
  Float GetFloat(Int32 id, Float def = 0.0) const;
  Vector GetVector(Int32 id, const Vector& def = Vector()) const;
  Matrix GetMatrix(Int32 id, const Matrix& def = Matrix()) const;
  BaseTime GetTime(Int32 id, const BaseTime& def = BaseTime()) const;
  String GetString(Int32 id, const String& def = String()) const;
  Filename GetFilename(Int32 id, const Filename& def = Filename()) const;
  BaseContainer GetContainer(Int32 id) const;
  BaseContainer* GetContainerInstance(Int32 id);
  // The linked node when it still exists and, with doc given, lives in doc.
  BaseList2D* GetLink(Int32 id, const BaseDocument* doc = nullptr) const;

  bool operator==(const BaseContainer& o) const { return _id == o._id && _entries == o._entries; }

private:
  friend struct HostAccess;  // the host iterates the entries (saving, printing)
  Int32 _id;
  std::vector<std::pair<Int32, GeData>> _entries;
};
