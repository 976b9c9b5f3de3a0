// Calls by which a plug-in asks the host to refresh or to run a command.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "c4d_basedocument.h"
#include "c4d_general.h"
#include "host_commands.h"
#include "host_documents.h"
#include "host_plugins.h"

namespace
{
std::atomic<Int32> g_drawViews{0};
std::mutex g_mutex;
std::vector<Int32> g_called;
}  // namespace

Bool DrawViews(DRAWFLAGS, BaseDraw*)
{
  ++g_drawViews;
  return true;
}

void CallCommand(Int32 id, Int32 subid)
{
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_called.push_back(id);
  }
  if (id == IDM_RENDERSETTINGS)
  {
    // The headless host has no Render Settings window to open.
    std::printf("host: would open the Render Settings (command %d)\n", int(id));
    std::fflush(stdout);
    return;
  }
  // A plug-in command runs as from its menu entry (or its submenu's entry), on the active document.
  if (subid != 0)
    hostrt::ExecuteSubCommand(id, GetActiveDocument(), subid);
  else
    hostrt::ExecuteCommand(id, GetActiveDocument());
}

namespace hostrt
{
Int32 DrawViewsCount()
{
  return g_drawViews;
}

std::vector<Int32> CalledCommands()
{
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_called;
}
}  // namespace hostrt
