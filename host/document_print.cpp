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

namespace pantorhost
{
namespace
{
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

std::string Value(const GeData& v, const BaseDocument* doc)
{
  char buf[128];
  switch (v.GetType())
  {
    case DA_NIL: return "nil";
    case DA_LONG: return "int " + std::to_string(v.GetInt32());
    case DA_LLONG: return "int64 " + std::to_string(v.GetInt64());
    case DA_REAL: std::snprintf(buf, sizeof(buf), "float %.17g", v.GetFloat()); return buf;
    case DA_VECTOR: return "vector " + Vec(v.GetVector());
    case DA_MATRIX:
    {
      const Matrix m = v.GetMatrix();
      return "matrix " + Vec(m.off) + " " + Vec(m.v1) + " " + Vec(m.v2) + " " + Vec(m.v3);
    }
    case DA_STRING: return "string " + Quoted(v.GetString().GetStd());
    case DA_FILENAME: return "filename " + Quoted(v.GetFilename().GetStd());
    case DA_TIME:
      std::snprintf(buf, sizeof(buf), "time %g/%g", v.GetTime().GetNumerator(), v.GetTime().GetDenominator());
      return buf;
    case DA_CONTAINER: return "container";
    case DA_ALIASLINK:
    {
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

void PrintContainer(const BaseContainer& bc, const BaseDocument* doc, int indent)
{
  for (const auto& [id, v] : HostAccess::Entries(bc))
  {
    std::printf("%*s%d: %s\n", indent, "", int(id), Value(v, doc).c_str());
    if (const BaseContainer* sub = v.GetContainer())
      PrintContainer(*sub, doc, indent + 2);
  }
}

std::string TypeText(Int32 type)
{
  const std::string name = hostrt::HostTypeName(type);
  return name.empty() ? std::to_string(type) : name;
}

// Which icon the tag shows: the one it fills in for MSG_GETCUSTOMICON (named by the file it was read
// from), else its registration's.
std::string IconText(BaseTag* tag)
{
  const hostrt::NodeIcon icon = hostrt::AskNodeIcon(tag);
  if (!icon.filled)
    return "icon default";
  const std::string file = hostrt::BitmapFileName(icon.bitmap);
  const std::string what = file.empty() ? "drawn " + std::to_string(icon.bitmap->GetBw()) + " x " +
                                            std::to_string(icon.bitmap->GetBh())
                                        : hostrt::TerminalText(std::filesystem::path(file).filename().string());
  return "icon " + what + " (" + std::to_string(icon.x) + ", " + std::to_string(icon.y) + ", " +
         std::to_string(icon.w) + ", " + std::to_string(icon.h) + ")";
}

void PrintObject(BaseObject* op, const BaseDocument* doc, int indent)
{
  std::printf("%*sobject %s %s%s\n", indent, "", TypeText(op->GetType()).c_str(), Name(op).c_str(),
              doc->GetActiveObject() == op ? " [active]" : "");
  const Matrix mg = op->GetMg();
  std::printf("%*sposition %s\n", indent + 2, "", Vec(op->GetRelPos()).c_str());
  std::printf("%*srotation %s\n", indent + 2, "", Vec(op->GetRelRot()).c_str());
  std::printf("%*sscale %s\n", indent + 2, "", Vec(op->GetRelScale()).c_str());
  std::printf("%*sglobal %s x %s y %s z %s\n", indent + 2, "", Vec(mg.off).c_str(), Vec(mg.v1).c_str(),
              Vec(mg.v2).c_str(), Vec(mg.v3).c_str());
  PrintContainer(*op->GetDataInstance(), doc, indent + 2);
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
  {
    std::printf("%*stag %s %s%s\n", indent + 2, "", TypeText(t->GetType()).c_str(), Name(t).c_str(),
                doc->GetActiveTag() == t ? " [active]" : "");
    std::printf("%*s%s\n", indent + 4, "", IconText(t).c_str());
    PrintContainer(*t->GetDataInstance(), doc, indent + 4);
  }
  for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
    PrintObject(c, doc, indent + 2);
}

}  // namespace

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
  const Float fps = Float(doc->GetFps());
  std::printf("document %s\n", Quoted(doc->GetDocumentName().GetStd()).c_str());
  std::printf("fps %d\n", int(doc->GetFps()));
  std::printf("time %d..%d current %d\n", int(doc->GetMinTime().GetFrame(fps)), int(doc->GetMaxTime().GetFrame(fps)),
              int(doc->GetTime().GetFrame(fps)));
  std::printf("objects:\n");
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
    PrintObject(op, doc, 2);
  std::printf("render settings:\n");
  for (const RenderData* rd = doc->GetFirstRenderData(); rd; rd = rd->GetNext())
  {
    std::printf("  render settings %s%s\n", Name(rd).c_str(),
                doc->GetActiveRenderData() == rd ? " [active]" : "");
    PrintContainer(*rd->GetDataInstance(), doc, 4);
    for (const BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
    {
      std::printf("    effect %d %s %s\n", int(vp->GetType()), Name(vp).c_str(),
                  vp->GetBit(BIT_VPDISABLED) ? "[off]" : "[on]");
      PrintContainer(*vp->GetDataInstance(), doc, 6);
    }
  }
}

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
  std::printf("documents:\n");
  for (const BaseDocument* doc : hostrt::Documents())
    std::printf("  %s%s\n", Quoted(doc->GetDocumentName().GetStd()).c_str(), doc == GetActiveDocument() ? " [active]" : "");
}
}  // namespace pantorhost
