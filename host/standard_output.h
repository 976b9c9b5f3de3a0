// Standard output as an output of its own: what the subcommands print goes through a stream that keeps its
// first failure, so that a command can check it before it replaces its files and the program's end can say
// why it failed. Both it and standard error escape every control byte but the line end as they write, so
// that nothing printed, by pantorhost or by a library, can steer the terminal.
#pragma once

#include <string>

namespace pantorhost
{
// Puts stdout, std::cout, stderr, std::cerr and std::clog on the escaping streams (and gives a closed standard
// stream a descriptor that refuses writes, so that no file opened later takes its number).
void RouteStandardOutput();
// Goes back to the start of the line on standard error (a progress bar redrawn in place).
void ReturnToLineStart();
// Flushes standard output; 0, or the errno of its first failed write.
int FinishStandardOutput();
// Flushes what the subcommand printed; false with "cannot write standard output: <reason>" when any of it
// could not be written.
bool StandardOutputWritten(std::string* why);
// When the output file is standard output itself (a link to /dev/stdout, /dev/fd/1, the file standard output
// was redirected into), what the subcommand prints goes to standard error instead, so that a piped picture or
// scene is not followed by its file name.
void KeepStandardOutputFor(const std::string& output);
}  // namespace pantorhost
