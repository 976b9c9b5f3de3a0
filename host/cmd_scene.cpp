// pantorhost scene: load plug-ins and a scene file, optionally tag an object, evaluate, edit, print and save.
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "document_source.h"
#include "document_print.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "print.h"

namespace pantorhost
{

int RunScene(const PluginOptions& plugins, const SceneOptions& options)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  if (!LoadPlugins(plugins, &error))
    return Stop(kExitFailure, error);
  hostrt::ClearConsole();
  // The host starts with an empty active document, as at start-up.
  hostrt::ResetDocuments(true);
  BaseDocument* doc = hostrt::LoadSceneFile(options.file, &error);
  if (!doc)
    return Stop(kExitFailure, error);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);

  if (!options.addTagTo.empty())
  {
    // The same path as a user's new tag: allocation through the registry, then insertion.
    BaseObject* op = FindObjectByName(doc->GetFirstObject(), options.addTagTo);
    if (!op)
      return Stop(kExitFailure, "no object named \"" + options.addTagTo + "\" in " + options.file);
    BaseTag* tag = BaseTag::Alloc(ID_PANTORTAG);
    if (!tag)
      return Stop(kExitFailure, "cannot make a tag of type " + std::to_string(ID_PANTORTAG) + " (is its plug-in loaded?)");
    op->InsertTag(tag);
  }
  doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
  const EditResult edited = RunEditScript(doc, options.edits, &error);
  // What the plug-ins printed goes to standard error, out of the way of the document.
  for (const std::string& line : hostrt::ConsoleLines())
    PrintError("%s\n", line);
  if (edited != EditResult::Done)
    return Stop(EditExit(edited), error);
  PrintDocument(doc);

  // The saved file replaces the old one only once the document also reached standard output.
  hostrt::ReplacementSet files;
  if (!options.output.empty() && !hostrt::SaveSceneFile(doc, options.output, &error))
    return Stop(kExitFailure, error);
  return CommitOutputs(&files);
}
}  // namespace pantorhost
