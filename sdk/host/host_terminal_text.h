// Text on its way to a terminal: the bytes that would steer it (the C0 controls, DEL, the C1 controls) are
// written as escapes, so that a name, a text or a path cannot retitle, clear or move the terminal, and a line
// stays one line.
#pragma once

#include <string>
#include <string_view>

namespace hostrt
{
// text with \a \b \t \n \v \f \r \e for those controls and \xNN for every other control byte (a C1 control as
// the two bytes of its UTF-8 form, or as a lone byte); all other bytes as they are. Text that holds no control
// comes back unchanged, so text escaped once is never escaped again.
std::string TerminalText(std::string_view text);
// The same, but each line end (\n) kept: text of several lines, escaped as it leaves for the terminal.
std::string TerminalLines(std::string_view text);
// A JSON text as dumped: DEL and the C1 controls, which a dump keeps raw in its strings, as \u escapes.
std::string TerminalJson(std::string_view json);
}  // namespace hostrt
