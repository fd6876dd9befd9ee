// Tokens streams read from untrusted bytes, in both byte orders: never a crash or an
// over-read; what is read renders, converts and writes back.
#include "language/parser/CTokens2Text.h"
#include "language/tokens/TokenTextConversion.h"
#include "language/tokens/VQzTokenIterator.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Exercise(const uint8_t* inBytes, size_t inSize)
{
	VQzTokens* tokens = MakeTokensFromStream(inBytes, int32_t(inSize));
	if (!tokens)
		return;
	for (int32_t i = 1; i <= tokens->GetCount(); ++i) {
		MemHandle buffer = tokens->GetBuffer(i);
		for (VQzTokenIterator it(buffer); it.HasToken(); it.Next()) {
		}
		int16_t offset = 0;
		while (NextTokenInPlace(buffer, offset)[0] != TokenEnd) {
		}
		MemHandle copy = nullptr;
		if (DuplicateMemHandle(buffer, &copy) == 0 && copy) {
			ConvertFormulaStringsToMacCharset(copy);
			ConvertFormulaStringsToUTF8(copy);
			DisposeMemHandle(copy);
		}
	}
	ulmo::VString text;
	tokens->GetText(0, text);
	VTokensStreamBuffer out;
	if (tokens->WriteToBuffer(out, true, false)) {
		VQzTokens* again = MakeTokensFromStream(out.GetDataPtr(), int32_t(out.GetDataSize()));
		if (!again)
			__builtin_trap(); // what was written must read back
		again->Release();
	}
	tokens->WriteToBuffer(out, false, true);
	tokens->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 1 << 20)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	Exercise(data, size);
	std::vector<uint8_t> swapped(data, data + size);
	if (SwapTokensStream(1, int32_t(size), swapped.data()))
		Exercise(swapped.data(), swapped.size());
	return 0;
}
