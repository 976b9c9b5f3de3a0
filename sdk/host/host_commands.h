// Host-side running of registered commands, as the host's menu does.
#pragma once

#include "c4d_basedocument.h"

namespace hostrt
{
// What running a command came to.
enum class CommandResult
{
  True,       // the command answered true
  False,      // the command answered false
  NotFound,   // no command is registered under the ID (or it has no command object)
  NoSubmenu,  // a submenu entry was asked for, but the command has no submenu
};

// The ID under which a submenu holds its title; every other ID of the menu is an entry that can be chosen.
constexpr Int32 kSubmenuTitle = 1;

// Chooses the command's menu entry: its Execute with doc.
CommandResult ExecuteCommand(Int32 id, BaseDocument* doc);
// Opens the command's submenu: its GetSubContainer with doc. The menu (the container under id 0 of what the
// command filled) goes into menu. NoSubmenu when the command has none.
CommandResult GetCommandSubmenu(Int32 id, BaseDocument* doc, BaseContainer* menu);
// Chooses entry subid of the command's submenu: the submenu is asked for first, as the menu shows it before
// an entry can be chosen, then ExecuteSubID with doc.
CommandResult ExecuteSubCommand(Int32 id, BaseDocument* doc, Int32 subid);
}  // namespace hostrt
