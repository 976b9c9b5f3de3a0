// A plug-in source that reaches for a host-side header. Compiled with a plug-in module's include paths it must
// fail on the host header: the API and the plug-in's own headers are found, the host's are not.
#include "c4d.h"
#include "pantor_ids.h"
#include "host_render.h"
