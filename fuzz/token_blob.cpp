// Stored expression blobs from untrusted bytes, read as styled text reads them, in the order
// they came and turned to the other byte order: a blob that gives a text gives the same text
// from the other order.
#include "language/context/VQzDocSpanTextRefDelegate.h"
#include "values/tokens/VQzTokens.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4000)
		return 0;
	StErrorContextInstaller errors(false);
	VQzDocSpanTextRefDelegate delegate;
	VString native;
	delegate.TokenBlobToText(size ? data : nullptr, sLONG(size), native);
	if (native.IsEmpty())
		return 0;
	std::vector<uBYTE> other(data, data + size);
	uint32_t magic;
	std::memcpy(&magic, other.data(), 4);
	if (magic != kTokenBlobMagic)
		return 0; // read after a swap already
	for (size_t offset = 0; offset < size_t(kTokenBlobHeaderSize); offset += 4) {
		uint32_t word;
		std::memcpy(&word, other.data() + offset, 4);
		word = __builtin_bswap32(word);
		std::memcpy(other.data() + offset, &word, 4);
	}
	if (!SwapFormulaBuffer(0, int32_t(size) - kTokenBlobHeaderSize, other.data() + kTokenBlobHeaderSize))
		return 0;
	VString swapped;
	delegate.TokenBlobToText(other.data(), sLONG(size), swapped);
	if (!swapped.EqualToStringRaw(native))
		__builtin_trap(); // the other byte order read differently
	return 0;
}
