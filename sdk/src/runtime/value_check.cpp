// Values checked where they enter the host, against the node type's description or the host's own list.
#include "host_value_check.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "c4d_baseobject.h"
#include "c4d_bitmapbutton.h"
#include "c4d_description.h"
#include "c4d_renderdata.h"
#include "host_access.h"
#include "host_render.h"
#include "utf8.h"

namespace hostrt
{
namespace
{
// Builds a rule with only its ID, element type and name; its bounds, choice list and whole-number
// flag stay at their defaults until a caller sets them.
ParameterRule Rule(Int32 id, Int32 dtype, const char* name)
{
  ParameterRule r;
  r.id = id;
  r.dtype = dtype;
  r.name = name;
  return r;
}

// A max left at HUGE_VAL is not finite, so the rule gets a lower bound alone: Range(r, 0.0)
// accepts 0 or more, and max is stored as 0 but never consulted because hasMax is false.
ParameterRule Range(ParameterRule r, Float min, Float max = HUGE_VAL)
{
  r.hasMin = true;
  r.min = min;
  r.hasMax = std::isfinite(max);
  r.max = r.hasMax ? max : 0.0;
  return r;
}

// The host's own parameters that scene files and the command line reach: the render settings and the camera.
std::vector<ParameterRule> HostRules(Int32 nodeType)
{
  // The render settings keep width and height as reals, so their whole-number rule comes from the
  // whole flag rather than from the type.
  if (nodeType == Rbase)
  {
    ParameterRule width = Range(Rule(RDATA_XRES, DTYPE_REAL, "Width"), 1.0, Float(kLargestImageSide));
    ParameterRule height = Range(Rule(RDATA_YRES, DTYPE_REAL, "Height"), 1.0, Float(kLargestImageSide));
    width.whole = height.whole = true;
    ParameterRule samples = Rule(RDATA_PIXEL_SAMPLES, DTYPE_LONG, "Samples per pixel");
    // The sample counts are labelled with their own numbers, which Choices then prints once each:
    // "1, 4, 16".
    for (const Int32 n : {1, 4, 16})
      samples.cycle.SetString(n, String(std::to_string(n).c_str()));
    return {width, height, Rule(RDATA_ALPHACHANNEL, DTYPE_BOOL, "Alpha channel"),
            Range(Rule(RDATA_FRAMERATE, DTYPE_REAL, "Frame rate"), 0.0, 100000.0),
            Rule(RDATA_STEREO, DTYPE_BOOL, "Stereoscopic"), samples};
  }
  if (nodeType == Ocamera)
  {
    // The stereo mode's values beyond 0 (mono) and 1 (stereoscopic) are the host's other stereo kinds.
    return {Range(Rule(CAMERA_FOCUS, DTYPE_REAL, "Focal length"), 0.001, 1.0e6),
            Rule(CAMERAOBJECT_PRESET_SWITCH, DTYPE_BOOL, "Preset switch"),
            Rule(CAMERAOBJECT_STEREO_MODE, DTYPE_LONG, "Stereo mode"),
            Range(Rule(CAMERAOBJECT_STEREO_EYESEPARATION, DTYPE_REAL, "Eye separation"), 0.0, 1.0e5),
            Rule(CAMERAOBJECT_STEREO_PLACEMENT, DTYPE_LONG, "Placement"),
            Range(Rule(CAMERAOBJECT_STEREO_ZERO_PARALLAX, DTYPE_REAL, "Zero parallax"), 0.0, 1.0e9)};
  }
  // Any other node type gets no host rules, so the constructor falls back to the node's loaded
  // description.
  return {};
}

// A number as the reasons print it: whole numbers in full, others with ten significant digits.
std::string Number(Float v)
{
  char buf[40];
  // %.10g keeps ten significant digits: 1920 prints as "1920", and 1.0/3 prints as "0.3333333333".
  std::snprintf(buf, sizeof(buf), "%.10g", v);
  return buf;
}

const char* TypeWords(Int32 dtype)
{
  switch (dtype)
  {
    case DTYPE_BOOL: return "true or false";
    case DTYPE_LONG: return "a whole number";
    case DTYPE_REAL: return "a number";
    case DTYPE_VECTOR:
    case DTYPE_COLOR: return "a vector x,y,z";
    case DTYPE_STRING: return "a text";
    case DTYPE_FILENAME: return "a file name";
    case DTYPE_TIME: return "a time (seconds as N/D)";
    case DTYPE_BASELISTLINK: return "a link";
    default: return "no value";
  }
}

std::string Label(const ParameterRule& r)
{
  // For example, `7 "Width"`, or just the ID when the description gave no name.
  return r.name.empty() ? std::to_string(r.id) : std::to_string(r.id) + " \"" + r.name + "\"";
}

std::string Choices(const BaseContainer& cycle)
{
  // A choice {0: "Off"} becomes "0 (Off)" and {4: "4"} becomes "4", joined by ", " in the order
  // Entries yields them.
  std::string text;
  for (const auto& [value, label] : HostAccess::Entries(cycle))
  {
    // A choice whose label is its own number (the host's sample counts) is named once.
    const std::string number = std::to_string(value), name = label.GetString().GetStd();
    text += (text.empty() ? "" : ", ") + number + (name == number ? "" : " (" + name + ")");
  }
  return text;
}

// The text or file name a value holds; nothing for other values.
std::optional<std::string> TextOf(const GeData& v)
{
  if (v.GetType() == DA_STRING)
    return v.GetString().GetStd();
  if (v.GetType() == DA_FILENAME)
    return v.GetFilename().GetString().GetStd();
  return std::nullopt;
}

std::string RangeWords(const ParameterRule& r)
{
  // Callers reach this only when at least one bound is set, so the "or less" branch always has a
  // real max.
  if (r.hasMin && r.hasMax)
    return Number(r.min) + " to " + Number(r.max);
  return r.hasMin ? Number(r.min) + " or more" : Number(r.max) + " or less";
}

// The value as the element's type holds it; nil when it cannot be.
GeData Typed(const ParameterRule& r, const GeData& v)
{
  const Int32 t = v.GetType();
  switch (r.dtype)
  {
    case DTYPE_BOOL:
      // A bool arrives as a whole number, and only 0 or 1 passes; 2 is refused, not turned into
      // true.
      if (t == DA_LONG && (v.GetInt32() == 0 || v.GetInt32() == 1))
        return v;
      break;
    case DTYPE_LONG:
      if (t == DA_LONG)
        return v;
      break;
    case DTYPE_REAL:
      if (t == DA_REAL)
        return v;
      // A whole number is accepted where a real is taken, and 3 becomes 3.0.
      if (t == DA_LONG)
        return GeData(Float(v.GetInt32()));
      break;
    case DTYPE_VECTOR:
    case DTYPE_COLOR:
      if (t == DA_VECTOR)
        return v;
      break;
    case DTYPE_STRING:
      if (t == DA_STRING)
        return v;
      break;
    case DTYPE_FILENAME:
      if (t == DA_FILENAME)
        return v;
      // A plain text is accepted as a file name and converted.
      if (t == DA_STRING)
        return GeData(Filename(v.GetString()));
      break;
    default:
      // Times, links and custom values: the type alone.
      if (t == r.dtype)
        return v;
      break;
  }
  // A nil result tells Check that the value cannot be held by this element type.
  return GeData();
}
}  // namespace

bool IsUtf8(const std::string& text, size_t* badByte)
{
  // Steps over whole sequences, so badByte is the offset where a sequence fails to start: "a\xC0b"
  // stops at 1. Empty text passes.
  for (size_t i = 0; i < text.size();)
  {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0)
    {
      if (badByte)
        *badByte = i;
      return false;
    }
    i += length;
  }
  return true;
}

ParameterRules::ParameterRules(Int32 nodeType)
{
  // The host's own rules take precedence; a description is loaded only for node types that have
  // none.
  _rules = HostRules(nodeType);
  _described = !_rules.empty();
  if (_described)
    return;
  // If loading fails, _described stays false and Check then tests only UTF-8 text.
  Description* description = Description::Alloc();
  if (description && description->LoadDescription(nodeType))
  {
    _described = true;
    for (const Description::Element& e : HostAccess::Elements(*description))
    {
      ParameterRule r = Rule(e.id[0].id, e.dtype, "");
      const BaseContainer& a = e.attributes;
      r.name = a.GetString(DESC_NAME).GetStd();
      // A bound counts only when its entry exists; the Float read of a missing entry is ignored
      // because the matching flag is false.
      r.hasMin = a.GetDataPointer(DESC_MIN) != nullptr;
      r.hasMax = a.GetDataPointer(DESC_MAX) != nullptr;
      r.min = a.GetFloat(DESC_MIN);
      r.max = a.GetFloat(DESC_MAX);
      if (const GeData* cycle = a.GetDataPointer(DESC_CYCLE); cycle && cycle->GetContainer())
        r.cycle = *cycle->GetContainer();
      _rules.push_back(std::move(r));
    }
  }
  Description::Free(description);
}

const ParameterRule* ParameterRules::Find(Int32 id) const
{
  // A linear search, so with duplicate IDs the first rule wins.
  for (const ParameterRule& r : _rules)
    if (r.id == id)
      return &r;
  return nullptr;
}

bool ParameterRules::Check(Int32 id, GeData* value, bool unknownAllowed, std::string* why) const
{
  // Checks run in a fixed order (UTF-8, known ID, value-bearing element, type, choice, range,
  // whole, vector components), and the first failure sets why and leaves *value untouched.
  const ParameterRule* r = Find(id);
  // A text is UTF-8 whatever node holds it: the scene file cannot keep anything else.
  size_t bad = 0;
  // The UTF-8 check runs before the _described test, so it applies even to nodes without rules.
  if (const std::optional<std::string> text = TextOf(*value); text && !IsUtf8(*text, &bad))
  {
    *why = (r ? Label(*r) : std::to_string(id)) + " takes a UTF-8 text; not valid UTF-8 at byte " + std::to_string(bad);
    return false;
  }
  // Without rules, every value that got this far is accepted as it is.
  if (!_described)
    return true;
  if (!r)
  {
    if (unknownAllowed)
      return true;
    *why = "no parameter " + std::to_string(id);
    return false;
  }
  switch (r->dtype)
  {
    case DTYPE_GROUP:
    case DTYPE_BUTTON:
    case DTYPE_STATICTEXT:
    case DTYPE_SEPARATOR:
    case CUSTOMDATATYPE_BITMAPBUTTON:
      // Elements without a value of their own: nothing to check where a file keeps what the node stored.
      if (unknownAllowed)
        return true;
      *why = Label(*r) + " holds no value";
      return false;
    default: break;
  }
  const GeData typed = Typed(*r, *value);
  if (typed.IsNil())
  {
    *why = Label(*r) + " takes " + TypeWords(r->dtype);
    return false;
  }
  // Membership means the choice container has an entry at that key: 8 samples fails with "takes 1,
  // 4, 16; not 8".
  if (r->dtype == DTYPE_LONG && r->cycle.GetEntryCount() > 0 && !r->cycle.GetDataPointer(typed.GetInt32()))
  {
    *why = Label(*r) + " takes " + Choices(r->cycle) + "; not " + std::to_string(typed.GetInt32());
    return false;
  }
  if (r->dtype == DTYPE_LONG || r->dtype == DTYPE_REAL)
  {
    const Float v = typed.GetFloat();
    // Written as negated comparisons, so a NaN fails both bounds: a width of 0 reads "takes 1 to
    // …; not 0".
    if ((r->hasMin && !(v >= r->min)) || (r->hasMax && !(v <= r->max)))
    {
      *why = Label(*r) + " takes " + RangeWords(*r) + "; not " + Number(v);
      return false;
    }
    // A width of 1920.5 is within range but is refused here.
    if (r->whole && v != std::floor(v))
    {
      *why = Label(*r) + " takes a whole number; not " + Number(v);
      return false;
    }
  }
  if ((r->dtype == DTYPE_VECTOR || r->dtype == DTYPE_COLOR) && (r->hasMin || r->hasMax))
  {
    const Vector v = typed.GetVector();
    // Each component is held to the same single range, and the reason prints all three.
    for (const Float c : {v.x, v.y, v.z})
      if ((r->hasMin && !(c >= r->min)) || (r->hasMax && !(c <= r->max)))
      {
        *why = Label(*r) + " takes x, y and z each " + RangeWords(*r) + "; not " + Number(v.x) + "," + Number(v.y) +
               "," + Number(v.z);
        return false;
      }
  }
  *value = typed;
  return true;
}
}  // namespace hostrt
