#include "oldtoolkit/base/VOldToolkitString.h"

#include <algorithm>

namespace oldulmo {

VString::VString(const char16_t* inZeroTerminated)
{
	if (inZeroTerminated)
		fChars = inZeroTerminated;
}

VString::VString(const char16_t* inChars, int32_t inLength)
{
	if (inChars && inLength > 0)
		fChars.assign(inChars, size_t(inLength));
}

const char16_t* VString::LockCharacters() const
{
	++fLocks;
	return fChars.c_str();
}

void VString::UnlockCharacters() const
{
	if (fLocks > 0)
		--fLocks;
}

void VString::ToUniCString(char16_t* outBuffer, int32_t inMaxChars) const
{
	if (!outBuffer || inMaxChars <= 0)
		return;
	const size_t units = std::min(fChars.size(), size_t(inMaxChars - 1));
	std::copy_n(fChars.data(), units, outBuffer);
	outBuffer[units] = 0;
}

VString VArrayValue::GetString(int32_t inIndex) const
{
	return inIndex >= 1 && inIndex <= GetCount() ? fStrings[size_t(inIndex - 1)] : VString();
}

} // namespace oldulmo
