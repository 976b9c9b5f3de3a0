// The plug-in registry: what modules registered, with IDs, names, flags, icons and description names.
#include <mutex>

#include "c4d_memory.h"
#include "host_plugins.h"
#include "runtime_state.h"

namespace hostrt
{
namespace
{
std::vector<Registration> g_registrations;
std::string g_failing;

bool ShouldFail(const Registration& r)
{
  if (g_failing.empty())
    return false;
  return r.name == g_failing || r.description == g_failing || std::to_string(r.id) == g_failing;
}

// Adds a registration unless the host is told to fail it.
bool Add(Registration r)
{
  r.module = CurrentModule();
  if (ShouldFail(r))
    return false;
  for (const Registration& existing : g_registrations)
    if (existing.kind == r.kind && existing.id == r.id && r.kind != PluginKind::CustomGui)
      return false;  // an ID is registered once per kind
  g_registrations.push_back(std::move(r));
  return true;
}

std::shared_ptr<BaseBitmap> CopyIcon(BaseBitmap* icon)
{
  if (!icon)
    return nullptr;
  return std::shared_ptr<BaseBitmap>(icon->GetClone(), [](BaseBitmap* b) { BaseBitmap::Free(b); });
}

// What a node plug-in (render effect, tag) registers: its kind, ID, name, flags, allocator, description and
// disk level. A null allocator fails the registration, as a null command object does.
Registration NodeRegistration(PluginKind kind, Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                              const String& description, Int32 disklevel)
{
  Registration r;
  r.kind = kind;
  r.id = id;
  r.name = name.GetStd();
  r.info = info;
  r.alloc = alloc;
  r.description = description.GetStd();
  r.disklevel = disklevel;
  return r;
}

// A module's node plug-in brings its description, read once as the node registers, like the module's other
// resources. One that cannot be read fails the registration, and the module keeps the reason.
bool ReadDescriptionOf(Registration& r)
{
  LoadedModule* m = CurrentModule();
  if (!m || r.description.empty())
    return true;
  std::string why;
  if (ReadRegisteredDescription(m->folder, r.description, &r.elements, &why))
    return true;
  if (m->startError.empty())
    m->startError = why;
  return false;
}

template <typename T>
std::shared_ptr<T> TakeOver(T* data)
{
  // Plug-in data objects come from the host allocator; destroy them the same way.
  return std::shared_ptr<T>(data, [](T* p) { DeleteObj(p); });
}
}  // namespace

const char* PluginKindName(PluginKind kind)
{
  switch (kind)
  {
    case PluginKind::VideoPost: return "videopost";
    case PluginKind::Tag: return "tag";
    case PluginKind::Command: return "command";
    case PluginKind::CustomGui: return "customgui";
    case PluginKind::Library: return "library";
  }
  return "?";
}

void SetFailingRegistration(const std::string& name)
{
  g_failing = name;
}

const std::vector<Registration>& Registrations()
{
  return g_registrations;
}

const Registration* FindRegistration(PluginKind kind, Int32 id)
{
  for (const Registration& r : g_registrations)
    if (r.kind == kind && r.id == id)
      return &r;
  return nullptr;
}

void DropRegistrationsOf(LoadedModule* module)
{
  std::erase_if(g_registrations, [module](const Registration& r) { return r.module == module; });
}

void DropUnmoduledRegistrations()
{
  DropRegistrationsOf(nullptr);
}
}  // namespace hostrt

using namespace hostrt;

Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                             const String& description, Int32 disklevel, Int32 priority)
{
  Registration r = NodeRegistration(PluginKind::VideoPost, id, name, info, alloc, description, disklevel);
  r.priority = priority;
  return alloc && ReadDescriptionOf(r) && Add(std::move(r));
}

Bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc, const String& description,
                       BaseBitmap* icon, Int32 disklevel)
{
  Registration r = NodeRegistration(PluginKind::Tag, id, name, info, alloc, description, disklevel);
  r.icon = CopyIcon(icon);
  return alloc && ReadDescriptionOf(r) && Add(std::move(r));
}

Bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                           CommandData* dat)
{
  // The host owns the command object from here on, whatever the outcome.
  std::shared_ptr<CommandData> owned = TakeOver(dat);
  Registration r;
  r.kind = PluginKind::Command;
  r.id = id;
  r.name = name.GetStd();
  r.info = info;
  r.icon = CopyIcon(icon);
  r.help = help.GetStd();
  r.command = owned;
  return owned && Add(std::move(r));
}

Bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* dat)
{
  std::shared_ptr<CustomGuiData> owned = TakeOver(dat);
  if (!owned)
    return false;
  Registration r;
  r.kind = PluginKind::CustomGui;
  r.id = owned->GetId();
  r.name = name.GetStd();
  r.info = info;
  r.gui = owned;
  if (const Char* sym = owned->GetResourceSym())
    r.description = sym;
  return Add(std::move(r));
}

Bool InstallLibrary(Int32 id, C4DLibrary* lib, Int32 version, Int32 size)
{
  if (!lib || size <= 0)
    return false;
  lib->version = version;
  lib->size = size;
  Registration r;
  r.kind = PluginKind::Library;
  r.id = id;
  r.library = lib;
  r.libraryVersion = version;
  return Add(std::move(r));
}

namespace
{
void* DefaultGetGuiData(void*) { return nullptr; }
Bool DefaultSetGuiData(void*, void*) { return false; }
}  // namespace

void FillBaseCustomGui(BaseCustomGuiLib& lib)
{
  lib.GetGuiData = DefaultGetGuiData;
  lib.SetGuiData = DefaultSetGuiData;
}
