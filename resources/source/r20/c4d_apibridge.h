// Bridge from the plug-in's source to the API of the newer hosts (R21 and R23).
// Compiled into every source of those builds; the R20 build takes the defaults in build_variant.h.
#pragma once

#define PANTOR_API_BRIDGE 1

#if PANTOR_HOST_VERSION >= 23
// The start function writes the version line; the render-effect registration stays silent.
#define PANTOR_START_REPORTS_VERSION 1
// Value of the host's NOCLIP_D line flag.
#define PANTOR_LINE_NOCLIP_D 2048
// The header picture of the render effect's settings, and whether its size is forced.
#define PANTOR_HEADER_IMAGE "header2.png"
#define PANTOR_FORCE_HEADER_SIZE 1
#else
#define PANTOR_START_REPORTS_VERSION 0
#define PANTOR_LINE_NOCLIP_D 1
#define PANTOR_HEADER_IMAGE "header.png"
#define PANTOR_FORCE_HEADER_SIZE 0
#endif
