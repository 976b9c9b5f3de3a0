// Undo: steps of records that put nodes back the way they were before the step.
#include "host_documents.h"
#include "node_access.h"

namespace
{
BaseList2D* Alive(const std::weak_ptr<LinkAnchor>& ref)
{
  const auto anchor = ref.lock();
  return anchor ? anchor->node : nullptr;
}

// What a CHANGE record restores.
struct Snapshot
{
  BaseContainer data;
  String name;
  Int32 bits = 0;
  bool isObject = false;
  Vector pos, rot, scale;
  MODE renderMode = MODE::UNDEF;
};
}  // namespace

struct UndoRecord
{
  UNDOTYPE type = UNDOTYPE::NONE;
  std::weak_ptr<LinkAnchor> node;
  // DELETEOBJ: where the node was; the record owns the node while it is out of every list.
  std::weak_ptr<LinkAnchor> owner;
  NodeList* list = nullptr;
  std::weak_ptr<LinkAnchor> pred;
  // CHANGE: the state before the change.
  Snapshot before;
};

struct UndoStep
{
  std::vector<UndoRecord> records;

  ~UndoStep()
  {
    // Deleted nodes that were never put back belong to the step and go with it.
    for (UndoRecord& r : records)
      if (r.type == UNDOTYPE::DELETEOBJ)
        if (BaseList2D* node = Alive(r.node); node && !NodeAccess::OwningList(node) && node->GetType() != Tbasedocument)
          NodeAccess::Destroy(node);
  }
};

namespace
{
void Revert(UndoRecord& r)
{
  BaseList2D* node = Alive(r.node);
  if (!node)
    return;
  switch (r.type)
  {
    case UNDOTYPE::NEWOBJ:
      // The new node goes away again.
      NodeAccess::Destroy(node);
      r.node.reset();
      break;
    case UNDOTYPE::DELETEOBJ:
    {
      // Back to its place, after its old predecessor when that is still in the same list.
      BaseList2D* owner = Alive(r.owner);
      if (!owner || NodeAccess::OwningList(node))
        break;
      BaseList2D* pred = Alive(r.pred);
      NodeAccess::InsertInto(node, *r.list, pred && NodeAccess::OwningList(pred) == r.list ? pred : nullptr);
      break;
    }
    case UNDOTYPE::CHANGE:
    {
      const Snapshot& s = r.before;
      node->SetData(s.data, false);
      node->SetName(s.name);
      node->SetAllBits(s.bits);
      if (auto* op = dynamic_cast<BaseObject*>(node); op && s.isObject)
      {
        op->SetRelPos(s.pos);
        op->SetRelRot(s.rot);
        op->SetRelScale(s.scale);
        op->SetRenderMode(s.renderMode);
      }
      break;
    }
    default: break;
  }
}
}  // namespace

// The document's constructor and destructor live here, where undo steps are a complete type.
BaseDocument::BaseDocument() : BaseList2D(Tbasedocument), _view(std::make_unique<BaseDraw>())
{
  _objects.owner = this;
  _renderData.owner = this;
}

BaseDocument::~BaseDocument()
{
  hostrt::FreeUndoSteps(_undo, _openStep);
  DestroyList(_objects);
  DestroyList(_renderData);
}

Bool BaseDocument::StartUndo()
{
  if (_undoDepth++ == 0)
    _openStep = std::make_unique<UndoStep>();
  return true;
}

Bool BaseDocument::AddUndo(UNDOTYPE type, void* data)
{
  auto* node = static_cast<BaseList2D*>(data);
  if (!_openStep || !node)
    return false;
  UndoRecord r;
  r.type = type;
  r.node = NodeAccess::Anchor(node);
  switch (type)
  {
    case UNDOTYPE::NEWOBJ: break;
    case UNDOTYPE::DELETEOBJ:
    {
      NodeList* list = NodeAccess::OwningList(node);
      if (!list)
        return false;
      r.list = list;
      r.owner = NodeAccess::Anchor(static_cast<BaseList2D*>(list->owner));
      if (auto* pred = static_cast<BaseList2D*>(node->GetPred()))
        r.pred = NodeAccess::Anchor(pred);
      break;
    }
    case UNDOTYPE::CHANGE:
    {
      Snapshot& s = r.before;
      s.data = node->GetData();
      s.name = node->GetName();
      s.bits = node->GetAllBits();
      if (auto* op = dynamic_cast<BaseObject*>(node))
      {
        s.isObject = true;
        s.pos = op->GetRelPos();
        s.rot = op->GetRelRot();
        s.scale = op->GetRelScale();
        s.renderMode = op->GetRenderMode();
      }
      break;
    }
    default: return false;
  }
  _openStep->records.push_back(std::move(r));
  return true;
}

Bool BaseDocument::EndUndo()
{
  if (_undoDepth == 0)
    return false;
  if (--_undoDepth == 0)
  {
    if (!_openStep->records.empty())
      _undo.push_back(std::move(_openStep));
    _openStep.reset();
  }
  return true;
}

Bool BaseDocument::DoUndo(Bool)
{
  if (_undoDepth > 0 || _undo.empty())
    return false;
  std::unique_ptr<UndoStep> step = std::move(_undo.back());
  _undo.pop_back();
  for (auto it = step->records.rbegin(); it != step->records.rend(); ++it)
    Revert(*it);
  return true;
}

namespace hostrt
{
std::vector<UndoEntry> LastUndoStep(const BaseDocument* doc)
{
  std::vector<UndoEntry> entries;
  const auto& steps = NodeAccess::UndoSteps(doc);
  if (!doc || steps.empty())
    return entries;
  for (const UndoRecord& r : steps.back()->records)
    entries.push_back({r.type, Alive(r.node)});
  return entries;
}

void FreeUndoSteps(std::vector<std::unique_ptr<UndoStep>>& steps, std::unique_ptr<UndoStep>& open)
{
  open.reset();
  while (!steps.empty())
    steps.pop_back();
}
}  // namespace hostrt
