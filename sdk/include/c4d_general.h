// Console, plug-in paths and the plug-in's string resource.
#pragma once

#include "c4d_string.h"

// Writes one line to the host console.
void GePrint(const String& line);

// The folder of the calling plug-in module, and its "res" folder.
Filename GeGetPluginPath();
Filename GeGetPluginResourcePath();

// The plug-in's string and description resource, read from its "res" folder.
class GeResource
{
public:
  GeResource() = default;
  GeResource(const GeResource&) = delete;
  GeResource& operator=(const GeResource&) = delete;
  ~GeResource();

  // Loads the resource of the calling module's folder; false when it is missing or malformed.
  Bool Init();
  Bool Init(const Filename& pluginFolder);
  // The string of an ID, or an empty string.
  String LoadString(Int32 id) const;
  Bool IsInitialized() const { return _table != nullptr; }

private:
  void* _table = nullptr;  // host-side string table
};

// The module's one resource object.
extern GeResource g_resource;

// The string of the module's resource with the given ID, empty when there is none.
String GeLoadString(Int32 id);
