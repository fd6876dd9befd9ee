#pragma once

// The names the application's logs are written under, as the file commands read them.

#include <ctime>
#include <optional>
#include <string>

// Whether the name continues after inPrefix with a number: "_N" (inBracketed false) or "[N]"
// (inBracketed true), the number signed or not; anything may follow it.
bool HasNumberedLogSuffix(const std::string& inName, const std::string& inPrefix, bool inBracketed);

// "YYYY-MM-DD hh-mm-ss...", read by position: the local time it names; none when a part is 0
// or no number.
std::optional<std::time_t> ReadUpdaterLogTime(const std::string& inName);
