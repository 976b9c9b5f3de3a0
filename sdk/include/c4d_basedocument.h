// Documents: the object tree, render settings, time, selection, undo and evaluation.
#pragma once

#include <mutex>
#include <vector>

#include "c4d_basedraw.h"
#include "c4d_baseobject.h"
#include "c4d_renderdata.h"

class BaseThread;

enum class UNDOTYPE : Int32
{
  NONE = 0,
  CHANGE = 40,      // before a change of the node: restores its data, name, bits and position
  NEWOBJ = 44,      // after the insertion of a new node: removes it again
  DELETEOBJ = 45,   // before the removal of a node: puts it back where it was
};

enum class SCENEFILTER : Int32
{
  NONE = 0,
  OBJECTS = 1,
  MATERIALS = 2,
};
PANTOR_ENUM_FLAGS(SCENEFILTER)

enum class BUILDFLAGS : Int32
{
  NONE = 0,
  INTERNALRENDERER = 2,
  EXTERNALRENDERER = 4,
};
PANTOR_ENUM_FLAGS(BUILDFLAGS)

enum class EVENT : Int32
{
  NONE = 0,
  FORCEREDRAW = 1,
};
PANTOR_ENUM_FLAGS(EVENT)

// Document parameters.
enum : Int32
{
  DOCUMENT_MINTIME = 1002,
  DOCUMENT_MAXTIME = 1003,
  DOCUMENT_NAME = 1013,
};

struct UndoStep;

class BaseDocument : public BaseList2D
{
public:
  // A new empty document with one active render settings.
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);

  BaseObject* GetFirstObject() const { return static_cast<BaseObject*>(_objects.first); }
  // Inserts op under parent (or at the top level) after pred (or first).
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool checknames = false);

  BaseObject* GetActiveObject() const;
  BaseTag* GetActiveTag() const;
  // Selects op (or the tag); SELECTION_NEW deselects the others.
  void SetActiveObject(BaseObject* op, Int32 mode = SELECTION_NEW);
  void SetActiveTag(BaseTag* tag, Int32 mode = SELECTION_NEW);

  RenderData* GetFirstRenderData() const { return static_cast<RenderData*>(_renderData.first); }
  void InsertRenderData(RenderData* rd, RenderData* parent = nullptr, RenderData* pred = nullptr);
  void InsertRenderDataLast(RenderData* rd);
  RenderData* GetActiveRenderData() const;
  void SetActiveRenderData(RenderData* rd);

  BaseTime GetMinTime() const { return _minTime; }
  BaseTime GetMaxTime() const { return _maxTime; }
  BaseTime GetTime() const { return _time; }
  void SetMinTime(const BaseTime& t) { _minTime = t; }
  void SetMaxTime(const BaseTime& t) { _maxTime = t; }
  void SetTime(const BaseTime& t) { _time = t; }
  Int32 GetFps() const { return _fps; }
  void SetFps(Int32 fps) { _fps = fps > 0 ? fps : 1; }

  // The view that renders (its scene camera is the render camera) and the view the user works in. The
  // document has one view, which is both; it lives as long as the document.
  BaseDraw* GetRenderBaseDraw() const { return _view.get(); }
  BaseDraw* GetActiveBaseDraw() const { return _view.get(); }

  Filename GetDocumentName() const { return _docName; }
  void SetDocumentName(const Filename& name) { _docName = name; }

  // Undo: StartUndo opens a step (nested calls join it), AddUndo records, EndUndo closes it.
  Bool StartUndo();
  Bool AddUndo(UNDOTYPE type, void* data);
  Bool EndUndo();
  // Reverts the last closed step; false when there is none.
  Bool DoUndo(Bool multiple = false);

  // Evaluates the document: with expressions, every expression tag's Execute in priority order.
  Bool ExecutePasses(BaseThread* bt, Bool animation, Bool expressions, Bool caches, BUILDFLAGS flags);

protected:
  BaseDocument();
  ~BaseDocument() override;
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  NodeList _objects;
  NodeList _renderData;
  std::weak_ptr<LinkAnchor> _activeObject;
  std::weak_ptr<LinkAnchor> _activeTag;
  std::weak_ptr<LinkAnchor> _activeRenderData;
  std::unique_ptr<BaseDraw> _view;
  BaseTime _minTime;
  BaseTime _maxTime{90.0, 30.0};
  BaseTime _time;
  Int32 _fps = 30;
  Filename _docName{"Untitled 1"};
  std::vector<std::unique_ptr<UndoStep>> _undo;
  std::unique_ptr<UndoStep> _openStep;
  Int32 _undoDepth = 0;
  // Held while the document is evaluated and while a view draws it: the host never draws a document
  // half-way through an evaluation (a render evaluates on its own thread while the viewport draws).
  mutable std::recursive_mutex _passLock;

  friend struct NodeAccess;
};

// Kinds of MSG_DOCUMENTINFO.
enum : Int32
{
  MSG_DOCUMENTINFO_TYPE_LOAD = 1,  // the document has just been read from a file
};

// Data of MSG_DOCUMENTINFO, which the host sends to every node of a document (its render settings, render
// effects, objects, tags and their shaders) when something happens to the document as a whole.
struct DocumentInfoData
{
  Int32 type = 0;              // MSG_DOCUMENTINFO_TYPE_...
  BaseDocument* doc = nullptr;
};

// The host's documents.
BaseDocument* GetActiveDocument();
void SetActiveDocument(BaseDocument* doc);
// Hands doc to the host, which owns it from then on.
void InsertBaseDocument(BaseDocument* doc);
// Reads a scene file into a new document (not inserted); null with a reason in errorString.
BaseDocument* LoadDocument(const Filename& name, SCENEFILTER loadflags, BaseThread* thread,
                           maxon::String* errorString = nullptr);
// Tells the host that something changed, so that it redraws and refreshes.
void EventAdd(EVENT eventflag = EVENT::NONE);
