// The printed form of a document, shared by the subcommands that show one.
#include "document_print.h"

#include <cstdio>
#include <filesystem>

#include "c4d_priority.h"
#include "host_attribute_view.h"
#include "host_bitmaps.h"
#include "host_documents.h"
#include "host_access.h"
#include "host_terminal_text.h"
#include "print.h"

namespace pantorhost
{
namespace
{
// Formats with %.6g, six significant digits and no trailing zeros: (150, 0.123456789, 0) prints as
// "(150, 0.123457, 0)".
std::string Vec(const Vector& v)
{
  char buf[128];
  std::snprintf(buf, sizeof(buf), "(%.6g, %.6g, %.6g)", v.x, v.y, v.z);
  return buf;
}

std::string Name(const BaseList2D* node)
{
  return Quoted(node->GetName().GetStd());
}

// Formats one parameter value as a type word followed by the value; types without a case here
// print as "custom" plus the numeric type ID.
std::string Value(const GeData& v, const BaseDocument* doc)
{
  char buf[128];
  switch (v.GetType())
  {
    case DA_NIL: return "nil";
    case DA_LONG: return "int " + std::to_string(v.GetInt32());
    case DA_LLONG: return "int64 " + std::to_string(v.GetInt64());
    // %.17g prints enough digits for a double to read back unchanged, unlike the six digits Vec
    // uses.
    case DA_REAL: std::snprintf(buf, sizeof(buf), "float %.17g", v.GetFloat()); return buf;
    case DA_VECTOR: return "vector " + Vec(v.GetVector());
    case DA_MATRIX:
    {
      const Matrix m = v.GetMatrix();
      return "matrix " + Vec(m.off) + " " + Vec(m.v1) + " " + Vec(m.v2) + " " + Vec(m.v3);
    }
    case DA_STRING: return "string " + Quoted(v.GetString().GetStd());
    case DA_FILENAME: return "filename " + Quoted(v.GetFilename().GetStd());
    // A time prints as its fraction, numerator over denominator, rather than as seconds or frames.
    case DA_TIME:
      std::snprintf(buf, sizeof(buf), "time %g/%g", v.GetTime().GetNumerator(), v.GetTime().GetDenominator());
      return buf;
    case DA_CONTAINER: return "container";
    case DA_ALIASLINK:
    {
      // The link is resolved in this document; if no target is found, "link none" is printed.
      const BaseList2D* target = v.GetLink(doc);
      return target ? "link " + Name(target) : "link none";
    }
    case CUSTOMGUI_PRIORITY_DATA:
    {
      const auto* p = v.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA);
      return "priority mode " + std::to_string(p->GetPriorityValue(PRIORITYVALUE_MODE).GetInt32()) + " value " +
             std::to_string(p->GetPriorityValue(PRIORITYVALUE_PRIORITY).GetInt32()) +
             (p->GetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT).GetBool() ? " camera-dependent" : "");
    }
    default: return "custom " + std::to_string(v.GetType());
  }
}

// Prints one line per entry, "ID: value", indented by `indent` spaces (the `%*s` with an empty
// string). A nested container prints after its own line, two spaces deeper.
void PrintContainer(const BaseContainer& bc, const BaseDocument* doc, int indent)
{
  for (const auto& [id, v] : HostAccess::Entries(bc))
  {
    Print("%*s%d: %s\n", indent, "", int(id), Value(v, doc));
    if (const BaseContainer* sub = v.GetContainer())
      PrintContainer(*sub, doc, indent + 2);
  }
}

std::string TypeText(Int32 type)
{
  // Falls back to the numeric type when the host has no name for it.
  const std::string name = hostrt::HostTypeName(type);
  return name.empty() ? std::to_string(type) : name;
}

// Which icon the tag shows: the one it fills in for MSG_GETCUSTOMICON (named by the file it was read
// from), else its registration's.
std::string IconText(BaseTag* tag)
{
  // Asking for the icon sends the tag a message, which is why the tag is not const.
  const hostrt::NodeIcon icon = hostrt::AskNodeIcon(tag);
  if (!icon.filled)
    return "icon default";
  const std::string file = hostrt::BitmapFileName(icon.bitmap);
  // Only the file's last path component is shown, with its controls escaped. A bitmap read from no
  // file is described by its size instead.
  const std::string what = file.empty() ? "drawn " + std::to_string(icon.bitmap->GetBw()) + " x " +
                                            std::to_string(icon.bitmap->GetBh())
                                        : hostrt::TerminalText(std::filesystem::path(file).filename().string());
  return "icon " + what + " (" + std::to_string(icon.x) + ", " + std::to_string(icon.y) + ", " +
         std::to_string(icon.w) + ", " + std::to_string(icon.h) + ")";
}

// Prints the object's header, its local and global transforms, its container, then each tag with
// its icon and container. Children follow, two spaces deeper, through recursion.
void PrintObject(BaseObject* op, const BaseDocument* doc, int indent)
{
  Print("%*sobject %s %s%s\n", indent, "", TypeText(op->GetType()), Name(op),
        doc->GetActiveObject() == op ? " [active]" : "");
  const Matrix mg = op->GetMg();
  Print("%*sposition %s\n", indent + 2, "", Vec(op->GetRelPos()));
  Print("%*srotation %s\n", indent + 2, "", Vec(op->GetRelRot()));
  Print("%*sscale %s\n", indent + 2, "", Vec(op->GetRelScale()));
  Print("%*sglobal %s x %s y %s z %s\n", indent + 2, "", Vec(mg.off), Vec(mg.v1),
        Vec(mg.v2), Vec(mg.v3));
  PrintContainer(*op->GetDataInstance(), doc, indent + 2);
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
  {
    Print("%*stag %s %s%s\n", indent + 2, "", TypeText(t->GetType()), Name(t),
          doc->GetActiveTag() == t ? " [active]" : "");
    Print("%*s%s\n", indent + 4, "", IconText(t));
    PrintContainer(*t->GetDataInstance(), doc, indent + 4);
  }
  for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
    PrintObject(c, doc, indent + 2);
}

}  // namespace

// Quotes are escaped before TerminalText handles the control characters: a"b with a newline in it
// prints as "a\"b\n".
std::string Quoted(const std::string& text)
{
  std::string quotes;
  for (const char c : text)
  {
    if (c == '"')
      quotes += '\\';
    quotes += c;
  }
  std::string out(1, '"');
  out += hostrt::TerminalText(quotes);
  out += '"';
  return out;
}

void PrintDocument(BaseDocument* doc)
{
  // GetFrame needs the rate as a Float, so the frame range and current frame are whole frames at
  // the document's fps.
  const Float fps = Float(doc->GetFps());
  Print("document %s\n", Quoted(doc->GetDocumentName().GetStd()));
  Print("fps %d\n", int(doc->GetFps()));
  Print("time %d..%d current %d\n", int(doc->GetMinTime().GetFrame(fps)), int(doc->GetMaxTime().GetFrame(fps)),
        int(doc->GetTime().GetFrame(fps)));
  Print("objects:\n");
  // Only top-level objects are walked here; PrintObject descends into each one's children.
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
    PrintObject(op, doc, 2);
  Print("render settings:\n");
  for (const RenderData* rd = doc->GetFirstRenderData(); rd; rd = rd->GetNext())
  {
    Print("  render settings %s%s\n", Name(rd),
          doc->GetActiveRenderData() == rd ? " [active]" : "");
    PrintContainer(*rd->GetDataInstance(), doc, 4);
    for (const BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
    {
      // An effect whose BIT_VPDISABLED bit is set prints as [off].
      Print("    effect %d %s %s\n", int(vp->GetType()), Name(vp),
            vp->GetBit(BIT_VPDISABLED) ? "[off]" : "[on]");
      PrintContainer(*vp->GetDataInstance(), doc, 6);
    }
  }
}

// Searches each object and its whole subtree before moving to the next sibling, so a deeply nested
// match under an early object wins over a later top-level object of the same name.
BaseObject* FindObjectByName(BaseObject* op, const std::string& name)
{
  for (; op; op = op->GetNext())
  {
    if (op->GetName().GetStd() == name)
      return op;
    if (BaseObject* found = FindObjectByName(op->GetDown(), name))
      return found;
  }
  return nullptr;
}


void PrintOpenDocuments()
{
  Print("documents:\n");
  for (const BaseDocument* doc : hostrt::Documents())
    Print("  %s%s\n", Quoted(doc->GetDocumentName().GetStd()), doc == GetActiveDocument() ? " [active]" : "");
}
}  // namespace pantorhost
