// Library record of a custom GUI plug-in.
#pragma once

#include "c4d_plugin.h"

struct BaseCustomGuiLib : public C4DLibrary
{
  // Standard entries the host fills in; a GUI module installs the record with InstallLibrary.
  void* (*GetGuiData)(void* gui) = nullptr;
  Bool (*SetGuiData)(void* gui, void* data) = nullptr;
};

void FillBaseCustomGui(BaseCustomGuiLib& lib);
