// Edits as a user makes them: parameters written through the node, buttons pressed, questions answered,
// the document evaluated; in the order the command line gives them.
#include "edits.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>

#include "c4d_description.h"
#include "commands.h"
#include "document_source.h"
#include "host_attribute_view.h"
#include "host_documents.h"
#include "pantor_ids.h"
#include "host_messagebox.h"
#include "host_value_check.h"
#include "numbers.h"

namespace pantorhost
{
namespace
{
// Objects of a tree, depth first.
void ForEachObject(BaseObject* op, const std::function<void(BaseObject*)>& f)
{
  for (; op; op = op->GetNext())
  {
    f(op);
    ForEachObject(op->GetDown(), f);
  }
}

// "NODE.ID" at the start of text (up to end); false with a reason that names the option.
bool ParseTarget(const std::string& option, const std::string& text, size_t end, Edit* edit, std::string* why)
{
  const size_t dot = text.find('.');
  edit->node = text.substr(0, dot);
  if (!IsNodeName(edit->node))
  {
    *why = option + " " + Shown(text) + ": unknown node \"" + Shown(edit->node) + "\" (tag, effect, render or camera)";
    return false;
  }
  long long id = 0;
  if (!ParseInt(text.substr(dot + 1, end - dot - 1), &id) || id <= 0 || id > 0x7fffffff)
  {
    *why = option + " " + Shown(text) + ": the parameter ID must be a positive whole number";
    return false;
  }
  edit->id = Int32(id);
  return true;
}

std::string Name(const Edit& edit)
{
  const char* option = edit.kind == EditKind::Set ? "--set " : edit.kind == EditKind::Press ? "--press " : "--evaluate";
  return edit.kind == EditKind::Evaluate ? option : option + edit.node + "." + std::to_string(edit.id);
}

// Whether the view shows element id as a button a user can press: one that the view holds, of the button
// type, shown (neither it nor a group above it hidden) and enabled. False with the reason.
bool Pressable(const hostrt::AttributeView& view, Int32 id, std::string* why)
{
  const hostrt::ViewElement* button = hostrt::FindViewElement(view, id);
  if (!button)
  {
    *why = "no parameter " + std::to_string(id);
    return false;
  }
  auto label = [](const hostrt::ViewElement& e) {
    return std::to_string(e.id) + (e.name.empty() ? "" : " \"" + e.name + "\"");
  };
  if (button->dtype != DTYPE_BUTTON)
  {
    *why = label(*button) + " is a " + hostrt::DescriptionTypeName(button->dtype) + " element, not a button";
    return false;
  }
  // Up through the groups that hold it (as many steps as the view has elements at most).
  const hostrt::ViewElement* e = button;
  for (size_t step = 0; e && step <= view.elements.size(); ++step)
  {
    if (e->hidden)
    {
      *why = label(*button) + (e == button ? " is hidden" : " is in the hidden group " + label(*e));
      return false;
    }
    e = e->parent != 0 && e->parent != e->id ? hostrt::FindViewElement(view, e->parent) : nullptr;
  }
  if (!button->enabled)
  {
    *why = label(*button) + " is disabled";
    return false;
  }
  return true;
}

// One line of a message box text.
std::string OneLine(std::string text)
{
  for (char& c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text;
}
}  // namespace

bool IsNodeName(const std::string& node)
{
  return node == "tag" || node == "effect" || node == "render" || node == "camera";
}

BaseList2D* FindNode(BaseDocument* doc, const std::string& node)
{
  if (node == "render")
    return doc->GetActiveRenderData();
  if (node == "effect")
  {
    RenderData* rd = doc->GetActiveRenderData();
    for (BaseVideoPost* vp = rd ? rd->GetFirstVideoPost() : nullptr; vp; vp = vp->GetNext())
      if (vp->GetType() == ID_PANTOR360CAM)
        return vp;
    return nullptr;
  }
  BaseList2D* found = nullptr;
  if (node == "camera")
  {
    // The render camera: the render view's, else the first camera of the tree.
    if (BaseObject* cam = doc->GetRenderBaseDraw()->GetSceneCamera(doc))
      return cam;
    ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
      if (!found && op->GetType() == Ocamera)
        found = op;
    });
    return found;
  }
  if (node != "tag")
    return nullptr;
  ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    for (BaseTag* t = op->GetFirstTag(); t && !found; t = t->GetNext())
      if (t->GetType() == ID_PANTORTAG)
        found = t;
  });
  return found;
}

std::string MissingNode(const std::string& node)
{
  return "the scene has no " + node +
         (node == "tag"      ? " of type " + std::to_string(ID_PANTORTAG)
          : node == "effect" ? " of type " + std::to_string(ID_PANTOR360CAM)
                             : std::string());
}

bool ParseSet(const std::string& text, Edit* edit, std::string* why)
{
  edit->kind = EditKind::Set;
  const size_t dot = text.find('.'), eq = text.find('=');
  if (dot == std::string::npos || eq == std::string::npos || dot > eq)
  {
    *why = "--set " + Shown(text) + ": expected NODE.ID=VALUE";
    return false;
  }
  if (!ParseTarget("--set", text, eq, edit, why))
    return false;
  const std::string v = text.substr(eq + 1);
  long long i = 0;
  double f = 0.0;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
  {
    edit->value = GeData(String(v.substr(1, v.size() - 2)));
    edit->text = true;
  }
  else if (v == "true" || v == "false")
    edit->value = GeData(Bool(v == "true"));
  else if (ParseInt(v, &i) && i >= -2147483648LL && i <= 2147483647LL)
  {
    edit->value = GeData(Int32(i));
    edit->wholeNumber = true;
  }
  else if (ParseFloat(v, &f))
    edit->value = GeData(Float(f));
  else if (BaseTime t; ParseTime(v, &t))
    edit->value = GeData(t);
  else
  {
    // x,y,z
    double c[3];
    size_t start = 0;
    int n = 0;
    for (; n < 3; ++n)
    {
      const size_t end = n < 2 ? v.find(',', start) : v.size();
      if (end == std::string::npos || !ParseFloat(v.substr(start, end - start), &c[n]))
        break;
      start = end + 1;
    }
    if (n != 3)
    {
      *why = "--set " + Shown(text) +
             ": the value must be a whole number, a number, true, false, x,y,z, N/D (a time) or \"text\"";
      return false;
    }
    edit->value = GeData(Vector(c[0], c[1], c[2]));
  }
  return true;
}

bool ParsePress(const std::string& text, Edit* edit, std::string* why)
{
  edit->kind = EditKind::Press;
  if (text.find('.') == std::string::npos)
  {
    *why = "--press " + Shown(text) + ": expected NODE.ID";
    return false;
  }
  return ParseTarget("--press", text, text.size(), edit, why);
}

EditResult ApplyEdit(BaseDocument* doc, const Edit& edit, std::string* why)
{
  if (edit.kind == EditKind::Evaluate)
  {
    if (doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE))
      return EditResult::Done;
    *why = "--evaluate: an expression tag failed";
    return EditResult::Failed;
  }
  BaseList2D* node = FindNode(doc, edit.node);
  if (!node)
  {
    *why = Name(edit) + ": " + MissingNode(edit.node);
    return EditResult::Failed;
  }
  if (edit.kind == EditKind::Press)
  {
    // A button of the attribute view: the view is shown (built again, as the host's attribute manager
    // does after every change, so it shows what the node computes from its current values); only a button
    // it shows enabled can be pressed. The node gets the description command; a node that declines it
    // leaves things as they are.
    hostrt::AttributeView view;
    std::string refused;
    if (!hostrt::BuildAttributeView(node, &view, &refused))
    {
      *why = Name(edit) + ": " + refused;
      return EditResult::Failed;
    }
    if (!Pressable(view, edit.id, &refused))
    {
      *why = Name(edit) + ": " + refused;
      return EditResult::Refused;
    }
    DescriptionCommand command;
    command._descId = DescID(DescLevel(edit.id, DTYPE_BUTTON, 0));
    if (!node->Message(MSG_DESCRIPTION_COMMAND, &command))
      PrintReason(Name(edit) + ": the " + edit.node + " declined the command");
    return EditResult::Done;
  }
  // Checked and typed as the attribute view writes: only what the node's description allows, a whole
  // number as a Float for a real element, a text as a Filename for a filename element.
  GeData value = edit.value;
  std::string refused;
  const hostrt::ParameterRules rules(node->GetType());
  const hostrt::ParameterRule* rule = rules.Find(edit.id);
  const bool truth = edit.value.GetType() == DA_LONG && !edit.wholeNumber;  // true or false
  if (!rules.Check(edit.id, &value, false, &refused) || (truth && rule && rule->dtype != DTYPE_BOOL))
  {
    if (refused.empty())
      refused = std::to_string(edit.id) + " \"" + rule->name + "\" is no switch: true or false does not fit";
    *why = Name(edit) + ": " + refused;
    return EditResult::Refused;
  }
  // A node without a description: typed after what the node holds now.
  GeData current;
  if (!rules.Described() && edit.wholeNumber && node->GetParameter(DescID(edit.id), current, DESCFLAGS_GET::NONE) &&
      current.GetType() == DA_REAL)
    value = GeData(Float(edit.value.GetInt32()));
  if (!rules.Described() && edit.text && node->GetParameter(DescID(edit.id), current, DESCFLAGS_GET::NONE) &&
      current.GetType() == DA_FILENAME)
    value = GeData(Filename(edit.value.GetString()));
  if (!node->SetParameter(DescID(edit.id), value, DESCFLAGS_SET::USERINTERACTION))
  {
    *why = Name(edit) + ": the " + edit.node + " refused the value";
    return EditResult::Failed;
  }
  return EditResult::Done;
}

void AddEditOptions(CLI::App* command, EditOptions* options)
{
  options->setOption = command
                         ->add_option("--set", options->sets,
                                      "NODE.ID=VALUE (repeatable): NODE tag, effect, render or camera; VALUE a "
                                      "whole number, number, true, false, x,y,z, N/D (a time of N/D seconds) "
                                      "or \"text\" (also a file name)")
                         ->allow_extra_args(false);
  options->pressOption = command
                           ->add_option("--press", options->presses,
                                        "NODE.ID (repeatable): press the node's button ID")
                           ->allow_extra_args(false);
  command
    ->add_option("--answer", options->answers,
                 "yes or no (repeatable): the answers to the questions the edits ask, in order")
    ->allow_extra_args(false)
    ->check(CLI::IsMember({"yes", "no"}));
  options->evaluateOption =
    command->add_flag("--evaluate", options->evaluate, "Evaluate the document (expression tags run)");
}

bool ReadEditScript(const CLI::App& command, const EditOptions& options, EditScript* script, std::string* why)
{
  // The parse order holds an option once per value it took (once per use for a flag), across options.
  size_t set = 0, press = 0;
  for (const CLI::Option* option : command.parse_order())
  {
    Edit edit;
    if (option == options.setOption && set < options.sets.size())
    {
      if (!ParseSet(options.sets[set++], &edit, why))
        return false;
    }
    else if (option == options.pressOption && press < options.presses.size())
    {
      if (!ParsePress(options.presses[press++], &edit, why))
        return false;
    }
    else if (option == options.evaluateOption)
      edit.kind = EditKind::Evaluate;
    else
      continue;
    script->edits.push_back(edit);
  }
  for (const std::string& answer : options.answers)
    script->answers.push_back(answer == "yes" ? GEMB_R::V_YES : GEMB_R::V_NO);
  return true;
}

EditResult RunEditScript(BaseDocument* doc, const EditScript& script, std::string* why)
{
  hostrt::ClearMessageBoxes();
  hostrt::QueueMessageBoxAnswers(script.answers);
  for (const Edit& edit : script.edits)
  {
    if (const EditResult result = ApplyEdit(doc, edit, why); result != EditResult::Done)
      return result;
    // A question without an answer is never taken as "no": the edit fails.
    if (hostrt::UnansweredQuestions() > 0)
    {
      std::string question;
      for (const hostrt::MessageBox& box : hostrt::MessageBoxes())
        if (box.answer == GEMB_R::UNDEFINED && question.empty())
          question = box.text;
      *why = Name(edit) + ": the question \"" + OneLine(question) +
             "\" found no answer (give --answer yes or --answer no)";
      return EditResult::Failed;
    }
  }
  // Nor is an answer left over: the edits did not ask what the command line expected them to ask.
  if (const size_t left = hostrt::PendingMessageBoxAnswers(); left > 0)
  {
    const size_t asked = script.answers.size() - left;
    *why = "--answer: the edits asked " + (asked == 0 ? std::string("no question") : std::to_string(asked) +
           (asked == 1 ? " question" : " questions")) + ", " + std::to_string(script.answers.size()) +
           (script.answers.size() == 1 ? " answer was" : " answers were") + " given";
    return EditResult::Failed;
  }
  return EditResult::Done;
}

bool CheckSetOptions(const std::vector<std::string>& sets, std::string* why)
{
  Edit edit;
  for (const std::string& text : sets)
    if (!ParseSet(text, &edit, why))
      return false;
  return true;
}

EditResult ApplySetOptions(BaseDocument* doc, const std::vector<std::string>& sets, std::string* why)
{
  for (const std::string& text : sets)
  {
    Edit edit;
    if (!ParseSet(text, &edit, why))
      return EditResult::Refused;
    if (const EditResult result = ApplyEdit(doc, edit, why); result != EditResult::Done)
      return result;
  }
  return EditResult::Done;
}
}  // namespace pantorhost
