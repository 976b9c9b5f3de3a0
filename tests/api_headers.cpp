// Compiled as a plug-in source is: with the host API headers alone on the include path, so the build fails as
// soon as those headers lean on a host-side one.
#include "c4d.h"
