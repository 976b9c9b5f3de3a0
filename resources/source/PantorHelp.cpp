// Help commands: the manual, the examples submenu and their registration.
#include "PantorHelp.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "pantor_ids.h"
#include "pantor_log.h"
#include "registration.h"
#include "text_format.h"

namespace
{
// Submenu entry ids.
enum : Int32
{
  MENU_TITLE = 1,
  MENU_FIRST_EXAMPLE = 1000,
  MENU_NO_EXAMPLES = 9999,
};

// Storage from the host's allocator, where the plug-in's memory comes from; an allocation the host refuses
// throws std::bad_alloc.
template <typename T>
struct HostAllocator
{
  using value_type = T;
  HostAllocator() = default;
  template <typename U>
  HostAllocator(const HostAllocator<U>&) noexcept
  {
  }
  T* allocate(std::size_t n)
  {
    if (n > std::size_t(std::numeric_limits<Int>::max()) / sizeof(T))
      throw std::bad_alloc();
    if (void* p = NewMemClear(Int(n * sizeof(T))))
      return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { DeleteMem(static_cast<void*>(p)); }
  friend bool operator==(const HostAllocator&, const HostAllocator&) { return true; }
};
using NameList = std::vector<String, HostAllocator<String>>;

// Every entry name of folder, files and sub-folders alike; none when the walker cannot be made, and none when
// the list cannot grow: the walk stops there and the menu offers no example, as for an empty folder.
NameList FolderEntries(const Filename& folder)
{
  NameList names;
  BrowseFiles* walk = BrowseFiles::Alloc();
  if (!walk)
    return names;
  walk->Init(folder, 0);
  try
  {
    while (walk->GetNext())
      names.push_back(walk->GetFilename().GetString());
  }
  catch (const std::bad_alloc&)
  {
    NameList().swap(names);
  }
  BrowseFiles::Free(walk);
  return names;
}
}  // namespace

Bool PantorManualCommand::Execute(BaseDocument*)
{
  const Filename path = GeGetPluginPath() + Filename("/Manual.pdf");
  // Whether the system could open it is not the command's concern.
  OpenWithDefaultApplication(StringToStd(path.GetString()).c_str(), "");
  return true;
}

Bool PantorExamplesCommand::Execute(BaseDocument*)
{
  return true;
}

Bool PantorExamplesCommand::GetSubContainer(BaseDocument*, BaseContainer& submenu)
{
  BaseContainer menu;
  menu.SetString(MENU_TITLE, String("Examples"));
  const Filename folder = GeGetPluginPath() + Filename("/Examples");
  examples.clear();

  NameList names = FolderEntries(folder);
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    return a.Compare(b, STRINGCOMPARISON::UNICODE_NUMBERS) < 0;
  });

  if (names.empty())
    menu.SetString(MENU_NO_EXAMPLES, String("No Examples found"));
  Int32 id = MENU_FIRST_EXAMPLE;
  for (const String& name : names)
  {
    // "&i<command id>" puts the examples command's icon beside the entry.
    menu.SetString(id, name + String("&i") + String::IntToString(ID_PANTOR_EXAMPLES));
    examples[id] = folder + Filename(name);
    ++id;
  }

  submenu.SetData(0, GeData(menu));
  return true;
}

Bool PantorExamplesCommand::ExecuteSubID(BaseDocument*, Int32 subid)
{
  const auto entry = examples.find(subid);
  if (entry == examples.end())
    return true;  // the title, "No Examples found" or an id from no menu
  BaseDocument* loaded = LoadDocument(entry->second, SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS, nullptr, nullptr);
  if (!loaded)
  {
    PluginLog("Error loading example [%s]", StringToStd(entry->second.GetString()).c_str());
    return false;
  }
  InsertBaseDocument(loaded);
  SetActiveDocument(loaded);
  EventAdd(EVENT::NONE);
  return true;
}

Bool RegisterPantorManualCommand()
{
  return RegisterCommand<PantorManualCommand>(ID_PANTOR_MANUAL, IDS_MANUAL, "help.tif");
}

Bool RegisterPantorExamplesCommand()
{
  return RegisterCommand<PantorExamplesCommand>(ID_PANTOR_EXAMPLES, IDS_EXAMPLES, "c4dapp.tif");
}
