// pantorhost render: render a scene file or a demo through the plug-ins into image files; and
// pantorhost demo-scenes: write the demo presets as scene files.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "document_source.h"
#include "demo_scene.h"
#include "edits.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_render.h"
#include "standard_output.h"
#include "numbers.h"
#include "pantor_ids.h"
#include "print.h"

namespace pantorhost
{
namespace
{
// A failure with a one-line reason on standard error.

// The last frame a render takes.
constexpr long long kLastFrame = 1000000;

// "A:B" with A <= B, or a single frame "A".
bool ParseFrames(const std::string& s, Int32* first, Int32* last)
{
  const size_t colon = s.find(':');
  long long a = 0, b = 0;
  if (colon == std::string::npos)
  {
    if (!ParseInt(s, &a))
      return false;
    b = a;
  }
  else if (!ParseInt(s.substr(0, colon), &a) || !ParseInt(s.substr(colon + 1), &b))
    return false;
  if (a < 0 || b < a || b > kLastFrame)
    return false;
  *first = Int32(a);
  *last = Int32(b);
  return true;
}

// The progress of a render on standard error: a bar redrawn in place on a terminal, else a line at
// every quarter.
class Progress
{
public:
  // The label names the output file: printed as a value, its controls escaped, so the line stays one line.
  explicit Progress(const std::string& label) : _label(label), _tty(::isatty(2) != 0) {}

  void Update(double share)
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_tty)
    {
      const int percent = int(share * 100.0);
      if (percent == _shown)
        return;
      _shown = percent;
      constexpr int kWidth = 30;
      const int filled = int(share * kWidth + 0.5);
      ReturnToLineStart();
      PrintError("%s [%s%s] %3d%%", _label, std::string(size_t(filled), '#'),
                 std::string(size_t(kWidth - filled), '.'), percent);
      std::fflush(stderr);
    }
    else
    {
      const int quarter = int(share * 4.0);
      if (quarter <= _shown)
        return;
      _shown = quarter;
      PrintError("%s: %d%%\n", _label, quarter * 25);
    }
  }

  void Finish()
  {
    if (_tty && _shown >= 0)
      PrintError("\n");
  }

private:
  std::string _label;
  bool _tty;
  int _shown = _tty ? -1 : 0;
  std::mutex _mutex;
};

bool EndsWith(const std::string& s, const std::string& suffix)
{
  if (s.size() < suffix.size())
    return false;
  std::string tail = s.substr(s.size() - suffix.size());
  for (char& c : tail)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == suffix;
}

// What the render options say once checked: the image size (0 x 0: the scene's) and the frame range.
struct RenderPlan
{
  Int32 width = 0, height = 0;
  Int32 first = 0, last = 0;
};

// Checks the options before anything is loaded; kExitOk, or a usage error reported with its reason.
int CheckRenderOptions(const RenderOptions& options, RenderPlan* plan)
{
  std::string why;
  if (!CheckDocumentSource("render", options.scene, options.demo, &why))
    return Stop(kExitUsage, why);
  if (!EndsWith(options.output, ".png") && !EndsWith(options.output, ".exr"))
    return Stop(kExitUsage, "the output must be a .png or .exr file: " + options.output);
  if (!options.size.empty() && !ParseImageSize(options.size, &plan->width, &plan->height))
    return Stop(kExitUsage, "--size " + Shown(options.size) + ": expected WxH, each from 1 to " +
                              std::to_string(hostrt::kLargestImageSide) + ", e.g. 1024x512");
  if (!options.frames.empty() && !ParseFrames(options.frames, &plan->first, &plan->last))
    return Stop(kExitUsage, "--frames " + Shown(options.frames) + ": expected A:B with 0 <= A <= B <= " +
                              std::to_string(kLastFrame));
  if (options.threads < 0)
    return Stop(kExitUsage, "--threads must be 0 (all cores) or more");
  if (!CheckSetOptions(options.sets, &why))
    return Stop(kExitUsage, why);
  return kExitOk;
}

// Opens the document, applies the size and the edits, renders the frames and prints the files written.
int RenderFrames(const PluginOptions& plugins, const RenderOptions& options, RenderPlan plan)
{
  Int32 width = plan.width, height = plan.height;
  Int32 first = plan.first, last = plan.last;
  std::string error;
  BaseDocument* doc = OpenDocument(plugins, options.scene, options.demo, &error);
  if (!doc)
    return Stop(kExitFailure, error);

  RenderData* rd = doc->GetActiveRenderData();
  if (width > 0 && rd)
  {
    rd->SetParameter(DescID(RDATA_XRES), GeData(Float(width)), DESCFLAGS_SET::USERINTERACTION);
    rd->SetParameter(DescID(RDATA_YRES), GeData(Float(height)), DESCFLAGS_SET::USERINTERACTION);
  }
  if (const EditResult edited = ApplySetOptions(doc, options.sets, &error); edited != EditResult::Done)
    return Stop(EditExit(edited), error);
  if (options.frames.empty())
    first = last = doc->GetTime().GetFrame(Float(doc->GetFps()));

  const std::filesystem::path parent = std::filesystem::path(options.output).parent_path();
  // Declared before the frames' set, so that their temporaries are gone before the folder's removal.
  OutputFolder folder;
  if (!parent.empty() && !folder.Hold(parent, &error))
    return Stop(kExitFailure, error);
  // More threads than cores only share them.
  Int32 threads = options.threads;
  const Int32 cores = Int32(std::max(1u, std::thread::hardware_concurrency()));
  if (threads > cores)
  {
    PrintError("pantorhost: --threads %d is more than the machine's %d cores: rendering on %d\n", int(threads),
               int(cores), int(cores));
    threads = cores;
  }

  hostrt::RenderJob job;
  job.doc = doc;
  job.kind = options.editor ? hostrt::RenderKind::Editor : hostrt::RenderKind::PictureViewer;
  job.view = options.editor ? doc->GetActiveBaseDraw() : doc->GetRenderBaseDraw();
  job.firstFrame = first;
  job.lastFrame = last;
  job.output = options.output;
  job.threads = threads;
  // Each frame is prepared, named on standard output and only then renamed into place. A standard output
  // that fails keeps that frame's file as it was and fails the render before the next frame; the frames
  // named before stay.
  hostrt::ReplacementSet frames;
  job.written = [&frames](const std::string& file, std::string* why) {
    Print("%s\n", file);
    if (StandardOutputWritten(why) && frames.Commit(why))
      return true;
    frames.Discard();
    return false;
  };
  hostrt::ClearConsole();
  Progress progress(std::string("rendering ") + std::filesystem::path(options.output).filename().string());
  job.progress = [&progress](double share) { progress.Update(share); };
  const hostrt::RenderResult result = hostrt::RenderDocument(job);
  progress.Finish();

  // What the plug-ins said during the render goes to standard error, out of the way of the file names.
  for (const std::string& line : hostrt::ConsoleLines())
    PrintError("%s\n", line);
  if (!result.ok)
    return Stop(kExitFailure, result.error.empty() ? "the render failed" : result.error);
  folder.Keep();
  return kExitOk;
}
}  // namespace

int RunRender(const PluginOptions& plugins, const RenderOptions& options)
{
  RenderPlan plan;
  const int usage = CheckRenderOptions(options, &plan);
  if (usage != kExitOk)
    return usage;
  return RenderFrames(plugins, options, plan);
}

int RunDemoScenes(const PluginOptions& plugins, const std::string& folder)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  if (!LoadPlugins(plugins, &error))
    return Stop(kExitFailure, error);
  OutputFolder made;
  if (!made.Hold(folder, &error))
    return Stop(kExitFailure, error);
  // Every scene file is prepared before any replaces its file.
  hostrt::ReplacementSet files;
  std::vector<std::string> written;
  for (const DemoPreset& preset : DemoPresets())
  {
    if (preset.command == 0)
      continue;
    hostrt::ResetDocuments(true);
    BaseDocument* doc = BuildDemoDocument(preset, &error);
    if (!doc)
      return Stop(kExitFailure, error);
    const std::string path = (std::filesystem::path(folder) / (preset.title + ".json")).string();
    if (!hostrt::SaveSceneFile(doc, path, &error))
      return Stop(kExitFailure, error);
    written.push_back(path);
  }
  for (const std::string& path : written)
    Print("%s\n", path);
  return made.KeepIf(CommitOutputs(&files));
}
}  // namespace pantorhost
