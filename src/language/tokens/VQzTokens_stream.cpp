// The tokens stream: writing, reading and its byte order.

#include "language/parser/CTokens2Text.h"
#include "language/tokens/TokenTextConversion.h"
#include "values/tokens/VQzTokens.h"
#include "resources/CPseudoResContainer.h"

#include <cstdlib>
#include <vector>

namespace {

int16_t Read16(const uBYTE* inBytes)
{
	int16_t v;
	std::memcpy(&v, inBytes, 2);
	return v;
}

void Swap16(uBYTE* ioBytes)
{
	std::swap(ioBytes[0], ioBytes[1]);
}

void Swap32(uBYTE* ioBytes)
{
	std::swap(ioBytes[0], ioBytes[3]);
	std::swap(ioBytes[1], ioBytes[2]);
}

void Swap64(uBYTE* ioBytes)
{
	for (int i = 0; i < 4; ++i)
		std::swap(ioBytes[i], ioBytes[7 - i]);
}

// Swaps an int16 and gives its native value: read after the swap from big-endian, before
// it toward big-endian.
int16_t SwapAndRead16(uBYTE* ioBytes, int inDirection)
{
	if (inDirection == 1) {
		Swap16(ioBytes);
		return Read16(ioBytes);
	}
	int16_t v = Read16(ioBytes);
	Swap16(ioBytes);
	return v;
}

// The tokens of one buffer, one after the other by their kind; false when one is malformed or
// does not fit.
bool SwapTokenStream(int inDirection, int32_t inLength, uBYTE* ioTokens)
{
	int32_t offset = 0;
	while (offset < inLength) {
		uBYTE* p = ioTokens + offset;
		int32_t available = inLength - offset;
		if (available < 2)
			return false;
		uBYTE kind = p[0];
		// A field reference's size comes from its step count, in native order.
		if (kind == TokenFieldRef && available >= 8 && inDirection == 1)
			Swap16(p + 6);
		int32_t size = GetStoredTokenSize(p, available);
		if (kind == TokenFieldRef && available >= 8 && inDirection == 1)
			Swap16(p + 6);
		if (size < 0)
			return false;
		if (size == 0)
			size = 2; // kinds never stored and unstorable literals: nothing to swap
		switch (kind) {
			case TokenCommand:
			case TokenParameter:
				Swap16(p + 2);
				break;
			case TokenLiteral:
				switch (p[2]) {
					case kLiteralDate:
						Swap16(p + 4);
						Swap16(p + 6);
						Swap16(p + 8);
						break;
					case kLiteralLong:
					case kLiteralTime: Swap32(p + 4); break;
					case kLiteralLong8: Swap64(p + 4); break;
					default: break;
				}
				break;
			case TokenFieldRef: {
				Swap16(p + 2);
				Swap16(p + 4);
				int16_t steps = SwapAndRead16(p + 6, inDirection);
				for (int16_t i = 0; i < steps; ++i)
					Swap16(p + 8 + 2 * i);
				break;
			}
			case TokenPluginCommand:
			case TokenConstant:
				if (p[2] == kBinaryReferenceLength && p[3] == kBinaryReferenceMarker) {
					Swap16(p + 4);
					Swap16(p + 6);
				}
				break;
			default:
				break;
		}
		offset += size;
	}
	return true;
}

} // namespace

int16_t GetTokensStreamVersion(const uBYTE* inFirst8Bytes)
{
	if (std::memcmp(inFirst8Bytes, kTokenSignature, 6) != 0)
		return 0;
	return Read16(inFirst8Bytes + 6);
}

bool IsCurrentTokensStream(const void* inBytes, int32_t inSize)
{
	return inBytes && inSize > 9 && GetTokensStreamVersion(static_cast<const uBYTE*>(inBytes)) >= 13;
}

void MakeTokensStreamHeader(uBYTE* outHeader, int16_t inVersion)
{
	std::memset(outHeader, 0, 8);
	if (inVersion == 0)
		return;
	std::memcpy(outHeader, kTokenSignature, 6);
	std::memcpy(outHeader + 6, &inVersion, 2);
}

int32_t ReadTokensStream(const void* inBytes, int32_t inSize, std::vector<MemHandle>& outBuffers, uBYTE* outHeader)
{
	outBuffers.clear();
	const uBYTE* bytes = static_cast<const uBYTE*>(inBytes);
	if (!bytes || inSize <= 9)
		return kTokensMalformed;
	if (outHeader)
		std::memcpy(outHeader, bytes, 8);
	int32_t count = std::abs(int32_t(Read16(bytes + 8)));
	int32_t pos = kTokensStreamHeaderSize;
	auto fail = [&](int32_t inCode) {
		for (MemHandle& h : outBuffers)
			DisposeHandleAndClear(&h);
		outBuffers.clear();
		return inCode;
	};
	for (int32_t i = 0; i < count; ++i) {
		if (pos + 2 > inSize)
			return fail(kTokensMalformed);
		int32_t length = Read16(bytes + pos);
		pos += 2;
		// A record holds at least a buffer header, and its token length stays inside it.
		if (length < kTokenHeaderSize || pos + length > inSize)
			return fail(kTokensMalformed);
		int16_t tokensLength = Read16(bytes + pos + 2);
		if (tokensLength < 0 || kTokenHeaderSize + tokensLength > length)
			return fail(kTokensMalformed);
		MemHandle buffer = NewMemHandle(length);
		if (!buffer)
			return fail(kErrorMemoryFull);
		std::memcpy(*buffer, bytes + pos, size_t(length));
		try {
			outBuffers.push_back(buffer);
		} catch (const std::bad_alloc&) {
			DisposeHandleAndClear(&buffer);
			return fail(kErrorMemoryFull);
		}
		pos += length;
	}
	return 0;
}

VQzTokens* MakeTokensFromStream(const void* inBytes, int32_t inSize, int32_t* outResult)
{
	std::vector<MemHandle> buffers;
	uBYTE header[8] = { 0 };
	int32_t result = ReadTokensStream(inBytes, inSize, buffers, header);
	if (outResult)
		*outResult = result;
	if (result != 0 || buffers.empty())
		return nullptr;
	int16_t version = GetTokensStreamVersion(header);
	if (version < 13)
		ConvertTokenListToUTF8(buffers.data(), int32_t(buffers.size()));
	return new VQzTokens(std::move(buffers), version);
}

bool VQzTokens::WriteToBuffer(VTokensStreamBuffer& outBuffer, bool inUTF8, bool inSwap, bool* outLossy) const
{
	outBuffer.SetDataSize(0);
	// The count is stored as a negative int16.
	if (GetCount() > 32767)
		return false;
	uBYTE header[10];
	MakeTokensStreamHeader(header, inUTF8 ? 13 : 12);
	int16_t count = int16_t(-GetCount());
	std::memcpy(header + 8, &count, 2);
	bool ok = outBuffer.AddData(header, 10);
	for (int32_t i = 1; ok && i <= GetCount(); ++i) {
		MemHandle source = GetBuffer(i);
		MemHandle copy = nullptr;
		if (!inUTF8) {
			if (DuplicateMemHandle(source, &copy) != 0 || !copy) {
				ok = false;
				break;
			}
			ConvertFormulaStringsToMacCharset(copy, outLossy);
			source = copy;
		}
		int32_t tokensLength = GetCheckedTokensLength(source);
		int32_t record = kTokenHeaderSize + tokensLength + 2;
		// A record's length is an int16: longer statements can't be stored.
		if (tokensLength < 0 || record > 32767) {
			ok = false;
		} else {
			int16_t length16 = int16_t(record);
			static const uBYTE kEnd[2] = { TokenEnd, 0 };
			ok = outBuffer.AddData(&length16, 2) && outBuffer.AddData(*source, 8) && outBuffer.AddData(header, 8)
				&& (tokensLength == 0 || outBuffer.AddData(*source + kTokenHeaderSize, size_t(tokensLength)))
				&& outBuffer.AddData(kEnd, 2);
		}
		DisposeHandleAndClear(&copy);
	}
	if (ok && inSwap)
		ok = SwapTokensStream(0, int32_t(outBuffer.GetDataSize()), outBuffer.GetDataPtr());
	if (!ok)
		outBuffer.SetDataSize(0);
	return ok;
}

bool SwapFormulaBuffer(int inDirection, int32_t inSize, void* ioBytes)
{
	uBYTE* record = static_cast<uBYTE*>(ioBytes);
	if (!record || inSize < kTokenHeaderSize)
		return false;
	Swap16(record);
	int16_t tokensLength = SwapAndRead16(record + 2, inDirection);
	Swap32(record + 4);
	Swap16(record + 14);
	if (tokensLength < 0 || kTokenHeaderSize + tokensLength > inSize)
		return false;
	return SwapTokenStream(inDirection, tokensLength, record + kTokenHeaderSize);
}

bool SwapTokensStream(int inDirection, int32_t inSize, void* ioBytes)
{
	uBYTE* bytes = static_cast<uBYTE*>(ioBytes);
	if (!bytes || inSize < kTokensStreamHeaderSize)
		return false;
	Swap16(bytes + 6);
	int32_t count = std::abs(int32_t(SwapAndRead16(bytes + 8, inDirection)));
	int32_t pos = kTokensStreamHeaderSize;
	for (int32_t i = 0; i < count; ++i) {
		if (pos + 2 > inSize)
			return false;
		int32_t length = SwapAndRead16(bytes + pos, inDirection);
		pos += 2;
		if (length < kTokenHeaderSize || pos + length > inSize)
			return false;
		if (!SwapFormulaBuffer(inDirection, length, bytes + pos))
			return false;
		pos += length;
	}
	return true;
}

bool RenderCodeResourceAsText(const void* inBytes, int32_t inSize, int16_t inDefaultTable, ulmo::VString& outText)
{
	outText.Clear();
	if (!inBytes || inSize <= 0)
		return false;
	std::vector<uBYTE> copy(static_cast<const uBYTE*>(inBytes), static_cast<const uBYTE*>(inBytes) + inSize);
	if (!SwapTokensStream(1, inSize, copy.data()))
		return false;
	VQzTokens* tokens = MakeTokensFromStream(copy.data(), inSize);
	if (!tokens)
		return false;
	ulmo::VString line;
	for (int32_t i = 1; i <= tokens->GetCount(); ++i) {
		CTokens2Text renderer(tokens->GetBuffer(i), inDefaultTable, false, false);
		renderer.GetText(line);
		if (i > 1)
			outText.AppendUniChar('\r');
		outText += line;
	}
	tokens->Release();
	return true;
}

int16_t VQzTokens::StoreAsMethodResource(CPseudoResContainer* inContainer, int32_t inMethodID) const
{
	if (!inContainer)
		return kPseudoResNoContainer;
	VTokensStreamBuffer buffer;
	if (!WriteToBuffer(buffer, true, false))
		return kPseudoResFailed;
	ulmo::sLONG stamp = 0;
	return inContainer->AddResourceData(buffer.GetDataPtr(), ulmo::sLONG(buffer.GetDataSize()), ulmo::MakeOsType("CCQz"), inMethodID, nullptr, &stamp, false);
}
