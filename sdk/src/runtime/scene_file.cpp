// Scene files: documents as JSON (docs/formats.md), read into new documents and written back.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "c4d_priority.h"
#include "c4d_shader.h"
#include "host_access.h"
#include "host_documents.h"
#include "host_files.h"
#include "host_value_check.h"
#include "runtime_state.h"
#include "host_draw.h"
#include "node_access.h"
#include "regular_file.h"
#include "whole_number_key.h"

using json = nlohmann::ordered_json;

namespace
{
// A reason why a scene file cannot be read, with where in the file it was found.
struct SceneError
{
  // Already holds the full "where: what" text; LoadSceneFile and SaveSceneFile put the file path
  // in front.
  std::string message;
};

// Throws rather than returning, so the Reader and the Writer stop at the first refusal and their
// catch blocks free what was built.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
  throw SceneError{where + ": " + what};
}

// The object that a link's path names: names from the top level down, joined by "/", each the first object
// of that name on its level; null when a name finds none.
BaseObject* ObjectAtPath(const BaseDocument* doc, const std::string& path)
{
  // Matches names level by level. For "A/B", the first top-level "A" is found, then the first "B"
  // among its children. An empty path looks for a top-level object named "", and a name that
  // itself holds "/" cannot be reached.
  BaseObject* level = doc->GetFirstObject();
  BaseObject* found = nullptr;
  for (size_t start = 0; start <= path.size();)
  {
    // When no '/' remains, find gives npos and min cuts it to the end of the path. start then
    // becomes size + 1, which ends the loop.
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    found = nullptr;
    for (BaseObject* op = level; op && !found; op = op->GetNext())
      if (op->GetName().GetStd() == name)
        found = op;
    if (!found)
      return nullptr;
    level = found->GetDown();
    start = end + 1;
  }
  return found;
}

// Typed reads that name the place of a value of the wrong form.
std::string ReadText(const json& j, const std::string& where)
{
  if (!j.is_string())
    Fail(where, "expected a string");
  return j.get<std::string>();
}

bool ReadSwitch(const json& object, const char* key, bool fallback, const std::string& where)
{
  if (!object.contains(key))
    return fallback;
  if (!object[key].is_boolean())
    Fail(where + "." + key, "expected true or false");
  return object[key].get<bool>();
}

// A whole number within the range of T; one outside it is refused, never cut.
template <typename T>
T ReadWhole(const json& j, const std::string& where)
{
  // A float such as 1.0 is not an integer in JSON terms and is refused here.
  if (!j.is_number_integer())
    Fail(where, "expected a whole number");
  // Non-negative integers are tested in the unsigned branch and negative ones in the signed
  // branch. For Int32, 3000000000 fails the first test and -5 passes the second.
  const bool fits = j.is_number_unsigned()
                      ? j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<T>::max())
                      : j.get<std::int64_t>() >= std::int64_t(std::numeric_limits<T>::min()) &&
                          j.get<std::int64_t>() <= std::int64_t(std::numeric_limits<T>::max());
  if (!fits)
    Fail(where, j.dump() + " does not fit " + std::to_string(sizeof(T) * 8) + " bits");
  return T(j.is_number_unsigned() ? T(j.get<std::uint64_t>()) : T(j.get<std::int64_t>()));
}

// Names for the host's own types. TypeOf reads them and HostTypeName writes them, so both
// directions share one table. It also holds a tag type, since tags are resolved through TypeOf
// too.
const std::vector<std::pair<std::string, Int32>>& HostTypes()
{
  static const std::vector<std::pair<std::string, Int32>> types = {
    {"camera", Ocamera}, {"null", Onull},   {"sphere", Osphere}, {"cube", Ocube},
    {"plane", Oplane},   {"sky", Osky},     {"light", Olight},   {"protection", Tprotection},
  };
  return types;
}

// Only these shader names are known to ReadShaders and Shaders; registered plug-ins are not
// searched for shaders.
const std::vector<std::pair<std::string, Int32>>& ShaderTypes()
{
  static const std::vector<std::pair<std::string, Int32>> types = {
    {"color", Xcolor}, {"bitmap", Xbitmap}, {"gradient", Xgradient}};
  return types;
}

// Links to shaders are written as this prefix and the shader's name.
constexpr const char* kShaderLinkPrefix = "shader:";

// The type of a node: a host name, a registered plug-in name, or a number.
Int32 TypeOf(const json& j, const std::string& where, hostrt::PluginKind kind)
{
  if (j.is_number_integer())
    return ReadWhole<Int32>(j, where);
  if (!j.is_string())
    Fail(where, "\"type\" must be a name or a number");
  const std::string name = j.get<std::string>();
  for (const auto& [hostName, id] : HostTypes())
    if (hostName == name)
      return id;
  for (const hostrt::Registration& r : hostrt::Registrations())
    if (r.kind == kind && r.name == name)
      return r.id;
  // Fail does not return, so the function needs no return after it.
  Fail(where, "unknown type \"" + name + "\"");
}

// A number of a value: a JSON number, or one of the texts that stand for the numbers JSON cannot hold,
// "inf", "-inf" and "nan"; nothing for anything else.
std::optional<double> NumberOf(const json& j)
{
  // Integers and floats are both read as double. A text other than the three names below, such as
  // "1.5", gives nothing.
  if (j.is_number())
    return j.get<double>();
  if (j.is_string())
  {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "inf")
      return std::numeric_limits<double>::infinity();
    if (s == "-inf")
      return -std::numeric_limits<double>::infinity();
    if (s == "nan")
      return std::numeric_limits<double>::quiet_NaN();
  }
  return std::nullopt;
}

Vector ReadVector(const json& j, const std::string& where)
{
  // Needs exactly three entries, each a number or one of the texts that NumberOf reads. ["inf", 0,
  // 1] is taken; [0, 1] and [0, "x", 1] are refused.
  std::optional<double> c[3];
  if (j.is_array() && j.size() == 3)
    for (size_t i = 0; i < 3; ++i)
      c[i] = NumberOf(j[i]);
  if (!c[0] || !c[1] || !c[2])
    Fail(where, "expected a vector [x, y, z]");
  return Vector(*c[0], *c[1], *c[2]);
}

// Links are resolved once the whole tree is there.
struct PendingLink
{
  // A weak pointer: when the holder is gone by the time the link is resolved, the lock gives null
  // and no container is written.
  std::weak_ptr<LinkAnchor> holder;  // the node whose container (or a sub-container) holds the link
  // For example, {1000, 5} is the link at ID 5 inside the sub-container at ID 1000.
  std::vector<Int32> path;           // container IDs down to the link
  std::string target;                // object path, or "shader:" and a shader's name
  std::string where;
};

class Reader
{
public:
  // The new document is made active while it is read, and the one before comes back on success and
  // on failure alike. On failure the partly built document is freed and the error passes on.
  BaseDocument* Read(const json& root)
  {
    if (!root.is_object())
      Fail("scene", "expected a JSON object");
    _doc = BaseDocument::Alloc();
    BaseDocument* previous = hostrt::SwapActiveDocument(_doc);
    try
    {
      ReadDocument(root);
      hostrt::SwapActiveDocument(previous);
    }
    catch (...)
    {
      hostrt::SwapActiveDocument(previous);
      BaseDocument::Free(_doc);
      throw;
    }
    return _doc;
  }

private:
  // The entries are read in this fixed order, whatever their order in the file. fps is read before
  // time, so frames are converted with the file's own rate.
  void ReadDocument(const json& root)
  {
    if (root.contains("name"))
    {
      if (!root["name"].is_string())
        Fail("name", "expected a string");
      _doc->SetDocumentName(Filename(root["name"].get<std::string>().c_str()));
    }
    if (root.contains("fps"))
    {
      const Int32 fps = ReadWhole<Int32>(root["fps"], "fps");
      if (fps <= 0)
        Fail("fps", "expected a positive whole number");
      _doc->SetFps(fps);
    }
    if (root.contains("time"))
    {
      const json& t = root["time"];
      if (!t.is_object())
        Fail("time", "expected {\"min\", \"max\", \"current\"} in frames");
      // Frames become times at the document's rate: current 48 at fps 24 gives BaseTime(48, 24),
      // which is 2 seconds.
      const Float fps = Float(_doc->GetFps());
      for (const char* key : {"min", "max", "current"})
        if (t.contains(key))
        {
          // Frames are counted in 32 bits wherever the host steps through them.
          if (!t[key].is_number() || !(std::abs(t[key].get<double>()) <= double(std::numeric_limits<Int32>::max())))
            Fail(std::string("time.") + key, "expected a frame number from -2147483647 to 2147483647");
          const BaseTime v(t[key].get<double>(), fps);
          const std::string k = key;
          if (k == "min")
            _doc->SetMinTime(v);
          else if (k == "max")
            _doc->SetMaxTime(v);
          else
            _doc->SetTime(v);
        }
    }
    // Render settings first, so that plug-in tags find the document's effects in place.
    if (root.contains("render_settings"))
      ReadRenderSettings(root["render_settings"]);
    if (root.contains("objects"))
    {
      if (!root["objects"].is_array())
        Fail("objects", "expected a list");
      // Each object goes in after the one before it, so the top level keeps file order.
      BaseObject* pred = nullptr;
      for (size_t i = 0; i < root["objects"].size(); ++i)
      {
        BaseObject* op = ReadObject(root["objects"][i], "objects[" + std::to_string(i) + "]");
        _doc->InsertObject(op, nullptr, pred);
        pred = op;
      }
    }
    // Links are resolved only after all objects, tags and shaders exist, so a link may name
    // something that comes later in the file.
    for (const PendingLink& link : _links)
      ResolveLink(link);
    // The render view is read after the objects, since its camera is found by path among them.
    if (root.contains("render_view"))
      ReadRenderView(root["render_view"]);
    // "format" is accepted here but its value is not checked.
    for (const auto& [key, _] : root.items())
      if (key != "name" && key != "fps" && key != "time" && key != "objects" && key != "render_settings" &&
          key != "render_view" && key != "format")
        Fail(key, "unknown entry");
  }

  // The document's render view: its scene camera and its settings.
  void ReadRenderView(const json& j)
  {
    if (!j.is_object())
      Fail("render_view", "expected {\"camera\": \"path\", \"parameters\": {...}}");
    // A null camera leaves the view's scene camera as it is; a string has to name an existing
    // camera.
    BaseDraw* view = _doc->GetRenderBaseDraw();
    for (const auto& [key, value] : j.items())
    {
      if (key == "camera")
      {
        if (value.is_null())
          continue;
        if (!value.is_string())
          Fail("render_view.camera", "expected an object path or null");
        BaseObject* camera = FindObject(value.get<std::string>());
        if (!camera)
          Fail("render_view.camera", "no object \"" + value.get<std::string>() + "\"");
        if (camera->GetType() != Ocamera)
          Fail("render_view.camera", "\"" + value.get<std::string>() + "\" is not a camera");
        view->SetSceneCamera(camera);
      }
      else if (key == "parameters")
      {
        if (!value.is_object())
          Fail("render_view.parameters", "expected {\"<id>\": whole number}");
        for (const auto& [id, v] : value.items())
          hostrt::SetViewParameter(*view, ParseId(id, "render_view.parameters." + id),
                                   ReadWhole<Int32>(v, "render_view.parameters." + id));
      }
      else
        Fail("render_view." + key, "unknown entry");
    }
    // Called once after all entries of the render view have been applied.
    hostrt::ClearDrawRecords(*view);
  }

  // An ID key in its one plain decimal form, so that no two keys of an object stand for the same ID ("01006"
  // beside "1006").
  static Int32 ParseId(const std::string& key, const std::string& where)
  {
    // "01006" parses as 1006, but to_string gives "1006", which differs from the key, so that key
    // is refused.
    Int32 id = 0;
    if (!hostrt::ParseWholeNumberKey(key, &id))
      Fail(where, "a container key must be a whole number");
    if (std::to_string(id) != key)
      Fail(where, "a container key must be written as the plain decimal number " + std::to_string(id));
    return id;
  }

  void ReadRenderSettings(const json& list)
  {
    // At least one entry is required, because every existing render setting is freed below and one
    // of the new ones must become active.
    if (!list.is_array() || list.empty())
      Fail("render_settings", "expected a non-empty list");
    // The file's render settings replace the new document's default one.
    while (RenderData* rd = _doc->GetFirstRenderData())
      RenderData::Free(rd);
    RenderData* pred = nullptr;
    RenderData* active = nullptr;
    for (size_t i = 0; i < list.size(); ++i)
    {
      const std::string where = "render_settings[" + std::to_string(i) + "]";
      const json& j = list[i];
      if (!j.is_object())
        Fail(where, "expected an object");
      RenderData* rd = RenderData::Alloc();
      // Inserted before its contents are read, so a later failure frees it with the document in
      // Read.
      _doc->InsertRenderData(rd, nullptr, pred);
      pred = rd;
      if (j.contains("name"))
        rd->SetName(String(ReadText(j["name"], where + ".name")));
      // The first one is active unless another says so.
      if (!active || ReadSwitch(j, "active", false, where))
        active = rd;
      if (j.contains("data"))
        ReadContainer(j["data"], *rd->GetDataInstance(), rd, {}, where + ".data");
      if (j.contains("effects"))
      {
        if (!j["effects"].is_array())
          Fail(where + ".effects", "expected a list");
        for (size_t k = 0; k < j["effects"].size(); ++k)
        {
          const std::string ew = where + ".effects[" + std::to_string(k) + "]";
          const json& e = j["effects"][k];
          if (!e.is_object() || !e.contains("type"))
            Fail(ew, "expected an object with a \"type\"");
          // Effects are resolved among the registrations of render effects.
          const Int32 type = TypeOf(e["type"], ew + ".type", hostrt::PluginKind::VideoPost);
          BaseVideoPost* vp = BaseVideoPost::Alloc(type);
          if (!vp)
            Fail(ew, "cannot make a render effect of type " + std::to_string(type) + " (is its plug-in loaded?)");
          rd->InsertVideoPostLast(vp);
          if (e.contains("name"))
            vp->SetName(String(ReadText(e["name"], ew + ".name")));
          // Enabled by default. false sets BIT_VPDISABLED, which ActiveRenderEffects skips.
          if (!ReadSwitch(e, "enabled", true, ew))
            vp->SetBit(BIT_VPDISABLED);
          if (e.contains("data"))
            ReadContainer(e["data"], *vp->GetDataInstance(), vp, {}, ew + ".data");
        }
      }
    }
    _doc->SetActiveRenderData(active);
  }

  // The object is not in the document until the caller inserts it. A failure anywhere inside frees
  // it here, with any tags and children already under it, so the caller never gets a partial
  // object.
  BaseObject* ReadObject(const json& j, const std::string& where)
  {
    if (!j.is_object() || !j.contains("type"))
      Fail(where, "expected an object with a \"type\"");
    const Int32 type = TypeOf(j["type"], where + ".type", hostrt::PluginKind::Tag);
    BaseObject* op = BaseObject::Alloc(type);
    if (!op)
      Fail(where, "unknown object type " + std::to_string(type));
    try
    {
      if (j.contains("name"))
      {
        if (!j["name"].is_string())
          Fail(where + ".name", "expected a string");
        op->SetName(String(j["name"].get<std::string>()));
      }
      if (j.contains("position"))
        op->SetRelPos(ReadVector(j["position"], where + ".position"));
      if (j.contains("rotation"))
        op->SetRelRot(ReadVector(j["rotation"], where + ".rotation"));
      if (j.contains("scale"))
        op->SetRelScale(ReadVector(j["scale"], where + ".scale"));
      if (j.contains("render_mode"))
      {
        // A render_mode that is not a string becomes "" and is refused with the same message.
        const std::string m = j["render_mode"].is_string() ? j["render_mode"].get<std::string>() : "";
        if (m != "on" && m != "off" && m != "default")
          Fail(where + ".render_mode", "expected \"on\", \"off\" or \"default\"");
        // "default" maps to MODE::UNDEF, which the writer leaves out.
        op->SetRenderMode(m == "on" ? MODE::ON : m == "off" ? MODE::OFF : MODE::UNDEF);
      }
      if (j.contains("data"))
        ReadContainer(j["data"], *op->GetDataInstance(), op, {}, where + ".data");
      if (j.contains("focus"))
      {
        // focus is taken only for a camera. It is checked against the camera type's rules for
        // CAMERA_FOCUS, and the value is read back after CheckValue has had it by pointer.
        if (type != Ocamera || !j["focus"].is_number())
          Fail(where + ".focus", "a focal length (number) belongs to a camera");
        GeData focus(Float(j["focus"].get<double>()));
        CheckValue(op, CAMERA_FOCUS, &focus, where + ".focus");
        static_cast<CameraObject*>(op)->SetFocus(focus.GetFloat());
      }
      // When several objects say active, the last one read wins; ReadTags treats tags the same
      // way.
      if (ReadSwitch(j, "active", false, where))
        _activeObject = op;
      if (j.contains("tags"))
        ReadTags(j["tags"], op, where + ".tags");
      if (j.contains("children"))
      {
        if (!j["children"].is_array())
          Fail(where + ".children", "expected a list");
        for (size_t i = 0; i < j["children"].size(); ++i)
        {
          BaseObject* child = ReadObject(j["children"][i], where + ".children[" + std::to_string(i) + "]");
          // Each child is appended under op, so the children keep file order.
          child->InsertUnderLast(op);
        }
      }
    }
    catch (...)
    {
      BaseObject::Free(op);
      throw;
    }
    return op;
  }

  void ReadTags(const json& list, BaseObject* op, const std::string& where)
  {
    if (!list.is_array())
      Fail(where, "expected a list");
    BaseTag* pred = nullptr;
    for (size_t i = 0; i < list.size(); ++i)
    {
      const std::string tw = where + "[" + std::to_string(i) + "]";
      const json& j = list[i];
      if (!j.is_object() || !j.contains("type"))
        Fail(tw, "expected an object with a \"type\"");
      const Int32 type = TypeOf(j["type"], tw + ".type", hostrt::PluginKind::Tag);
      BaseTag* tag = BaseTag::Alloc(type);
      if (!tag)
        Fail(tw, "cannot make a tag of type " + std::to_string(type) + " (is its plug-in loaded?)");
      // The tag is inserted before its contents are read, so a later failure leaves it under op,
      // which ReadObject then frees.
      op->InsertTag(tag, pred);
      pred = tag;
      if (j.contains("name"))
        tag->SetName(String(ReadText(j["name"], tw + ".name")));
      if (j.contains("shaders"))
        ReadShaders(j["shaders"], tag, tw + ".shaders");
      if (j.contains("data"))
        ReadContainer(j["data"], *tag->GetDataInstance(), tag, {}, tw + ".data");
      if (ReadSwitch(j, "active", false, tw))
        _activeTag = tag;
    }
  }

  // Shaders inserted under their owner (a tag), in order.
  void ReadShaders(const json& list, BaseList2D* owner, const std::string& where)
  {
    if (!list.is_array())
      Fail(where, "expected a list");
    for (size_t i = 0; i < list.size(); ++i)
    {
      const std::string sw = where + "[" + std::to_string(i) + "]";
      const json& j = list[i];
      if (!j.is_object() || !j.contains("type"))
        Fail(sw, "expected an object with a \"type\"");
      // A name missing from ShaderTypes, or a type of any other form, leaves type at 0 for Alloc;
      // a null result fails just below.
      Int32 type = 0;
      if (j["type"].is_number_integer())
        type = ReadWhole<Int32>(j["type"], sw + ".type");
      else if (j["type"].is_string())
        for (const auto& [name, id] : ShaderTypes())
          if (name == j["type"].get<std::string>())
            type = id;
      BaseShader* shader = BaseShader::Alloc(type);
      if (!shader)
        Fail(sw + ".type", "unknown shader type (color, gradient or bitmap)");
      // Inserted under its owner before any further check, so a failure frees it together with the
      // owner.
      shader->InsertUnderLast(owner);
      // Unlike objects and tags, a shader refuses entries it does not know.
      for (const auto& [key, _] : j.items())
        if (key != "type" && key != "name" && key != "data")
          Fail(sw + "." + key, "unknown entry");
      if (j.contains("name"))
      {
        if (!j["name"].is_string())
          Fail(sw + ".name", "expected a string");
        shader->SetName(String(j["name"].get<std::string>()));
      }
      if (j.contains("data"))
        ReadContainer(j["data"], *shader->GetDataInstance(), shader, {}, sw + ".data");
    }
  }

  // Reads {"<id>": {"<type>": value}, ...} into bc; the stored values replace the defaults.
  void ReadContainer(const json& j, BaseContainer& bc, BaseList2D* holder, std::vector<Int32> path,
                     const std::string& where)
  {
    // Each entry is one ID holding one typed value, for example "1000": {"float": 2.5}. The IDs
    // reached so far are carried in path.
    if (!j.is_object())
      Fail(where, "expected an object of \"<id>\": {\"<type>\": value}");
    for (const auto& [key, value] : j.items())
    {
      const std::string vw = where + "." + key;
      const Int32 id = ParseId(key, vw);
      if (!value.is_object() || value.size() != 1)
        Fail(vw, "expected one {\"<type>\": value}");
      const std::string type = value.begin().key();
      const json& v = value.begin().value();
      std::vector<Int32> sub = path;
      sub.push_back(id);
      // The value gets the full ID path, so a link inside a sub-container records every ID that
      // leads down to it.
      GeData read = ReadValue(type, v, holder, sub, vw);
      // A node's own parameters are checked as the attribute view constrains them; what a node stores
      // beyond its description is kept as it is.
      if (path.empty())
        CheckValue(holder, id, &read, vw);
      bc.SetData(id, read);
    }
  }

  // Checks a value for a parameter of node against its type's rules; fails at where with the reason.
  void CheckValue(const BaseList2D* node, Int32 id, GeData* value, const std::string& where)
  {
    if (!node)
      return;
    // The rules are loaded once per node type on first use and kept for the rest of the read.
    std::unique_ptr<hostrt::ParameterRules>& rules = _rules[node->GetType()];
    if (!rules)
      rules = std::make_unique<hostrt::ParameterRules>(node->GetType());
    std::string why;
    if (!rules->Check(id, value, true, &why))
      Fail(where, why);
  }

  GeData ReadValue(const std::string& type, const json& v, BaseList2D* holder, const std::vector<Int32>& path,
                   const std::string& where)
  {
    // Each type needs its own JSON form. A mismatch, such as {"int": 1.5}, falls through to the
    // final Fail, while vector, matrix and priority fail inside with their own messages.
    if (type == "bool" && v.is_boolean())
      return GeData(Bool(v.get<bool>()));
    if (type == "int" && v.is_number_integer())
      return GeData(ReadWhole<Int32>(v, where));
    if (type == "int64" && v.is_number_integer())
      return GeData(ReadWhole<Int64>(v, where));
    // "float" takes any JSON number and the texts "inf", "-inf" and "nan".
    if (const std::optional<double> number = NumberOf(v); type == "float" && number)
      return GeData(Float(*number));
    if (type == "vector")
      return GeData(ReadVector(v, where));
    if (type == "matrix")
    {
      if (!v.is_array() || v.size() != 4)
        Fail(where, "expected a matrix [offset, x axis, y axis, z axis]");
      // The four vectors are taken in the order offset, X axis, Y axis, Z axis.
      return GeData(Matrix(ReadVector(v[0], where), ReadVector(v[1], where), ReadVector(v[2], where),
                           ReadVector(v[3], where)));
    }
    if (type == "string" && v.is_string())
      return GeData(String(v.get<std::string>()));
    if (type == "filename" && v.is_string())
      return GeData(Filename(v.get<std::string>().c_str()));
    if (type == "time" && v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
    {
      // Written as [numerator, denominator]: [48, 24] is 2 seconds. A zero or negative denominator
      // is refused.
      if (!(v[1].get<double>() > 0.0))
        Fail(where, "a time's denominator must be positive");
      return GeData(BaseTime(v[0].get<double>(), v[1].get<double>()));
    }
    if (type == "link" && (v.is_null() || v.is_string()))
    {
      GeData link;
      link.SetBaseList2D(nullptr);
      // The link is stored empty for now; a string is recorded and set by ResolveLink once the
      // whole tree is there, while null leaves it empty.
      if (v.is_string())
        _links.push_back({NodeAccess::Anchor(holder), path, v.get<std::string>(), where});
      return link;
    }
    if (type == "container" && v.is_object())
    {
      BaseContainer sub;
      // The recursion keeps the holder and extends the path, so links inside find their way back
      // and the entries skip the rule check.
      ReadContainer(v, sub, holder, path, where);
      return GeData(sub);
    }
    if (type == "priority" && v.is_object())
    {
      PriorityData p;
      // The defaults are CYCLE_EXPRESSION for mode, 0 for priority, and false for camera_dependent
      // below.
      const Int32 mode = v.contains("mode") ? ReadWhole<Int32>(v["mode"], where + ".mode") : Int32(CYCLE_EXPRESSION);
      const Int32 priority = v.contains("priority") ? ReadWhole<Int32>(v["priority"], where + ".priority") : 0;
      p.SetPriorityValue(PRIORITYVALUE_MODE, GeData(mode));
      p.SetPriorityValue(PRIORITYVALUE_PRIORITY, GeData(priority));
      p.SetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT, GeData(Bool(ReadSwitch(v, "camera_dependent", false, where))));
      return GeData(CUSTOMGUI_PRIORITY_DATA, p);
    }
    Fail(where, "\"" + type + "\" value of the wrong form or unknown value type");
  }

  BaseObject* FindObject(const std::string& path) const { return ObjectAtPath(_doc, path); }

  // A shader by name: under the holder first, then under any tag of the document.
  BaseShader* FindShader(const std::string& name, const BaseList2D* holder) const
  {
    // Only direct children of owner that are shaders are looked at; the first with the name wins.
    auto under = [&name](const GeListNode* owner) -> BaseShader* {
      for (GeListNode* c = owner ? owner->GetDown() : nullptr; c; c = c->GetNext())
        if (auto* sh = dynamic_cast<BaseShader*>(c); sh && sh->GetName().GetStd() == name)
          return sh;
      return nullptr;
    };
    if (BaseShader* sh = under(holder))
      return sh;
    BaseShader* found = nullptr;
    // Depth first over every object. Each object's tags are searched before its children, and
    // found in the loop conditions stops the walk at the first match.
    std::function<void(BaseObject*)> visit = [&](BaseObject* op) {
      for (; op && !found; op = op->GetNext())
      {
        for (BaseTag* t = op->GetFirstTag(); t && !found; t = t->GetNext())
          found = under(t);
        visit(op->GetDown());
      }
    };
    visit(_doc->GetFirstObject());
    return found;
  }

  void ResolveLink(const PendingLink& link)
  {
    const auto anchor = link.holder.lock();
    BaseList2D* target = nullptr;
    // A target starting with "shader:" is a shader name; anything else is an object path.
    if (link.target.starts_with(kShaderLinkPrefix))
    {
      const std::string name = link.target.substr(std::string(kShaderLinkPrefix).size());
      target = FindShader(name, anchor ? anchor->node : nullptr);
      if (!target)
        Fail(link.where, "no shader \"" + name + "\" to link to");
    }
    else
    {
      target = FindObject(link.target);
      if (!target)
        Fail(link.where, "no object \"" + link.target + "\" to link to");
    }
    BaseContainer* bc = anchor && anchor->node ? anchor->node->GetDataInstance() : nullptr;
    // Every ID but the last names a sub-container. For {1000, 5}, the container at 1000 is entered
    // and the link goes to ID 5. A missing holder or sub-container sets nothing.
    for (size_t i = 0; bc && i + 1 < link.path.size(); ++i)
      bc = bc->GetContainerInstance(link.path[i]);
    if (bc)
      bc->SetLink(link.path.back(), target);
  }

public:
  // Public so that LoadSceneFile can apply them after Read has put the previous document back.
  BaseObject* _activeObject = nullptr;
  BaseTag* _activeTag = nullptr;

private:
  BaseDocument* _doc = nullptr;
  std::vector<PendingLink> _links;
  std::map<Int32, std::unique_ptr<hostrt::ParameterRules>> _rules;  // by node type, loaded once
};

// Tells every node of a freshly read document that it was loaded, in the order the file holds them: the
// render settings with their effects, then the objects depth first, each with its tags and their shaders.
void SendLoaded(BaseDocument* doc)
{
  // One message record is shared by every node in the walk below.
  DocumentInfoData info;
  info.type = MSG_DOCUMENTINFO_TYPE_LOAD;
  info.doc = doc;
  for (RenderData* rd = doc->GetFirstRenderData(); rd; rd = rd->GetNext())
  {
    rd->Message(MSG_DOCUMENTINFO, &info);
    for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
      vp->Message(MSG_DOCUMENTINFO, &info);
  }
  std::function<void(BaseObject*)> visit = [&](BaseObject* op) {
    for (; op; op = op->GetNext())
    {
      op->Message(MSG_DOCUMENTINFO, &info);
      for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      {
        t->Message(MSG_DOCUMENTINFO, &info);
        // Only the direct children of each tag get the message, matching where ReadShaders puts
        // shaders.
        for (GeListNode* sh = t->GetDown(); sh; sh = sh->GetNext())
          sh->Message(MSG_DOCUMENTINFO, &info);
      }
      visit(op->GetDown());
    }
  };
  visit(doc->GetFirstObject());
}

// ---- Writing

// Numbers that JSON cannot hold are written as texts, which the reader takes back.
json WriteNumber(Float v)
{
  if (std::isfinite(v))
    return v;
  // +inf is written as "inf", -inf as "-inf" and NaN as "nan", the texts NumberOf reads back.
  return std::isnan(v) ? "nan" : v > 0.0 ? "inf" : "-inf";
}

std::string ObjectPath(const BaseObject* op)
{
  // Names are joined from the top down: C under B under A gives "A/B/C". Path checks whether the
  // reader would find it again.
  std::string path = op->GetName().GetStd();
  for (const BaseObject* up = op->GetUp(); up; up = up->GetUp())
    path = up->GetName().GetStd() + "/" + path;
  return path;
}

json TypeName(Int32 type)
{
  const std::string name = hostrt::HostTypeName(type);
  // Plug-in types have no host name and are written as their number, which TypeOf accepts.
  return name.empty() ? json(type) : json(name);
}

// Builds the JSON of a document and refuses, with the place in the reader's terms, anything that the reader
// would refuse, so that every file it lets through loads again.
class Writer
{
public:
  explicit Writer(const BaseDocument* doc) : _doc(doc) {}

  json Document()
  {
    json root = json::object();
    root["format"] = "pantor-scene 1";
    root["name"] = Text(_doc->GetDocumentName().GetStd(), "name");
    // The reader refuses a rate that is not positive, so the writer refuses it too.
    if (_doc->GetFps() <= 0)
      Fail("fps", "expected a positive whole number");
    root["fps"] = _doc->GetFps();
    const Float fps = Float(_doc->GetFps());
    // Times are written in frames, for example 2 seconds at fps 24 as 48.
    root["time"] = {{"min", Frame(_doc->GetMinTime().Get() * fps, "time.min")},
                    {"max", Frame(_doc->GetMaxTime().Get() * fps, "time.max")},
                    {"current", Frame(_doc->GetTime().Get() * fps, "time.current")}};
    json objects = json::array();
    size_t i = 0;
    for (const BaseObject* op = _doc->GetFirstObject(); op; op = op->GetNext(), ++i)
      objects.push_back(Object(op, "objects[" + std::to_string(i) + "]"));
    root["objects"] = objects;
    json settings = json::array();
    i = 0;
    for (const RenderData* rd = _doc->GetFirstRenderData(); rd; rd = rd->GetNext(), ++i)
    {
      const std::string where = "render_settings[" + std::to_string(i) + "]";
      json rj = {{"name", Text(rd->GetName().GetStd(), where + ".name")}};
      // Only the active render setting is marked. The reader would otherwise make the first one
      // active.
      if (_doc->GetActiveRenderData() == rd)
        rj["active"] = true;
      rj["data"] = Container(*rd->GetDataInstance(), rd, where + ".data");
      json effects = json::array();
      size_t k = 0;
      for (const BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext(), ++k)
      {
        const std::string ew = where + ".effects[" + std::to_string(k) + "]";
        effects.push_back({{"type", TypeName(vp->GetType())},
                           {"name", Text(vp->GetName().GetStd(), ew + ".name")},
                           {"enabled", !vp->GetBit(BIT_VPDISABLED)},
                           {"data", Container(*vp->GetDataInstance(), vp, ew + ".data")}});
      }
      rj["effects"] = effects;
      settings.push_back(rj);
    }
    root["render_settings"] = settings;
    const BaseDraw* view = _doc->GetRenderBaseDraw();
    const BaseObject* camera = hostrt::ViewSceneCamera(*view, _doc);
    const BaseContainer& viewParameters = HostAccess::State(*view).viewParameters;
    // The render view is written only when it has a scene camera or parameters.
    if (camera || viewParameters.GetEntryCount() > 0)
    {
      json rv = json::object();
      // The path must find a camera again, as ReadRenderView demands.
      rv["camera"] = camera ? json(Path(camera, "render_view.camera", true)) : json(nullptr);
      if (viewParameters.GetEntryCount() > 0)
      {
        json params = json::object();
        for (const auto& [id, v] : HostAccess::Entries(viewParameters))
          params[std::to_string(id)] = v.GetInt32();
        rv["parameters"] = params;
      }
      root["render_view"] = rv;
    }
    // Checked on the finished tree, and the place is reported as the reader would report it, such
    // as "objects[0].children[2]".
    const std::string deepest = Deeper(root, 0, "");
    if (!deepest.empty())
      Fail(deepest, "nested deeper than " + std::to_string(hostrt::kMaxJsonNesting) + " levels");
    return root;
  }

private:
  // A text as the reader takes it: UTF-8 without a NUL character.
  static const std::string& Text(const std::string& text, const std::string& where)
  {
    // The byte offset from IsUtf8 goes into the message.
    size_t bad = 0;
    if (!hostrt::IsUtf8(text, &bad))
      Fail(where, "not valid UTF-8 at byte " + std::to_string(bad));
    if (text.find('\0') != std::string::npos)
      Fail(where, "a text holds a NUL character");
    // Returns the argument itself; each caller copies it into the JSON at once.
    return text;
  }

  // A document time in frames, within the range the reader takes.
  static double Frame(Float frames, const std::string& where)
  {
    // The negated comparison also refuses NaN.
    if (!(std::abs(frames) <= double(std::numeric_limits<Int32>::max())))
      Fail(where, "a frame beyond -2147483647 to 2147483647");
    return frames;
  }

  static json Vec(const Vector& v) { return json::array({WriteNumber(v.x), WriteNumber(v.y), WriteNumber(v.z)}); }

  // The path a link is written as. One that the reader would not find (a name holding "/"), or that finds
  // no camera for the render view, cannot be written; a namesake earlier in the tree takes the link.
  std::string Path(const BaseObject* op, const std::string& where, bool camera = false) const
  {
    // Two top-level objects named "x/y" and "x": the first's path "x/y" looks for "y" under "x"
    // and fails here.
    const std::string path = Text(ObjectPath(op), where);
    const BaseObject* found = ObjectAtPath(_doc, path);
    if (!found)
      Fail(where, "the path \"" + path + "\" would name no object (a name holds \"/\")");
    if (camera && found->GetType() != Ocamera)
      Fail(where, "the path \"" + path + "\" would name an object that is not a camera");
    return path;
  }

  // The place of the first list or object below j (at path, nested depth levels deep) that goes deeper than
  // the reader takes, in the reader's terms; empty when none does.
  static std::string Deeper(const json& j, size_t depth, const std::string& path)
  {
    // Scalars add no depth. The root is depth 0, and the first structured value at depth
    // kMaxJsonNesting gives its own path.
    if (!j.is_structured())
      return {};
    if (depth >= hostrt::kMaxJsonNesting)
      return path;
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i)
    {
      // Array items add "[i]" and object members add ".key", with no dot before the first key.
      const std::string below =
        j.is_array() ? path + "[" + std::to_string(i) + "]" : (path.empty() ? it.key() : path + "." + it.key());
      if (const std::string deeper = Deeper(*it, depth + 1, below); !deeper.empty())
        return deeper;
    }
    return {};
  }

  // A node's container; its own entries (not those inside a sub-container) checked against its type's rules,
  // as the reader checks them. holder is null for a sub-container.
  json Container(const BaseContainer& bc, const BaseList2D* holder, const std::string& where)
  {
    json out = json::object();
    // Entries whose value has no file form are skipped before the rule check, so they neither
    // block the write nor appear in the file.
    for (const auto& [id, v] : HostAccess::Entries(bc))
    {
      const std::string vw = where + "." + std::to_string(id);
      json value;
      switch (v.GetType())
      {
        case DA_LONG: value = {{"int", v.GetInt32()}}; break;
        case DA_LLONG: value = {{"int64", v.GetInt64()}}; break;
        case DA_REAL: value = {{"float", WriteNumber(v.GetFloat())}}; break;
        case DA_VECTOR: value = {{"vector", Vec(v.GetVector())}}; break;
        case DA_MATRIX:
        {
          const Matrix m = v.GetMatrix();
          value = {{"matrix", json::array({Vec(m.off), Vec(m.v1), Vec(m.v2), Vec(m.v3)})}};
          break;
        }
        case DA_STRING: value = {{"string", Text(v.GetString().GetStd(), vw)}}; break;
        case DA_FILENAME: value = {{"filename", Text(v.GetFilename().GetStd(), vw)}}; break;
        case DA_TIME:
        {
          const BaseTime t = v.GetTime();
          if (!std::isfinite(t.GetNumerator()) || !std::isfinite(t.GetDenominator()) || !(t.GetDenominator() > 0.0))
            Fail(vw, "a time needs a finite numerator and a positive denominator");
          // The numerator and denominator are written as they are, the pair that ReadValue turns
          // back into a BaseTime.
          value = {{"time", json::array({t.GetNumerator(), t.GetDenominator()})}};
          break;
        }
        // A null holder for the sub-container keeps its entries unchecked, as the reader leaves
        // them.
        case DA_CONTAINER: value = {{"container", Container(*v.GetContainer(), nullptr, vw)}}; break;
        case DA_ALIASLINK:
        {
          // Links to objects of the document keep their path, links to shaders their name; others
          // cannot be written.
          const BaseList2D* node = v.GetLink(_doc);
          if (const auto* op = dynamic_cast<const BaseObject*>(node))
            value = {{"link", Path(op, vw)}};
          else if (const auto* sh = dynamic_cast<const BaseShader*>(node))
          {
            // The reader looks shaders up under the document's tags, where the writer lists them.
            if (!dynamic_cast<const BaseTag*>(sh->GetUp()) || sh->GetDocument() != _doc)
              Fail(vw, "the linked shader \"" + sh->GetName().GetStd() + "\" lies under no tag of the document");
            value = {{"link", kShaderLinkPrefix + Text(sh->GetName().GetStd(), vw)}};
          }
          else
            value = {{"link", nullptr}};
          break;
        }
        case CUSTOMGUI_PRIORITY_DATA:
        {
          const auto* p = v.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA);
          value = {{"priority",
                    {{"mode", p->GetPriorityValue(PRIORITYVALUE_MODE).GetInt32()},
                     {"priority", p->GetPriorityValue(PRIORITYVALUE_PRIORITY).GetInt32()},
                     {"camera_dependent", p->GetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT).GetBool()}}}};
          break;
        }
        default: continue;  // values without a file form (nil, other custom types) are left out
      }
      // Checked after the value is formed, so only entries that are actually written are checked.
      if (holder)
        Check(holder, id, v, vw);
      out[std::to_string(id)] = value;
    }
    return out;
  }

  // A value that the node's rules refuse would fail the load: it is not written.
  void Check(const BaseList2D* node, Int32 id, const GeData& v, const std::string& where)
  {
    std::unique_ptr<hostrt::ParameterRules>& rules = _rules[node->GetType()];
    if (!rules)
      rules = std::make_unique<hostrt::ParameterRules>(node->GetType());
    // The rules take the value by pointer, and the container here is const, so a copy is checked.
    GeData copy = v;
    std::string why;
    if (!rules->Check(id, &copy, true, &why))
      Fail(where, why);
  }

  json Shaders(const GeListNode* owner, const std::string& where)
  {
    json shaders = json::array();
    size_t i = 0;
    // i counts shaders only, so the index in the message matches the index in the written list.
    for (const GeListNode* c = owner->GetDown(); c; c = c->GetNext())
      if (const auto* sh = dynamic_cast<const BaseShader*>(c))
      {
        const std::string sw = where + "[" + std::to_string(i++) + "]";
        // A type missing from ShaderTypes is written as its number, which ReadShaders accepts.
        json type = json(sh->GetType());
        for (const auto& [name, id] : ShaderTypes())
          if (id == sh->GetType())
            type = name;
        shaders.push_back({{"type", type},
                           {"name", Text(sh->GetName().GetStd(), sw + ".name")},
                           {"data", Container(*sh->GetDataInstance(), sh, sw + ".data")}});
      }
    return shaders;
  }

  json Object(const BaseObject* op, const std::string& where)
  {
    json j = json::object();
    j["type"] = TypeName(op->GetType());
    j["name"] = Text(op->GetName().GetStd(), where + ".name");
    // Position, rotation and scale are always written; render mode, tags and children only when
    // they hold something.
    j["position"] = Vec(op->GetRelPos());
    j["rotation"] = Vec(op->GetRelRot());
    j["scale"] = Vec(op->GetRelScale());
    if (op->GetRenderMode() != MODE::UNDEF)
      j["render_mode"] = op->GetRenderMode() == MODE::ON ? "on" : "off";
    if (_doc->GetActiveObject() == op)
      j["active"] = true;
    j["data"] = Container(*op->GetDataInstance(), op, where + ".data");
    json tags = json::array();
    size_t i = 0;
    for (const BaseTag* t = op->GetFirstTag(); t; t = t->GetNext(), ++i)
    {
      const std::string tw = where + ".tags[" + std::to_string(i) + "]";
      json tj = {{"type", TypeName(t->GetType())}, {"name", Text(t->GetName().GetStd(), tw + ".name")}};
      if (_doc->GetActiveTag() == t)
        tj["active"] = true;
      if (const json shaders = Shaders(t, tw + ".shaders"); !shaders.empty())
        tj["shaders"] = shaders;
      tj["data"] = Container(*t->GetDataInstance(), t, tw + ".data");
      tags.push_back(tj);
    }
    if (!tags.empty())
      j["tags"] = tags;
    json children = json::array();
    i = 0;
    for (const BaseObject* c = op->GetDown(); c; c = c->GetNext(), ++i)
      children.push_back(Object(c, where + ".children[" + std::to_string(i) + "]"));
    if (!children.empty())
      j["children"] = children;
    return j;
  }

  const BaseDocument* _doc;
  std::map<Int32, std::unique_ptr<hostrt::ParameterRules>> _rules;  // by node type, loaded once
};
}  // namespace

namespace hostrt
{
std::string HostTypeName(Int32 type)
{
  for (const auto& [name, id] : HostTypes())
    if (id == type)
      return name;
  // Empty when type is not one of the host's own types.
  return {};
}

BaseDocument* LoadSceneFile(const std::string& path, std::string* error)
{
  // Only a regular file is read: a folder, a FIFO or a device is refused with the reason. A key given twice
  // in one object and a text with a NUL character are refused with their place.
  json root;
  std::string why;
  // Strict checks refuse a key given twice in one object and a text holding a NUL character.
  switch (ReadJsonFile(path, &root, &why, JsonChecks::Strict))
  {
    case JsonRead::Ok: break;
    case JsonRead::CannotOpen:
      if (error)
        *error = "cannot read scene file " + path + ": " + why;
      return nullptr;
    case JsonRead::NotJson:
      if (error)
        *error = path + ": " + why;
      return nullptr;
  }
  try
  {
    Reader reader;
    BaseDocument* doc = reader.Read(root);
    // Applied after Read has restored the previous active document, and before the load message.
    if (reader._activeObject)
      doc->SetActiveObject(reader._activeObject);
    if (reader._activeTag)
      doc->SetActiveTag(reader._activeTag);
    // Sent last, so each node sees the finished document with its active object and tag.
    SendLoaded(doc);
    return doc;
  }
  catch (const SceneError& e)
  {
    if (error)
      *error = path + ": " + e.message;
  }
  catch (const std::exception& e)
  {
    if (error)
      *error = path + ": " + e.what();
  }
  // Reached only after an exception. The caught SceneError or std::exception gives the text for
  // error, and no document is returned.
  return nullptr;
}

bool SaveSceneFile(BaseDocument* doc, const std::string& path, std::string* error)
{
  if (!doc)
  {
    if (error)
      *error = "no document to save";
    return false;
  }
  json root;
  try
  {
    // The whole JSON is built before the file is touched, so a refusal leaves the file as it was.
    root = Writer(doc).Document();
  }
  catch (const SceneError& e)
  {
    if (error)
      *error = "cannot write " + path + ": " + e.message;
    return false;
  }
  // Written with two-space indentation and a closing newline.
  return ReplaceFileContent(path, root.dump(2) + "\n", error);
}
}  // namespace hostrt
