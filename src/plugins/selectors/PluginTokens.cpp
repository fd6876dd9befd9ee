#include "plugins/selectors/PluginTokens.h"

#include "language/tokens/TokenTextConversion.h"
#include "values/tokens/TokenFormat.h"

#include <cstring>

namespace {

constexpr int16_t kNoHandle = -109;
constexpr int16_t kRefused = -50;
constexpr int16_t kNoMemory = -108;

uint32_t ReadWord(const char* inBytes)
{
	uint32_t word = 0;
	std::memcpy(&word, inBytes, sizeof word);
	return word;
}

// Every token reads up to the tokens' end.
bool IsReadableTokenBuffer(MemHandle inTokens)
{
	const int32_t length = GetCheckedTokensLength(inTokens);
	if (length < 0)
		return false;
	TokenRecord token;
	int16_t offset = 0;
	while (offset < length) {
		const int16_t before = offset;
		if (ReadNextToken(inTokens, token, offset) != 0)
			return false;
		if (token.Kind() == TokenEnd || offset == before)
			break;
	}
	return true;
}

} // namespace

int16_t ReadTokenHandleHeader(MemHandle inHandle, TokenHandleHeader& outHeader)
{
	outHeader = TokenHandleHeader{};
	if (!inHandle)
		return kNoHandle;
	const int32_t size = GetMemHandleSize(inHandle);
	const uint32_t tag = size >= 4 ? ReadWord(*inHandle) : 0;
	if (tag != kTokenHeaderTag && tag != kTokenHeaderSwappedTag) {
		MemHandle copy = nullptr;
		if (DuplicateMemHandle(inHandle, &copy) != 0 || !copy)
			return kNoMemory;
		outHeader.fTokens = copy;
		return 0;
	}
	if (size < kTokenHandleHeaderSize)
		return kRefused;
	outHeader.fHeadered = true;
	outHeader.fSwapped = tag == kTokenHeaderSwappedTag;
	uint16_t version = 0;
	std::memcpy(&version, *inHandle + 4, sizeof version);
	if (outHeader.fSwapped)
		version = uint16_t((version >> 8) | (version << 8));
	outHeader.fVersion = int16_t(version);
	outHeader.fUnicode = (*inHandle)[16] != 0;
	if (outHeader.fVersion < kTokenHeaderVersion)
		return kRefused;
	MemHandle copy = NewMemHandle(size - kTokenHandleHeaderSize);
	if (!copy)
		return kNoMemory;
	std::memcpy(*copy, *inHandle + kTokenHandleHeaderSize, size_t(size - kTokenHandleHeaderSize));
	outHeader.fTokens = copy;
	return 0;
}

int16_t PrependTokenHeader(MemHandle ioHandle, bool inUnicode)
{
	if (!ioHandle)
		return kNoHandle;
	const int32_t size = GetMemHandleSize(ioHandle);
	if (SetMemHandleSize(ioHandle, size + kTokenHandleHeaderSize) != 0)
		return kNoMemory;
	std::memmove(*ioHandle + kTokenHandleHeaderSize, *ioHandle, size_t(size));
	char header[kTokenHandleHeaderSize] = {};
	std::memcpy(header, &kTokenHeaderTag, 4);
	std::memcpy(header + 4, &kTokenHeaderVersion, 2);
	std::memcpy(header + 8, &kTokenHeaderMark, 4);
	header[16] = inUnicode ? 1 : 0;
	std::memcpy(*ioHandle, header, sizeof header);
	return 0;
}

int16_t PrepareTokensForExecution(MemHandle inHandle, MemHandle* outPrepared)
{
	*outPrepared = nullptr;
	TokenHandleHeader header;
	if (int16_t code = ReadTokenHandleHeader(inHandle, header))
		return code;
	MemHandle tokens = header.fTokens;
	int16_t code = 0;
	if (header.fSwapped) {
		code = kRefused;
	} else if (!header.fHeadered) {
		if (!IsReadableTokenBuffer(tokens)) {
			MemHandle rebuilt = RebuildLegacyFormula(tokens);
			DisposeMemHandle(tokens);
			tokens = rebuilt;
			if (!tokens || !IsReadableTokenBuffer(tokens))
				code = kRefused;
		}
	} else if (!header.fUnicode && !ConvertFormulaStringsToUTF8(tokens)) {
		code = kRefused;
	}
	if (code != 0) {
		if (tokens)
			DisposeMemHandle(tokens);
		return code;
	}
	*outPrepared = tokens;
	return 0;
}
