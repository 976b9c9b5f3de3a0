// Plug-in IDs and resource string IDs of Pantor360Cam.
#pragma once

#include "c4d_basictypes.h"

// Registered plug-in IDs.
enum : Int32
{
  ID_PANTOR360CAM = 1033675,                // render effect Pantor360CamVP (video post)
  ID_PANTORTAG = 1035138,                   // camera tag PantorTag
  CUSTOMGUI_XYPAD = 1036905,                // XY pad custom GUI

  // Camera-preset commands; their IDs are also the values of the tag's PANTORTAG_PRESET.
  ID_PANTOR_CREATE_FULLDOME = 1036701,
  ID_PANTOR_CREATE_FISHEYE = 1035136,
  ID_PANTOR_CREATE_PANORAMA = 1035137,
  ID_PANTOR_CREATE_CYLINDRICAL = 1036297,
  ID_PANTOR_CREATE_CUBEMAP = 1036110,
  ID_PANTOR_CREATE_LITTLEPLANET = 1036687,

  // Help commands.
  ID_PANTOR_MANUAL = 1041519,
  ID_PANTOR_EXAMPLES = 1041520,
};

// Strings of the plug-in's string resource. 10008 to 10011 are not used.
enum : Int32
{
  IDS_PANTOR360CAM = 10000,
  IDS_PANTORTAG = 10001,
  IDS_CREATE_FULLDOME = 10002,
  IDS_CREATE_FISHEYE = 10003,
  IDS_CREATE_LITTLEPLANET = 10004,
  IDS_CREATE_PANORAMA = 10005,
  IDS_CREATE_CUBEMAP = 10006,
  IDS_CREATE_CYLINDRICAL = 10007,
  IDS_SET_RESOLUTION_QUESTION = 10012,      // printf format: int, int, double, int, int, double
  IDS_RESOLUTION_ALREADY_SET = 10013,
  IDS_MANUAL = 10014,
  IDS_EXAMPLES = 10015,
  IDS_PRODUCT_WEBPAGE = 10016,              // address opened by the render effect's header and website button
  IDS_RESOLUTION_NO_ASPECT = 10017,         // the projection gives no usable aspect for a render size
};
