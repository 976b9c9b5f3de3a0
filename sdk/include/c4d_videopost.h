// Render effects (video posts): the hooks the host's render calls.
#pragma once

#include "c4d_nodedata.h"

class VideoPostData : public NodeData
{
};
