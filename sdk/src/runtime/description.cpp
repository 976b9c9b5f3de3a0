// Descriptions: read from a plug-in's res/description/<name>.json (docs/formats.md).
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

#include <nlohmann/json.hpp>

#include "c4d_bitmapbutton.h"
#include "c4d_memory.h"
#include "c4d_priority.h"
#include "host_attribute_view.h"
#include "host_documents.h"
#include "host_render.h"
#include "node_access.h"
#include "regular_file.h"
#include "runtime_state.h"
#include "whole_number_key.h"

using json = nlohmann::ordered_json;

namespace
{
// Folder of the host's own plug-in, set by SetHostPluginFolder; while it is empty,
// RegisteredElements reads no file for the host's own registrations and returns what the
// registration holds.
std::string g_hostPluginFolder;

const std::map<std::string, Int32>& ElementTypes()
{
  // Built once, on the first call; it maps each JSON "type" name to its element type, and
  // DescriptionTypeName reads it the other way round.
  static const std::map<std::string, Int32> types = {
    {"group", DTYPE_GROUP},           {"bool", DTYPE_BOOL},         {"long", DTYPE_LONG},
    {"real", DTYPE_REAL},             {"vector", DTYPE_VECTOR},     {"color", DTYPE_COLOR},
    {"string", DTYPE_STRING},         {"filename", DTYPE_FILENAME}, {"time", DTYPE_TIME},
    {"link", DTYPE_BASELISTLINK},     {"button", DTYPE_BUTTON},     {"statictext", DTYPE_STATICTEXT},
    {"separator", DTYPE_SEPARATOR},   {"bitmapbutton", CUSTOMDATATYPE_BITMAPBUTTON},
    {"priority", CUSTOMGUI_PRIORITY_DATA},
  };
  return types;
}

// A whole number that an Int32 holds: larger ones are refused, never cut.
bool IsInt32(const json& v)
{
  if (!v.is_number_integer())
    return false;
  // Unsigned JSON integers cannot be negative, so only the upper bound is checked; for example
  // 2147483648 is refused rather than wrapped.
  if (v.is_number_unsigned())
    return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Int32>::max());
  return v.get<std::int64_t>() >= std::numeric_limits<Int32>::min() &&
         v.get<std::int64_t>() <= std::numeric_limits<Int32>::max();
}

// The value of a default, typed after its element; nil when the JSON does not fit the type.
GeData DefaultValue(Int32 dtype, const json& v)
{
  switch (dtype)
  {
    // Falls through: a group's default is a boolean, like a bool's.
    case DTYPE_GROUP:  // opened by default
    case DTYPE_BOOL:
      if (v.is_boolean()) return GeData(Bool(v.get<bool>()));
      break;
    case DTYPE_LONG:
      if (IsInt32(v)) return GeData(v.get<Int32>());
      break;
    case DTYPE_REAL:
      // Integers pass is_number too, so a default of 2 becomes 2.0.
      if (v.is_number()) return GeData(Float(v.get<double>()));
      break;
    case DTYPE_TIME:
      if (v.is_number()) return GeData(BaseTime(v.get<double>()));
      break;
    case DTYPE_VECTOR:
    case DTYPE_COLOR:
      // Exactly three numbers, for example [1, 0.5, 0]; two or four entries give nil.
      if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number())
        return GeData(Vector(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()));
      break;
    case DTYPE_STRING:
      if (v.is_string()) return GeData(String(v.get<std::string>()));
      break;
    case DTYPE_FILENAME:
      if (v.is_string()) return GeData(Filename(v.get<std::string>().c_str()));
      break;
    // Other types (link, button, statictext and so on) take no default, so a "default" on them
    // fails the load.
    default: break;
  }
  return GeData();
}

// Groups hold the elements that name them as parent, as the attribute view lays them out; false with the ID of
// an element whose chain of groups is deeper than kMaxJsonNesting (the view walks the chains recursively). A loop
// of parents ends the chain where it closes.
bool GroupsNestedWithinLimit(const std::vector<Description::Element>& elements, Int32* tooDeep)
{
  // Group ID to element index; with duplicate group IDs emplace keeps the first.
  std::map<Int32, size_t> groups;
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i].dtype == DTYPE_GROUP)
      groups.emplace(elements[i].id[0].id, i);
  // elements.size() is no start index, so every entry starts out unvisited for every walk.
  std::vector<size_t> seenBy(elements.size(), elements.size());
  for (size_t i = 0; i < elements.size(); ++i)
  {
    size_t levels = 0;
    for (size_t at = i;;)
    {
      // Stamping with the start index lets a later step see that it came back to an element
      // already on this chain.
      seenBy[at] = i;
      const auto group = groups.find(elements[at].attributes.GetInt32(DESC_PARENTGROUP));
      // The chain ends at a parent that names no group (such as 0 when no group has that ID), at a
      // group naming itself, or where a loop of parents closes.
      if (group == groups.end() || group->second == at || seenBy[group->second] == i)
        break;
      // Each hop is one level: an element in group A, which lies in group B, counts 2.
      if (++levels > hostrt::kMaxJsonNesting)
      {
        *tooDeep = elements[i].id[0].id;
        return false;
      }
      at = group->second;
    }
  }
  return true;
}

// Parses the elements of a description document; false with a reason (without the file's name).
bool ParseElements(const json& doc, std::vector<Description::Element>* out, std::string* error)
{
  if (!doc.is_object() || !doc.contains("elements") || !doc["elements"].is_array())
  {
    *error = "not a description (an object with an \"elements\" list)";
    return false;
  }
  // Elements are checked in order and the first bad one ends the parse; earlier ones are then
  // already in out.
  for (const json& e : doc["elements"])
  {
    if (!e.is_object() || !e.contains("id") || !IsInt32(e["id"]) || !e.contains("type") ||
        !e["type"].is_string())
    {
      *error = "every element needs a 32-bit whole-number \"id\" and a \"type\"";
      return false;
    }
    const auto type = ElementTypes().find(e["type"].get<std::string>());
    if (type == ElementTypes().end())
    {
      *error = "unknown element type \"" + e["type"].get<std::string>() + "\"";
      return false;
    }
    Description::Element el;
    el.id = DescID(DescLevel(e["id"].get<Int32>(), type->second, 0));
    el.dtype = type->second;
    BaseContainer& a = el.attributes;
    const std::string elementId = std::to_string(e["id"].get<Int32>());
    // Each optional field's type is checked before any is read; a missing field gets a fallback of
    // the right type, so it passes.
    for (const auto& [key, fits, words] :
         {std::tuple<const char*, bool, const char*>{"name", e.value("name", json("")).is_string(), "a text"},
          {"short_name", e.value("short_name", json("")).is_string(), "a text"},
          {"parent", IsInt32(e.value("parent", json(0))), "a group's ID"},
          {"hidden", e.value("hidden", json(false)).is_boolean(), "true or false"}})
      if (!fits)
      {
        *error = "\"" + std::string(key) + "\" of element " + elementId + " must be " + words;
        return false;
      }
    const std::string name = e.value("name", std::string());
    a.SetString(DESC_NAME, String(name));
    // Without "short_name" the short name is the name.
    a.SetString(DESC_SHORT_NAME, String(e.value("short_name", name)));
    // Without "parent" the element has parent 0.
    a.SetInt32(DESC_PARENTGROUP, e.value("parent", 0));
    a.SetBool(DESC_HIDE, e.value("hidden", false));
    if (e.contains("default"))
    {
      const GeData def = DefaultValue(el.dtype, e["default"]);
      if (def.IsNil())
      {
        *error = "default of element " + elementId + " does not fit its type";
        return false;
      }
      a.SetData(DESC_DEFAULT, def);
    }
    // Limits and steps: numbers, the minimum not above the maximum; the values that enter are checked
    // against them, so a limit that cannot be read fails the load rather than letting everything through.
    for (const auto& [key, id] : {std::pair<const char*, Int32>{"min", DESC_MIN}, {"max", DESC_MAX}, {"step", DESC_STEP}})
    {
      if (!e.contains(key))
        continue;
      if (!e[key].is_number())
      {
        *error = "\"" + std::string(key) + "\" of element " + elementId + " must be a number";
        return false;
      }
      a.SetFloat(id, e[key].get<double>());
    }
    // Compared only when both are given; min equal to max passes.
    if (e.contains("min") && e.contains("max") && e["min"].get<double>() > e["max"].get<double>())
    {
      *error = "element " + elementId + " has a minimum above its maximum";
      return false;
    }
    if (e.contains("gui"))
    {
      if (!IsInt32(e["gui"]))
      {
        *error = "\"gui\" of element " + elementId + " must be a control's ID";
        return false;
      }
      a.SetInt32(DESC_CUSTOMGUI, e["gui"].get<Int32>());
    }
    // Layout attributes: a group's columns, a bitmap button's shown size.
    for (const auto& [key, id, dtype] : {std::tuple<const char*, Int32, Int32>{"columns", DESC_COLUMNS, DTYPE_GROUP},
                                         {"size", BITMAPBUTTON_FORCE_SIZE, CUSTOMDATATYPE_BITMAPBUTTON},
                                         {"size_y", BITMAPBUTTON_FORCE_SIZE_Y, CUSTOMDATATYPE_BITMAPBUTTON}})
    {
      if (!e.contains(key))
        continue;
      // A layout key on the wrong element type fails too, for example "columns" on a bool; values
      // must be 1 to kLargestImageSide.
      if (el.dtype != dtype || !e[key].is_number_integer() || e[key].get<Int64>() <= 0 || e[key].get<Int64>() > hostrt::kLargestImageSide)
      {
        *error = "\"" + std::string(key) + "\" of element " + elementId +
                 " must be a positive whole number on a " + (dtype == DTYPE_GROUP ? "group" : "bitmapbutton");
        return false;
      }
      a.SetInt32(id, e[key].get<Int32>());
    }
    if (e.contains("cycle"))
    {
      // The choices: whole-number keys to their labels.
      BaseContainer cycle;
      static const json kNoChoices = json::object();
      // A "cycle" that is not an object is walked as an empty one, so the check below reports it.
      const json& choices = e["cycle"].is_object() ? e["cycle"] : kNoChoices;
      // ordered_json keeps the document's order of the choices.
      for (const auto& [value, label] : choices.items())
      {
        Int32 choice = 0;
        if (!hostrt::ParseWholeNumberKey(value, &choice) || !label.is_string())
        {
          *error = "the choice \"" + value + "\" of element " + elementId +
                   " needs a whole-number key and a text";
          return false;
        }
        cycle.SetString(choice, String(label.get<std::string>()));
      }
      // An empty object, {}, fails too: a cycle needs at least one choice.
      if (!e["cycle"].is_object() || cycle.GetEntryCount() == 0)
      {
        *error = "the \"cycle\" of element " + elementId +
                 " must list its choices";
        return false;
      }
      a.SetContainer(DESC_CYCLE, cycle);
    }
    out->push_back(std::move(el));
  }
  // Run after every element is parsed, because a child may come before its parent group.
  if (Int32 deep = 0; !GroupsNestedWithinLimit(*out, &deep))
  {
    *error = "element " + std::to_string(deep) + ": groups nested deeper than " +
             std::to_string(hostrt::kMaxJsonNesting) + " levels";
    return false;
  }
  return true;
}

// Reads a description file; false with a reason that names the file.
bool ReadDescription(const std::string& file, std::vector<Description::Element>* out, std::string* error)
{
  json doc;
  std::string why;
  switch (hostrt::ReadJsonFile(file, &doc, &why))
  {
    case hostrt::JsonRead::Ok: break;
    case hostrt::JsonRead::CannotOpen: *error = "cannot read description " + file + ": " + why; return false;
    case hostrt::JsonRead::NotJson: *error = file + ": " + why; return false;
  }
  // Exceptions raised while the JSON is read become a failure naming the file instead of leaving
  // this function.
  try
  {
    if (ParseElements(doc, out, &why))
      return true;
    *error = file + ": " + why;
  }
  catch (const std::exception& e)
  {
    *error = file + ": " + e.what();
  }
  return false;
}

std::string DescriptionPath(const std::string& folder, const std::string& name)
{
  // For folder "/p" and name "light": "/p/res/description/light.json".
  return (std::filesystem::path(folder) / "res" / "description" / (name + ".json")).string();
}

// The elements of a registered node type: those its module's description held when the module registered
// it, or for the host's own registrations the file in the host's plug-in folder, read now. Null when the
// type has no description.
std::shared_ptr<const std::vector<Description::Element>> RegisteredElements(Int32 nodeType)
{
  // Tag registrations are searched before video posts, so a tag wins when both use the same ID.
  const hostrt::Registration* reg = hostrt::FindRegistration(hostrt::PluginKind::Tag, nodeType);
  if (!reg)
    reg = hostrt::FindRegistration(hostrt::PluginKind::VideoPost, nodeType);
  if (!reg || reg->description.empty())
    return nullptr;
  // Module registrations return the elements read when they registered, which may be null; so do
  // host registrations while no host folder is set.
  if (reg->elements || reg->module || g_hostPluginFolder.empty())
    return reg->elements;
  // Host registrations are read again on every call; a failed read gives null and its reason is
  // dropped.
  auto elements = std::make_shared<std::vector<Description::Element>>();
  std::string error;
  if (!ReadDescription(DescriptionPath(g_hostPluginFolder, reg->description), elements.get(), &error))
    return nullptr;
  return elements;
}
}  // namespace

Description* Description::Alloc()
{
  return NewObjClear<Description>();
}

void Description::Free(Description*& description)
{
  DeleteObj(description);
}

// On failure _elements keeps what it held; on success it is replaced by a copy.
Bool Description::LoadDescription(Int32 id)
{
  const auto elements = RegisteredElements(id);
  if (!elements)
    return false;
  _elements = *elements;
  return true;
}

// Only the first level of the ID is compared, and the first matching element wins; the returned
// pointer lives in _elements, so a later LoadDescription may invalidate it.
BaseContainer* Description::GetParameterI(const DescID& id, AtomArray*)
{
  if (id.GetDepth() < 1)
    return nullptr;
  for (Element& e : _elements)
    if (e.id[0].id == id[0].id)
      return &e.attributes;
  return nullptr;
}

namespace hostrt
{
std::string DescriptionTypeName(Int32 dtype)
{
  for (const auto& [name, type] : ElementTypes())
    if (type == dtype)
      return name;
  // A type with no name comes back as its number, for example "12345".
  return std::to_string(dtype);
}

void SetHostPluginFolder(const std::string& folder)
{
  g_hostPluginFolder = folder;
}

bool ReadRegisteredDescription(const std::string& folder, const std::string& name,
                               std::shared_ptr<const std::vector<Description::Element>>* elements, std::string* error)
{
  // Parsed into a fresh vector, so on failure the caller's pointer is left as it was and partly
  // parsed elements are dropped.
  auto read = std::make_shared<std::vector<Description::Element>>();
  if (!ReadDescription(DescriptionPath(folder, name), read.get(), error))
    return false;
  *elements = std::move(read);
  return true;
}

// On false *dtype is left unchanged; it matches the first element whose top-level ID is paramId.
bool DescribedParameter(Int32 nodeType, Int32 paramId, Int32* dtype)
{
  const auto elements = RegisteredElements(nodeType);
  if (!elements)
    return false;
  for (const Description::Element& e : *elements)
    if (e.id[0].id == paramId)
    {
      *dtype = e.dtype;
      return true;
    }
  return false;
}

bool GetNodeDescription(BaseList2D* node, Description* description)
{
  if (!node || !description)
    return false;
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
  // A node data's GetDDescription runs first, and its failure fails the call; nodes without node
  // data go straight to the registered description.
  if (NodeData* data = node->GetNodeData())
    if (!data->GetDDescription(node, description, flags))
      return false;
  // Unless the node data marked the description as loaded, the registered one is loaded by node
  // type; its result is ignored, so a type with no description still returns true.
  if ((flags & DESCFLAGS_DESC::LOADED) == DESCFLAGS_DESC::NONE)
    description->LoadDescription(node->GetType());
  return true;
}
}  // namespace hostrt
