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

// Reads a JSON file from outside into out: a regular file, nested at most kMaxJsonNesting levels deep.
template <typename Json>
JsonRead ReadJsonFile(const std::string& path, Json* out, std::string* why);

extern template JsonRead ReadJsonFile(const std::string&, nlohmann::json*, std::string*);
extern template JsonRead ReadJsonFile(const std::string&, nlohmann::ordered_json*, std::string*);
}  // namespace hostrt
