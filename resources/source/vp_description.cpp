// Render effect: its attribute view (hiding, opening, enabling), its bitmap buttons and version text.
#include "Pantor360CamVP.h"

#include "build_variant.h"
#include "cubemap_layout.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// The forced size of the header picture in the builds that force it.
constexpr Int32 kHeaderWidth = 400;
constexpr Int32 kHeaderHeight = 30;

// The attribute view's own value for a group that starts opened.
constexpr Int32 kGroupOpened = -1;

// Whether lo <= value <= hi, as one unsigned comparison: a negative value wraps round and fails.
constexpr bool InRange(Int32 value, Int32 lo, Int32 hi)
{
  return UInt32(value - lo) <= UInt32(hi - lo);
}

constexpr bool IsGridButton(Int32 id)
{
  return InRange(id, PANTOR360CAM_GRID_FIRST, PANTOR360CAM_GRID_LAST);
}

// Writes DESC_HIDE on an element; elements the description lacks are skipped.
void SetHidden(Description* description, Int32 id, Bool hidden)
{
  if (BaseContainer* element = description->GetParameterI(DescID(id), nullptr))
    element->SetBool(DESC_HIDE, hidden);
}

// Writes whether a group starts opened.
void SetOpened(Description* description, Int32 id, Bool opened)
{
  if (BaseContainer* element = description->GetParameterI(DescID(id), nullptr))
    element->SetInt32(DESC_DEFAULT, opened ? kGroupOpened : 0);
}
}  // namespace

std::optional<Int32> Pantor360CamVP::FoundProjection() const
{
  std::lock_guard<std::mutex> lock(searchMutex);
  if (!tagContainer)
    return std::nullopt;
  return tagContainer->GetInt32(PANTORTAG_PROJECTION);
}

Bool Pantor360CamVP::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!node || !description || !description->LoadDescription(node->GetType()))
    return false;
  const BaseContainer& settings = *static_cast<BaseList2D*>(node)->GetDataInstance();

  // Only the section of the chosen stereo mode is shown
  const Int32 mode = settings.GetInt32(PANTOR360CAM_STEREO_MODE);
  SetHidden(description, PANTOR360CAM_GROUP_SINGLE_EYE, mode != PANTOR360CAM_STEREO_SINGLE_EYE);
  SetHidden(description, PANTOR360CAM_GROUP_ANAGLYPH, mode != PANTOR360CAM_STEREO_ANAGLYPH);
  SetHidden(description, PANTOR360CAM_GROUP_SIDE_BY_SIDE, mode != PANTOR360CAM_STEREO_SIDE_BY_SIDE);
  SetHidden(description, PANTOR360CAM_GROUP_INTERLACED, mode != PANTOR360CAM_STEREO_INTERLACED);

  // The groups that matter for the tagged camera start opened
  FindCameraAndTag(nullptr);
  if (const std::optional<Int32> projection = FoundProjection())
  {
    SetOpened(description, PANTOR360CAM_GROUP_FISHEYE, *projection == PANTORTAG_PROJECTION_FISHEYE);
    SetOpened(description, PANTOR360CAM_GROUP_CUBEMAP, *projection == PANTORTAG_PROJECTION_CUBEMAP);
    // Outside a document the stereo group keeps the resource's setting.
    const BaseDocument* doc = node->GetDocument();
    if (const RenderData* rd = doc ? doc->GetActiveRenderData() : nullptr)
      SetOpened(description, PANTOR360CAM_GROUP_STEREO, rd->GetData().GetBool(RDATA_STEREO));
  }

  // Only the settings of the chosen cubemap layout are shown
  const Int32 layout = settings.GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT);
  SetHidden(description, PANTOR360CAM_CUBEMAP_SINGLE_FACE, layout != PANTOR360CAM_LAYOUT_SINGLE_FACE);
  SetHidden(description, PANTOR360CAM_CUBEMAP_CROSS_ROTATION,
            !InRange(layout, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL, PANTOR360CAM_LAYOUT_CROSS_VERTICAL));
  SetHidden(description, PANTOR360CAM_GROUP_CUBEMAP_CELLS,
            !InRange(layout, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL, PANTOR360CAM_LAYOUT_GRID_2X3));

  // Preview rows beyond the layout grid are hidden; its columns stay, with empty pictures
  const Int32 rows = Int32(gridSize.y);
  for (Int32 id = PANTOR360CAM_GRID_FIRST; id <= PANTOR360CAM_GRID_LAST; ++id)
    SetHidden(description, id, (id - PANTOR360CAM_GRID_FIRST) / kLayoutGridSide >= rows);

  SetHidden(description, PANTOR360CAM_HIDDEN_ELEMENT, true);

  if (variant::kForceHeaderSize)
    if (BaseContainer* header = description->GetParameterI(DescID(PANTOR360CAM_HEADER), nullptr))
    {
      header->SetInt32(BITMAPBUTTON_FORCE_SIZE, kHeaderWidth);
      header->SetInt32(BITMAPBUTTON_FORCE_SIZE_Y, kHeaderHeight);
    }

  flags |= DESCFLAGS_DESC::LOADED;
  return VideoPostData::GetDDescription(node, description, flags);
}

Bool Pantor360CamVP::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                                  const BaseContainer* itemdesc)
{
  const BaseContainer& bc = *static_cast<BaseList2D*>(node)->GetDataInstance();
  const Int32 mode = bc.GetInt32(PANTOR360CAM_STEREO_MODE);
  const Int32 layout = bc.GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT);
  const Bool overlays = bc.GetBool(PANTOR360CAM_OVERLAY);

  Bool enabled = true;
  switch (id[0].id)
  {
    case PANTOR360CAM_MASK_FILE: enabled = bc.GetInt32(PANTOR360CAM_MASK) == PANTOR360CAM_MASK_IMAGE; break;
    case PANTOR360CAM_OVERLAY_DOCINFO:
    case PANTOR360CAM_OVERLAY_TIME:
    case PANTOR360CAM_OVERLAY_FRAME:
    case PANTOR360CAM_OVERLAY_CREDITS:
    case PANTOR360CAM_CREDITS_SCALE:
    case PANTOR360CAM_LOGO: enabled = overlays; break;
    case PANTOR360CAM_CREDITS_TEXT: enabled = overlays && bc.GetBool(PANTOR360CAM_OVERLAY_CREDITS); break;
    case PANTOR360CAM_LOGO_FILE: enabled = bc.GetInt32(PANTOR360CAM_LOGO) == PANTOR360CAM_LOGO_CUSTOM; break;
    case PANTOR360CAM_SHARED_VALUE: enabled = bc.GetBool(PANTOR360CAM_SHARED_SWITCH); break;
    // A fisheye's eyes are shifted by its stereo rays, not by pixels
    case PANTOR360CAM_STEREO_SHIFT: enabled = FoundProjection() != PANTORTAG_PROJECTION_FISHEYE; break;
    case PANTOR360CAM_STEREO_SWAP_EYES: enabled = mode != PANTOR360CAM_STEREO_SINGLE_EYE; break;
    case PANTOR360CAM_SINGLE_EYE: enabled = mode == PANTOR360CAM_STEREO_SINGLE_EYE; break;
    case PANTOR360CAM_ANAGLYPH_METHOD: enabled = mode == PANTOR360CAM_STEREO_ANAGLYPH; break;
    case PANTOR360CAM_ANAGLYPH_SCHEME:
      enabled = mode == PANTOR360CAM_STEREO_ANAGLYPH && bc.GetInt32(PANTOR360CAM_ANAGLYPH_METHOD) == 0;
      break;
    case PANTOR360CAM_ANAGLYPH_GAMMA:
      enabled = mode == PANTOR360CAM_STEREO_ANAGLYPH && bc.GetInt32(PANTOR360CAM_ANAGLYPH_SCHEME) == 3;
      break;
    case PANTOR360CAM_SIDE_BY_SIDE_LAYOUT:
      enabled = mode == PANTOR360CAM_STEREO_SIDE_BY_SIDE || mode == PANTOR360CAM_STEREO_INTERLACED;
      break;
    case PANTOR360CAM_FLIP_LEFT_X:
    case PANTOR360CAM_FLIP_LEFT_Y:
    case PANTOR360CAM_FLIP_RIGHT_X:
    case PANTOR360CAM_FLIP_RIGHT_Y: enabled = mode == PANTOR360CAM_STEREO_SIDE_BY_SIDE; break;
    case PANTOR360CAM_INTERLACE: enabled = mode == PANTOR360CAM_STEREO_INTERLACED; break;
    case PANTOR360CAM_CUBEMAP_SINGLE_FACE: enabled = layout == PANTOR360CAM_LAYOUT_SINGLE_FACE; break;
    case PANTOR360CAM_CUBEMAP_CELL1:
    case PANTOR360CAM_CUBEMAP_CELL2:
    case PANTOR360CAM_CUBEMAP_CELL3:
    case PANTOR360CAM_CUBEMAP_CELL4:
    case PANTOR360CAM_CUBEMAP_CELL5:
    case PANTOR360CAM_CUBEMAP_CELL6:
      enabled = InRange(layout, PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL, PANTOR360CAM_LAYOUT_GRID_2X3);
      break;
    case PANTOR360CAM_CUBEMAP_CROSS_ROTATION:
      enabled = InRange(layout, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL, PANTOR360CAM_LAYOUT_CROSS_VERTICAL);
      break;
    case PANTOR360CAM_TIME_OFFSET:
      enabled = overlays && (bc.GetBool(PANTOR360CAM_OVERLAY_TIME) || bc.GetBool(PANTOR360CAM_OVERLAY_FRAME));
      break;
    default: break;
  }
  if (!enabled)
    return false;
  return VideoPostData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

Bool Pantor360CamVP::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  const Int32 param = id[0].id;
  if (param == PANTOR360CAM_HEADER || IsGridButton(param))
  {
    // The view asks for the picture itself (MSG_DESCRIPTION_GETBITMAP)
    t_data = GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, 0));
    flags |= DESCFLAGS_GET::PARAM_GET;
  }
  else if (param == PANTOR360CAM_VERSION)
  {
    t_data = GeData(String("Version " PANTOR_VERSION " build " PANTOR_BUILD));
    flags |= DESCFLAGS_GET::PARAM_GET;
  }
  return VideoPostData::GetDParameter(node, id, t_data, flags);
}

Bool Pantor360CamVP::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  // Only a click in the view opens the page, not a value set by a script
  if (id[0].id == PANTOR360CAM_HEADER && (flags & DESCFLAGS_SET::USERINTERACTION) != DESCFLAGS_SET::NONE)
    OpenProductPage();
  return VideoPostData::SetDParameter(node, id, t_data, flags);
}
