// The help commands: the user manual and the examples submenu.
#pragma once

#include <map>

#include "c4d.h"

class PantorManualCommand : public CommandData
{
};

class PantorExamplesCommand : public CommandData
{
private:
  std::map<Int32, Filename> examples;  // menu entry id -> scene file
};
