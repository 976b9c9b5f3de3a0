// pantorhost command: run a registered command, or an entry of its submenu, on a document as the menu does;
// print its submenu, the open documents and the active one; undo its step.
#include <cstdio>
#include <string>

#include "commands.h"
#include "document_source.h"
#include "document_print.h"
#include "host_commands.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_access.h"
#include "print.h"

namespace pantorhost
{
namespace
{
// The command registered under that name or decimal ID.
const hostrt::Registration* FindCommand(const std::string& nameOrId)
{
  for (const hostrt::Registration& r : hostrt::Registrations())
    if (r.kind == hostrt::PluginKind::Command && (r.name == nameOrId || std::to_string(r.id) == nameOrId))
      return &r;
  return nullptr;
}

void PrintSubmenu(const BaseContainer& menu)
{
  Print("submenu:\n");
  for (const auto& [id, value] : HostAccess::Entries(menu))
    Print("  %d: %s\n", int(id), Quoted(value.GetString().GetStd()));
}

// Whether the menu holds entry id, one that can be chosen (its title is none); false with the entries it holds.
bool HoldsEntry(const BaseContainer& menu, Int32 id, std::string* entries)
{
  bool held = false;
  size_t listed = 0;
  for (const auto& [entry, value] : HostAccess::Entries(menu))
  {
    if (entry == hostrt::kSubmenuTitle)
      continue;
    held = held || entry == id;
    // A long menu is named by its first entries.
    if (listed < 8)
      *entries += (entries->empty() ? "" : ", ") + std::to_string(entry);
    else if (listed == 8)
      *entries += ", ...";
    ++listed;
  }
  return held;
}

// What the plug-ins printed since the last clear.
void PrintConsole()
{
  const auto lines = hostrt::ConsoleLines();
  if (lines.empty())
    return;
  Print("console:\n");
  for (const std::string& line : lines)
    Print("  %s\n", line);
  hostrt::ClearConsole();
}

// Evaluates the active document, as the host does after a command, and prints the documents.
void ShowDocuments()
{
  BaseDocument* active = GetActiveDocument();
  if (active)
    active->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
  PrintConsole();
  PrintOpenDocuments();
  if (active)
    PrintDocument(active);
}
}  // namespace

int RunCommand(const PluginOptions& plugins, const CommandOptions& options)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  if (!LoadPlugins(plugins, &error))
    return Stop(kExitFailure, error);
  // The host starts with an empty active document; a scene file opens as a second one and becomes active.
  hostrt::ResetDocuments(true);
  if (!options.newDocument)
  {
    BaseDocument* loaded = hostrt::LoadSceneFile(options.scene, &error);
    if (!loaded)
      return Stop(kExitFailure, error);
    InsertBaseDocument(loaded);
    SetActiveDocument(loaded);
  }
  BaseDocument* doc = GetActiveDocument();

  const hostrt::Registration* command = FindCommand(options.command);
  if (!command)
    return Stop(kExitFailure, "no command named or numbered \"" + options.command + "\" is registered");
  if (!options.select.empty())
  {
    BaseObject* op = FindObjectByName(doc->GetFirstObject(), options.select);
    if (!op)
      return Stop(kExitFailure, "no object named \"" + options.select + "\" in the document");
    doc->SetActiveObject(op, SELECTION_NEW);
  }

  hostrt::ClearConsole();
  BaseContainer menu;
  const bool hasSubmenu = hostrt::GetCommandSubmenu(command->id, doc, &menu) == hostrt::CommandResult::True;
  if (options.sub != 0 && !hasSubmenu)
    return Stop(kExitFailure, "the command \"" + command->name + "\" has no submenu");
  // Only an entry that the menu shows can be chosen.
  if (std::string entries; options.sub != 0 && !HoldsEntry(menu, options.sub, &entries))
    return Stop(kExitFailure, "the submenu of \"" + command->name + "\" holds no entry " +
                                std::to_string(options.sub) + (entries.empty() ? "" : " (its entries: " + entries + ")"));
  if (hasSubmenu)
    PrintSubmenu(menu);
  if (hasSubmenu && options.sub == 0)
  {
    // The menu is open; nothing is chosen yet, so nothing ran that could be saved.
    PrintConsole();
    std::fflush(stdout);
    if (!options.output.empty())
      return Stop(kExitFailure, "nothing to save into " + options.output + ": the command \"" + command->name +
                                  "\" has a submenu and no entry was chosen (--sub)");
    return kExitOk;
  }

  const hostrt::CommandResult result = options.sub != 0 ? hostrt::ExecuteSubCommand(command->id, doc, options.sub)
                                                        : hostrt::ExecuteCommand(command->id, doc);
  const bool ok = result == hostrt::CommandResult::True;
  Print("command \"%s\" (%d)%s: %s\n", command->name, int(command->id),
        options.sub != 0 ? (" entry " + std::to_string(options.sub)) : "", ok ? "true" : "false");
  ShowDocuments();

  if (options.undo)
  {
    // As the host's Undo: the last step of the active document.
    BaseDocument* active = GetActiveDocument();
    const bool undone = active && active->DoUndo();
    Print("undo: %s\n", undone ? "done" : "nothing to undo");
    ShowDocuments();
  }
  std::fflush(stdout);

  // A command that answered false writes nothing.
  if (!ok)
    return Stop(kExitFailure, "the command \"" + command->name + "\" answered false");
  // The saved file replaces the old one only once everything printed reached standard output.
  hostrt::ReplacementSet files;
  if (!options.output.empty())
  {
    BaseDocument* active = GetActiveDocument();
    if (!active)
      return Stop(kExitFailure, "nothing to save into " + options.output + ": no document is open");
    if (!hostrt::SaveSceneFile(active, options.output, &error))
      return Stop(kExitFailure, error);
  }
  return CommitOutputs(&files);
}
}  // namespace pantorhost
