// String tables of plug-in resource folders: res/strings.json, {"strings": {"<id>": "<text>", ...}}.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "../module/module_bridge.h"

namespace
{
using StringTable = std::map<Int32, std::string>;
}

extern "C"
{
void* hostrt_LoadStringTable(const char* pluginFolder)
{
  const std::filesystem::path file = std::filesystem::path(pluginFolder ? pluginFolder : "") / "res" / "strings.json";
  std::ifstream in(file);
  if (!in)
    return nullptr;
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("strings") || !doc["strings"].is_object())
    return nullptr;
  auto table = std::make_unique<StringTable>();
  for (const auto& [key, value] : doc["strings"].items())
  {
    if (!value.is_string())
      return nullptr;
    try
    {
      size_t used = 0;
      const long id = std::stol(key, &used);
      if (used != key.size())
        return nullptr;
      (*table)[Int32(id)] = value.get<std::string>();
    }
    catch (const std::exception&)
    {
      return nullptr;
    }
  }
  return table.release();
}

void hostrt_FreeStringTable(void* table)
{
  delete static_cast<StringTable*>(table);
}

const char* hostrt_LookupString(const void* table, Int32 id)
{
  const auto* t = static_cast<const StringTable*>(table);
  const auto it = t->find(id);
  return it == t->end() ? nullptr : it->second.c_str();
}
}
