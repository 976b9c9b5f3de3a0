// Render effect: messages from the host: the website button, the reactions after a parameter was set, the
// pictures of the header and of the layout preview, the loading of its document and the render notification.
#include "Pantor360CamVP.h"

#include "build_variant.h"
#include "cubemap_layout.h"
#include "pantor_ids.h"
#include "vppantor360cam.h"

void Pantor360CamVP::OpenProductPage()
{
  // The address lives in the string resource, so it can change without a new build
  GeOpenHTML(GeLoadString(IDS_PRODUCT_WEBPAGE));
}

void Pantor360CamVP::ReactToParameterChange(GeListNode* node, Int32 id)
{
  // The tag's description shows values that follow the stereo settings (its output ratios)
  const auto markTagDescription = [this] {
    const CameraSearch search = SearchCamera(nullptr);
    StoreSearch(search);
    if (search.tag)
      search.tag->SetDirty(DIRTYFLAGS::DESCRIPTION);
  };

  switch (id)
  {
    case PANTOR360CAM_SHARED_SWITCH:
    case PANTOR360CAM_SHARED_VALUE:
    {
      // The tag shows these two as its own
      const CameraSearch search = SearchCamera(nullptr);
      StoreSearch(search);
      if (search.tag)
        search.tag->Message(MSG_UPDATE);
      EventAdd();
      break;
    }
    case PANTOR360CAM_STEREO_MODE:
    case PANTOR360CAM_SIDE_BY_SIDE_LAYOUT: markTagDescription(); break;
    case PANTOR360CAM_CUBEMAP_LAYOUT:
      // The preview grid and the hiding of its rows follow the new layout at once
      BuildCubemapLayout(false);
      node->SetDirty(DIRTYFLAGS::DESCRIPTION);
      markTagDescription();
      break;
    case PANTOR360CAM_CUBEMAP_SINGLE_FACE:
    case PANTOR360CAM_CUBEMAP_CELL1:
    case PANTOR360CAM_CUBEMAP_CELL2:
    case PANTOR360CAM_CUBEMAP_CELL3:
    case PANTOR360CAM_CUBEMAP_CELL4:
    case PANTOR360CAM_CUBEMAP_CELL5:
    case PANTOR360CAM_CUBEMAP_CELL6:
    case PANTOR360CAM_CUBEMAP_CROSS_ROTATION:
      BuildCubemapLayout(false);
      node->SetDirty(DIRTYFLAGS::DESCRIPTION);
      EventAdd();
      break;
    default: break;
  }
}

BaseBitmap* Pantor360CamVP::ButtonPicture(Int32 id) const
{
  // The view takes the bitmap over; a picture that cannot be loaded stays empty
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp)
    return nullptr;

  if (id == PANTOR360CAM_HEADER)
  {
    bmp->Init(GeGetPluginPath() + Filename("res") + Filename(variant::kHeaderImage), -1, nullptr);
    return bmp;
  }

  // Grid button k shows cell [k mod 6][k div 6]; cells outside the layout's size stay empty
  const Int32 k = id - PANTOR360CAM_GRID_FIRST;
  const Int32 column = k % kLayoutGridSide;
  const Int32 row = k / kLayoutGridSide;
  if (k < 0 || row >= kLayoutGridSide || column >= Int32(gridSize.x) || row >= Int32(gridSize.y))
    return bmp;
  // Cells hold their face as set, unchecked: only the six faces and "no face" have a picture
  const Int32 face = gridCells[column][row].face;
  Int32 image = -1;
  if (face == PANTOR360CAM_FACE_NONE)
    image = kCubeFaceCount;
  else if (face >= 0 && face < kCubeFaceCount)
    image = face;
  if (image >= 0 && faceImages[image])
    faceImages[image]->CopyTo(bmp);
  return bmp;
}

Bool Pantor360CamVP::Message(GeListNode* node, Int32 type, void* data)
{
  switch (type)
  {
    case MSG_DESCRIPTION_COMMAND:
      if (const auto* command = static_cast<const DescriptionCommand*>(data))
        if (command->_descId[0].id == PANTOR360CAM_WEBSITE)
          OpenProductPage();
      break;

    case MSG_DESCRIPTION_POSTSETPARAMETER:
      if (const auto* post = static_cast<const DescriptionPostSetValue*>(data); post && post->descID)
        ReactToParameterChange(node, (*post->descID)[0].id);
      break;

    case MSG_DESCRIPTION_GETBITMAP:
      if (auto* request = static_cast<DescriptionGetBitmap*>(data))
      {
        const Int32 id = request->_descId[0].id;
        if (id == PANTOR360CAM_HEADER || (id >= PANTOR360CAM_GRID_FIRST && id <= PANTOR360CAM_GRID_LAST))
          request->_bmp = ButtonPicture(id);
      }
      break;

    case MSG_DOCUMENTINFO:
      // A loaded document brings its own layout settings after Init built the grid from the defaults: the
      // preview grid and the hiding of its rows follow the stored layout from the start.
      if (const auto* info = static_cast<const DocumentInfoData*>(data))
        if (info->type == MSG_DOCUMENTINFO_TYPE_LOAD)
          BuildCubemapLayout(false);
      break;

    case MSG_MULTI_RENDERNOTIFICATION:
      // A render into the viewport sets the preview flag when it starts; every end and external start clear it.
      if (const auto* note = static_cast<const RenderNotificationData*>(data))
        editorPreview = note->start && !note->external;
      break;

    default: break;
  }
  return true;
}
