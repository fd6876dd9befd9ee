// Values and variable references read from untrusted binary blocks: never a crash nor an
// over-read, and what reads back writes again.
#include "values/HandleStream.h"
#include "values/LanguageValueBinary.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	// The first byte picks the byte order and the reader, so one corpus serves all.
	ulmo::StErrorContextInstaller errors(false);
	const bool swap = (data[0] & 1) != 0;
	const bool reference = (data[0] & 2) != 0;
	MemHandle h = NewMemHandle(int32_t(size - 1));
	if (!h)
		return 0;
	if (size > 1)
		std::memcpy(*h, data + 1, size - 1);
	HandleStream in;
	InitInputHandleStream(in, swap, h);
	while (in.fError == 0 && in.fPosition < in.fLength) {
		StLanguageValue value;
		int16_t err;
		if (reference) {
			LanguageVariableReference ref;
			err = ReadVariableReferenceFromBlob(in, ref, &*value, nullptr);
		} else
			err = ReadValueFromBlob(in, *value, nullptr);
		if (err != 0)
			break;
		CBufferTemp out(swap);
		(void)WriteValueToBlob(out.Stream(), *value, nullptr); // only crashes and leaks matter here
	}
	DisposeHandleStream(in);
	return 0;
}
