// GeData: the host's typed value.
#include "c4d_basecontainer.h"

// Owns a heap copy of v, so later changes to v do not reach this value.
GeData::GeData(const BaseContainer& v) : _v(std::make_unique<BaseContainer>(v)) {}

GeData::GeData(Int32 customType, const CustomDataType& data)
{
  // Stores a clone, and the caller keeps its own data.
  SetCustomDataType(customType, data);
}

GeData::GeData(const GeData& o)
{
  *this = o;
}

GeData::~GeData() = default;

GeData& GeData::operator=(const GeData& o)
{
  if (this == &o)
    return *this;
  // Containers and custom values are deep-copied; links keep pointing at the same node.
  if (auto* c = std::get_if<std::unique_ptr<BaseContainer>>(&o._v))
    _v = std::make_unique<BaseContainer>(**c);
  else if (auto* cu = std::get_if<Custom>(&o._v))
    _v = Custom{cu->type, cu->data ? cu->data->Clone() : nullptr};
  else if (auto* l = std::get_if<Link>(&o._v))
    _v = *l;
  else
    std::visit(
      [this](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // The guard lets the lambda compile for the container alternative, which is not copyable
        // and is already handled above.
        if constexpr (std::is_copy_constructible_v<T>)
          _v = value;
      },
      o._v);
  return *this;
}

Int32 GeData::GetType() const
{
  // The case numbers must follow the order of the alternatives in the variant's declaration; any
  // index above 10 is the custom alternative, which reports the type ID it stores, for example
  // Xgradient's 1011100.
  switch (_v.index())
  {
    case 0: return DA_NIL;
    case 1: return DA_LONG;
    case 2: return DA_LLONG;
    case 3: return DA_REAL;
    case 4: return DA_VECTOR;
    case 5: return DA_MATRIX;
    case 6: return DA_TIME;
    case 7: return DA_STRING;
    case 8: return DA_FILENAME;
    case 9: return DA_CONTAINER;
    case 10: return DA_ALIASLINK;
    default: return std::get<Custom>(_v).type;
  }
}

Int32 GeData::GetInt32() const
{
  // Only the numeric alternatives convert: an Int64 is narrowed, and a Float is truncated toward
  // zero, so -2.7 gives -2. Any other type gives 0.
  if (auto* v = std::get_if<Int32>(&_v)) return *v;
  if (auto* v = std::get_if<Int64>(&_v)) return Int32(*v);
  if (auto* v = std::get_if<Float>(&_v)) return Int32(*v);
  return 0;
}

Int64 GeData::GetInt64() const
{
  if (auto* v = std::get_if<Int64>(&_v)) return *v;
  if (auto* v = std::get_if<Int32>(&_v)) return *v;
  if (auto* v = std::get_if<Float>(&_v)) return Int64(*v);
  return 0;
}

Float GeData::GetFloat() const
{
  if (auto* v = std::get_if<Float>(&_v)) return *v;
  // Int64 values beyond 2^53 may lose precision in the conversion.
  if (auto* v = std::get_if<Int32>(&_v)) return Float(*v);
  if (auto* v = std::get_if<Int64>(&_v)) return Float(*v);
  return 0.0;
}

Vector GeData::GetVector() const
{
  if (auto* v = std::get_if<Vector>(&_v)) return *v;
  return Vector();
}

Matrix GeData::GetMatrix() const
{
  if (auto* v = std::get_if<Matrix>(&_v)) return *v;
  return Matrix();
}

BaseTime GeData::GetTime() const
{
  if (auto* v = std::get_if<BaseTime>(&_v)) return *v;
  return BaseTime();
}

String GeData::GetString() const
{
  if (auto* v = std::get_if<String>(&_v)) return *v;
  // String and Filename convert into each other; every other type gives an empty result.
  if (auto* v = std::get_if<Filename>(&_v)) return v->GetString();
  return String();
}

Filename GeData::GetFilename() const
{
  if (auto* v = std::get_if<Filename>(&_v)) return *v;
  if (auto* v = std::get_if<String>(&_v)) return Filename(*v);
  return Filename();
}

BaseContainer* GeData::GetContainer() const
{
  // A non-owning pointer into the owned container, returned even on a const value; it dies when
  // this GeData is reassigned or destroyed.
  if (auto* v = std::get_if<std::unique_ptr<BaseContainer>>(&_v)) return v->get();
  return nullptr;
}

void GeData::SetCustomDataType(Int32 type, const CustomDataType& data)
{
  _v = Custom{type, data.Clone()};
}

CustomDataType* GeData::GetCustomDataType(Int32 type) const
{
  // Data is given only when the stored type ID matches the asked one; a different ID or a value
  // that is not custom gives null.
  if (auto* v = std::get_if<Custom>(&_v))
    if (v->type == type)
      return v->data.get();
  return nullptr;
}

bool GeData::operator==(const GeData& o) const
{
  // The same alternative is required, so Int32 5 and Float 5.0 compare unequal.
  if (_v.index() != o._v.index())
    return false;
  if (auto* c = std::get_if<std::unique_ptr<BaseContainer>>(&_v))
    return **c == *std::get<std::unique_ptr<BaseContainer>>(o._v);
  // Links are equal when they reach the same node; two links whose nodes are gone both lock to
  // null and compare equal.
  if (auto* l = std::get_if<Link>(&_v))
    return l->anchor.lock() == std::get<Link>(o._v).anchor.lock();
  if (auto* cu = std::get_if<Custom>(&_v))
  {
    const Custom& oc = std::get<Custom>(o._v);
    if (cu->type != oc.type)
      return false;
    // Two missing payloads are equal, and one missing payload against a present one is unequal.
    if (!cu->data || !oc.data)
      return cu->data == oc.data;
    return cu->data->IsEqual(*oc.data);
  }
  return std::visit(
    [&o](const auto& value) -> bool {
      using T = std::decay_t<decltype(value)>;
      // Two empty values are equal; the final false covers only the container alternative, which
      // is compared above and never gets here.
      if constexpr (std::is_same_v<T, std::monostate>)
        return true;
      else if constexpr (std::is_same_v<T, Link>)
        return value.anchor.lock() == std::get<Link>(o._v).anchor.lock();
      else if constexpr (std::is_copy_constructible_v<T>)
        return value == std::get<T>(o._v);
      else
        return false;
    },
    _v);
}
