/*
 * Reports a failed check on stderr, flushes the message, then aborts, so control never returns to
 * the checking code.
 */
#include "platform/base/VAssert.h"

#include <cstdio>
#include <cstdlib>

namespace ulmo {

void QzCheckFailed(const char* inCondition, const char* inFile, int inLine, const char* inFunction)
{
	std::fprintf(stderr, "%s:%d: %s: check failed: %s\n", inFile, inLine, inFunction, inCondition);
	std::fflush(stderr);
	std::abort();
}

} // namespace ulmo
