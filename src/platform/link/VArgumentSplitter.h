#pragma once

// A command line split into a program's arguments, without a shell: blanks (space, tab, CR,
// LF) separate arguments; single quotes group everything up to the next single quote; double
// quotes group too, and inside them, as outside any quote, a backslash takes the next
// character as it is. Nothing is expanded: "$", "*", ";", "|", "`" and the like reach the
// program unchanged. A quote pair with nothing between gives an empty argument.

#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

// False, with no arguments, when a quote is left open; a backslash ending the line stays a
// backslash.
bool SplitCommandLine(std::string_view inLine, std::vector<std::string>& outArguments);

} // namespace ulmo
