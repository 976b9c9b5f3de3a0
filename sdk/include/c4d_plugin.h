// Plug-in entry points, module dispatch and registration with the host.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_general.h"

class BaseBitmap;
class NodeData;
class CommandData;
class CustomGuiData;

// Entry functions that every plug-in module defines.
Bool PluginStart();
void PluginEnd();
Bool PluginMessage(Int32 id, void* data);

// Plug-in messages that PluginMessage receives.
enum : Int32
{
  C4DMSG_PRIORITY = 0,  // data points to an Int32 that receives the load priority
  C4DPL_INIT_SYS = 1,   // initialise the module's resources
};

// Actions of the exported dispatcher c4d_main(action, p1, p2, p3).
enum : Int32
{
  C4DMAIN_INIT_PATH = 1,  // p1: const char* folder of the module
  C4DMAIN_START = 2,      // result: PluginStart()
  C4DMAIN_MESSAGE = 3,    // p1: message id (as an integer), p2: data; result: PluginMessage()
  C4DMAIN_END = 4,        // PluginEnd()
};

// Allocation callback of a node plug-in: makes the node's data object, or null.
using DataAllocator = NodeData*();

enum : Int32
{
  TAG_VISIBLE = 1,
  TAG_MULTIPLE = 2,
  TAG_EXPRESSION = 8,
  PLUGINFLAG_VIDEOPOST_MULTIPASS = 32,
  CUSTOMGUI_SUPPORTSLAYOUT = 2,
};

Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                             const String& description, Int32 disklevel, Int32 priority);
Bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc, const String& description,
                       BaseBitmap* icon, Int32 disklevel);
// The host takes over the command object, also when the registration fails.
Bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                           CommandData* dat);
Bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* dat);

// Function table of a library that a module installs for the host.
struct C4DLibrary
{
  Int32 version = 0;
  Int32 size = 0;
};

Bool InstallLibrary(Int32 id, C4DLibrary* lib, Int32 version, Int32 size);
