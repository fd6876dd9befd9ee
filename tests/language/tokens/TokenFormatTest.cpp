/*
 * Checks the token byte format from both ends: tokens are written with VQzFormulaBuilder, turned
 * into a handle and read back. Where a test needs bytes that are malformed or that the builder
 * would not store, RawBuffer lays them in a handle by hand and the readers are run over them. A
 * reader moves the caller's offset forward from one token to the next and answers TokenEnd when
 * the walk is over. The last tests rebuild a legacy layout and convert stored texts between the
 * Mac set and UTF-8.
 */
#include "../parser/CodeTestSupport.h"

#include "language/tokens/TokenTextConversion.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "language/tokens/VQzTokenIterator.h"

#include <cmath>
#include <limits>

namespace {

// Builds a token holding a counted name: the length byte sits at inTextOffset (2 for names, 4 for
// text literals and comments) and the characters follow it. The length must fit in one byte, so
// 255 is the most it can describe.
TokenRecord NameToken(uBYTE inKind, int inLength, int inTextOffset = 2)
{
	TokenRecord t(inKind);
	t.fBytes[inTextOffset] = uBYTE(inLength);
	for (int i = 0; i < inLength; ++i)
		t.fBytes[inTextOffset + 1 + i] = uBYTE('a' + i % 26);
	return t;
}

TokenRecord LiteralToken(uBYTE inType)
{
	TokenRecord t(TokenLiteral);
	t.fBytes[2] = inType;
	return t;
}

// A buffer whose tokens are exactly the given bytes (the header says so).
MemHandle RawBuffer(const std::vector<uBYTE>& inTokens, int32_t inExtraHandleBytes = 0)
{
	MemHandle h = NewMemHandleFilled(int32_t(kTokenHeaderSize + inTokens.size()) + inExtraHandleBytes, 0);
	WriteTokenHeader(reinterpret_cast<uBYTE*>(*h), int16_t(inTokens.size()));
	std::memcpy(*h + kTokenHeaderSize, inTokens.data(), inTokens.size());
	return h;
}

} // namespace

// Each kind written by the builder takes its stored size and reads back as written.
TEST(TokenFormat, KindsWrittenAndReadBackAtTheirSizes)
{
	struct Case {
		const char* fName;
		TokenRecord fToken;
		int32_t fSize;
	};
	// The word at 6 is the step count and the steps follow from 8, so two steps make 8 + 2 * 2 =
	// 12 bytes.
	TokenRecord fieldRef2(TokenFieldRef);
	fieldRef2.Set<int16_t>(2, 3);
	fieldRef2.Set<int16_t>(4, 1);
	fieldRef2.Set<int16_t>(6, 2);
	fieldRef2.Set<int16_t>(8, 3);
	fieldRef2.Set<int16_t>(10, 1);
	TokenRecord date = LiteralToken(kLiteralDate);
	date.Set<int16_t>(4, 3);
	date.Set<int16_t>(6, 2);
	date.Set<int16_t>(8, 2019);
	TokenRecord longLiteral = LiteralToken(kLiteralLong);
	longLiteral.Set<int32_t>(4, -123456);
	longLiteral.fBytes[3] = kLiteralHexFormat;
	TokenRecord time = LiteralToken(kLiteralTime);
	time.Set<int32_t>(4, 45000);
	TokenRecord long8 = LiteralToken(kLiteralLong8);
	long8.Set<int64_t>(4, int64_t(1) << 40);
	TokenRecord command(TokenCommand);
	command.Set<int16_t>(2, 948);
	TokenRecord binary(TokenConstant);
	MakeBinaryConstantToken(12, 3, binary);
	// Sizes are rounded up to an even number. A name takes 2 + 1 + its length: 3 characters make
	// 6, while 4 make 7 and are stored in 8. A text literal takes 4 + 1 + its length, so 254 and
	// 255 characters both take 260.
	const Case cases[] = {
		{ "operator", TokenRecord(TokenOperator), 4 },
		{ "command", command, 4 },
		{ "empty text literal", NameToken(TokenLiteral, 0, 4), 6 },
		{ "254-byte text literal", NameToken(TokenLiteral, 254, 4), 260 },
		{ "255-byte text literal", NameToken(TokenLiteral, 255, 4), 260 },
		{ "real literal", LiteralToken(kLiteralReal), 14 },
		{ "date literal", date, 10 },
		{ "long literal", longLiteral, 8 },
		{ "time literal", time, 8 },
		{ "64-bit literal", long8, 12 },
		{ "table reference", TokenRecord(TokenFieldRef), 8 },
		{ "two-step field reference", fieldRef2, 12 },
		{ "variable of 3 characters", NameToken(TokenProcessVariable, 3), 6 },
		{ "variable of 4 characters", NameToken(TokenLocalVariable, 4), 8 },
		{ "variable of 5 characters", NameToken(TokenInterprocessVariable, 5), 8 },
		{ "member", NameToken(TokenMember, 7), 10 },
		{ "comment of 10", NameToken(TokenComment, 10, 4), 16 },
		{ "binary constant", binary, 8 },
		{ "parameter", TokenRecord(TokenParameter), 4 },
		{ "keyword", TokenRecord(TokenEndForEach), 2 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		EXPECT_EQ(GetTokenSize(c.fToken), c.fSize);
		VQzFormulaBuilder builder;
		ASSERT_TRUE(builder.AppendToken(c.fToken));
		EXPECT_EQ(builder.GetLength(), c.fSize);
		MemHandle h = builder.MakeFormulaHandle();
		ASSERT_NE(h, nullptr);
		TokenRecord back;
		int16_t offset = 0;
		ASSERT_EQ(ReadNextToken(h, back, offset), 0);
		EXPECT_EQ(offset, c.fSize);
		EXPECT_EQ(std::memcmp(back.fBytes, c.fToken.fBytes, size_t(c.fSize)), 0);
		ReadNextToken(h, back, offset);
		EXPECT_EQ(back.Kind(), TokenEnd);
		DisposeMemHandle(h);
	}
}

TEST(TokenFormat, RealLiteralsAreStoredAsBigEndianExtended)
{
	VQzFormulaBuilder builder;
	ASSERT_TRUE(builder.AppendRealLiteral(1.0));
	// Extended form of 1.0: sign and exponent 0x3FFF (the bias, 16383), then a mantissa whose
	// leading 1 bit is stored, hence 0x80. Four bytes of token head and ten of number make 14.
	const uBYTE expected[14] = { TokenLiteral, 0, kLiteralReal, 0, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0 };
	ASSERT_EQ(builder.GetLength(), 14);
	EXPECT_EQ(std::memcmp(builder.GetData(), expected, 14), 0);
	for (double value : { 1.0, -0.0, 0.1, 1e-310, std::numeric_limits<double>::max(), 3.141592653589793, -2.5e300 }) {
		VQzFormulaBuilder b;
		b.AppendRealLiteral(value);
		MemHandle h = b.MakeFormulaHandle();
		TokenRecord back;
		int16_t offset = 0;
		ReadNextToken(h, back, offset);
		double read = back.Get<double>(4);
		// Bytes are compared because == would take 0.0 for -0.0.
		EXPECT_EQ(std::memcmp(&read, &value, sizeof(double)), 0) << value;
		DisposeMemHandle(h);
	}
}

TEST(TokenFormat, EmptyFormulaAndTransientKinds)
{
	VQzFormulaBuilder builder;
	MemHandle empty = builder.MakeFormulaHandle();
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(GetMemHandleSize(empty), 24);
	EXPECT_EQ(GetTokensLength(empty), 0);
	EXPECT_EQ(std::memcmp(*empty + 8, "EVSROI", 6), 0);
	VQzTokenIterator it(empty);
	EXPECT_FALSE(it.HasToken());
	DisposeMemHandle(empty);
	VQzTokenIterator none(nullptr);
	EXPECT_FALSE(none.HasToken());

	EXPECT_FALSE(builder.AppendSimpleToken(TokenEnd));
	for (uBYTE refused : { 0, 1, 2, 3, 9, 10, 11, 13, 22, 23, 26, 27, 35, 36, 39, 40, 41, 42, 45, 48, 51, 200 })
		EXPECT_FALSE(builder.AppendSimpleToken(refused)) << int(refused);
	EXPECT_EQ(builder.GetLength(), 0);
	ASSERT_TRUE(builder.AppendSimpleToken(TokenOpenParen));
	EXPECT_EQ(builder.GetData()[0], 4);
	EXPECT_EQ(builder.GetData()[1], 0);
	// A transient kind is accepted but not stored: the answer is true, while the length stays at
	// the 2 bytes of the parenthesis.
	EXPECT_TRUE(builder.AppendToken(TokenRecord(TokenTransient40)));
	EXPECT_EQ(builder.GetLength(), 2);

	// Readers end the walk at a transient kind or a kind above 50 (stepping over it) and at
	// an unstorable literal (which is the end).
	for (uBYTE kind : { 10, 40, 42, 45, 48, 51, 255 }) {
		MemHandle h = RawBuffer({ kind, 0, TokenOpenParen, 0 });
		TokenRecord t;
		int16_t offset = 0;
		EXPECT_EQ(ReadNextToken(h, t, offset), 0);
		EXPECT_EQ(t.Kind(), TokenEnd);
		// The offset passes the 2-byte token, yet what the caller gets is the end, so the
		// parenthesis behind it is not reported.
		EXPECT_EQ(offset, 2);
		DisposeMemHandle(h);
	}
	MemHandle h = RawBuffer({ TokenLiteral, 0, 7, 0, 0, 0 });
	TokenRecord t;
	int16_t offset = 0;
	// Unlike a malformed token, this literal answers 0 rather than -1.
	EXPECT_EQ(ReadNextToken(h, t, offset), 0);
	EXPECT_EQ(t.Kind(), TokenEnd);
	EXPECT_EQ(offset, 0);
	DisposeMemHandle(h);
}

TEST(TokenFormat, VariableReferenceWithIndexes)
{
	VQzFormulaBuilder builder;
	const uBYTE name[] = { 3, 'a', 'r', 'r' };
	// The name is length-prefixed, and an index of -1 means there is none: 3 and -1 give one pair
	// of braces.
	ASSERT_TRUE(builder.AppendVariableReference(0, name, 3, -1));
	EXPECT_FALSE(builder.AppendVariableReference(3, name, -1, -1));
	MemHandle h = builder.MakeFormulaHandle();
	EXPECT_EQ(DescribeBuffer(h), "LocalVariable:arr OpenBrace Literal:real 3 CloseBrace");
	DisposeMemHandle(h);
}

// Readers trust no size: every malformed token is reported and read as the end.
TEST(TokenFormat, MalformedTokensAreReportedNeverOverRead)
{
	struct Case {
		const char* fName;
		std::vector<uBYTE> fTokens;
	};
	// Counts are little-endian words here: 0xFF 0xFF is -1, and 100 steps would need 208 bytes
	// where 8 exist. 0x00 0x40 is 16384 steps, or 8 + 32768 = 32776 bytes, which no longer fits a
	// signed 16-bit size, so a check done on a wrapped value would miss it.
	const Case cases[] = {
		{ "name longer than the tokens", { TokenProcessVariable, 0, 200, 'a', 'b', 0 } },
		{ "text literal longer than the tokens", { TokenLiteral, 0, 0, 0, 255, 'x' } },
		{ "comment longer than the tokens", { TokenComment, 0, 0, 0, 9, 'a' } },
		{ "negative step count", { TokenFieldRef, 0, 1, 0, 1, 0, 0xFF, 0xFF } },
		{ "step count past the token", { TokenFieldRef, 0, 1, 0, 1, 0, 100, 0 } },
		{ "step count past any token", { TokenFieldRef, 0, 1, 0, 1, 0, 0x00, 0x40 } },
		{ "truncated command", { TokenCommand, 0, 1 } },
		{ "truncated real", { TokenLiteral, 0, kLiteralReal, 0, 0x3F, 0xFF } },
		{ "one byte", { TokenOpenParen } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// The handle is exactly as long as the header says: ASan catches any over-read.
		MemHandle h = RawBuffer(c.fTokens);
		TokenRecord t;
		int16_t offset = 0;
		EXPECT_EQ(ReadNextToken(h, t, offset), -1);
		EXPECT_EQ(t.Kind(), TokenEnd);
		// A failed read does not move the offset, so a loop that tests nothing but progress would
		// not end; it has to look at the result or at TokenEnd.
		EXPECT_EQ(offset, 0);
		int16_t error = 0;
		offset = 0;
		const uBYTE* p = NextTokenInPlace(h, offset, &error);
		EXPECT_EQ(error, -1);
		EXPECT_EQ(p[0], TokenEnd);
		VQzTokenIterator it(h);
		EXPECT_FALSE(it.HasToken());
		// HasToken is false at a plain end too; GetError tells the two apart.
		EXPECT_EQ(it.GetError(), -1);
		offset = 0;
		EXPECT_EQ(ReadLegacyToken(h, t, offset), -1);
		DisposeMemHandle(h);
	}
	// A header that claims more tokens than the handle holds, or a compiled formula.
	for (int16_t length : { int16_t(100), int16_t(-1), int16_t(-5) }) {
		MemHandle h = RawBuffer({ TokenOpenParen, 0 });
		SetTokensLength(h, length);
		TokenRecord t;
		int16_t offset = 0;
		EXPECT_EQ(ReadNextToken(h, t, offset), -1) << length;
		EXPECT_EQ(GetCheckedTokensLength(h), -1);
		DisposeMemHandle(h);
	}
}

TEST(TokenFormat, FormulaPastTheSizeLimitIsRefused)
{
	VQzFormulaBuilder builder;
	TokenRecord big = NameToken(TokenLiteral, 255, 4);
	int appended = 0;
	while (builder.AppendToken(big))
		++appended;
	// Each token takes 260 bytes, so the refused one is the first that would pass the limit.
	EXPECT_EQ(appended, kMaxTokensLength / 260);
	EXPECT_TRUE(builder.HasOverflowed());
	EXPECT_LE(builder.GetLength(), kMaxTokensLength);
	// The overflow is remembered: no handle is made although the tokens accepted so far fit. Clear
	// resets that along with the bytes.
	EXPECT_EQ(builder.MakeFormulaHandle(), nullptr);
	builder.Clear();
	EXPECT_TRUE(builder.AppendSimpleToken(TokenOpenParen));
	MemHandle h = builder.MakeFormulaHandle();
	EXPECT_NE(h, nullptr);
	DisposeMemHandle(h);
}

TEST(TokenFormat, LegacyLayoutIsRebuilt)
{
	// A process variable "ab" in its 8-byte slot, a method name in its 18-byte slot, a field
	// reference with 7 steps (kept to 5), a constant (not part of the layout: the end).
	std::vector<uBYTE> tokens = { TokenProcessVariable, 0, 2, 'a', 0x8E, 0, 0, 0 }; // 0x8E: "é" in the Mac set
	// The slot has one size whatever the length of the name, so the reader must step 18 bytes, not
	// 2 + 1 + 4 rounded up to 8, to reach the field reference.
	std::vector<uBYTE> method = { TokenMethodCall, 0, 4, 'M', 'e', 't', 'h', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	tokens.insert(tokens.end(), method.begin(), method.end());
	// The slot has room for five steps: 8 + 5 * 2 = 18 bytes. Taking the count of 7 at its word
	// would read on into the next token.
	std::vector<uBYTE> field = { TokenFieldRef, 0, 3, 0, 1, 0, 7, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 };
	tokens.insert(tokens.end(), field.begin(), field.end());
	tokens.insert(tokens.end(), { TokenConstant, 0, TokenOpenParen, 0 });
	MemHandle legacy = RawBuffer(tokens);
	MemHandle rebuilt = RebuildLegacyFormula(legacy);
	ASSERT_NE(rebuilt, nullptr);
	EXPECT_EQ(DescribeBuffer(rebuilt), "ProcessVariable:a\xC3\xA9 MethodCall:Meth FieldRef:1.3/1/1/1/1/1");
	DisposeMemHandle(rebuilt);
	DisposeMemHandle(legacy);
}

TEST(TokenFormat, TextsConvertBetweenMacAndUTF8)
{
	// 200 accented letters in the Mac set become 400 bytes of UTF-8: the literal splits.
	TokenRecord literal(TokenLiteral);
	literal.fBytes[4] = 200;
	std::memset(literal.fBytes + 5, 0x8E, 200);
	VQzFormulaBuilder builder;
	builder.AppendToken(literal);
	builder.AppendSimpleToken(TokenSemicolon);
	MemHandle h = builder.MakeFormulaHandle();
	ASSERT_TRUE(ConvertFormulaStringsToUTF8(h));
	TokenRecord t;
	int16_t offset = 0;
	ReadNextToken(h, t, offset);
	EXPECT_EQ(t.fBytes[4], 254); // 127 characters: a character is never cut
	ReadNextToken(h, t, offset);
	EXPECT_EQ(DescribeToken(t), "Operator:0");
	ReadNextToken(h, t, offset);
	// The other 400 - 254 = 146 bytes. The two pieces are joined by the operator that "+" gives,
	// so the expression keeps its value.
	EXPECT_EQ(t.fBytes[4], 146);
	ReadNextToken(h, t, offset);
	EXPECT_EQ(t.Kind(), TokenSemicolon);
	EXPECT_EQ(GetTokensLength(h), offset);
	DisposeMemHandle(h);

	// Pure ASCII is left byte for byte.
	VQzFormulaBuilder ascii;
	ascii.AppendTextLiteral("plain");
	ascii.AppendCommentToken("note");
	MemHandle a = ascii.MakeFormulaHandle();
	std::vector<uBYTE> before = HandleBytes(a);
	ASSERT_TRUE(ConvertFormulaStringsToUTF8(a));
	EXPECT_EQ(HandleBytes(a), before);
	bool lossy = false;
	ASSERT_TRUE(ConvertFormulaStringsToMacCharset(a, &lossy));
	EXPECT_FALSE(lossy);
	DisposeMemHandle(a);

	// Characters with no Mac equivalent are reported.
	VQzFormulaBuilder other;
	other.AppendTextLiteral(ulmo::VString(u"\u0416\u00E9"));
	MemHandle o = other.MakeFormulaHandle();
	lossy = false;
	// The conversion still succeeds when it loses characters; the flag is what tells the caller.
	ASSERT_TRUE(ConvertFormulaStringsToMacCharset(o, &lossy));
	EXPECT_TRUE(lossy);
	DisposeMemHandle(o);
}
