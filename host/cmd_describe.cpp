// pantorhost describe: a node's attribute view, after the edits a user makes, as an indented tree or as
// JSON; optionally the pictures the view shows, as PNG files.
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "c4d_bitmapbutton.h"
#include "c4d_priority.h"
#include "commands.h"
#include "document_print.h"
#include "document_source.h"
#include "demo_scene.h"
#include "host_attribute_view.h"
#include "host_bitmaps.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_messagebox.h"
#include "host_plugins.h"
#include "host_terminal_text.h"
#include "print.h"

namespace pantorhost
{
namespace
{
using json = nlohmann::ordered_json;

// A failure with a one-line reason on standard error.
int Report(const std::string& reason)
{
  PrintReason(reason);
  return kExitFailure;
}


std::string Number(double v)
{
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.6g", v);
  return buf;
}

// A value as the view shows it: switches as true / false, choices with their label.
std::string ValueText(const hostrt::ViewElement& e, const BaseDocument* doc)
{
  const GeData& v = e.value;
  switch (v.GetType())
  {
    case DA_LONG:
    {
      if (e.dtype == DTYPE_BOOL)
        return v.GetInt32() != 0 ? "true" : "false";
      const GeData* label = e.cycle.GetDataPointer(v.GetInt32());
      return std::to_string(v.GetInt32()) + (label ? " (" + label->GetString().GetStd() + ")" : "");
    }
    case DA_LLONG: return std::to_string(v.GetInt64());
    case DA_REAL: return Number(v.GetFloat());
    case DA_VECTOR:
    {
      const Vector p = v.GetVector();
      return "(" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + ")";
    }
    case DA_MATRIX: return "matrix";
    case DA_STRING: return Quoted(v.GetString().GetStd());
    case DA_FILENAME: return Quoted(v.GetFilename().GetStd());
    case DA_TIME: return Number(v.GetTime().Get()) + " s";
    case DA_CONTAINER: return "container";
    case DA_ALIASLINK:
    {
      const BaseList2D* target = v.GetLink(doc);
      return target ? "link " + Quoted(target->GetName().GetStd()) : "link none";
    }
    case CUSTOMGUI_PRIORITY_DATA:
    {
      const auto* p = v.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA);
      return "priority " + std::to_string(p->GetPriorityValue(PRIORITYVALUE_PRIORITY).GetInt32());
    }
    default: return "custom " + std::to_string(v.GetType());
  }
}

json ValueJson(const hostrt::ViewElement& e, const BaseDocument* doc)
{
  const GeData& v = e.value;
  switch (v.GetType())
  {
    case DA_LONG:
      if (e.dtype == DTYPE_BOOL)
        return v.GetInt32() != 0;
      return v.GetInt32();
    case DA_LLONG: return v.GetInt64();
    case DA_REAL: return std::isfinite(v.GetFloat()) ? json(v.GetFloat()) : json(Number(v.GetFloat()));
    case DA_VECTOR: return json::array({v.GetVector().x, v.GetVector().y, v.GetVector().z});
    case DA_STRING: return v.GetString().GetStd();
    case DA_FILENAME: return v.GetFilename().GetStd();
    case DA_TIME: return v.GetTime().Get();
    case DA_ALIASLINK:
    {
      const BaseList2D* target = v.GetLink(doc);
      return target ? json(target->GetName().GetStd()) : json(nullptr);
    }
    default: return ValueText(e, doc);
  }
}

std::string PictureText(const hostrt::ViewElement& e)
{
  if (!e.picture)
    return "no picture";
  if (e.picture->IsEmpty())
    return "picture empty";
  return "picture " + std::to_string(e.picture->GetBw()) + " x " + std::to_string(e.picture->GetBh());
}

bool IsButton(const hostrt::ViewElement& e)
{
  return e.dtype == CUSTOMDATATYPE_BITMAPBUTTON;
}

// One line of the tree: type, ID, label (and name when it differs), value, layout, flags.
void PrintElement(const hostrt::ViewElement& e, const BaseDocument* doc)
{
  std::string line = std::string(size_t(e.depth) * 2, ' ') + hostrt::DescriptionTypeName(e.dtype) + " " +
                     std::to_string(e.id) + " " + Quoted(e.label);
  if (e.name != e.label)
    line += " (name " + Quoted(e.name) + ")";
  if (IsButton(e))
    line += " = " + PictureText(e);
  else if (!e.value.IsNil())
    line += " = " + ValueText(e, doc);
  if (e.forcedWidth > 0 || e.forcedHeight > 0)
    line += " size " + std::to_string(e.forcedWidth) + " x " + std::to_string(e.forcedHeight);
  if (e.columns > 0)
    line += " columns " + std::to_string(e.columns);
  if (e.customGui != 0)
    line += " gui " + std::to_string(e.customGui);
  if (e.opened)
    line += " [open]";
  if (e.hidden)
    line += " [hidden]";
  if (!e.enabled)
    line += " [disabled]";
  Print("%s\n", line);
}

// The element at index i and the elements below it, as JSON; i moves past them.
json ElementJson(const hostrt::AttributeView& view, size_t& i, const BaseDocument* doc)
{
  const hostrt::ViewElement& e = view.elements[i++];
  json j = {{"id", e.id}, {"type", hostrt::DescriptionTypeName(e.dtype)}, {"name", e.name}, {"label", e.label}};
  if (IsButton(e))
  {
    j["picture"] = !e.picture ? json(nullptr)
                              : json{{"width", e.picture->GetBw()}, {"height", e.picture->GetBh()}};
    if (e.forcedWidth > 0 || e.forcedHeight > 0)
      j["size"] = json::array({e.forcedWidth, e.forcedHeight});
  }
  else if (!e.value.IsNil())
  {
    j["value"] = ValueJson(e, doc);
    if (const GeData* label = e.value.GetType() == DA_LONG ? e.cycle.GetDataPointer(e.value.GetInt32()) : nullptr)
      j["choice"] = label->GetString().GetStd();
  }
  j["hidden"] = e.hidden;
  j["enabled"] = e.enabled;
  if (e.customGui != 0)
    j["gui"] = e.customGui;
  if (e.dtype == DTYPE_GROUP)
  {
    j["open"] = e.opened;
    if (e.columns > 0)
      j["columns"] = e.columns;
    json children = json::array();
    while (i < view.elements.size() && view.elements[i].depth > e.depth)
      children.push_back(ElementJson(view, i, doc));
    j["elements"] = children;
  }
  return j;
}

// The file name of a group's picture: its name in lower case, blanks as dashes.
std::string GroupFileName(const hostrt::ViewElement& group)
{
  std::string name;
  for (char c : group.name)
    name += c == ' ' || c == '/' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return (name.empty() ? "group-" + std::to_string(group.id) : name) + ".png";
}

// Saves a picture as PNG (alpha kept); false with a reason.
bool SavePicture(const BaseBitmap& picture, const std::filesystem::path& file, std::vector<std::string>* written,
                 std::string* error)
{
  if (picture.Save(Filename(file.string().c_str()), FILTER_PNG, SAVEBIT::ALPHA) != IMAGERESULT::OK)
  {
    *error = hostrt::LastImageWriteError();
    if (error->empty())
      *error = "cannot write " + file.string();
    return false;
  }
  written->push_back(file.string());
  return true;
}

// Writes the pictures of the view: every bitmap button's, every group of buttons laid out, the node's
// icon. False with a reason.
bool SavePictures(BaseList2D* node, const hostrt::AttributeView& view, const std::string& folder,
                  OutputFolder* made, std::vector<std::string>* written, std::string* error)
{
  if (!made->Hold(folder, error))
    return false;
  const std::filesystem::path dir(folder);
  for (const hostrt::ViewElement& e : view.elements)
  {
    if (IsButton(e) && e.picture && !e.picture->IsEmpty() &&
        !SavePicture(*e.picture, dir / (std::to_string(e.id) + ".png"), written, error))
      return false;
    if (e.dtype == DTYPE_GROUP && e.columns > 0)
    {
      std::string why;
      const hostrt::OwnedBitmap grid = hostrt::ComposeGroupPicture(view, e.id, &why);
      if (!grid && !why.empty())
      {
        *error = "cannot draw " + (dir / GroupFileName(e)).string() + ": " + why;
        return false;
      }
      if (grid && !SavePicture(*grid, dir / GroupFileName(e), written, error))
        return false;
    }
  }
  // The icon the node shows: its own, else its registration's.
  hostrt::OwnedBitmap icon = hostrt::IconPicture(hostrt::AskNodeIcon(node));
  if (!icon)
  {
    const hostrt::Registration* reg = hostrt::FindRegistration(hostrt::PluginKind::Tag, node->GetType());
    if (!reg)
      reg = hostrt::FindRegistration(hostrt::PluginKind::VideoPost, node->GetType());
    if (reg && reg->icon && !reg->icon->IsEmpty())
      icon.reset(reg->icon->GetClone());
  }
  return !icon || SavePicture(*icon, dir / "icon.png", written, error);
}
// Edits the document, builds the node's view and prints it; the exit code. jsonOutput is the real standard
// output while standard output points at standard error (JSON runs), else -1.
int Describe(BaseDocument* doc, const DescribeOptions& options, int jsonOutput)
{
  std::string error;
  const EditResult edited = RunEditScript(doc, options.edits, &error);
  BaseList2D* node = edited == EditResult::Done ? FindNode(doc, options.node) : nullptr;
  const UInt32 dirtyData = node ? node->GetDirty(DIRTYFLAGS::DATA) : 0;
  const UInt32 dirtyDescription = node ? node->GetDirty(DIRTYFLAGS::DESCRIPTION) : 0;
  hostrt::AttributeView view;
  const bool built = node && hostrt::BuildAttributeView(node, &view, &error);
  // The pictures are all prepared first and replace their files together once the view is printed.
  OutputFolder made;
  hostrt::ReplacementSet files;
  std::vector<std::string> written;
  const bool saved =
    built && (options.bitmaps.empty() || SavePictures(node, view, options.bitmaps, &made, &written, &error));
  // What the plug-ins printed goes to standard error, out of the way of the view.
  for (const std::string& line : hostrt::ConsoleLines())
    PrintError("%s\n", line);
  if (edited != EditResult::Done)
  {
    PrintReason(error);
    return EditExit(edited);
  }
  if (!node)
    return Report(MissingNode(options.node));
  if (!built)
    return Report(options.node + ": " + error);
  if (!saved)
    return Report(error);

  if (options.json)
  {
    json out = {{"node", {{"kind", options.node}, {"type", node->GetType()}, {"name", node->GetName().GetStd()}}},
                {"dirty", {{"data", dirtyData}, {"description", dirtyDescription}}},
                {"described", view.described}};
    json elements = json::array();
    for (size_t i = 0; i < view.elements.size();)
      elements.push_back(ElementJson(view, i, doc));
    out["elements"] = elements;
    if (!options.bitmaps.empty())
      out["files"] = written;
    std::fflush(stdout);
    if (jsonOutput >= 0)
      ::dup2(jsonOutput, STDOUT_FILENO);
    PrintBlock(hostrt::TerminalJson(out.dump(2)) + "\n");
  }
  else
  {
    Print("%s %s type %d\n", options.node, Quoted(node->GetName().GetStd()),
          int(node->GetType()));
    Print("dirty data %u description %u\n", unsigned(dirtyData), unsigned(dirtyDescription));
    if (!view.described)
      Print("no description\n");
    for (const hostrt::ViewElement& e : view.elements)
      PrintElement(e, doc);
    for (const std::string& file : written)
      Print("%s\n", file);
  }
  return made.KeepIf(CommitOutputs(&files));
}
}  // namespace

int RunDescribe(const PluginOptions& plugins, const DescribeOptions& options)
{
  std::string error;
  if (!CheckDocumentSource("describe", options.scene, options.demo, &error))
    return Stop(kExitUsage, error);
  if (options.node.empty())
    return Stop(kExitUsage, "describe needs a NODE (tag, effect, render or camera)");
  if (!IsNodeName(options.node))
    return Stop(kExitUsage, "unknown node \"" + options.node + "\" (tag, effect, render or camera)");

  int jsonOutput = -1;
  // With JSON on standard output, everything else that the host and the plug-ins print (questions,
  // notices, the host's notes) goes to standard error; the JSON goes to the real standard output.
  if (options.json)
  {
    std::fflush(stdout);
    jsonOutput = ::dup(STDOUT_FILENO);
    if (jsonOutput < 0)
      return Stop(kExitFailure, std::string("cannot write standard output: ") + std::strerror(errno));
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  BaseDocument* doc = OpenDocument(plugins, options.scene, options.demo, &error);
  if (!doc)
    return Stop(kExitFailure, error);

  // The view holds values and pictures the plug-ins made; it is gone before they are unloaded.
  return Describe(doc, options, jsonOutput);
}
}  // namespace pantorhost
