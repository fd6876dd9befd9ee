/*
 * Sizes, walks and builds token buffers. The walkers first have the header's length checked
 * against the handle, then have each token sized against the bytes left, and only then copy it or
 * hand it out. Offsets count from the end of the header and are moved by the readers, so a caller
 * starts at 0 and passes the same variable back. A null buffer reads as an empty one, while a
 * malformed one is an error.
 */
#include "values/tokens/TokenFormat.h"

#include "values/LanguageConversions.h"

const char kTokenSignature[6] = { 'E', 'V', 'S', 'R', 'O', 'I' };

namespace {

// Full image size, so a caller may read any token field from it and find zeros after the kind.
const uBYTE sEndToken[kTokenImageSize] = { TokenEnd, 0 };

int16_t ReadInt16(const uBYTE* inBytes)
{
	int16_t v;
	std::memcpy(&v, inBytes, 2);
	return v;
}

// Gives -1 when the length byte of a text is out of reach and 0 for types with no stored form. A
// text of 5 bytes takes 6 with its length byte, plus 4, so 10; one of 255 bytes takes 260, exactly
// a token image.
int32_t LiteralStoredSize(uBYTE inType, const uBYTE* inBytes, int32_t inAvailable)
{
	switch (inType) {
		case kLiteralText:
			if (inAvailable < 5)
				return -1;
			return PaddedPascalSize(inBytes[4]) + 4;
		case kLiteralReal: return 14;
		case kLiteralDate: return 10;
		case kLiteralLong:
		case kLiteralTime: return 8;
		case kLiteralLong8: return 12;
		default: return 0;
	}
}

} // namespace

int GetTokenTextOffset(uBYTE inKind)
{
	switch (inKind) {
		case TokenProcessVariable:
		case TokenMethodCall:
		case TokenPluginCommand:
		case TokenLocalVariable:
		case TokenInterprocessVariable:
		case TokenConstant:
		case TokenMember:
			return 2;
		case TokenComment:
		case TokenUnparsedLine:
		case TokenSqlText:
			return 4;
		default:
			return 0;
	}
}

bool IsTransientTokenKind(uBYTE inKind)
{
	return inKind == 10 || inKind == 40 || inKind == 42 || inKind == 45 || inKind == 48;
}

// Both ranges depend on the enum's numbering, 14 to 21 and 29 to 32: a kind added inside them
// becomes a keyword.
bool IsKeywordTokenKind(uBYTE inKind)
{
	return (inKind >= TokenWhile && inKind <= TokenEndCase) || (inKind >= TokenFor && inKind <= TokenUntil)
		|| inKind == TokenForEach || inKind == TokenEndForEach || inKind == TokenUse || inKind == TokenEndUse;
}

int32_t GetTokenSize(const TokenRecord& inToken)
{
	uBYTE kind = inToken.Kind();
	if (kind > kLastTokenKind || IsTransientTokenKind(kind))
		return 0;
	switch (kind) {
		case TokenOperator:
		case TokenCommand:
		case TokenParameter:
			return 4;
		case TokenLiteral:
			// The record holds a whole image, so the full size is passed as available and the -1
			// case can't arise.
			return LiteralStoredSize(inToken.LiteralType(), inToken.fBytes, kTokenImageSize);
		case TokenFieldRef: {
			int16_t steps = inToken.Get<int16_t>(6);
			// The largest count that fits is 126, since 8 + 2 * 126 = 260.
			if (steps < 0 || 8 + 2 * steps > kTokenImageSize)
				return 0;
			return 8 + 2 * steps;
		}
		default:
			break;
	}
	int textOffset = GetTokenTextOffset(kind);
	if (textOffset)
		return PaddedPascalSize(inToken.fBytes[textOffset]) + textOffset;
	return 2;
}

// Each length or count is read only after checking that its bytes are there. Sizes never exceed
// kTokenImageSize, which the readers rely on when they copy a token into a record.
int32_t GetStoredTokenSize(const uBYTE* inBytes, int32_t inAvailable)
{
	if (inAvailable < 2)
		return -1;
	uBYTE kind = inBytes[0];
	if (kind > kLastTokenKind || IsTransientTokenKind(kind))
		return 0;
	int32_t size = 2;
	switch (kind) {
		case TokenOperator:
		case TokenCommand:
		case TokenParameter:
			size = 4;
			break;
		case TokenLiteral:
			if (inAvailable < 4)
				return -1;
			size = LiteralStoredSize(inBytes[2], inBytes, inAvailable);
			if (size <= 0)
				return size;
			break;
		case TokenFieldRef: {
			if (inAvailable < 8)
				return -1;
			int16_t steps = ReadInt16(inBytes + 6);
			if (steps < 0 || 8 + 2 * steps > kTokenImageSize)
				return -1;
			size = 8 + 2 * steps;
			break;
		}
		default: {
			int textOffset = GetTokenTextOffset(kind);
			if (textOffset) {
				// The length byte itself must be available: a text at offset 2 needs at least 3
				// bytes.
				if (inAvailable <= textOffset)
					return -1;
				size = PaddedPascalSize(inBytes[textOffset]) + textOffset;
			}
			break;
		}
	}
	// Catches a token whose declared content runs past the end: a name of 7 bytes takes 8 + 2 =
	// 10, so with 9 bytes left the result is -1.
	return size <= inAvailable ? size : -1;
}

// Returns the field as stored, which may be negative, as for a compiled formula. Code that walks
// the tokens needs GetCheckedTokensLength instead.
int16_t GetTokensLength(MemHandle inBuffer)
{
	if (!inBuffer || GetMemHandleSize(inBuffer) < kTokenHeaderSize)
		return 0;
	return ReadInt16(reinterpret_cast<const uBYTE*>(*inBuffer) + 2);
}

// The handle must be non-null and already hold a header; its size isn't changed.
void SetTokensLength(MemHandle inBuffer, int16_t inLength)
{
	std::memcpy(*inBuffer + 2, &inLength, 2);
}

int32_t GetCheckedTokensLength(MemHandle inBuffer)
{
	if (!inBuffer)
		return -1;
	int32_t size = GetMemHandleSize(inBuffer);
	if (size < kTokenHeaderSize)
		return -1;
	int16_t length = ReadInt16(reinterpret_cast<const uBYTE*>(*inBuffer) + 2);
	// A 24-byte handle accepts lengths up to 8, because 16 + 8 = 24.
	if (length < 0 || kTokenHeaderSize + length > size)
		return -1;
	return length;
}

void WriteTokenHeader(uBYTE* outHeader, int16_t inTokensLength)
{
	std::memset(outHeader, 0, kTokenHeaderSize);
	std::memcpy(outHeader + 2, &inTokensLength, 2);
	std::memcpy(outHeader + 8, kTokenSignature, 6);
	int16_t version = kTokenVersion;
	std::memcpy(outHeader + 14, &version, 2);
}

// Only the token's own bytes are replaced in the record, and only the kind at an end, so what lies
// beyond them is left from the previous read.
int16_t ReadNextToken(MemHandle inBuffer, TokenRecord& outToken, int16_t& ioOffset)
{
	int32_t length = GetCheckedTokensLength(inBuffer);
	if (length < 0 || ioOffset < 0) {
		outToken.SetKind(TokenEnd);
		return inBuffer ? -1 : 0;
	}
	if (ioOffset >= length) {
		outToken.SetKind(TokenEnd);
		return 0;
	}
	const uBYTE* p = reinterpret_cast<const uBYTE*>(*inBuffer) + kTokenHeaderSize + ioOffset;
	int32_t available = length - ioOffset;
	int32_t size = GetStoredTokenSize(p, available);
	if (size < 0) {
		outToken.SetKind(TokenEnd);
		return -1;
	}
	uBYTE kind = p[0];
	if (size == 0) {
		// Kinds that end the walk: past-the-last kinds and transient kinds step over their
		// two bytes; an unstorable literal is the end of the buffer.
		outToken.SetKind(TokenEnd);
		if (kind != TokenLiteral && available >= 2)
			ioOffset = int16_t(ioOffset + 2);
		return 0;
	}
	std::memcpy(outToken.fBytes, p, size_t(size));
	if (kind == TokenLiteral && p[2] == kLiteralReal) {
		double value = ConvertExtended80ToDouble(p + 4);
		// The 10 stored bytes become an 8-byte double; clearing all 10 first leaves no remains of
		// the extended value behind it. The offset still advances by the stored 14.
		std::memset(outToken.fBytes + 4, 0, 10);
		outToken.Set<double>(4, value);
	}
	// The cast can't overflow: the new offset is at most the token length, which fits an int16.
	ioOffset = int16_t(ioOffset + size);
	return 0;
}

// Comparing addresses tells this end from a TokenEnd stored in a buffer, which NextTokenInPlace
// returns at its own place.
const uBYTE* GetSharedEndToken()
{
	return sEndToken;
}

// Advances the offset exactly as ReadNextToken does. The pointer belongs to the buffer and is good
// only while the block stays where it is.
const uBYTE* NextTokenInPlace(MemHandle inBuffer, int16_t& ioOffset, int16_t* outError)
{
	if (outError)
		*outError = 0;
	int32_t length = GetCheckedTokensLength(inBuffer);
	if (length < 0 || ioOffset < 0) {
		if (outError && inBuffer)
			*outError = -1;
		return sEndToken;
	}
	if (ioOffset >= length)
		return sEndToken;
	const uBYTE* p = reinterpret_cast<const uBYTE*>(*inBuffer) + kTokenHeaderSize + ioOffset;
	int32_t available = length - ioOffset;
	int32_t size = GetStoredTokenSize(p, available);
	if (size < 0) {
		if (outError)
			*outError = -1;
		return sEndToken;
	}
	if (size == 0) {
		if (p[0] != TokenLiteral && available >= 2)
			ioOffset = int16_t(ioOffset + 2);
		return sEndToken;
	}
	ioOffset = int16_t(ioOffset + size);
	return p;
}

int16_t ReadLegacyToken(MemHandle inBuffer, TokenRecord& outToken, int16_t& ioOffset)
{
	int32_t length = GetCheckedTokensLength(inBuffer);
	outToken.Clear();
	outToken.SetKind(TokenEnd);
	if (length < 0 || ioOffset < 0)
		return inBuffer ? -1 : 0;
	if (ioOffset >= length)
		return 0;
	// The pointer below is held across calls, so the block is locked. Errors from here on go
	// through the result variable, so that the unlock at the end is reached.
	LockMemHandle(inBuffer);
	const uBYTE* p = reinterpret_cast<const uBYTE*>(*inBuffer) + kTokenHeaderSize + ioOffset;
	int32_t available = length - ioOffset;
	int16_t result = 0;
	uBYTE kind = p[0];
	int32_t size = 0;
	if (available < 2) {
		result = -1;
	} else if (kind > kLastTokenKind || kind == 10 || kind == TokenConstant || (kind >= 40 && kind <= 45) || kind == 48) {
		// The record stays TokenEnd with result 0, so the caller sees an end although the offset
		// has moved.
		ioOffset = int16_t(ioOffset + 2);
	} else if (kind == TokenProcessVariable || kind == TokenLocalVariable || kind == TokenInterprocessVariable
		|| kind == TokenMethodCall || kind == TokenPluginCommand) {
		bool isName = kind == TokenMethodCall || kind == TokenPluginCommand;
		if (available < 3) {
			result = -1;
		} else {
			uBYTE len = p[2];
			// Names sit in fixed slots that include two leading bytes and the length byte: 8 holds
			// 5 characters, 14 holds 11 and 18 holds 15. A variable name of 12 is therefore
			// malformed.
			size = isName ? 18 : (len <= 5 ? 8 : 14);
			if (len > size - 3 || size > available) {
				result = -1;
			} else {
				outToken.SetKind(kind);
				outToken.SetFlags(p[1]);
				std::memcpy(outToken.fBytes + 2, p + 2, size_t(len) + 1);
				ioOffset = int16_t(ioOffset + size);
			}
		}
	} else if (kind == TokenFieldRef) {
		if (available < 8) {
			result = -1;
		} else {
			int16_t steps = ReadInt16(p + 6);
			// A count of 7 is read as 5, giving size 18, and the record's count is rewritten to
			// match the bytes copied.
			int16_t kept = steps > 5 ? 5 : steps;
			size = 8 + 2 * kept;
			if (steps < 0 || size > available) {
				result = -1;
			} else {
				std::memcpy(outToken.fBytes, p, size_t(size));
				outToken.Set<int16_t>(6, kept);
				ioOffset = int16_t(ioOffset + size);
			}
		}
	} else {
		size = GetStoredTokenSize(p, available);
		// Size 0 can only be an unstorable literal here; it reads as an end and the offset stays.
		if (size < 0) {
			result = -1;
		} else if (size > 0) {
			std::memcpy(outToken.fBytes, p, size_t(size));
			if (kind == TokenLiteral && p[2] == kLiteralReal) {
				double value = ConvertExtended80ToDouble(p + 4);
				std::memset(outToken.fBytes + 4, 0, 10);
				outToken.Set<double>(4, value);
			}
			ioOffset = int16_t(ioOffset + size);
		}
	}
	UnlockMemHandle(inBuffer);
	return result;
}

// The caller owns the handle, null if the allocation failed. It has room for 8 bytes of tokens
// after the header.
MemHandle NewEmptyFormulaHandle()
{
	MemHandle h = NewMemHandleFilled(kMinFormulaHandleSize, 0);
	if (h)
		WriteTokenHeader(reinterpret_cast<uBYTE*>(*h), 0);
	return h;
}

void ClearTokenFlagsAt(MemHandle inBuffer, int16_t inOffset)
{
	int32_t length = GetCheckedTokensLength(inBuffer);
	// The offset must be the start of a token, whose second byte holds the flags. A malformed
	// buffer has length -1, which fails this test.
	if (inOffset >= 0 && inOffset + 1 < length)
		(*inBuffer)[kTokenHeaderSize + inOffset + 1] = 0;
}

int16_t DisposeHandleAndClear(MemHandle* ioHandle)
{
	if (!ioHandle || !*ioHandle)
		return 0;
	return DisposeMemHandleAndClear(ioHandle);
}

void ConvertFromPascalUTF8(const uBYTE* inPascal, ulmo::VString& outString)
{
	outString.FromUTF8(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

uBYTE ConvertToPascalUTF8(const ulmo::VString& inString, uBYTE* outPascal, int32_t inCapacity)
{
	std::string utf8 = inString.ToUTF8();
	// The length byte caps the text at 255 bytes whatever the capacity. A capacity of 0 or less
	// writes nothing and returns 0.
	size_t limit = inCapacity > 256 ? 255 : size_t(inCapacity > 0 ? inCapacity - 1 : 0);
	size_t n = utf8.size();
	if (n > limit) {
		// The byte at n is the first one dropped. For "aé" (61 C3 A9) and a limit of 2 it is A9, a
		// continuation byte, so n steps back to 1 and only "a" is kept.
		n = limit;
		// Never keep the first bytes of a character without its last ones.
		while (n > 0 && (uBYTE(utf8[n]) & 0xC0) == 0x80)
			--n;
	}
	if (inCapacity > 0) {
		outPascal[0] = uBYTE(n);
		std::memcpy(outPascal + 1, utf8.data(), n);
	}
	return uBYTE(n);
}

bool IsPascalTextASCII(const uBYTE* inPascal)
{
	for (int i = 1; i <= inPascal[0]; ++i)
		if (inPascal[i] >= 128)
			return false;
	return true;
}

const char* GetTokenKindName(uBYTE inKind)
{
	// Indexed by kind, so it needs one entry for each value from 0 to kLastTokenKind, in enum
	// order.
	static const char* const kNames[] = {
		"Operator", "Command", "Literal", "FieldRef", "OpenParen", "CloseParen", "Semicolon", "Assign", "End",
		"ProcessVariable", "Transient10", "MethodCall", "Invalid", "Parameter", "While", "EndWhile", "If", "Else",
		"EndIf", "CaseOf", "CaseBranch", "EndCase", "PluginCommand", "Comment", "OpenBrace", "CloseBrace",
		"LocalVariable", "UnparsedLine", "Dereference", "For", "EndFor", "Repeat", "Until", "OpenCharIndex",
		"CloseCharIndex", "InterprocessVariable", "Constant", "SqlBegin", "SqlEnd", "SqlText", "Transient40",
		"Member", "Transient42", "OpenBracket", "CloseBracket", "Transient45", "ForEach", "EndForEach",
		"Transient48", "Use", "EndUse"
	};
	return inKind <= kLastTokenKind ? kNames[inKind] : "Invalid kind";
}
