// The channel's tagged blocks from untrusted bytes, as bytes (a document) and as hexadecimal
// text (a serial port): reads never take more than the stream holds nor a block past the
// limit; each value read is sent again and reads back to the same block.
#include "language/commands/VariableTransfer.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct MemorySource {
	const uint8_t* fData;
	size_t fSize;
	size_t fPos = 0;
	bool Read(size_t inCount, std::vector<uint8_t>& outBytes)
	{
		if (inCount > fSize - fPos)
			return false;
		outBytes.assign(fData + fPos, fData + fPos + inCount);
		fPos += inCount;
		return true;
	}
};

std::vector<uint8_t> BlockOf(const LanguageValue& inValue, bool inHex)
{
	uint8_t tag = 0;
	std::vector<uint8_t> data;
	if (!EncodeTaggedValue(inValue, tag, data))
		std::abort();
	std::vector<uint8_t> block{ tag };
	const std::vector<uint8_t> length = MakeTaggedLength(tag, data.size(), inHex);
	const std::vector<uint8_t> body = MakeTaggedData(data, inHex);
	block.insert(block.end(), length.begin(), length.end());
	block.insert(block.end(), body.begin(), body.end());
	return block;
}

void CheckBlockRoundTrip(const LanguageValue& inValue, bool inHex)
{
	const std::vector<uint8_t> block = BlockOf(inValue, inHex);
	MemorySource source{ block.data(), block.size() };
	LanguageValue back;
	const TransferRead read = ReadTaggedValue([&source](size_t inCount, std::vector<uint8_t>& outBytes) { return source.Read(inCount, outBytes); }, inHex, ulmo::sLONG8(block.size()), back);
	if (read != TransferRead::kValue || source.fPos != block.size() || BlockOf(back, inHex) != block)
		std::abort();
	ClearLanguageValue(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	ulmo::StErrorContextInstaller errors(false, true);
	for (bool hex : { false, true }) {
		MemorySource source{ inData, inSize };
		auto read = [&source](size_t inCount, std::vector<uint8_t>& outBytes) { return source.Read(inCount, outBytes); };
		for (;;) {
			LanguageValue cell;
			const TransferRead result = ReadTaggedValue(read, hex, ulmo::sLONG8(inSize - source.fPos), cell);
			if (source.fPos > inSize)
				std::abort();
			if (result != TransferRead::kValue) {
				if (cell.fKind != lkUndefined)
					std::abort();
				break;
			}
			CheckBlockRoundTrip(cell, hex);
			ClearLanguageValue(cell);
		}
	}
	return 0;
}
