#pragma once

// Tokenized code: one token buffer (a memory handle) per formula or statement, a 16-byte
// header then the tokens packed one after another. Integers are little-endian; real
// literals are stored as big-endian 80-bit extended values and held as doubles in memory.
// Every reader here checks sizes against the token length and the handle: a malformed
// token is reported (-1) and read as the end, never over-read.

#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <cstring>

using ulmo::uBYTE;
using ulmo::UniChar;

enum TokenKind : uBYTE {
	TokenOperator = 0,
	TokenCommand = 1,
	TokenLiteral = 2,
	TokenFieldRef = 3,
	TokenOpenParen = 4,
	TokenCloseParen = 5,
	TokenSemicolon = 6,
	TokenAssign = 7,
	TokenEnd = 8,
	TokenProcessVariable = 9,
	TokenTransient10 = 10,
	TokenMethodCall = 11,
	TokenInvalid = 12,
	TokenParameter = 13,
	TokenWhile = 14,
	TokenEndWhile = 15,
	TokenIf = 16,
	TokenElse = 17,
	TokenEndIf = 18,
	TokenCaseOf = 19,
	TokenCaseBranch = 20,
	TokenEndCase = 21,
	TokenPluginCommand = 22,
	TokenComment = 23,
	TokenOpenBrace = 24,
	TokenCloseBrace = 25,
	TokenLocalVariable = 26,
	TokenUnparsedLine = 27,
	TokenDereference = 28,
	TokenFor = 29,
	TokenEndFor = 30,
	TokenRepeat = 31,
	TokenUntil = 32,
	TokenOpenCharIndex = 33,
	TokenCloseCharIndex = 34,
	TokenInterprocessVariable = 35,
	TokenConstant = 36,
	TokenSqlBegin = 37,
	TokenSqlEnd = 38,
	TokenSqlText = 39,
	TokenTransient40 = 40,
	TokenMember = 41,
	TokenTransient42 = 42,
	TokenOpenBracket = 43,
	TokenCloseBracket = 44,
	TokenTransient45 = 45,
	TokenForEach = 46,
	TokenEndForEach = 47,
	TokenTransient48 = 48,
	TokenUse = 49,
	TokenEndUse = 50,
};
constexpr uBYTE kLastTokenKind = 50;
constexpr uBYTE kNoTokenKind = 51; // "no previous token" for the renderer

enum OperatorCode : uBYTE {
	OpPlus = 0,
	OpMinus = 1,
	OpDivide = 2,
	OpMultiply = 3,
	OpLess = 4,
	OpGreater = 5,
	OpEqual = 6,
	OpNotEqual = 7,
	OpAnd = 8,
	OpOr = 9,
	OpPower = 10,
	OpLessOrEqual = 11,
	OpGreaterOrEqual = 12,
	OpPlusMinus = 13,
	OpStarPlus = 14,
	OpStarSlash = 15,
	OpBackslash = 16,
	OpModulo = 17,
	OpCaretBar = 18,
	OpTilde = 19,
	OpShiftRight = 20,
	OpShiftLeft = 21,
	OpBitSet = 22,
	OpBitClear = 23,
	OpBitTest = 24
};
constexpr uBYTE kLastOperatorCode = 24;

// Token flags.
constexpr uBYTE TOKEN_SQL_STATEMENT_START = 1;
constexpr uBYTE TOKEN_CONTINUES = 2;

// Literal value types (the language's value kinds).
constexpr uBYTE kLiteralText = 0;
constexpr uBYTE kLiteralReal = 1;
constexpr uBYTE kLiteralDate = 4;
constexpr uBYTE kLiteralLong = 9;
constexpr uBYTE kLiteralTime = 11;
constexpr uBYTE kLiteralMemoryText = 24; // in memory only, text at +6
constexpr uBYTE kLiteralLong8 = 25;
constexpr uBYTE kLiteralHexFormat = 1;

// Buffer header.
constexpr int32_t kTokenHeaderSize = 16;
constexpr int32_t kMinFormulaHandleSize = 24;
constexpr int16_t kTokenVersion = 13;
constexpr int32_t kMaxTokensLength = 32767;
constexpr int16_t kCompiledFormulaLength = -1;
extern const char kTokenSignature[6]; // "EVSROI"

// Binary reference form of plug-in command and constant tokens: length 5, marker 2, two int16.
constexpr uBYTE kBinaryReferenceLength = 5;
constexpr uBYTE kBinaryReferenceMarker = 2;

constexpr int32_t kTokenImageSize = 260;

// One token in memory: the token image and an int16 the parsers keep with it (never stored).
struct TokenRecord {
	uBYTE fBytes[kTokenImageSize];
	int16_t fExtra;

	TokenRecord() { Clear(); }
	explicit TokenRecord(uBYTE inKind)
	{
		Clear();
		fBytes[0] = inKind;
	}
	void Clear() { std::memset(this, 0, sizeof(*this)); }

	uBYTE Kind() const { return fBytes[0]; }
	uBYTE Flags() const { return fBytes[1]; }
	void SetKind(uBYTE inKind) { fBytes[0] = inKind; }
	void SetFlags(uBYTE inFlags) { fBytes[1] = inFlags; }
	uBYTE Byte(int inOffset) const { return fBytes[inOffset]; }

	template <typename T>
	T Get(int inOffset) const
	{
		T v;
		std::memcpy(&v, fBytes + inOffset, sizeof(T));
		return v;
	}
	template <typename T>
	void Set(int inOffset, T inValue) { std::memcpy(fBytes + inOffset, &inValue, sizeof(T)); }

	// Field accessors at the fixed offsets.
	uBYTE OperatorCodeOf() const { return fBytes[2]; }
	int16_t Int16At2() const { return Get<int16_t>(2); } // command, parameter, field number
	uBYTE LiteralType() const { return fBytes[2]; }
	uBYTE LiteralFormat() const { return fBytes[3]; }
	const uBYTE* PascalAt(int inOffset) const { return fBytes + inOffset; }
	uBYTE* PascalAt(int inOffset) { return fBytes + inOffset; }
};
static_assert(sizeof(TokenRecord) == 262);

// Where a kind keeps its Pascal text: 2 for names, 4 for comment, unparsed and SQL lines,
// 0 for kinds without text.
int GetTokenTextOffset(uBYTE inKind);
bool IsTransientTokenKind(uBYTE inKind);
bool IsKeywordTokenKind(uBYTE inKind);

// Stored size of a token record; 0 for transient kinds, kinds above 50 and literals that
// cannot be stored.
int32_t GetTokenSize(const TokenRecord& inToken);

// Stored size of the token at inBytes with inAvailable bytes from there to the end of the
// tokens: -1 when the token is malformed (a length or count that runs past the end or past
// a token's largest size), 0 for kinds that are never stored and unstorable literals.
int32_t GetStoredTokenSize(const uBYTE* inBytes, int32_t inAvailable);

// Token length of a buffer after checking it against the handle: -1 when the header is not
// that of a token buffer the readers may walk (compiled formula, negative or too large).
int32_t GetCheckedTokensLength(MemHandle inBuffer);
int16_t GetTokensLength(MemHandle inBuffer);
void SetTokensLength(MemHandle inBuffer, int16_t inLength);
void WriteTokenHeader(uBYTE* outHeader, int16_t inTokensLength);

// Decodes the token at ioOffset and advances. At the end (or for a kind that ends the walk)
// the record's kind is TokenEnd. 0, or -1 when the token or buffer is malformed: then the
// record is TokenEnd and the offset stays.
int16_t ReadNextToken(MemHandle inBuffer, TokenRecord& outToken, int16_t& ioOffset);

// The token inside a locked buffer, no copy (reals stay extended); the shared TokenEnd
// record at the end, for unstorable kinds and for malformed tokens (*outError set to -1).
const uBYTE* NextTokenInPlace(MemHandle inBuffer, int16_t& ioOffset, int16_t* outError = nullptr);
const uBYTE* GetSharedEndToken();

// One token of the legacy layout (Mac character set texts, fixed name slots).
int16_t ReadLegacyToken(MemHandle inBuffer, TokenRecord& outToken, int16_t& ioOffset);

MemHandle NewEmptyFormulaHandle();
void ClearTokenFlagsAt(MemHandle inBuffer, int16_t inOffset);
int16_t DisposeHandleAndClear(MemHandle* ioHandle);

// Pascal strings in UTF-8.
void ConvertFromPascalUTF8(const uBYTE* inPascal, ulmo::VString& outString);
// At most inCapacity - 1 bytes, cut at a character boundary; returns the length byte.
uBYTE ConvertToPascalUTF8(const ulmo::VString& inString, uBYTE* outPascal, int32_t inCapacity);
bool IsPascalTextASCII(const uBYTE* inPascal);
// A text as a 256-byte format field: at most 255 bytes of UTF-8 behind the length byte.
inline void StringToPascalUTF8(const ulmo::VString& inString, uBYTE outPascal[256]) { (void)ConvertToPascalUTF8(inString, outPascal, 256); }

// Size a Pascal string of length L takes in a token: L/2*2 + 2.
inline int32_t PaddedPascalSize(int32_t inLength) { return inLength / 2 * 2 + 2; }

// A readable name of a token kind ("Assign", "Literal" ...), "Kind<N>" for others.
const char* GetTokenKindName(uBYTE inKind);
