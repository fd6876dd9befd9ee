/*
 * Rewrites the Pascal strings inside a token buffer in another character set, resizing the buffer
 * around a string whose padded size changes. ConvertTokenBufferTexts walks the tokens, finds where
 * each kind keeps its text, runs the given converter on a copy and lets ReplacePascalText write
 * the result back. When a converted literal is cut, SplitOverlongTextLiteral inserts the remainder
 * behind it as further literals. The handle may be resized on the way, so pointers into it have to
 * be taken again afterwards.
 */
#include "language/tokens/TokenTextConversion.h"

#include "values/tokens/VQzFormulaBuilder.h"

#include <string>

namespace {

// Bytes of a string in the Mac character set, through the toolkit's converter.
std::string ToMacBytes(const ulmo::VString& inText)
{
	std::string bytes(size_t(inText.GetLength()) + 1, '\0');
	ulmo::VSize n = inText.ToBlock(bytes.data(), bytes.size(), ulmo::VTC_MacOSAnsi);
	bytes.resize(n);
	return bytes;
}

// The length byte and the text, rounded up to an even size: length 0 takes 2 bytes, 3 takes 4 and
// 4 takes 6.
int32_t PaddedSize(uBYTE inLength)
{
	return (int32_t(inLength) + 2) / 2 * 2;
}

// Replaces the Pascal text at inTextPos (offset in the tokens) by inNew, moving what follows.
// Returns the size change, or INT32_MIN when the handle could not grow.
int32_t ReplacePascalText(MemHandle ioBuffer, int32_t inTextPos, const uBYTE* inNew)
{
	uBYTE* base = reinterpret_cast<uBYTE*>(*ioBuffer) + kTokenHeaderSize;
	int32_t oldSize = PaddedSize(base[inTextPos]);
	int32_t newSize = PaddedSize(inNew[0]);
	int32_t diff = newSize - oldSize;
	int32_t length = GetTokensLength(ioBuffer);
	// The limit is tested before anything moves, so a refusal leaves the tokens as they were.
	if (length + diff > kMaxTokensLength)
		return INT32_MIN;
	int32_t tailStart = inTextPos + oldSize;
	int32_t tailLength = length - tailStart;
	if (diff > 0) {
		int32_t handleSize = GetMemHandleSize(ioBuffer);
		if (SetMemHandleSize(ioBuffer, handleSize + diff) != 0)
			return INT32_MIN;
		// Resizing can move the block, so the base is taken again.
		base = reinterpret_cast<uBYTE*>(*ioBuffer) + kTokenHeaderSize;
	}
	if (diff != 0 && tailLength > 0)
		std::memmove(base + tailStart + diff, base + tailStart, size_t(tailLength));
	// Clearing the whole padded slot first leaves a zero in the padding byte after an even-length
	// text.
	std::memset(base + inTextPos, 0, size_t(newSize));
	std::memcpy(base + inTextPos, inNew, size_t(inNew[0]) + 1);
	SetTokensLength(ioBuffer, int16_t(length + diff));
	return diff;
}

// Inserts "+" and text literals for what did not fit, after the token ending at ioWalk.
bool SplitOverlongTextLiteral(MemHandle ioBuffer, int32_t& ioWalk, uBYTE* ioOverflow, PascalConverter inConverter, bool* outLossy)
{
	while (ioOverflow[0] > 0) {
		uBYTE work[256] = { 0 };
		uBYTE leftOut = 0;
		if (!inConverter(ioOverflow, work, 256, leftOut, outLossy))
			return false;
		uBYTE rest[256] = { 0 };
		if (leftOut) {
			// The unconverted tail of the source becomes the input of the next turn, until nothing
			// is left.
			rest[0] = leftOut;
			std::memcpy(rest + 1, ioOverflow + 1 + ioOverflow[0] - leftOut, leftOut);
		}
		std::memcpy(ioOverflow, rest, 256);
		// Four bytes for the operator token, four for the head of the literal and the padded text:
		// 10 bytes of text need 4 + 12 + 4 = 20.
		int32_t s = 4 + PaddedSize(work[0]) + 4;
		int32_t length = GetTokensLength(ioBuffer);
		if (length + s > kMaxTokensLength)
			return false;
		int32_t handleSize = GetMemHandleSize(ioBuffer);
		if (SetMemHandleSize(ioBuffer, handleSize + s) != 0)
			return false;
		uBYTE* base = reinterpret_cast<uBYTE*>(*ioBuffer) + kTokenHeaderSize;
		if (length > ioWalk)
			std::memmove(base + ioWalk + s, base + ioWalk, size_t(length - ioWalk));
		uBYTE* p = base + ioWalk;
		std::memset(p, 0, size_t(s));
		p[0] = TokenOperator;
		p[2] = OpPlus;
		p[4] = TokenLiteral;
		p[6] = kLiteralText;
		std::memcpy(p + 8, work, size_t(work[0]) + 1);
		// The walk moves past the inserted pair, so the next piece lands behind it and the caller
		// does not convert it again.
		ioWalk += s;
		SetTokensLength(ioBuffer, int16_t(length + s));
	}
	return true;
}

} // namespace

bool ConvertPascalMacToUTF8(const uBYTE* inPascal, uBYTE* outPascal, int32_t inCapacity, uBYTE& outLeftOut, bool* outLossy)
{
	ulmo::VString text;
	if (inPascal[0] && !text.FromBlock(inPascal + 1, inPascal[0], ulmo::VTC_MacOSAnsi))
		return false;
	ConvertToPascalUTF8(text, outPascal, inCapacity);
	// What was written, back in the Mac set, tells how much of the source it holds.
	ulmo::VString written;
	ConvertFromPascalUTF8(outPascal, written);
	// The Mac set uses one byte per character, so the byte count of what was written is the number
	// of source bytes used: 127 of 200 leave 73.
	size_t used = ToMacBytes(written).size();
	outLeftOut = uBYTE(used < inPascal[0] ? inPascal[0] - used : 0);
	return true;
}

bool ConvertPascalUTF8ToMac(const uBYTE* inPascal, uBYTE* outPascal, int32_t inCapacity, uBYTE& outLeftOut, bool* outLossy)
{
	ulmo::VString text;
	ConvertFromPascalUTF8(inPascal, text);
	std::string mac = ToMacBytes(text);
	// Loss shows when the Mac bytes, turned back into text, differ from the source.
	if (outLossy) {
		ulmo::VString back;
		if (!mac.empty())
			back.FromBlock(mac.data(), mac.size(), ulmo::VTC_MacOSAnsi);
		if (back != text)
			*outLossy = true;
	}
	size_t limit = size_t(inCapacity > 256 ? 255 : inCapacity - 1);
	size_t n = mac.size() < limit ? mac.size() : limit;
	outPascal[0] = uBYTE(n);
	std::memcpy(outPascal + 1, mac.data(), n);
	// Each Mac byte stands for one character: the characters left out, back in UTF-8.
	outLeftOut = 0;
	if (n < mac.size()) {
		ulmo::VString writtenText;
		writtenText.FromBlock(mac.data(), n, ulmo::VTC_MacOSAnsi);
		size_t usedUnits = size_t(writtenText.GetLength());
		ulmo::VString rest = text.GetSubString(ulmo::VIndex(usedUnits + 1), text.GetLength() - ulmo::VIndex(usedUnits));
		outLeftOut = uBYTE(rest.ToUTF8().size());
	}
	return true;
}

bool ConvertTokenBufferTexts(MemHandle ioBuffer, PascalConverter inConverter, bool* outLossy)
{
	if (GetCheckedTokensLength(ioBuffer) < 0)
		return false;
	int32_t offset = 0;
	while (true) {
		// Read again on each turn, because a replaced or split text changes the length.
		int32_t length = GetTokensLength(ioBuffer);
		if (offset >= length)
			return true;
		uBYTE* base = reinterpret_cast<uBYTE*>(*ioBuffer) + kTokenHeaderSize;
		int32_t size = GetStoredTokenSize(base + offset, length - offset);
		if (size <= 0)
			return size == 0;
		uBYTE kind = base[offset];
		int32_t textPos = -1;
		bool keepOverflow = false;
		if (kind == TokenLiteral && base[offset + 2] == kLiteralText) {
			textPos = offset + 4;
			keepOverflow = true;
		} else if (kind == TokenPluginCommand || kind == TokenConstant) {
			// A binary reference is left as it is; otherwise the text begins at byte 2 of the
			// token.
			bool binary = base[offset + 2] == kBinaryReferenceLength && base[offset + 3] == kBinaryReferenceMarker;
			if (!binary)
				textPos = offset + 2;
		} else if (kind != TokenMember) {
			int textOffset = GetTokenTextOffset(kind);
			if (textOffset)
				textPos = offset + textOffset;
		}
		int32_t walk = offset + size;
		// ASCII bytes are the same in both sets, so such a text needs no rewrite.
		if (textPos >= 0 && !IsPascalTextASCII(base + textPos)) {
			// Copied out because the replacement overwrites the text, and its tail is still needed
			// for the split.
			uBYTE source[256];
			std::memcpy(source, base + textPos, size_t(base[textPos]) + 1);
			uBYTE work[256] = { 0 };
			uBYTE leftOut = 0;
			if (!inConverter(source, work, 256, leftOut, outLossy))
				return false;
			int32_t diff = ReplacePascalText(ioBuffer, textPos, work);
			if (diff == INT32_MIN)
				return false;
			walk += diff;
			if (keepOverflow && leftOut) {
				uBYTE overflow[256] = { 0 };
				overflow[0] = leftOut;
				std::memcpy(overflow + 1, source + 1 + source[0] - leftOut, leftOut);
				if (!SplitOverlongTextLiteral(ioBuffer, walk, overflow, inConverter, outLossy))
					return false;
			}
		}
		offset = walk;
	}
}

bool ConvertFormulaStringsToUTF8(MemHandle ioBuffer)
{
	return ConvertTokenBufferTexts(ioBuffer, ConvertPascalMacToUTF8);
}

bool ConvertTokenListToUTF8(MemHandle* ioBuffers, int32_t inCount)
{
	bool ok = true;
	// The conversion stands before "&& ok", so a failed buffer does not keep the later ones from
	// being converted.
	for (int32_t i = 0; i < inCount; ++i)
		ok = ConvertFormulaStringsToUTF8(ioBuffers[i]) && ok;
	return ok;
}

bool ConvertFormulaStringsToMacCharset(MemHandle ioBuffer, bool* outLossy)
{
	return ConvertTokenBufferTexts(ioBuffer, ConvertPascalUTF8ToMac, outLossy);
}

MemHandle RebuildLegacyFormula(MemHandle inLegacy)
{
	VQzFormulaBuilder builder;
	TokenRecord token;
	int16_t offset = 0;
	while (offset >= 0) {
		if (ReadLegacyToken(inLegacy, token, offset) != 0)
			return nullptr;
		if (token.Kind() == TokenEnd)
			break;
		if (!builder.AppendToken(token))
			return nullptr;
	}
	MemHandle result = builder.MakeFormulaHandle();
	if (result)
		ConvertFormulaStringsToUTF8(result);
	return result;
}
