// GeData: the host's typed value, and DescID: the address of a description parameter.
#pragma once

#include <memory>
#include <variant>

#include "c4d_basetime.h"
#include "c4d_matrix.h"
#include "c4d_string.h"

class BaseContainer;
class BaseList2D;
class BaseDocument;

// Value types of GeData and of description parameters.
enum : Int32
{
  DA_NIL = 0,
  DA_VOID = 14,
  DA_LONG = 15,
  DA_REAL = 19,
  DA_TIME = 22,
  DA_VECTOR = 23,
  DA_MATRIX = 25,
  DA_LLONG = 5,
  DA_CONTAINER = 1,
  DA_STRING = 130,
  DA_FILENAME = 131,
  DA_ALIASLINK = 133,
  DA_CUSTOMDATATYPE = 2,

  DTYPE_NONE = 0,
  DTYPE_GROUP = 1,
  DTYPE_COLOR = 3,
  DTYPE_SUBCONTAINER = 5,
  DTYPE_BUTTON = 8,
  DTYPE_LONG = DA_LONG,
  DTYPE_REAL = DA_REAL,
  DTYPE_TIME = DA_TIME,
  DTYPE_VECTOR = DA_VECTOR,
  DTYPE_MATRIX = DA_MATRIX,
  DTYPE_STRING = DA_STRING,
  DTYPE_FILENAME = DA_FILENAME,
  DTYPE_BASELISTLINK = DA_ALIASLINK,
  DTYPE_BOOL = 400006001,
  DTYPE_STATICTEXT = 400006003,
  DTYPE_SEPARATOR = 400006005,
};

// Base of the host's extensible value types (priority data, bitmap buttons, ...).
class CustomDataType
{
public:
  virtual ~CustomDataType() = default;
  virtual Int32 GetTypeId() const = 0;
  virtual std::unique_ptr<CustomDataType> Clone() const = 0;
  virtual bool IsEqual(const CustomDataType& other) const = 0;
};

// What a link in a GeData refers to; the node clears it when it dies, so links never dangle.
struct LinkAnchor
{
  BaseList2D* node = nullptr;
};

class GeData
{
public:
  GeData() = default;
  GeData(Bool v) : _v(Int32(v ? 1 : 0)) {}
  GeData(Int32 v) : _v(v) {}
  GeData(Int64 v) : _v(v) {}
  GeData(Float v) : _v(v) {}
  GeData(const Vector& v) : _v(v) {}
  GeData(const Matrix& v) : _v(v) {}
  GeData(const BaseTime& v) : _v(v) {}
  GeData(const String& v) : _v(v) {}
  GeData(const char* v) : _v(String(v)) {}
  GeData(const Filename& v) : _v(v) {}
  GeData(const BaseContainer& v);
  GeData(Int32 customType, const CustomDataType& data);
  GeData(const GeData& o);
  GeData(GeData&&) noexcept = default;
  GeData& operator=(const GeData& o);
  GeData& operator=(GeData&&) noexcept = default;
  ~GeData();

  // One of the DA_ values; a custom value answers its own type id.
  Int32 GetType() const;
  Bool IsNil() const { return _v.index() == 0; }

  Bool GetBool() const { return GetInt32() != 0; }
  Int32 GetInt32() const;
  Int64 GetInt64() const;
  Float GetFloat() const;
  Vector GetVector() const;
  Matrix GetMatrix() const;
  BaseTime GetTime() const;
  String GetString() const;
  Filename GetFilename() const;
  // The contained container, or null.
  BaseContainer* GetContainer() const;

  void SetInt32(Int32 v) { _v = v; }
  void SetFloat(Float v) { _v = v; }
  void SetVector(const Vector& v) { _v = v; }
  void SetString(const String& v) { _v = v; }
  void SetFilename(const Filename& v) { _v = v; }
  void SetBaseList2D(BaseList2D* node);
  void SetCustomDataType(Int32 type, const CustomDataType& data);

  // The linked node if it still exists (and lives in doc when doc is given), else null.
  BaseList2D* GetLink(const BaseDocument* doc = nullptr) const;
  // The custom value of the given type, or null when the value is of another type.
  CustomDataType* GetCustomDataType(Int32 type) const;
  template <typename T>
  T* GetCustomDataType(Int32 type) const { return static_cast<T*>(GetCustomDataType(type)); }

  bool operator==(const GeData& o) const;
  bool operator!=(const GeData& o) const { return !(*this == o); }

private:
  struct Link
  {
    std::weak_ptr<LinkAnchor> anchor;
  };
  struct Custom
  {
    Int32 type = 0;
    std::unique_ptr<CustomDataType> data;
  };
  std::variant<std::monostate, Int32, Int64, Float, Vector, Matrix, BaseTime, String, Filename,
               std::unique_ptr<BaseContainer>, Link, Custom>
    _v;
};

// One level of a description address.
struct DescLevel
{
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;
  constexpr DescLevel() = default;
  constexpr DescLevel(Int32 i) : id(i) {}
  constexpr DescLevel(Int32 i, Int32 t, Int32 c) : id(i), dtype(t), creator(c) {}
  constexpr bool operator==(const DescLevel& o) const { return id == o.id; }
};

class DescID
{
public:
  constexpr DescID() = default;
  constexpr DescID(const DescLevel& l1) : _levels{l1}, _depth(1) {}
  constexpr DescID(const DescLevel& l1, const DescLevel& l2) : _levels{l1, l2}, _depth(2) {}
  constexpr DescID(const DescLevel& l1, const DescLevel& l2, const DescLevel& l3) : _levels{l1, l2, l3}, _depth(3) {}

  constexpr Int32 GetDepth() const { return _depth; }
  constexpr const DescLevel& operator[](Int32 i) const { return _levels[i]; }
  constexpr bool operator==(const DescID& o) const
  {
    if (_depth != o._depth)
      return false;
    for (Int32 i = 0; i < _depth; ++i)
      if (!(_levels[i] == o._levels[i]))
        return false;
    return true;
  }

private:
  DescLevel _levels[3]{};
  Int32 _depth = 0;
};
