// What the subcommands that work on one document share: where the document comes from (a scene file or a
// built-in demo) and how a subcommand stops with a reason.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "c4d_basedocument.h"
#include "commands.h"
#include "host_files.h"

namespace pantorhost
{
// Checks, before anything is loaded, that command got exactly one of a scene file and a demo name, and that
// the demo exists; false with a one-line reason (a usage error).
bool CheckDocumentSource(const std::string& command, const std::string& scene, const std::string& demo,
                         std::string* why);

// Loads the plug-ins (console lines kept, not echoed; the start-up lines dropped), starts the host with an
// empty document list and opens the scene file or builds the demo, which becomes the active document. Null
// with a one-line reason.
BaseDocument* OpenDocument(const PluginOptions& plugins, const std::string& scene, const std::string& demo,
                           std::string* error);

// The folder a command's files go into, made where it is missing and held with a shared lock while the
// command runs. A command that does not keep it (it failed) removes the folders it made while they are
// still empty, but only those no other run holds (it must lock them alone), so that a run never removes the
// folder another run writes into. Declared before the command's ReplacementSet, so that the temporaries are
// gone before the folders are removed.
class OutputFolder
{
public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // Makes the folder and locks it; a folder another run removed before it was locked is made again.
  // False with "cannot make the folder F: <reason>".
  bool Hold(const std::filesystem::path& folder, std::string* why);
  // Holds the folder an output file goes into (none for a bare file name), as Hold.
  bool HoldFolderOf(const std::string& file, std::string* why);
  // The command succeeded: the folders stay.
  void Keep() { _kept = true; }
  // Keeps the folders when the exit code is kExitOk; answers the code.
  int KeepIf(int code)
  {
    _kept = _kept || code == kExitOk;
    return code;
  }

private:
  void NoteMissing(const std::filesystem::path& folder);
  bool Lock(const std::filesystem::path& folder, std::string* why);

  std::vector<std::filesystem::path> _made;  // the deepest first
  int _held = -1;
  bool _kept = false;
};

// The end of a subcommand that prints and writes files: its files are prepared in the set, then standard
// output is flushed and checked, and only then are the files renamed into place. kExitOk, or kExitFailure
// with the reason; a standard output that failed leaves every file as it was.
int CommitOutputs(hostrt::ReplacementSet* files);

// Every reason the host program gives, fatal or not, is one line on standard error: "pantorhost: reason".
void PrintReason(const std::string& reason);
// Prints the reason and answers code. The plug-ins are unloaded once the subcommand has returned, after
// everything it made of them (views, pictures, documents) is gone.
int Stop(int code, const std::string& reason);

// The exit code of edits that did not end as done: a refused value is the command line's fault.
inline int EditExit(EditResult result)
{
  return result == EditResult::Refused ? kExitUsage : kExitFailure;
}
}  // namespace pantorhost
