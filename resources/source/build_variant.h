// What differs between the builds for the three host versions. R21 and R23 take their values from the
// API bridge that their builds compile in; the R20 build uses the defaults below.
#pragma once

#ifndef PANTOR_HOST_VERSION
#define PANTOR_HOST_VERSION 23
#endif

#ifndef PANTOR_API_BRIDGE
#define PANTOR_START_REPORTS_VERSION 0
#define PANTOR_LINE_NOCLIP_D 1
#define PANTOR_HEADER_IMAGE "header.png"
#define PANTOR_FORCE_HEADER_SIZE 0
#endif

namespace variant
{
constexpr bool kStartReportsVersion = PANTOR_START_REPORTS_VERSION != 0;
constexpr int kLineNoClip = PANTOR_LINE_NOCLIP_D;
constexpr const char* kHeaderImage = PANTOR_HEADER_IMAGE;
constexpr bool kForceHeaderSize = PANTOR_FORCE_HEADER_SIZE != 0;
}  // namespace variant

// The plug-in's version and build, shown at start-up and in the render effect's settings.
#define PANTOR_VERSION "2.2.1"
#define PANTOR_BUILD "008"
