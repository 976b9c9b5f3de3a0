// The module side of the host API: the exported dispatcher, the module's declaration and its data exports.
// Compiled into every plug-in module with that module's host-version define.
#include <string>

#include "c4d_general.h"
#include "c4d_plugin.h"
#include "module_bridge.h"

namespace
{
std::string g_modulePath;

// Identity and framework dependencies of this module, declared to the host while it loads.
constexpr const char* kModuleIdentity = "com.harbenlab.Pantor360";
#if PANTOR_HOST_VERSION >= 23
constexpr const char* kFrameworks[] = {"net.maxon.c4d.cinema.framework", "net.maxon.core.framework",
                                       "net.maxon.geom.framework", "net.maxon.mesh_misc.framework",
                                       "net.maxon.network.framework"};
#else
constexpr const char* kFrameworks[] = {"cinema.framework", "core.framework", "network.framework"};
#endif

struct ModuleDeclaration
{
  ModuleDeclaration() { hostrt_DeclareModule(kModuleIdentity, kFrameworks, Int32(std::size(kFrameworks))); }
  ~ModuleDeclaration() { hostrt_UndeclareModule(kModuleIdentity); }
} g_declaration;
}  // namespace

// Data symbols that the SDK of each host version exports beside c4d_main.
struct ModuleExport
{
  const char* identity;
  const char* const* frameworks;
  Int32 frameworkCount;
};

extern "C"
{
#if PANTOR_HOST_VERSION >= 21
C4D_EXPORT_SYMBOL ModuleExport g_maxon = {kModuleIdentity, kFrameworks, Int32(std::size(kFrameworks))};
#endif
#if PANTOR_HOST_VERSION <= 21
C4D_EXPORT_SYMBOL void (*g_CpuYieldDelegate)() = nullptr;
#endif
#if PANTOR_HOST_VERSION == 20
C4D_EXPORT_SYMBOL Int32 g_privateBinary = 0;
#endif

// The host's one entry into the module.
C4D_EXPORT_SYMBOL Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3)
{
  switch (action)
  {
    case C4DMAIN_INIT_PATH:
      g_modulePath = p1 ? static_cast<const char*>(p1) : "";
      return 1;
    case C4DMAIN_START:
      return PluginStart() ? 1 : 0;
    case C4DMAIN_MESSAGE:
      return PluginMessage(Int32(reinterpret_cast<Int>(p1)), p2) ? 1 : 0;
    case C4DMAIN_END:
      PluginEnd();
      return 1;
    default:
      return 0;
  }
}
}

Filename GeGetPluginPath()
{
  return Filename(String(g_modulePath));
}

Filename GeGetPluginResourcePath()
{
  return GeGetPluginPath() + Filename("res");
}
