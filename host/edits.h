// Edits as a user makes them in the attribute view, shared by render, scene and describe: writing a
// parameter, pressing a button, answering message boxes, evaluating the document.
#pragma once

#include <string>
#include <vector>

#include "c4d_basedocument.h"
#include "c4d_general.h"

namespace CLI
{
class App;
class Option;
}  // namespace CLI

namespace pantorhost
{
// The nodes a command line can name: "tag" (the first camera tag), "effect" (the first Pantor360Cam
// render effect of the active render settings), "render" (the active render settings) or "camera" (the
// render view's camera, else the first camera of the tree).
bool IsNodeName(const std::string& node);
BaseList2D* FindNode(BaseDocument* doc, const std::string& node);
// Why a node cannot be found: "the scene has no tag of type 1035138", ...
std::string MissingNode(const std::string& node);

enum class EditKind
{
  Set,       // NODE.ID=VALUE
  Press,     // NODE.ID
  Evaluate,  // the document's expressions
};

// One edit, parsed.
struct Edit
{
  EditKind kind = EditKind::Set;
  std::string node;
  Int32 id = 0;
  GeData value;              // Set
  bool wholeNumber = false;  // Set: VALUE was written as a whole number (may become a Float)
  bool text = false;         // Set: VALUE was written in double quotes (may become a Filename)
};

// Parses "NODE.ID=VALUE"; false with a one-line reason that names the option.
bool ParseSet(const std::string& text, Edit* edit, std::string* why);
// Parses "NODE.ID"; false with a one-line reason.
bool ParsePress(const std::string& text, Edit* edit, std::string* why);

// How an edit ended: done, refused (a value the node's description does not allow: the command line's
// fault) or failed (the document or the node could not do it).
enum class EditResult
{
  Done,
  Refused,
  Failed,
};

// Applies one edit to the document as the attribute view would: Set checked against the node's
// description (type, choices, minimum and maximum; an ID it does not name is refused) and written in the
// element's type through the parameter interface with the user-interaction flag (so that the node reacts),
// Press as a description command, Evaluate through ExecutePasses. A one-line reason unless done.
EditResult ApplyEdit(BaseDocument* doc, const Edit& edit, std::string* why);

// The edit options of a subcommand: --set, --press, --answer and --evaluate.
struct EditOptions
{
  std::vector<std::string> sets, presses, answers;
  bool evaluate = false;
  CLI::Option* setOption = nullptr;
  CLI::Option* pressOption = nullptr;
  CLI::Option* evaluateOption = nullptr;
};
// Adds the four edit options to a subcommand (scene, describe). Each --set and --press takes exactly one
// value, so that a following positional argument stays one.
void AddEditOptions(CLI::App* command, EditOptions* options);

// A parsed command line's edits in the order they were given, and the answers for message boxes.
struct EditScript
{
  std::vector<Edit> edits;
  std::vector<GEMB_R> answers;
};
// Reads the edits of a parsed subcommand in command-line order; false with a one-line reason for an
// edit that does not parse.
bool ReadEditScript(const CLI::App& command, const EditOptions& options, EditScript* script, std::string* why);

// The --set edits alone (render, viewport): CheckSetOptions parses them (false: a usage error with a one-line
// reason), ApplySetOptions writes them in order (a one-line reason unless done).
bool CheckSetOptions(const std::vector<std::string>& sets, std::string* why);
EditResult ApplySetOptions(BaseDocument* doc, const std::vector<std::string>& sets, std::string* why);

// Runs a script: queues the answers, applies the edits in order, and fails when a message box question
// found no answer. A one-line reason unless done.
EditResult RunEditScript(BaseDocument* doc, const EditScript& script, std::string* why);
}  // namespace pantorhost
