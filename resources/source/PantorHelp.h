// The help commands: the user manual and the examples submenu.
#pragma once

#include <map>

#include "c4d.h"

class PantorManualCommand : public CommandData
{
public:
  // Opens "Manual.pdf" in the plug-in's folder with the system's application for PDF files.
  Bool Execute(BaseDocument* doc) override;
};

class PantorExamplesCommand : public CommandData
{
public:
  // The command's own entry only carries the submenu.
  Bool Execute(BaseDocument* doc) override;
  // Loads the example behind a submenu entry as a new, active document.
  Bool ExecuteSubID(BaseDocument* doc, Int32 subid) override;
  // The submenu: the entries of the "Examples" folder, sorted by name with numbers compared by value.
  Bool GetSubContainer(BaseDocument* doc, BaseContainer& submenu) override;

private:
  std::map<Int32, Filename> examples;  // menu entry id -> scene file
};
