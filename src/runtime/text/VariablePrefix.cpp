/*
 * Keeps one prefix string for the whole program behind a mutex, and tests, inserts or strips it at
 * the start of names, whose characters are counted from 1. Readers take their own string under the
 * lock, so a whole comparison uses one value even when another thread sets the prefix meanwhile.
 * The rounding helper shares no state with the rest.
 */
#include "runtime/text/VariablePrefix.h"

#include "platform/base/VTextConverters.h"

#include <cmath>
#include <limits>
#include <mutex>

using namespace ulmo;

namespace {

std::mutex sPrefixLock;

VString& Prefix()
{
	static VString sPrefix("<>");
	return sPrefix;
}

} // namespace

void SetVariablePrefix(const uint8_t* inPascal)
{
	VString prefix;
	// A null text leaves the prefix empty, and BeginsWithVariablePrefix then answers false for
	// every name.
	if (inPascal)
		VTextConverters::ConvertToString(inPascal + 1, inPascal[0], VTC_MacOSAnsi, prefix);
	std::lock_guard<std::mutex> lock(sPrefixLock);
	Prefix() = prefix;
}

VString GetVariablePrefix()
{
	std::lock_guard<std::mutex> lock(sPrefixLock);
	return Prefix();
}

bool BeginsWithVariablePrefix(const VString& inName)
{
	const VString prefix = GetVariablePrefix();
	const VIndex length = prefix.GetLength();
	if (length < 1 || length > 2 || length >= inName.GetLength())
		return false;
	for (VIndex i = 1; i <= length; ++i)
		if (inName.GetUniChar(i) != prefix.GetUniChar(i))
			return false;
	return true;
}

void NormalizeVariablePrefix(VString& ioName)
{
	if (ioName.GetLength() > 1 && ioName.GetUniChar(1) == kVariablePrefixLozenge) {
		ioName.Remove(1, 1);
		ioName.Insert(GetVariablePrefix(), 1);
	}
}

bool StripVariablePrefix(VString& ioName)
{
	if (ioName.GetLength() > 1 && ioName.GetUniChar(1) == kVariablePrefixLozenge) {
		ioName.Remove(1, 1);
		return true;
	}
	if (ioName.GetLength() >= 3 && ioName.GetUniChar(1) == '<' && ioName.GetUniChar(2) == '>') {
		ioName.Remove(1, 2);
		return true;
	}
	return false;
}

int32_t RoundRealToLong(const double* inValue)
{
	const double value = inValue ? *inValue : 0.0;
	if (std::isnan(value))
		return 0;
	// The bounds are tested before rounding because a larger value would not fit the cast: 3e9
	// gives 2147483647.
	if (value >= double(std::numeric_limits<int32_t>::max()))
		return std::numeric_limits<int32_t>::max();
	if (value <= double(std::numeric_limits<int32_t>::min()))
		return std::numeric_limits<int32_t>::min();
	return int32_t(std::lround(value));
}
