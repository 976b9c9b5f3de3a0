// The host API: everything a plug-in module may call.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_basedraw.h"
#include "c4d_basetime.h"
#include "c4d_basictypes.h"
#include "c4d_bitmap.h"
#include "c4d_customgui.h"
#include "c4d_gedata.h"
#include "c4d_general.h"
#include "c4d_matrix.h"
#include "c4d_memory.h"
#include "c4d_nodedata.h"
#include "c4d_plugin.h"
#include "c4d_string.h"
#include "c4d_vector.h"
#include "c4d_videopost.h"
