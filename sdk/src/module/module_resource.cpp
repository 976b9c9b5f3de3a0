// The module's string resource, read through the host from the module's "res" folder.
#include "c4d_general.h"
#include "module_bridge.h"

GeResource g_resource;

GeResource::~GeResource()
{
  hostrt_FreeStringTable(_table);
}

Bool GeResource::Init()
{
  return Init(GeGetPluginPath());
}

Bool GeResource::Init(const Filename& pluginFolder)
{
  void* table = hostrt_LoadStringTable(pluginFolder.GetStd().c_str());
  if (!table)
    return false;
  hostrt_FreeStringTable(_table);
  _table = table;
  return true;
}

String GeResource::LoadString(Int32 id) const
{
  const char* s = _table ? hostrt_LookupString(_table, id) : nullptr;
  return String(s ? s : "");
}

String GeLoadString(Int32 id)
{
  return g_resource.LoadString(id);
}
