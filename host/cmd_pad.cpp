// pantorhost pad: shows the camera tag's pad parameter with its custom GUI, as the attribute view does, and
// clicks, drags or double-clicks on it.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "c4d_basedocument.h"
#include "c4d_baseobject.h"
#include "c4d_bitmap.h"
#include "c4d_description.h"
#include "commands.h"
#include "document_source.h"
#include "pantor_ids.h"
#include "demo_scene.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_gui.h"
#include "host_plugins.h"
#include "numbers.h"
#include "tpantortag.h"
#include "print.h"

namespace pantorhost
{
namespace
{
// "X,Y" in whole pad pixels.
bool ParsePoint(const std::string& s, std::pair<Int32, Int32>* p)
{
  // Splits at the first comma. For "1,2,3" the Y part is "2,3": stol reads 2 but uses only one of
  // its three characters, so the point is rejected.
  const size_t comma = s.find(',');
  if (comma == std::string::npos)
    return false;
  try
  {
    size_t usedX = 0, usedY = 0;
    const std::string xs = s.substr(0, comma), ys = s.substr(comma + 1);
    // std::stol throws when there are no digits or the value overflows long; the catch below turns
    // that into false.
    const long x = std::stol(xs, &usedX), y = std::stol(ys, &usedY);
    // Both parts must be used in full. The ±100000 bound keeps each value well inside Int32 before
    // the narrowing cast.
    if (usedX != xs.size() || usedY != ys.size() || x < -100000 || x > 100000 || y < -100000 || y > 100000)
      return false;
    *p = {Int32(x), Int32(y)};
    return true;
  }
  catch (const std::exception&)
  {
    return false;
  }
}

// "X1,Y1:X2,Y2:..." with at least one point.
bool ParsePath(const std::string& s, std::vector<std::pair<Int32, Int32>>* path)
{
  // Each colon-separated piece must be a point. "0,0:10,5" yields two points, while "0,0:" fails
  // because its empty last piece makes stol throw. Points parsed before a failure stay in the
  // vector.
  size_t start = 0;
  while (true)
  {
    const size_t colon = s.find(':', start);
    std::pair<Int32, Int32> p;
    if (!ParsePoint(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start), &p))
      return false;
    path->push_back(p);
    if (colon == std::string::npos)
      return true;
    start = colon + 1;
  }
}

// The first camera tag of the document, depth first.
BaseTag* FindTag(BaseObject* op)
{
  // Each object's own tags are checked before its children, and its children before its next
  // sibling, giving a pre-order search.
  for (; op; op = op->GetNext())
  {
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      if (t->GetType() == ID_PANTORTAG)
        return t;
    if (BaseTag* t = FindTag(op->GetDown()))
      return t;
  }
  return nullptr;
}

std::string VectorText(const GeData& v)
{
  const Vector p = v.GetVector();
  char text[128];
  std::snprintf(text, sizeof(text), "(%.9g, %.9g, %.9g)", p.x, p.y, p.z);
  return text;
}

std::string AngleText(Float radians)
{
  char text[64];
  // For example, PI/2 prints as "1.57079633 (90.00 degrees)".
  std::snprintf(text, sizeof(text), "%.9g (%.2f degrees)", radians, radians * 180.0 / PI);
  return text;
}

// out.png -> out-before.png
std::string BeforeName(const std::string& output)
{
  // Keeps the folder and extension: "dir/out.png" becomes "dir/out-before.png".
  const std::filesystem::path p(output);
  return (p.parent_path() / (p.stem().string() + "-before" + p.extension().string())).string();
}

// Reads the parameter into a GeData and returns it as a Float.
Float TagFloat(BaseTag* tag, Int32 id)
{
  GeData v;
  tag->GetParameter(DescID(id), v, DESCFLAGS_GET::NONE);
  return v.GetFloat();
}
}  // namespace

int RunPad(const PluginOptions& plugins, const PadOptions& options)
{
  // Usage first, before anything is loaded.
  std::string why;
  if (!CheckDocumentSource("pad", options.scene, options.demo, &why))
    return Stop(kExitUsage, why);
  // Counts the gestures given. More than one is a usage error; none just shows and saves the pad.
  if (int(!options.click.empty()) + int(!options.drag.empty()) + int(options.doubleClick) > 1)
    return Stop(kExitUsage, "pad takes one gesture: --click, --drag or --double-click");
  // The extension comparison is case-sensitive, so only a lower-case ".png" passes.
  if (!options.output.empty() && std::filesystem::path(options.output).extension() != ".png")
    return Stop(kExitUsage, "the output must be a .png file: " + options.output);
  std::unique_ptr<hostrt::MouseScript> gesture;
  std::pair<Int32, Int32> point;
  std::vector<std::pair<Int32, Int32>> path;
  if (!options.click.empty())
  {
    if (!ParsePoint(options.click, &point))
      return Stop(kExitUsage, "--click " + Shown(options.click) + ": expected X,Y in pad pixels");
    // The gesture is parsed into a MouseScript here, so a malformed point exits with kExitUsage
    // before any plug-in is loaded.
    gesture = std::make_unique<hostrt::MouseScript>(hostrt::MouseClick(point.first, point.second));
  }
  else if (!options.drag.empty())
  {
    if (!ParsePath(options.drag, &path))
      return Stop(kExitUsage, "--drag " + Shown(options.drag) + ": expected X1,Y1:X2,Y2:... in pad pixels");
    gesture = std::make_unique<hostrt::MouseScript>(hostrt::MouseDrag(path));
  }
  else if (options.doubleClick)
    // In the middle of the pad's smaller (dome) size, so that it lands on either map.
    gesture = std::make_unique<hostrt::MouseScript>(hostrt::MouseDoubleClick(50, 50));

  std::string error;
  BaseDocument* doc = OpenDocument(plugins, options.scene, options.demo, &error);
  if (!doc)
    return Stop(kExitFailure, error);
  // The attribute view shows the document as evaluated.
  doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);

  // The search starts at the document's first top-level object after evaluation.
  BaseTag* tag = FindTag(doc->GetFirstObject());
  if (!tag)
    return Stop(kExitFailure, "the scene has no tag of type " + std::to_string(ID_PANTORTAG));
  AutoAlloc<Description> description;
  const BaseContainer* element = nullptr;
  // element stays null if the description cannot be allocated or fetched, or if it has no entry
  // for the pad. A DESC_CUSTOMGUI of 0 means the parameter has no custom GUI.
  if (description && hostrt::GetNodeDescription(tag, description))
    element = description->GetParameterI(DescID(PANTORTAG_STEREO_DIRECTION_PAD));
  if (!element || element->GetInt32(DESC_CUSTOMGUI) == 0)
    return Stop(kExitFailure, "the tag's description shows parameter " +
                                std::to_string(PANTORTAG_STEREO_DIRECTION_PAD) + " with no custom GUI");

  std::unique_ptr<hostrt::CustomGuiView> view =
    hostrt::ShowCustomGui(tag, DescID(PANTORTAG_STEREO_DIRECTION_PAD), *element, &error);
  if (!view)
    return Stop(kExitFailure, error);
  // The registration is looked up by the custom GUI ID from the description; only its name is
  // printed.
  const hostrt::Registration* gui =
    hostrt::FindRegistration(hostrt::PluginKind::CustomGui, element->GetInt32(DESC_CUSTOMGUI));
  Print("%s for parameter %d of \"%s\": %d x %d, %s\n", gui->name,
        int(PANTORTAG_STEREO_DIRECTION_PAD), tag->GetName().GetStd(), int(view->Width()),
        int(view->Height()), VectorText(view->Value()));
  // Both pictures are prepared first and replace their files together at the end.
  OutputFolder made;
  hostrt::ReplacementSet files;
  std::vector<std::string> written;
  // The "-before" picture is saved before any gesture is made, so it shows the pad as first drawn.
  if (!options.output.empty())
  {
    if (!made.HoldFolderOf(options.output, &error))
      return Stop(kExitFailure, error);
    const std::string before = BeforeName(options.output);
    if (!view->SavePng(before, &error))
      return Stop(kExitFailure, error);
    written.push_back(before);
  }

  if (gesture)
  {
    // A gesture the pad refuses is reported, but the command carries on and the exit status is
    // unchanged.
    if (!view->Mouse(*gesture))
      Print("the pad did not take the gesture (it is %d x %d pixels)\n", int(view->Width()),
            int(view->Height()));
    int n = 0;
    // Actions are numbered from 1 in the order the view records them.
    for (const hostrt::CustomGuiView::Action& a : view->Actions())
      Print("action %d: parameter %d := %s\n", ++n, int(a.id), VectorText(a.value));
    // The view shows the parameter as the tag left it.
    view->Update();
  }
  // These lines print after Update, so they reflect the tag's state after any gesture.
  Print("pad: %s\n", VectorText(view->Value()));
  Print("latitude: %s\nlongitude: %s\n", AngleText(TagFloat(tag, PANTORTAG_STEREO_DIRECTION_LAT)),
        AngleText(TagFloat(tag, PANTORTAG_STEREO_DIRECTION_LON)));
  if (!options.output.empty())
  {
    if (!view->SavePng(options.output, &error))
      return Stop(kExitFailure, error);
    written.push_back(options.output);
  }
  view.reset();

  // What the plug-ins said goes to standard error, out of the way of the results.
  for (const std::string& line : hostrt::ConsoleLines())
    PrintError("%s\n", line);
  for (const std::string& file : written)
    Print("%s\n", file);
  // The exit status comes from committing the outputs, and that same outcome decides whether the
  // output folder made earlier is kept.
  return made.KeepIf(CommitOutputs(&files));
}
}  // namespace pantorhost
