// Opening the files that come from outside (scene files, descriptions, string tables, pictures) for reading.
// Only a regular file is opened: a FIFO would block its reader until some writer comes, a device such as
// /dev/zero never ends, a folder holds nothing to read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace hostrt
{
struct FileCloser
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using ReadFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading when it is a regular file (a FIFO is opened without waiting for its writer, then
// refused). Null with a one-line reason otherwise: the system's words, or "not a regular file"; error gets the
// system's error number (EISDIR for a folder, 0 for another file that is no regular file).
ReadFile OpenRegularFile(const std::string& path, std::string* why, int* error = nullptr);

// How deep lists and objects may nest in a JSON file from outside: far more than a file needs, few enough
// that reading, evaluating and printing what it holds stay within the stack.
constexpr size_t kMaxJsonNesting = 256;

enum class JsonRead
{
  Ok,
  CannotOpen,  // the file could not be opened: why holds the reason alone
  NotJson,     // why holds "not valid JSON: <the parser's words>" or "<place>: nested deeper than 256 levels"
};

// What a reader refuses beyond what the JSON parser does, each with its place:
// - Strict: an object that holds a key twice ("<place>: the key \"k\" appears twice"), which the parser would
//   take as its last value alone, and a text or key that holds a NUL character ("<place>: a text holds a NUL
//   character", "a key holds ..."), which the host's C strings would cut short.
enum class JsonChecks
{
  AsParsed,
  Strict,
};

// Reads a JSON file from outside into out: a regular file, nested at most kMaxJsonNesting levels deep.
template <typename Json>
JsonRead ReadJsonFile(const std::string& path, Json* out, std::string* why, JsonChecks checks = JsonChecks::AsParsed);

extern template JsonRead ReadJsonFile(const std::string&, nlohmann::json*, std::string*, JsonChecks);
extern template JsonRead ReadJsonFile(const std::string&, nlohmann::ordered_json*, std::string*, JsonChecks);
}  // namespace hostrt
