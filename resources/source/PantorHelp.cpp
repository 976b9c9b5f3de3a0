// Help commands: the manual, the examples submenu and their registration.
#include "PantorHelp.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <utility>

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

// The entry names of a folder walk, in the host's memory: Append answers false, and keeps the list as it
// was, when the list cannot grow.
class NameList
{
public:
  NameList() = default;
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;
  ~NameList() { Clear(); }

  Bool Append(const String& name)
  {
    if (_count == _capacity && !Grow())
      return false;
    new (_names + _count) String(name);
    ++_count;
    return true;
  }
  void Clear()
  {
    for (Int i = 0; i < _count; ++i)
      _names[i].~String();
    DeleteMem(_names);
    _count = _capacity = 0;
  }
  String* begin() const { return _names; }
  String* end() const { return _names + _count; }
  Bool IsEmpty() const { return _count == 0; }

private:
  // Moves the names into a block twice as large.
  Bool Grow()
  {
    const Int capacity = _capacity == 0 ? 4 : _capacity * 2;
    if (capacity > std::numeric_limits<Int>::max() / Int(sizeof(String)))
      return false;
    auto* names = static_cast<String*>(NewMemClear(capacity * Int(sizeof(String))));
    if (!names)
      return false;
    for (Int i = 0; i < _count; ++i)
    {
      new (names + i) String(std::move(_names[i]));
      _names[i].~String();
    }
    DeleteMem(_names);
    _names = names;
    _capacity = capacity;
    return true;
  }

  String* _names = nullptr;
  Int _count = 0;
  Int _capacity = 0;
};

// Collects every entry name of folder, files and sub-folders alike, into names; none when the walker cannot
// be made, and none when the list cannot grow: the walk stops there and the menu offers no example, as for
// an empty folder.
void CollectFolderEntries(const Filename& folder, NameList& names)
{
  BrowseFiles* walk = BrowseFiles::Alloc();
  if (!walk)
    return;
  walk->Init(folder, 0);
  while (walk->GetNext())
  {
    if (!names.Append(walk->GetFilename().GetString()))
    {
      names.Clear();
      break;
    }
  }
  BrowseFiles::Free(walk);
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

  NameList names;
  CollectFolderEntries(folder, names);
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    return a.Compare(b, STRINGCOMPARISON::UNICODE_NUMBERS) < 0;
  });

  if (names.IsEmpty())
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
