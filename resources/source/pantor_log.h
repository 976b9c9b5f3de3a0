// The plug-in's console log and debug trace.
#pragma once

#define PANTOR_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

// Prints one console line: "--- Pantor360Cam: " followed by the printf-formatted text,
// cut at 1023 characters in all. The format is one of the program's fixed literals.
void PluginLog(const char* format, ...) PANTOR_PRINTF_FORMAT(1, 2);

// Debug trace: prints nothing; the texts given to it never appear.
inline void DebugLog(const char* format, ...) PANTOR_PRINTF_FORMAT(1, 2);
inline void DebugLog(const char*, ...) {}
