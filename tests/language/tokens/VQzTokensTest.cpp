/*
 * Runs method text through its whole cycle: TokenizeText cuts it into buffers of tokens, as a rule
 * one per statement, held by a VQzTokens that can be written to a byte stream, rebuilt from one
 * and rendered as text again. The stream carries a version, 13 for texts in UTF-8 and 12 for the
 * Mac set, and may be byte-swapped; a swapped stream has to go through SwapTokensStream before
 * MakeTokensFromStream. Buffers are numbered from 1. The later tests feed in damaged streams and
 * an oversized statement, which must be refused.
 */
#include "../parser/CodeTestSupport.h"

#include "language/parser/CTokens2Text.h"

namespace {

using TokensPtr = ulmo::VRefPtr<VQzTokens>;

// The pointer is empty when the text is refused; outResult then holds the reason.
TokensPtr Tokenize(const ulmo::VString& inText, int32_t* outResult = nullptr)
{
	return TokensPtr(TokenizeText(inText, 0, outResult), false);
}

std::vector<uBYTE> Stream(const VQzTokens& inTokens, bool inUTF8, bool inSwap)
{
	VTokensStreamBuffer buffer;
	EXPECT_TRUE(inTokens.WriteToBuffer(buffer, inUTF8, inSwap));
	const uBYTE* p = static_cast<const uBYTE*>(buffer.GetDataPtr());
	return std::vector<uBYTE>(p, p + buffer.GetDataSize());
}

std::vector<std::string> Describe(const VQzTokens& inTokens)
{
	std::vector<std::string> out;
	for (int32_t i = 1; i <= inTokens.GetCount(); ++i)
		out.push_back(DescribeBuffer(inTokens.GetBuffer(i)));
	return out;
}

class MethodTokens : public CodeTest {};

} // namespace

TEST_F(MethodTokens, StatementsAndBuffers)
{
	TokensPtr empty = Tokenize("");
	ASSERT_TRUE(empty);
	// Empty text is one empty statement. In the same way, the line end after a:=1 below opens a
	// second, empty buffer.
	EXPECT_EQ(empty->GetCount(), 1);
	EXPECT_EQ(DescribeBuffer(empty->GetBuffer(1)), "");

	TokensPtr two = Tokenize("a:=1\r");
	ASSERT_EQ(two->GetCount(), 2);
	EXPECT_EQ(DescribeBuffer(two->GetBuffer(1)), "ProcessVariable:a Assign Literal:real 1");
	EXPECT_EQ(DescribeBuffer(two->GetBuffer(2)), "");

	// A statement over two lines: the token before the break carries the continuation.
	TokensPtr continued = Tokenize("$b:=$a+\\\r2\r$c:=3");
	ASSERT_EQ(continued->GetCount(), 2);
	// The !2 is the continuation flag on the operator; the backslash itself does not become a
	// token.
	EXPECT_EQ(DescribeBuffer(continued->GetBuffer(1)), "LocalVariable:b Assign LocalVariable:a Operator:0!2 Literal:real 2");
	std::vector<ulmo::VString> lines;
	std::vector<int32_t> numbers;
	continued->GetLines(0, lines, &numbers);
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(lines[0].ToUTF8(), "$b:=$a+\\");
	EXPECT_EQ(lines[1].ToUTF8(), "2");
	// The numbers say which buffer a line came from: two lines of statement 1, then statement 2.
	EXPECT_EQ(numbers, (std::vector<int32_t>{ 1, 1, 2 }));
	std::vector<ulmo::VString> whole;
	continued->GetLinesOfBuffers(0, whole);
	EXPECT_EQ(whole[0].ToUTF8(), "$b:=$a+2");

	// A comment continued over lines keeps its pieces, each piece but the last flagged.
	TokensPtr comment = Tokenize("// one\\\rtwo");
	ASSERT_EQ(comment->GetCount(), 1);
	EXPECT_EQ(DescribeBuffer(comment->GetBuffer(1)), "Comment: one!2 Comment:two");

	// Continued lines that add no token still account for their lines.
	TokensPtr blank = Tokenize("a:=\\\r\\\r1");
	EXPECT_EQ(blank->GetCount(), 2);
	EXPECT_EQ(DescribeBuffer(blank->GetBuffer(1)), "ProcessVariable:a Assign!2 Literal:real 1");
}

TEST_F(MethodTokens, SqlBlocks)
{
	TokensPtr tokens = Tokenize("sql_block_begin\r  SELECT a\rFROM t;\rSELECT b;\rsql_block_end");
	ASSERT_EQ(tokens->GetCount(), 5);
	// Each line of the block is one buffer. The !1 marks a line that opens an SQL statement: FROM
	// t; goes on with the SELECT above it and has none, while SELECT b; follows a semicolon.
	EXPECT_EQ(Describe(*tokens), (std::vector<std::string>{ "SqlBegin", "SqlText:SELECT a!1", "SqlText:FROM t;", "SqlText:SELECT b;!1", "SqlEnd" }));
	// Code after the block is code again.
	TokensPtr after = Tokenize("sql_block_begin\rx:=1\rsql_block_end\rx:=1");
	EXPECT_EQ(DescribeBuffer(after->GetBuffer(2)), "SqlText:x:=1!1");
	EXPECT_EQ(DescribeBuffer(after->GetBuffer(4)), "ProcessVariable:x Assign Literal:real 1");
}

TEST_F(MethodTokens, BufferListEditing)
{
	TokensPtr tokens = Tokenize("a:=1");
	EXPECT_FALSE(tokens->RemoveBuffer(0));
	EXPECT_FALSE(tokens->RemoveBuffer(2));
	EXPECT_FALSE(tokens->ReplaceBuffer(1, nullptr));
	// Putting a buffer in its own place must not dispose of it first, or the list would keep a
	// dead handle.
	EXPECT_TRUE(tokens->ReplaceBuffer(1, tokens->GetBuffer(1)));
	EXPECT_TRUE(tokens->AppendBuffer(NewEmptyFormulaHandle()));
	EXPECT_EQ(tokens->GetCount(), 2);
	EXPECT_TRUE(tokens->RemoveBuffer(1));
	// Removal closes the gap, so the second buffer is now number 1.
	EXPECT_TRUE(tokens->RemoveBuffer(1));
	EXPECT_EQ(tokens->GetCount(), 0);
}

TEST_F(MethodTokens, StreamLayout)
{
	// One buffer with 6 bytes of tokens: 10 + 2 + 16 + 6 + 2 bytes, count -1.
	TokensPtr tokens = Tokenize("$a:=b");
	ASSERT_EQ(tokens->GetCount(), 1);
	ASSERT_EQ(GetTokensLength(tokens->GetBuffer(1)), 10);
	TokensPtr six = Tokenize("a:=");
	ASSERT_EQ(GetTokensLength(six->GetBuffer(1)), 6);
	std::vector<uBYTE> stream = Stream(*six, true, false);
	ASSERT_EQ(stream.size(), 36u);
	EXPECT_EQ(std::memcmp(stream.data(), "EVSROI", 6), 0);
	EXPECT_EQ(stream[6], 13);
	// The buffer count is stored negated: two buffers would give -2.
	EXPECT_EQ(int16_t(stream[8] | stream[9] << 8), -1);
	// The record length covers the 16-byte header, 6 bytes of tokens and the 2-byte end: 24. The
	// end token thus starts at 10 + 2 + 16 + 6 = 34.
	EXPECT_EQ(stream[10], 24);
	EXPECT_EQ(stream[34], TokenEnd);
	EXPECT_TRUE(IsCurrentTokensStream(stream.data(), int32_t(stream.size())));
	std::vector<uBYTE> swapped = Stream(*six, true, true);
	EXPECT_EQ(swapped[7], 13);
	EXPECT_EQ(swapped[10], 0);
	EXPECT_EQ(swapped[11], 24);
}

// Every fixture method: text -> tokens -> stream (13, 12, swapped) -> tokens -> text gives
// the normalised text, the tokens come back unchanged, and stream -> tokens -> stream is
// byte-identical. Rendered text tokenizes back to the same tokens.
TEST_F(MethodTokens, FixtureMethodsRoundTrip)
{
	for (const std::string& name : MethodFixtureNames()) {
		SCOPED_TRACE(name);
		TokensPtr tokens = Tokenize(ReadMethodFixture(name));
		ASSERT_TRUE(tokens);
		ulmo::VString normalised;
		tokens->GetText(0, normalised);
		// The rendered text is the reference, not the fixture, because the first rendering may
		// change the layout of the source.
		TokensPtr again = Tokenize(normalised);
		EXPECT_EQ(Describe(*again), Describe(*tokens));
		ulmo::VString twice;
		again->GetText(0, twice);
		EXPECT_EQ(twice.ToUTF8(), normalised.ToUTF8());

		for (bool utf8 : { true, false }) {
			for (bool swap : { false, true }) {
				SCOPED_TRACE(std::string(utf8 ? "v13" : "v12") + (swap ? " swapped" : ""));
				std::vector<uBYTE> stream = Stream(*tokens, utf8, swap);
				std::vector<uBYTE> native = stream;
				// MakeTokensFromStream reads native order, so a swapped copy is turned back in
				// place first; the original stays for the last comparison.
				if (swap) {
					ASSERT_TRUE(SwapTokensStream(1, int32_t(native.size()), native.data()));
				}
				int32_t result = 1;
				TokensPtr read(MakeTokensFromStream(native.data(), int32_t(native.size()), &result), false);
				ASSERT_TRUE(read);
				EXPECT_EQ(result, 0);
				EXPECT_EQ(read->GetVersion(), utf8 ? 13 : 12);
				ulmo::VString text;
				read->GetText(0, text);
				EXPECT_EQ(text.ToUTF8(), normalised.ToUTF8());
				EXPECT_EQ(Describe(*read), Describe(*tokens));
				EXPECT_EQ(Stream(*read, utf8, swap), stream);
			}
		}
	}
}

TEST_F(MethodTokens, Version12KeepsTheObjectInUTF8)
{
	TokensPtr tokens = Tokenize("$t:=\"caf\xC3\xA9\"");
	std::vector<uBYTE> before = HandleBytes(tokens->GetBuffer(1));
	std::vector<uBYTE> stream = Stream(*tokens, false, false);
	EXPECT_EQ(stream[6], 12);
	// Writing version 12 converts the texts for the stream alone, so the buffers in the object
	// keep their UTF-8 bytes.
	EXPECT_EQ(HandleBytes(tokens->GetBuffer(1)), before);
	EXPECT_FALSE(IsCurrentTokensStream(stream.data(), int32_t(stream.size())));
	TokensPtr read(MakeTokensFromStream(stream.data(), int32_t(stream.size())), false);
	ASSERT_TRUE(read);
	EXPECT_EQ(read->GetVersion(), 12);
	// Reading converts back: the é is one byte in the stream and two here, so the literal counts
	// 5.
	EXPECT_EQ(DescribeBuffer(read->GetBuffer(1)), "LocalVariable:t Assign Literal:text(5)caf\xC3\xA9");

	// Text the Mac set can't hold is reported when written in version 12.
	TokensPtr cyrillic = Tokenize("$t:=\"\xD0\x96\"");
	VTokensStreamBuffer buffer;
	bool lossy = false;
	ASSERT_TRUE(cyrillic->WriteToBuffer(buffer, false, false, &lossy));
	EXPECT_TRUE(lossy);
	lossy = false;
	ASSERT_TRUE(cyrillic->WriteToBuffer(buffer, true, false, &lossy));
	EXPECT_FALSE(lossy);
}

TEST_F(MethodTokens, MalformedStreamsAreRefused)
{
	TokensPtr tokens = Tokenize("a:=1\rb:=2");
	std::vector<uBYTE> good = Stream(*tokens, true, false);
	// Offsets in the stream: 8 is the buffer count, 10 the length of the first record, and 12 the
	// record itself, whose token length is at 12 + 2.
	auto setWord = [](std::vector<uBYTE>& ioBytes, size_t inAt, int16_t inValue) {
		std::memcpy(ioBytes.data() + inAt, &inValue, 2);
	};
	struct Case {
		const char* fName;
		std::vector<uBYTE> fBytes;
	};
	std::vector<Case> cases;
	cases.push_back({ "nine bytes", std::vector<uBYTE>(good.begin(), good.begin() + 9) });
	std::vector<uBYTE> zero = good;
	setWord(zero, 10, 0);
	cases.push_back({ "record length 0", zero });
	std::vector<uBYTE> negative = good;
	setWord(negative, 10, -4);
	cases.push_back({ "negative record length", negative });
	std::vector<uBYTE> past = good;
	setWord(past, 10, 2000);
	cases.push_back({ "record past the end", past });
	cases.push_back({ "truncated second record", std::vector<uBYTE>(good.begin(), good.end() - 3) });
	std::vector<uBYTE> shortRecord = good;
	setWord(shortRecord, 10, 8);
	cases.push_back({ "record shorter than a header", shortRecord });
	std::vector<uBYTE> tokensPast = good;
	setWord(tokensPast, 12 + 2, 500);
	cases.push_back({ "token length past its record", tokensPast });
	std::vector<uBYTE> moreBuffers = good;
	// The good stream holds two records, so its count is -2; -3 asks for one that is not there.
	setWord(moreBuffers, 8, -3);
	cases.push_back({ "count beyond the records", moreBuffers });
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		int64_t live = EmuLiveHandleCount();
		int32_t result = 0;
		EXPECT_EQ(MakeTokensFromStream(c.fBytes.data(), int32_t(c.fBytes.size()), &result), nullptr);
		EXPECT_EQ(result, kTokensMalformed);
		// A refusal part way through, as with the truncated second record, must release the
		// buffers already made.
		EXPECT_EQ(EmuLiveHandleCount(), live);
		std::vector<uBYTE> copy = c.fBytes;
		if (c.fBytes.size() > 9)
			SwapTokensStream(1, int32_t(copy.size()), copy.data());
	}
	// Without the signature the stream is version 0, its texts in the Mac set.
	std::vector<uBYTE> unsigned0 = good;
	std::memset(unsigned0.data(), 0, 8);
	TokensPtr old(MakeTokensFromStream(unsigned0.data(), int32_t(unsigned0.size())), false);
	ASSERT_TRUE(old);
	EXPECT_EQ(old->GetVersion(), 0);
}

TEST_F(MethodTokens, LongMethodsAndStatements)
{
	// More than 32,000 statements are all kept.
	ulmo::VString text;
	for (int i = 0; i < 32005; ++i) {
		// Separators go between statements, because a closing one would add an empty buffer to the
		// count.
		if (i)
			text.AppendUniChar('\r');
		text += "a:=1";
	}
	TokensPtr many = Tokenize(text);
	ASSERT_TRUE(many);
	EXPECT_EQ(many->GetCount(), 32005);
	VTokensStreamBuffer buffer;
	EXPECT_TRUE(many->WriteToBuffer(buffer, true, false));

	// A statement whose tokens would pass 32,767 bytes refuses the method.
	ulmo::VString big("$x:=");
	// A 250-character literal takes 5 + 250 bytes rounded up to 256 and an operator takes 4, so
	// 140 literals and 139 operators come to 35840 + 556 = 36396 bytes, past the limit.
	for (int i = 0; i < 140; ++i) {
		if (i)
			big += "+";
		big += "\"";
		big.AppendUniCharRepeat('y', 250);
		big += "\"";
	}
	int32_t result = 0;
	EXPECT_FALSE(Tokenize(big, &result));
	EXPECT_EQ(result, kTokensRefused);
}
