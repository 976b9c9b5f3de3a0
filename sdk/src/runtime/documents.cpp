// Documents: object tree, selection, render settings, time, evaluation, and the host's document list.
#include <algorithm>

#include "c4d_priority.h"
#include "host_access.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_draw.h"
#include "node_access.h"
#include "runtime_state.h"

namespace
{
// Documents in insertion order; Free makes the first one left the active document.
std::vector<BaseDocument*> g_documents;
// May point to a document missing from g_documents, since SwapActiveDocument does not register it.
BaseDocument* g_active = nullptr;
Int32 g_events = 0;

// The node behind a weak reference when it still lives in doc.
template <typename T>
T* LiveIn(const std::weak_ptr<LinkAnchor>& ref, const BaseDocument* doc)
{
  // Null when the anchor has expired, its node is gone or lives in another document, or it is not
  // a T.
  const auto anchor = ref.lock();
  BaseList2D* node = anchor ? anchor->node : nullptr;
  return node && node->GetDocument() == doc ? dynamic_cast<T*>(node) : nullptr;
}

// Visits every object of a tree in depth-first order (object, its children, then the next one).
template <typename F>
void ForEachObject(BaseObject* op, F&& f)
{
  // Recursion is as deep as the tree.
  for (; op; op = op->GetNext())
  {
    f(op);
    ForEachObject(op->GetDown(), f);
  }
}

// The object at the same place in a cloned tree as op in its own tree.
BaseObject* CounterpartIn(const BaseDocument* copy, const BaseObject* op)
{
  // For example, the second child (index 1) of the third top-level object (index 2) gives {1, 2},
  // walked from the back: two steps along the top, down, then one step along.
  std::vector<Int32> indices;  // sibling index at each level, from op up to the top
  for (const BaseObject* o = op; o; o = o->GetUp())
  {
    Int32 i = 0;
    for (const GeListNode* p = o->GetPred(); p; p = p->GetPred())
      ++i;
    indices.push_back(i);
  }
  BaseObject* level = copy->GetFirstObject();
  BaseObject* found = nullptr;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it)
  {
    found = level;
    for (Int32 i = 0; found && i < *it; ++i)
      found = found->GetNext();
    // The copy's tree is shorter there than the original's, so there is no counterpart.
    if (!found)
      return nullptr;
    level = found->GetDown();
  }
  return found;
}
}  // namespace

BaseDocument* BaseDocument::Alloc()
{
  BaseDocument* doc = NodeAccess::NewDocument();
  RenderData* rd = RenderData::Alloc();
  // Every new document starts with one render data set, which is active.
  doc->InsertRenderData(rd);
  doc->SetActiveRenderData(rd);
  return doc;
}

void BaseDocument::Free(BaseDocument*& doc)
{
  if (!doc)
    return;
  // Removed from the list before the active document is chosen again, so the freed one is never
  // picked.
  std::erase(g_documents, doc);
  if (g_active == doc)
    g_active = g_documents.empty() ? nullptr : g_documents.front();
  NodeAccess::Destroy(doc);
  doc = nullptr;
}

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool)
{
  if (!op)
    return;
  // pred is used only when it is in a list and, if parent is given, is one of parent's children;
  // otherwise op goes under parent or at the top level.
  if (pred && NodeAccess::OwningList(pred) && (!parent || pred->GetUp() == parent))
    op->InsertAfter(pred);
  else if (parent)
    op->InsertUnder(parent);
  else
    NodeAccess::InsertInto(op, _objects, nullptr);
}

BaseObject* BaseDocument::GetActiveObject() const
{
  return LiveIn<BaseObject>(_activeObject, this);
}

BaseTag* BaseDocument::GetActiveTag() const
{
  return LiveIn<BaseTag>(_activeTag, this);
}

void BaseDocument::SetActiveObject(BaseObject* op, Int32 mode)
{
  // SELECTION_NEW first clears the active bit of every object; a null op then only forgets the
  // active object.
  if (mode == SELECTION_NEW)
    ForEachObject(GetFirstObject(), [](BaseObject* o) { o->DelBit(BIT_ACTIVE); });
  if (!op)
  {
    _activeObject.reset();
    return;
  }
  // Subtracting forgets the active object only when it is op itself.
  if (mode == SELECTION_SUB)
  {
    op->DelBit(BIT_ACTIVE);
    if (GetActiveObject() == op)
      _activeObject.reset();
    return;
  }
  // Any other mode marks op and makes it the active object.
  op->SetBit(BIT_ACTIVE);
  _activeObject = NodeAccess::Anchor(op);
}

void BaseDocument::SetActiveTag(BaseTag* tag, Int32 mode)
{
  if (mode == SELECTION_NEW)
    ForEachObject(GetFirstObject(), [](BaseObject* o) {
      for (BaseTag* t = o->GetFirstTag(); t; t = t->GetNext())
        t->DelBit(BIT_ACTIVE);
    });
  if (!tag)
  {
    _activeTag.reset();
    return;
  }
  if (mode == SELECTION_SUB)
  {
    tag->DelBit(BIT_ACTIVE);
    if (GetActiveTag() == tag)
      _activeTag.reset();
    return;
  }
  tag->SetBit(BIT_ACTIVE);
  _activeTag = NodeAccess::Anchor(tag);
}

// The parent argument is ignored: render data form a flat list here.
void BaseDocument::InsertRenderData(RenderData* rd, RenderData*, RenderData* pred)
{
  if (rd)
    NodeAccess::InsertInto(rd, _renderData, pred);
}

void BaseDocument::InsertRenderDataLast(RenderData* rd)
{
  RenderData* last = GetFirstRenderData();
  while (last && last->GetNext())
    last = last->GetNext();
  // Nothing is done when rd is already last; on an empty list last is null.
  if (rd && last != rd)
    NodeAccess::InsertInto(rd, _renderData, last);
}

RenderData* BaseDocument::GetActiveRenderData() const
{
  return LiveIn<RenderData>(_activeRenderData, this);
}

void BaseDocument::SetActiveRenderData(RenderData* rd)
{
  // Render data of another document, or none, are ignored.
  if (rd && rd->GetDocument() == this)
    _activeRenderData = NodeAccess::Anchor(rd);
}

C4DAtom* BaseDocument::CloneNode(COPYFLAGS flags) const
{
  // Made with NewDocument rather than Alloc, so the copy gets no extra default render data; it is
  // also not added to the host's list.
  BaseDocument* copy = NodeAccess::NewDocument();
  NodeAccess::CopyBase(this, copy);
  copy->_minTime = _minTime;
  copy->_maxTime = _maxTime;
  copy->_time = _time;
  copy->_fps = _fps;
  copy->_docName = _docName;
  BaseObject* lastObject = nullptr;
  // Top-level objects are cloned in order, each after the previous clone; a clone that fails is
  // skipped.
  for (BaseObject* op = GetFirstObject(); op; op = op->GetNext())
    if (auto* c = static_cast<BaseObject*>(op->GetClone(flags, nullptr)))
    {
      copy->InsertObject(c, nullptr, lastObject);
      lastObject = c;
    }
  const RenderData* active = GetActiveRenderData();
  RenderData* lastRd = nullptr;
  for (RenderData* rd = GetFirstRenderData(); rd; rd = rd->GetNext())
    if (auto* c = static_cast<RenderData*>(rd->GetClone(flags, nullptr)))
    {
      copy->InsertRenderData(c, nullptr, lastRd);
      lastRd = c;
      if (rd == active)
        copy->SetActiveRenderData(c);
    }
  // The copy's view has the same settings and looks through the copy of the camera.
  HostAccess::State(*copy->_view).viewParameters = HostAccess::State(*_view).viewParameters;
  // Clones are new nodes, so the camera is found by its place in the tree; a skipped clone shifts
  // places and can lose the match.
  if (const BaseObject* camera = hostrt::ViewSceneCamera(*_view, this))
    if (BaseObject* counterpart = CounterpartIn(copy, camera))
      HostAccess::State(*copy->_view).sceneCamera = NodeAccess::Anchor(counterpart);
  return copy;
}

Bool BaseDocument::ExecutePasses(BaseThread* bt, Bool animation, Bool expressions, Bool caches, BUILDFLAGS flags)
{
  // Only expressions are evaluated; when they are off nothing runs.
  if (!expressions)
    return true;
  // Recursive, so a tag whose Execute evaluates the document again on the same thread does not
  // deadlock.
  std::lock_guard<std::recursive_mutex> evaluating(_passLock);
  // Gather the expression tags with their priorities, in tree order.
  struct Entry
  {
    // Weak, so a tag removed by an earlier one is noticed instead of being used.
    std::weak_ptr<LinkAnchor> tag;
    Int32 mode, priority;
    bool cameraDependent;
  };
  std::vector<Entry> entries;
  ForEachObject(GetFirstObject(), [&entries](BaseObject* op) {
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
    {
      const hostrt::Registration* reg = hostrt::FindRegistration(hostrt::PluginKind::Tag, t->GetType());
      if (!reg || !(reg->info & TAG_EXPRESSION) || !t->GetNodeData())
        continue;
      // Without priority data: the expression phase, priority 0, not camera-dependent.
      Entry e{NodeAccess::Anchor(t), CYCLE_EXPRESSION, 0, false};
      const GeData& p = t->GetDataInstance()->GetData(EXPRESSION_PRIORITY);
      if (const auto* prio = p.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA))
      {
        e.mode = prio->GetPriorityValue(PRIORITYVALUE_MODE).GetInt32();
        e.priority = prio->GetPriorityValue(PRIORITYVALUE_PRIORITY).GetInt32();
        e.cameraDependent = prio->GetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT).GetBool();
      }
      entries.push_back(std::move(e));
    }
  });
  // Phases in order; within one, camera-dependent tags after the others, then by priority value.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.mode != b.mode)
      return a.mode < b.mode;
    if (a.cameraDependent != b.cameraDependent)
      return b.cameraDependent;
    return a.priority < b.priority;
  });
  for (const Entry& e : entries)
  {
    // An earlier tag may have removed this one.
    BaseTag* tag = LiveIn<BaseTag>(e.tag, this);
    if (!tag || !tag->GetObject())
      continue;
    auto* data = tag->GetNodeData<TagData>();
    // The first result other than OK stops the pass; later tags do not run.
    if (data->Execute(tag, this, tag->GetObject(), bt, e.priority, EXECUTIONFLAGS::EXPRESSION) !=
        EXECUTIONRESULT::OK)
      return false;
  }
  return true;
}

// ---- The host's documents

BaseDocument* GetActiveDocument()
{
  return g_active;
}

void InsertBaseDocument(BaseDocument* doc)
{
  // Null and documents already listed are ignored.
  if (doc && std::find(g_documents.begin(), g_documents.end(), doc) == g_documents.end())
    g_documents.push_back(doc);
}

void SetActiveDocument(BaseDocument* doc)
{
  if (!doc)
    return;
  // Making a document active also registers it.
  InsertBaseDocument(doc);
  g_active = doc;
}

namespace hostrt
{
BaseDocument* SwapActiveDocument(BaseDocument* doc)
{
  // Takes null and does not register doc; the previous one is returned so that the caller can
  // restore it.
  BaseDocument* previous = g_active;
  g_active = doc;
  return previous;
}
}  // namespace hostrt

void EventAdd(EVENT)
{
  // Events are only counted, for EventCount.
  ++g_events;
}

BaseDocument* LoadDocument(const Filename& name, SCENEFILTER, BaseThread*, maxon::String* errorString)
{
  std::string error;
  BaseDocument* doc = hostrt::LoadSceneFile(name.GetStd(), &error);
  // The reason goes to the caller that asks for it, else it is shown, so that a failed load is never silent.
  if (!doc && errorString)
    *errorString = String(error);
  else if (!doc)
    hostrt::HostWarning(error);
  return doc;
}

namespace hostrt
{
void ResetDocuments(bool makeEmpty)
{
  // Frees every listed document before any new one is made.
  FreeAllDocuments();
  if (makeEmpty)
    SetActiveDocument(BaseDocument::Alloc());
}

void FreeAllDocuments()
{
  // Free removes each document from the list, so the loop ends once all are freed.
  while (!g_documents.empty())
  {
    BaseDocument* doc = g_documents.back();
    BaseDocument::Free(doc);
  }
  // Cleared even when the active document was never listed; that document is not freed here.
  g_active = nullptr;
}

std::vector<BaseDocument*> Documents()
{
  // A copy, so freeing documents while it is walked does not change it.
  return g_documents;
}

Int32 EventCount()
{
  return g_events;
}
}  // namespace hostrt
