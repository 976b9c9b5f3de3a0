// Running registered commands as the host's menu does.
#include "host_commands.h"
#include "host_plugins.h"

namespace
{
CommandData* Command(Int32 id)
{
  const hostrt::Registration* reg = hostrt::FindRegistration(hostrt::PluginKind::Command, id);
  // Null when no command registration has this id; the registration keeps ownership of the
  // CommandData.
  return reg ? reg->command.get() : nullptr;
}

hostrt::CommandResult Answer(Bool ok)
{
  return ok ? hostrt::CommandResult::True : hostrt::CommandResult::False;
}
}  // namespace

namespace hostrt
{
CommandResult ExecuteCommand(Int32 id, BaseDocument* doc)
{
  CommandData* command = Command(id);
  return command ? Answer(command->Execute(doc)) : CommandResult::NotFound;
}

CommandResult GetCommandSubmenu(Int32 id, BaseDocument* doc, BaseContainer* menu)
{
  CommandData* command = Command(id);
  if (!command)
    return CommandResult::NotFound;
  BaseContainer submenu;
  // A command whose GetSubContainer returns false yields NoSubmenu, not False.
  if (!command->GetSubContainer(doc, submenu))
    return CommandResult::NoSubmenu;
  // Only the sub-container at id 0 is handed back; a null menu just checks that a submenu exists.
  if (menu)
    *menu = submenu.GetContainer(0);
  return CommandResult::True;
}

CommandResult ExecuteSubCommand(Int32 id, BaseDocument* doc, Int32 subid)
{
  // Asking for the submenu first turns an unknown id into NotFound, so Command(id) below is never
  // null.
  const CommandResult shown = GetCommandSubmenu(id, doc, nullptr);
  if (shown != CommandResult::True)
    return shown;
  return Answer(Command(id)->ExecuteSubID(doc, subid));
}
}  // namespace hostrt
