// Host-side plug-in management: loading module folders and the registry of what they registered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "c4d_bitmap.h"
#include "c4d_customgui.h"
#include "c4d_description.h"
#include "c4d_nodedata.h"
#include "c4d_plugin.h"

namespace hostrt
{
struct LoadedModule;

enum class PluginKind
{
  VideoPost,
  Tag,
  Command,
  CustomGui,
  Library,
};

const char* PluginKindName(PluginKind kind);

struct Registration
{
  PluginKind kind = PluginKind::Command;
  Int32 id = 0;
  std::string name;
  Int32 info = 0;
  std::string description;                 // description resource name (nodes)
  // The description's elements as read when the module registered the node (null for the host's own)
  std::shared_ptr<const std::vector<Description::Element>> elements;
  std::string help;                        // help text (commands)
  Int32 disklevel = 0;
  Int32 priority = 0;
  std::shared_ptr<BaseBitmap> icon;         // the host's own copy
  DataAllocator* alloc = nullptr;          // nodes
  std::shared_ptr<CommandData> command;    // commands, owned by the host
  std::shared_ptr<CustomGuiData> gui;      // custom GUIs, owned by the host
  C4DLibrary* library = nullptr;           // libraries, owned by the module
  Int32 libraryVersion = 0;
  LoadedModule* module = nullptr;          // the module that registered it
};

struct LoadedModule
{
  std::string folder;                   // the plug-in folder
  std::string file;                     // the module file inside it
  std::string identity;                 // declared while loading
  std::vector<std::string> frameworks;  // declared while loading
  Int32 priority = 0;                   // answer to the priority query
  bool resourceOk = false;              // answer to the system-init message
  std::string resourceError;            // why the string resource failed, in the reader's words
  bool started = false;                 // answer of PluginStart, false too when startError is set
  std::string startError;               // why the host failed the start (a description that cannot be read)
  void* handle = nullptr;
  Int32 (*main)(Int32, void*, void*, void*) = nullptr;
};

// The registration whose name, description name or decimal ID equals name fails from now on.
void SetFailingRegistration(const std::string& name);

// Everything registered so far, in registration order.
const std::vector<Registration>& Registrations();
const Registration* FindRegistration(PluginKind kind, Int32 id);

// Loads a plug-in folder: opens its module, asks its priority, initialises its resource and starts it.
// Returns null with a reason when the folder holds no loadable module.
LoadedModule* LoadPluginFolder(const std::string& folder, std::string* error);
// Loads several folders, in the order of their modules' priorities (lowest first).
std::vector<LoadedModule*> LoadPluginFolders(const std::vector<std::string>& folders, std::string* error);
const std::vector<std::unique_ptr<LoadedModule>>& LoadedModules();
// Sends a plug-in message to a module; answers its result.
bool SendPluginMessage(LoadedModule& module, Int32 id, void* data);
// Frees every document, ends the module (PluginEnd), drops its registrations and starts it again from the files
// of its folder (string resource, registrations and their descriptions) without closing it: how the fuzzing of the
// resource files reads them as a start does, since a module closed and opened again loses its coverage counters.
void RestartModule(LoadedModule& module);
// Ends every module (PluginEnd), drops its registrations and closes it.
void UnloadAll();
// Drops the registrations made outside any module (by the host itself or by a test).
void DropUnmoduledRegistrations();

// Runs f with module as the calling module (plug-in paths, registrations).
LoadedModule* CurrentModule();
}  // namespace hostrt
