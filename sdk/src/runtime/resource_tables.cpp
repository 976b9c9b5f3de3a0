// String tables of plug-in resource folders: res/strings.json, {"strings": {"<id>": "<text>", ...}}.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../module/module_bridge.h"
#include "regular_file.h"
#include "runtime_state.h"
#include "whole_number_key.h"

namespace
{
using StringTable = std::map<Int32, std::string>;

// Modules load their tables on the thread that starts them; the reason is read back on that thread.
thread_local std::string g_stringTableError;

// Reads {"strings": {"<id>": "<text>", ...}}; null with a one-line reason.
StringTable* ReadStringTable(const std::filesystem::path& file, std::string* why)
{
  try
  {
    // Only a regular file, nested as deep as any JSON file from outside.
    nlohmann::json doc;
    if (hostrt::ReadJsonFile(file.string(), &doc, why) != hostrt::JsonRead::Ok)
      return nullptr;
    if (!doc.is_object() || !doc.contains("strings") || !doc["strings"].is_object())
    {
      *why = "expected {\"strings\": {\"<id>\": \"<text>\", ...}}";
      return nullptr;
    }
    auto table = std::make_unique<StringTable>();
    for (const auto& [key, value] : doc["strings"].items())
    {
      // Keys are whole numbers in Int32's range, values texts.
      Int32 id = 0;
      if (!hostrt::ParseWholeNumberKey(key, &id))
      {
        *why = "strings." + key + ": expected a whole number as the key";
        return nullptr;
      }
      if (!value.is_string())
      {
        *why = "strings." + key + ": expected a text";
        return nullptr;
      }
      (*table)[Int32(id)] = value.get<std::string>();
    }
    return table.release();
  }
  catch (const std::exception& e)
  {
    *why = e.what();
    return nullptr;
  }
}
}

namespace hostrt
{
std::string TakeStringTableError()
{
  return std::exchange(g_stringTableError, std::string());
}
}  // namespace hostrt

extern "C"
{
void* hostrt_LoadStringTable(const char* pluginFolder)
{
  const std::filesystem::path file = std::filesystem::path(pluginFolder ? pluginFolder : "") / "res" / "strings.json";
  std::string why;
  StringTable* table = ReadStringTable(file, &why);
  // The module's initialisation only learns that it failed; the host keeps the reason for the module's state.
  g_stringTableError = table ? std::string() : "cannot read string table " + file.string() + ": " + why;
  return table;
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
