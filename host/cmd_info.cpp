// pantorhost info: load plug-in folders, run their start-up, print the console and the registrations.
#include <cstdio>

#include "commands.h"
#include "document_source.h"
#include "host_console.h"
#include "host_plugins.h"
#include "print.h"

namespace pantorhost
{
namespace
{
// Prints one loaded module as an indented block, showing "(none)" when the module has no identity.
void PrintModule(const hostrt::LoadedModule& m)
{
  Print("module %s\n", m.file);
  Print("  identity: %s\n", m.identity.empty() ? "(none)" : m.identity);
  Print("  frameworks:");
  for (const std::string& f : m.frameworks)
    Print(" %s", f);
  Print("\n  priority: %d\n", int(m.priority));
  // The reason appears in parentheses only when the resource failed and a reason was recorded;
  // success, or a failure with an empty reason, prints just "ok" or "failed".
  if (m.resourceOk || m.resourceError.empty())
    Print("  resource: %s\n", m.resourceOk ? "ok" : "failed");
  else
    Print("  resource: failed (%s)\n", m.resourceError);
  if (m.started || m.startError.empty())
    Print("  start: %s\n", m.started ? "ok" : "failed");
  else
    Print("  start: failed (%s)\n", m.startError);
}

void PrintRegistration(const hostrt::Registration& r)
{
  // The kind name is left-aligned in 9 columns and the ID right-aligned in 8, so the rows line up
  // as a table.
  Print("  %-9s %8d  \"%s\"  flags %d", hostrt::PluginKindName(r.kind), int(r.id), r.name, int(r.info));
  if (!r.description.empty())
    Print("  description %s", r.description);
  if (r.icon)
    Print("  icon %dx%d", int(r.icon->GetBw()), int(r.icon->GetBh()));
  if (r.kind == hostrt::PluginKind::Library)
    Print("  version %d", int(r.libraryVersion));
  Print("\n");
}
}  // namespace

int RunInfo(const PluginOptions& options)
{
  // Echo is off here because the console lines are printed afterwards, under "console:".
  hostrt::SetConsoleEcho(false);
  std::string error;
  const bool loaded = LoadPlugins(options, &error);
  if (!loaded)
    PrintReason(error);

  // Modules are still listed when loading failed. The exit status is kExitOk only if loading
  // succeeded and every listed module started.
  bool allStarted = loaded;
  for (const auto& m : hostrt::LoadedModules())
  {
    PrintModule(*m);
    allStarted = allStarted && m->started;
  }
  Print("console:\n");
  for (const std::string& line : hostrt::ConsoleLines())
    Print("  %s\n", line);
  Print("registrations:\n");
  for (const hostrt::Registration& r : hostrt::Registrations())
    PrintRegistration(r);
  std::fflush(stdout);
  return allStarted ? kExitOk : kExitFailure;
}
}  // namespace pantorhost
