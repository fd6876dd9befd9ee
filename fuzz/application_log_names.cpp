// The names of the logs the file commands look for, from untrusted bytes: a numbered name is
// the prefix, then "_N" or "[N]"; an updater log's name gives a time only when its six parts
// are numbers above 0.
#include "language/commands/ApplicationFileCommands.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4096)
		return 0;
	const std::string name(reinterpret_cast<const char*>(data), size);
	for (bool bracketed : { false, true }) {
		if (!HasNumberedLogSuffix(name, "HTTPDebugLog", bracketed))
			continue;
		const char opener = bracketed ? '[' : '_';
		if (name.size() < 14 || name.compare(0, 12, "HTTPDebugLog") != 0 || name[12] != opener)
			__builtin_trap(); // accepted without the prefix and its opener
		size_t at = name[13] == '-' || name[13] == '+' ? 14 : 13;
		if (at >= name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
			__builtin_trap(); // accepted without a number
	}
	if (ReadUpdaterLogTime(name)) {
		for (size_t at : { 0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18 })
			if (at >= name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
				__builtin_trap(); // a time read from a part that is no number
	}
	return 0;
}
