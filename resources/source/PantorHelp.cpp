// Help commands: registration.
#include "PantorHelp.h"

#include "pantor_ids.h"
#include "registration.h"

namespace
{
// Registers a help command; a command object that cannot be allocated fails the registration.
template <typename Command>
Bool RegisterHelp(Int32 id, Int32 nameId, const char* iconFile)
{
  AutoBitmap icon(iconFile, 1.0);
  Command* command = NewObjClear<Command>();
  if (!command)
    return false;
  return RegisterCommandPlugin(id, GeLoadString(nameId), 0, icon, GeLoadString(nameId), command);
}
}  // namespace

Bool RegisterPantorManualCommand()
{
  return RegisterHelp<PantorManualCommand>(ID_PANTOR_MANUAL, IDS_MANUAL, "help.tif");
}

Bool RegisterPantorExamplesCommand()
{
  return RegisterHelp<PantorExamplesCommand>(ID_PANTOR_EXAMPLES, IDS_EXAMPLES, "c4dapp.tif");
}
