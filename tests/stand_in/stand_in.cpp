// A small plug-in module of the tests: a tag and a render effect under the camera tag's and the render
// effect's IDs, whose attribute view exercises what the host's view asks of a node (hiding, enabling, a
// parameter kept by another node, bitmap buttons, a button that asks a question, a custom icon), and
// whose tag writes down what the host did to it.
#include "c4d.h"
#include "pantor_ids.h"
#include "stand_in_ids.h"

namespace
{
constexpr Int32 kTagId = ID_PANTORTAG;
constexpr Int32 kEffectId = ID_PANTOR360CAM;

// Walks the active render data's video posts and returns the first one whose type is the effect
// ID. It returns null when the node has no document, the document has no active render data, or no
// such effect is present.
BaseVideoPost* FindEffect(GeListNode* node)
{
  BaseDocument* doc = node->GetDocument();
  RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr;
  for (BaseVideoPost* vp = rd ? rd->GetFirstVideoPost() : nullptr; vp; vp = vp->GetNext())
    if (vp->GetType() == kEffectId)
      return vp;
  return nullptr;
}

// Appends one entry to the tag's history, straight into its container.
void Note(GeListNode* node, const std::string& what)
{
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  const std::string history = bc->GetString(STANDIN_HISTORY).GetStd();
  // Entries are joined with "; ", so a set of parameter 5 followed by a run gives "set 5;
  // execute".
  bc->SetString(STANDIN_HISTORY, String(history.empty() ? what : history + "; " + what));
}

// A picture of w x h pixels of one colour.
BaseBitmap* Square(Int32 w, Int32 h, Int32 r, Int32 g, Int32 b)
{
  BaseBitmap* bmp = BaseBitmap::Alloc();
  // A bitmap that allocates and initialises at 24 bits goes to the caller; otherwise the result is
  // null.
  if (!bmp || bmp->Init(w, h, 24) != IMAGERESULT::OK)
  {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  bmp->SetPen(r, g, b);
  // Fills the picture with the pen colour by drawing one full-width line for each row.
  for (Int32 y = 0; y < h; ++y)
    bmp->Line(0, y, w - 1, y);
  return bmp;
}

class StandInTag : public TagData
{
public:
  static NodeData* Alloc() { return NewObjClear<StandInTag>(); }

  Bool Init(GeListNode* node) override
  {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    bc->SetBool(STANDIN_SHOW_EXTRA, false);
    bc->SetInt32(STANDIN_MODE, 0);
    bc->SetFloat(STANDIN_EXTRA, 0.5);
    bc->SetFloat(STANDIN_AMOUNT, 2.0);
    bc->SetBool(STANDIN_ACTIVE, false);
    bc->SetInt32(STANDIN_ROWS, 3);
    // Both icons are loaded once here, and MSG_GETCUSTOMICON picks between them by STANDIN_ACTIVE.
    iconOn->Init(GeGetPluginResourcePath() + Filename("pantortag.tif"));
    iconOff->Init(GeGetPluginResourcePath() + Filename("pantortag_off.tif"));
    return true;
  }

  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override
  {
    if (!description->LoadDescription(kTagId))
      return false;
    const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (BaseContainer* extra = description->GetParameterI(DescID(STANDIN_EXTRA)))
      extra->SetBool(DESC_HIDE, !bc->GetBool(STANDIN_SHOW_EXTRA));
    // A cell at index i = id - STANDIN_CELL_FIRST sits in row i / STANDIN_GRID_COLUMNS. With the
    // default 3 rows, only indices below 3 × STANDIN_GRID_COLUMNS stay visible.
    const Int32 rows = bc->GetInt32(STANDIN_ROWS);
    for (Int32 id = STANDIN_CELL_FIRST; id <= STANDIN_CELL_LAST; ++id)
      if (BaseContainer* cell = description->GetParameterI(DescID(id)))
        cell->SetBool(DESC_HIDE, (id - STANDIN_CELL_FIRST) / STANDIN_GRID_COLUMNS >= rows);
    flags |= DESCFLAGS_DESC::LOADED;
    return true;
  }

  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) override
  {
    // STANDIN_AMOUNT is enabled only in mode 1, which Ask sets on a yes; every other parameter
    // stays enabled.
    if (id[0].id == STANDIN_AMOUNT)
      return static_cast<BaseList2D*>(node)->GetDataInstance()->GetInt32(STANDIN_MODE) == 1;
    return true;
  }

  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override
  {
    const Int32 param = id[0].id;
    // STANDIN_SHARED is kept by the render effect, not the tag. Without an effect, nothing is
    // written and the flags stay unchanged.
    if (param == STANDIN_SHARED)
      if (BaseVideoPost* effect = FindEffect(node))
      {
        t_data = GeData(effect->GetDataInstance()->GetBool(STANDIN_EFFECT_SWITCH));
        flags |= DESCFLAGS_GET::PARAM_GET;
      }
    if (param == STANDIN_BANNER || (param >= STANDIN_CELL_FIRST && param <= STANDIN_CELL_LAST))
    {
      // The banner and every grid cell report bitmap-button data built from this node and the
      // asked ID, whatever the container holds.
      t_data = GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, 0));
      flags |= DESCFLAGS_GET::PARAM_GET;
    }
    return true;
  }

  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override
  {
    if (id[0].id == STANDIN_SHARED)
      if (BaseVideoPost* effect = FindEffect(node))
      {
        // The incoming value is read as an Int32, and any nonzero value turns the effect's switch
        // on. The effect's description is then marked dirty.
        effect->GetDataInstance()->SetBool(STANDIN_EFFECT_SWITCH, t_data.GetInt32() != 0);
        effect->SetDirty(DIRTYFLAGS::DESCRIPTION);
        flags |= DESCFLAGS_SET::PARAM_SET;
      }
    return true;
  }

  Bool Message(GeListNode* node, Int32 type, void* data) override
  {
    switch (type)
    {
      case MSG_DESCRIPTION_POSTSETPARAMETER:
        // Records each parameter set as "set <id>", using the first level of its description ID.
        if (data)
          Note(node, "set " + std::to_string((*static_cast<DescriptionPostSetValue*>(data)->descID)[0].id));
        break;
      case MSG_DESCRIPTION_COMMAND:
        if (data && static_cast<DescriptionCommand*>(data)->_descId[0].id == STANDIN_ASK)
          Ask(node);
        break;
      case MSG_DESCRIPTION_GETBITMAP:
        if (data)
        {
          auto* request = static_cast<DescriptionGetBitmap*>(data);
          // Each bitmap request gets a new picture from Picture, or null for IDs it does not know.
          request->_bmp = Picture(request->_descId[0].id);
        }
        break;
      case MSG_GETCUSTOMICON:
        if (data)
        {
          auto* request = static_cast<GetCustomIconData*>(data);
          const bool active = static_cast<BaseList2D*>(node)->GetDataInstance()->GetBool(STANDIN_ACTIVE);
          *request->dat = IconData{active ? iconOn.Get() : iconOff.Get(), 0, 0, 32, 32};
          request->filled = true;
        }
        break;
      default: break;
    }
    return true;
  }

  EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument*, BaseObject*, BaseThread*, Int32, EXECUTIONFLAGS) override
  {
    // Each run of the tag adds "execute" to the history.
    Note(tag, "execute");
    return EXECUTIONRESULT::OK;
  }

private:
  void Ask(GeListNode* node)
  {
    const GEMB_R answer = GeOutString("Switch to the fancy mode?", GEMB::YESNO | GEMB::ICONQUESTION);
    // Any answer other than yes or no is recorded as "unanswered", for example "press <id>
    // unanswered".
    Note(node, "press " + std::to_string(STANDIN_ASK) + " " +
                 (answer == GEMB_R::V_YES ? "yes" : answer == GEMB_R::V_NO ? "no" : "unanswered"));
    if (answer == GEMB_R::V_YES)
    {
      // Mode 1 enables STANDIN_AMOUNT through GetDEnabling, and a second message confirms the
      // change.
      static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(STANDIN_MODE, 1);
      GeOutString("The fancy mode is on.", GEMB::OK);
    }
  }

  // A new picture for a bitmap button, which the host takes over; the middle cell's is empty.
  static BaseBitmap* Picture(Int32 id)
  {
    if (id == STANDIN_BANNER)
      return Square(20, 5, 255, 255, 255);
    // The empty cell is checked before the range test, so it gets an allocated but uninitialised
    // bitmap rather than a coloured square.
    if (id == STANDIN_CELL_EMPTY)
      return BaseBitmap::Alloc();
    if (id < STANDIN_CELL_FIRST || id > STANDIN_CELL_LAST)
      return nullptr;
    int r = 0, g = 0, b = 0;
    // Other cells get a square of the colour StandInCellColor gives for their index.
    StandInCellColor(id - STANDIN_CELL_FIRST, &r, &g, &b);
    return Square(STANDIN_CELL_SIZE, STANDIN_CELL_SIZE, r, g, b);
  }

  // The custom icon's IconData points into these bitmaps, which live as long as this tag data
  // does.
  AutoAlloc<BaseBitmap> iconOn, iconOff;
};

class StandInEffect : public VideoPostData
{
public:
  static NodeData* Alloc() { return NewObjClear<StandInEffect>(); }
  Bool Init(GeListNode* node) override
  {
    // The effect holds only the switch behind the tag's STANDIN_SHARED parameter, which starts
    // off.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetBool(STANDIN_EFFECT_SWITCH, false);
    return true;
  }
};
}  // namespace

Bool PluginStart()
{
  // The effect is registered first; if it fails, && stops there and the tag is never registered.
  return RegisterVideoPostPlugin(kEffectId, "Stand-in Effect", 0, StandInEffect::Alloc, "StandInEffect", 0, 0) &&
         RegisterTagPlugin(kTagId, "Stand-in Tag", TAG_VISIBLE | TAG_EXPRESSION, StandInTag::Alloc, "StandInTag",
                           nullptr, 0);
}

void PluginEnd()
{
}

Bool PluginMessage(Int32 id, void* data)
{
  // Answers a priority query with 0 when given a place to write it; every message returns true.
  if (id == C4DMSG_PRIORITY && data)
    *static_cast<Int32*>(data) = 0;
  return true;
}
