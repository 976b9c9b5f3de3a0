// Loading plug-in folders the way the host does: dlopen, then c4d_main with start, messages and end.
#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "../module/module_bridge.h"
#include "host_plugins.h"
#include "regular_file.h"
#include "runtime_state.h"

namespace fs = std::filesystem;

namespace hostrt
{
namespace
{
std::vector<std::unique_ptr<LoadedModule>> g_modules;
LoadedModule* g_current = nullptr;
LoadedModule* g_loading = nullptr;  // receives the declaration a module makes while it loads

Int32 CallMain(LoadedModule& m, Int32 action, void* p1 = nullptr, void* p2 = nullptr)
{
  LoadedModule* previous = g_current;
  g_current = &m;
  const Int32 result = m.main(action, p1, p2, nullptr);
  g_current = previous;
  return result;
}

// The module file of a plug-in folder: <folder>/<folder name>.so, else the only .so inside.
fs::path FindModuleFile(const fs::path& folder)
{
  const fs::path named = folder / (folder.filename().string() + ".so");
  if (fs::is_regular_file(named))
    return named;
  fs::path found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".so")
    {
      if (!found.empty())
        return {};
      found = entry.path();
    }
  return found;
}

// Checks that file is a whole ELF shared object of this host's class before the dynamic loader maps it: a
// truncated module would be mapped and then fault (SIGBUS) when a page beyond its end is touched. The file is
// opened first, so that one that cannot be read is refused in the system's words. False with the reason.
bool CheckModuleFile(const fs::path& file, std::string* why)
{
  const hostrt::ReadFile opened = hostrt::OpenRegularFile(file.string(), why);
  if (!opened)
    return false;
  const int fd = ::fileno(opened.get());
  struct stat info{};
  if (::fstat(fd, &info) != 0)
  {
    *why = std::strerror(errno);
    return false;
  }
  const std::uint64_t size = std::uint64_t(info.st_size);
  // Reads count bytes at offset, all or nothing.
  auto readAt = [fd](void* to, size_t count, std::uint64_t offset) {
    return ::pread(fd, to, count, off_t(offset)) == ssize_t(count);
  };
  Elf64_Ehdr header{};
  if (size < sizeof(header) || !readAt(&header, sizeof(header), 0))
  {
    *why = "too short for an ELF header (" + std::to_string(size) + " bytes)";
    return false;
  }
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_type != ET_DYN)
  {
    *why = "not a 64-bit ELF shared object";
    return false;
  }
  // The header tables and every loaded segment must lie within the file.
  auto within = [size](std::uint64_t offset, std::uint64_t count, std::uint64_t entry) {
    return offset <= size && count <= (size - offset) / std::max<std::uint64_t>(entry, 1);
  };
  bool whole = header.e_phentsize == sizeof(Elf64_Phdr) && within(header.e_phoff, header.e_phnum, header.e_phentsize) &&
               (header.e_shnum == 0 || within(header.e_shoff, header.e_shnum, header.e_shentsize));
  for (std::uint16_t i = 0; whole && i < header.e_phnum; ++i)
  {
    Elf64_Phdr segment{};
    whole = readAt(&segment, sizeof(segment), header.e_phoff + std::uint64_t(i) * header.e_phentsize) &&
            (segment.p_type != PT_LOAD || within(segment.p_offset, segment.p_filesz, 1));
  }
  if (!whole)
  {
    *why = "truncated ELF file (" + std::to_string(size) + " bytes)";
    return false;
  }
  return true;
}

// Opens the module and resolves its entry; the module is not started yet.
LoadedModule* Open(const std::string& folderText, std::string* error)
{
  fs::path folder = fs::path(folderText);
  while (folder.has_filename() == false && folder.has_parent_path() && folder != folder.root_path())
    folder = folder.parent_path();
  if (!fs::is_directory(folder))
  {
    if (error)
      *error = "not a plug-in folder: " + folderText;
    return nullptr;
  }
  const fs::path file = FindModuleFile(folder);
  if (file.empty())
  {
    if (error)
      *error = "no plug-in module in " + folder.string();
    return nullptr;
  }
  if (std::string why; !CheckModuleFile(file, &why))
  {
    if (error)
      *error = "cannot load " + fs::absolute(file).lexically_normal().string() + ": " + why;
    return nullptr;
  }
  auto module = std::make_unique<LoadedModule>();
  module->folder = fs::absolute(folder).lexically_normal().string();
  module->file = fs::absolute(file).lexically_normal().string();
  g_loading = module.get();
  module->handle = dlopen(module->file.c_str(), RTLD_NOW | RTLD_LOCAL);
  g_loading = nullptr;
  if (!module->handle)
  {
    if (error)
      *error = std::string("cannot load ") + module->file + ": " + dlerror();
    return nullptr;
  }
  module->main = reinterpret_cast<Int32 (*)(Int32, void*, void*, void*)>(dlsym(module->handle, "c4d_main"));
  if (!module->main)
  {
    if (error)
      *error = "no c4d_main in " + module->file;
    dlclose(module->handle);
    return nullptr;
  }
  CallMain(*module, C4DMAIN_INIT_PATH, const_cast<char*>(module->folder.c_str()));
  Int32 priority = 0;
  if (SendPluginMessage(*module, C4DMSG_PRIORITY, &priority))
    module->priority = priority;
  g_modules.push_back(std::move(module));
  return g_modules.back().get();
}

// A module whose resource failed is not started: its registrations would have no names.
void Start(LoadedModule& m)
{
  m.resourceError.clear();
  m.startError.clear();
  (void)TakeStringTableError();
  m.resourceOk = SendPluginMessage(m, C4DPL_INIT_SYS, nullptr);
  if (!m.resourceOk)
    m.resourceError = TakeStringTableError();
  // A registration whose description could not be read fails the start, whatever the plug-in answers.
  m.started = m.resourceOk && CallMain(m, C4DMAIN_START) != 0 && m.startError.empty();
}
}  // namespace

LoadedModule* CurrentModule()
{
  return g_current;
}

void SetCurrentModule(LoadedModule* module)
{
  g_current = module;
}

bool SendPluginMessage(LoadedModule& module, Int32 id, void* data)
{
  return CallMain(module, C4DMAIN_MESSAGE, reinterpret_cast<void*>(Int(id)), data) != 0;
}

LoadedModule* LoadPluginFolder(const std::string& folder, std::string* error)
{
  LoadedModule* m = Open(folder, error);
  if (m)
    Start(*m);
  return m;
}

std::vector<LoadedModule*> LoadPluginFolders(const std::vector<std::string>& folders, std::string* error)
{
  std::vector<LoadedModule*> opened;
  for (const std::string& folder : folders)
  {
    LoadedModule* m = Open(folder, error);
    if (!m)
      return opened;
    opened.push_back(m);
  }
  // Lower priorities start first; equal ones keep the given order.
  std::stable_sort(opened.begin(), opened.end(),
                   [](const LoadedModule* a, const LoadedModule* b) { return a->priority < b->priority; });
  for (LoadedModule* m : opened)
    Start(*m);
  return opened;
}

void RestartModule(LoadedModule& module)
{
  FreeAllDocuments();
  CallMain(module, C4DMAIN_END);
  DropRegistrationsOf(&module);
  Start(module);
}

const std::vector<std::unique_ptr<LoadedModule>>& LoadedModules()
{
  return g_modules;
}

void UnloadAll()
{
  // Documents hold plug-in node data whose code lives in the modules.
  FreeAllDocuments();
  while (!g_modules.empty())
  {
    LoadedModule& m = *g_modules.back();
    CallMain(m, C4DMAIN_END);
    DropRegistrationsOf(&m);
    dlclose(m.handle);
    g_modules.pop_back();
  }
}
}  // namespace hostrt

extern "C"
{
void hostrt_DeclareModule(const char* identity, const char* const* frameworks, Int32 count)
{
  hostrt::LoadedModule* m = hostrt::g_loading;
  if (!m)
    return;
  m->identity = identity ? identity : "";
  m->frameworks.assign(frameworks, frameworks + (count > 0 ? count : 0));
}

void hostrt_UndeclareModule(const char*)
{
  // The declaration lives in the module record, which the host drops when it closes the module.
}
}
