// The document of a subcommand: a scene file or a built-in demo.
#include "document_source.h"

#include <cstdio>

#include "demo_scene.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"

namespace pantorhost
{
bool CheckDocumentSource(const std::string& command, const std::string& scene, const std::string& demo,
                         std::string* why)
{
  if (scene.empty() && demo.empty())
  {
    *why = command + " needs a scene file or --demo NAME";
    return false;
  }
  if (!scene.empty() && !demo.empty())
  {
    *why = command + " takes a scene file or --demo NAME, not both";
    return false;
  }
  if (!demo.empty() && !FindDemoPreset(demo))
  {
    *why = "unknown demo \"" + demo + "\" (" + DemoPresetNames() + ")";
    return false;
  }
  return true;
}

BaseDocument* OpenDocument(const PluginOptions& plugins, const std::string& scene, const std::string& demo,
                           std::string* error)
{
  hostrt::SetConsoleEcho(false);
  if (!LoadPlugins(plugins, error))
    return nullptr;
  hostrt::ClearConsole();
  hostrt::ResetDocuments(true);
  if (const DemoPreset* preset = FindDemoPreset(demo))
    return BuildDemoDocument(*preset, error);
  BaseDocument* doc = hostrt::LoadSceneFile(scene, error);
  if (doc)
    SetActiveDocument(doc);
  return doc;
}

bool MakeFolder(const std::filesystem::path& folder, std::string* why)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec)
    return true;
  *why = "cannot make the folder " + folder.string() + ": " + ec.message();
  return false;
}

bool MakeFolderOf(const std::string& file, std::string* why)
{
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() || MakeFolder(parent, why);
}

int CommitOutputs(hostrt::ReplacementSet* files)
{
  std::string why;
  if (!StandardOutputWritten(&why))
  {
    files->Discard();
    return Stop(kExitFailure, why);
  }
  if (!files->Commit(&why))
    return Stop(kExitFailure, why);
  return kExitOk;
}

void PrintReason(const std::string& reason)
{
  std::fprintf(stderr, "pantorhost: %s\n", reason.c_str());
}

int Stop(int code, const std::string& reason)
{
  PrintReason(reason);
  return code;
}
}  // namespace pantorhost
