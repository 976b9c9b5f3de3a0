// pantorhost info: load plug-in folders, run their start-up, print the console and the registrations.
#include <cstdio>

#include "commands.h"
#include "document_source.h"
#include "host_console.h"
#include "host_plugins.h"
#include "host_terminal_text.h"

namespace pantorhost
{
namespace
{
void PrintModule(const hostrt::LoadedModule& m)
{
  std::printf("module %s\n", hostrt::TerminalText(m.file).c_str());
  std::printf("  identity: %s\n", m.identity.empty() ? "(none)" : m.identity.c_str());
  std::printf("  frameworks:");
  for (const std::string& f : m.frameworks)
    std::printf(" %s", f.c_str());
  std::printf("\n  priority: %d\n", int(m.priority));
  if (m.resourceOk || m.resourceError.empty())
    std::printf("  resource: %s\n", m.resourceOk ? "ok" : "failed");
  else
    std::printf("  resource: failed (%s)\n", hostrt::TerminalText(m.resourceError).c_str());
  if (m.started || m.startError.empty())
    std::printf("  start: %s\n", m.started ? "ok" : "failed");
  else
    std::printf("  start: failed (%s)\n", hostrt::TerminalText(m.startError).c_str());
}

void PrintRegistration(const hostrt::Registration& r)
{
  std::printf("  %-9s %8d  \"%s\"  flags %d", hostrt::PluginKindName(r.kind), int(r.id), r.name.c_str(), int(r.info));
  if (!r.description.empty())
    std::printf("  description %s", r.description.c_str());
  if (r.icon)
    std::printf("  icon %dx%d", int(r.icon->GetBw()), int(r.icon->GetBh()));
  if (r.kind == hostrt::PluginKind::Library)
    std::printf("  version %d", int(r.libraryVersion));
  std::printf("\n");
}
}  // namespace

int RunInfo(const PluginOptions& options)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  const bool loaded = LoadPlugins(options, &error);
  if (!loaded)
    PrintReason(error);

  bool allStarted = loaded;
  for (const auto& m : hostrt::LoadedModules())
  {
    PrintModule(*m);
    allStarted = allStarted && m->started;
  }
  std::printf("console:\n");
  for (const std::string& line : hostrt::ConsoleLines())
    std::printf("  %s\n", line.c_str());
  std::printf("registrations:\n");
  for (const hostrt::Registration& r : hostrt::Registrations())
    PrintRegistration(r);
  std::fflush(stdout);
  return allStarted ? kExitOk : kExitFailure;
}
}  // namespace pantorhost
