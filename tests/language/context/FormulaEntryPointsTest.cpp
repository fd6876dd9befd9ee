// The entry points that check, judge, evaluate and store tokenized formulas, the formula
// command filter, the formula cache's keys and the quiet evaluation's error disabler.

#include "ContextHarness.h"
#include "../parser/CodeTestSupport.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/context/FormulaFilter.h"
#include "language/context/StLanguageContextErrorDisabler.h"
#include "language/registry/CommandRows.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "values/LanguageConversions.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A formula made token by token (the caller disposes it).
MemHandle MakeFormula(const std::function<void(VQzFormulaBuilder&)>& inFill)
{
	// The builder lives only for this call, so the handle it makes must stand on its own
	// afterwards.
	VQzFormulaBuilder builder;
	inFill(builder);
	return builder.MakeFormulaHandle();
}

// Owns one token handle for a scope, so a failed ASSERT that leaves the test early still disposes
// it. Copying is deleted because two owners would dispose the same handle twice.
struct StFormula {
	explicit StFormula(MemHandle inTokens)
		: fTokens(inTokens)
	{}
	~StFormula() { DisposeMemHandle(fTokens); }
	StFormula(const StFormula&) = delete;
	StFormula& operator=(const StFormula&) = delete;
	MemHandle fTokens;
};

void AppendUnparsed(VQzFormulaBuilder& ioBuilder, const char* inText)
{
	// The text of an unparsed token is a Pascal string starting at byte 4, converted with a limit
	// of 80.
	TokenRecord token(TokenUnparsedLine);
	ConvertToPascalUTF8(VString(inText), token.PascalAt(4), 80);
	ioBuilder.AppendToken(token);
}

// The filter's settings for one test, put back after it.
struct FilterSettingsScope {
	FilterSettingsScope(bool inFullLists, bool inDisabled) { SetFormulaFilterSettings(inFullLists, inDisabled); }
	~FilterSettingsScope()
	{
		// The filter's settings and method names are shared by the whole process. The destructor
		// puts back fixed defaults, not the values found at construction, so an inner scope would
		// also reset the outer one's settings.
		SetFormulaFilterSettings(false, false);
		GetCommandEnabler()->SetMethodNames({});
	}
};

} // namespace

// An index of 0 means the formula is accepted, and any other number picks the message for one
// broken rule. GetFormulaCheckMessageIndex and CheckFormulaTokens must agree on every row.
TEST(FormulaCheck, AnswersTheFirstRuleTheFormulaBreaks)
{
	using Fill = std::function<void(VQzFormulaBuilder&)>;
	struct Case {
		const char* fName;
		Fill fFill;
		bool fRefuseAssignments;
		int32_t fIndex;
	};
	auto simple = [](std::vector<uBYTE> inKinds) {
		// The kinds are captured by value because the returned function runs long after the
		// lambda's parameter is gone.
		return Fill([inKinds](VQzFormulaBuilder& b) {
			for (uBYTE kind : inKinds)
				b.AppendSimpleToken(kind);
		});
	};
	// Order counts as well as number: a closing parenthesis followed by an opening one has equal
	// counts but gives 3, while two opened and one closed gives 4. The last three rows break
	// several rules at once and show that the index is not the precedence: 8 wins over 3 and 10,
	// 10 wins over 4, and 4 wins over 2.
	const Case cases[] = {
		{ "balanced", simple({ TokenOpenParen, TokenCloseParen, TokenOpenBrace, TokenCloseBrace }), false, 0 },
		{ "brace closed first", simple({ TokenCloseBrace, TokenOpenBrace }), false, 1 },
		{ "brace left open", simple({ TokenOpenBrace }), false, 2 },
		{ "parenthesis closed before opened, equal counts", simple({ TokenCloseParen, TokenOpenParen }), false, 3 },
		{ "one parenthesis too many closed", simple({ TokenOpenParen, TokenCloseParen, TokenCloseParen }), false, 3 },
		{ "one parenthesis left open", simple({ TokenOpenParen, TokenOpenParen, TokenCloseParen }), false, 4 },
		{ "character index closed first", simple({ TokenCloseCharIndex, TokenOpenCharIndex }), false, 5 },
		{ "character index left open", simple({ TokenOpenCharIndex }), false, 6 },
		{ "comment", [](VQzFormulaBuilder& b) { b.AppendCommentToken(VString("note")); }, false, 7 },
		{ "unparsed word", [](VQzFormulaBuilder& b) { AppendUnparsed(b, "what"); }, false, 8 },
		{ "assignment refused", simple({ TokenAssign }), true, 9 },
		{ "assignment allowed", simple({ TokenAssign }), false, 0 },
		{ "keyword", simple({ TokenIf }), false, 10 },
		{ "unparsed before a keyword and parentheses", [](VQzFormulaBuilder& b) {
			 // The unparsed word comes last in the formula yet decides the answer, so the position
			 // of a token does not settle which rule is reported.
			 b.AppendSimpleToken(TokenCloseParen);
			 b.AppendSimpleToken(TokenIf);
			 AppendUnparsed(b, "x");
		 },
			false, 8 },
		{ "keyword before an open parenthesis", simple({ TokenOpenParen, TokenWhile }), false, 10 },
		{ "parentheses before braces", simple({ TokenOpenBrace, TokenOpenParen }), false, 4 },
	};
	for (const Case& c : cases) {
		StFormula formula(MakeFormula(c.fFill));
		ASSERT_NE(formula.fTokens, nullptr) << c.fName;
		EXPECT_EQ(GetFormulaCheckMessageIndex(formula.fTokens, c.fRefuseAssignments), c.fIndex) << c.fName;
		// The preset text shows that an accepted formula leaves the caller's message alone, while
		// a refused one replaces it.
		VString message("unchanged");
		EXPECT_EQ(CheckFormulaTokens(formula.fTokens, c.fRefuseAssignments, message), c.fIndex == 0) << c.fName;
		if (c.fIndex == 0)
			EXPECT_EQ(message, VString("unchanged")) << c.fName;
		else
			EXPECT_FALSE(message.IsEmpty()) << c.fName;
	}
}

TEST(FormulaCheck, SideEffectFreeOnlyWithAllowedCommandsAndNoAssignment)
{
	struct Case {
		const char* fName;
		std::function<void(VQzFormulaBuilder&)> fFill;
		bool fFree;
	};
	// Literals, operators and parentheses are harmless on their own. One assignment, keyword,
	// method call or command without the flag is enough to make the whole formula count as having
	// side effects.
	const Case cases[] = {
		{ "an allowed command with an operator", [](VQzFormulaBuilder& b) {
			 b.AppendCommandToken(16);
			 b.AppendSimpleToken(TokenOpenParen);
			 b.AppendTextLiteral(VString("ab"));
			 b.AppendSimpleToken(TokenCloseParen);
			 b.AppendOperatorToken(OpPlus);
			 b.AppendRealLiteral(1);
		 },
			true },
		{ "the last allowed command", [](VQzFormulaBuilder& b) { b.AppendCommandToken(1466); }, true },
		{ "command 216", [](VQzFormulaBuilder& b) { b.AppendCommandToken(216); }, false },
		{ "an assignment", [](VQzFormulaBuilder& b) {
			 b.AppendParameterToken(1);
			 b.AppendSimpleToken(TokenAssign);
			 b.AppendRealLiteral(2);
		 },
			false },
		{ "a keyword", [](VQzFormulaBuilder& b) { b.AppendSimpleToken(TokenCaseOf); }, false },
		{ "a method call", [](VQzFormulaBuilder& b) {
			 // The method name is a Pascal string at byte 2 of the token, unlike the unparsed
			 // text, which starts at byte 4.
			 TokenRecord token(TokenMethodCall);
			 ConvertToPascalUTF8(VString("Method"), token.PascalAt(2), 255);
			 b.AppendToken(token);
		 },
			false },
	};
	for (const Case& c : cases) {
		StFormula formula(MakeFormula(c.fFill));
		ASSERT_NE(formula.fTokens, nullptr) << c.fName;
		EXPECT_EQ(IsSideEffectFreeFormula(formula.fTokens), c.fFree) << c.fName;
	}
}

TEST(FormulaCheck, SideEffectFreeCommandsAreThoseWhoseRowsSaySoForEveryNumber)
{
	// Every number a command token holds (every registered command among them), then beyond.
	int32_t free = 0;
	// The counter is 32 bits wide so that it can step past INT16_MAX and end the loop; a 16-bit
	// one could never exceed the limit.
	for (int32_t command = INT16_MIN; command <= INT16_MAX; ++command) {
		const CommandRow* row = FindCommandRow(command);
		// Numbers without a registered command give a null row and must count as not free of side
		// effects.
		const bool flagged = row && (row->fFlags & kCommandSideEffectFree) != 0;
		free += flagged ? 1 : 0;
		// ASSERT stops at the first mismatch, where EXPECT could print up to 65536 failures.
		ASSERT_EQ(IsSideEffectFreeCommand(command), flagged) << command;
	}
	// The loop above only shows that the function and the rows agree. The fixed total also catches
	// a flag that is changed in the rows, which both would follow.
	EXPECT_EQ(free, 160) << "a row lost or gained the flag";
	// text_length, math_sine, form_data_get and the two print preview readers change nothing;
	// the text edits and the text split make values only, outside the formulas' list; the
	// match writes its variables.
	for (const int32_t command : { 16, 17, 1466, 1197, 1198 })
		EXPECT_TRUE(IsSideEffectFreeCommand(command)) << command;
	for (const int32_t command : { 231, 233, 1554, 1019, 0, -1 })
		EXPECT_FALSE(IsSideEffectFreeCommand(command)) << command;
	// These lie outside the 16-bit range. 65536 + 16 cut to 16 bits would be 16, an allowed
	// command, so the number must be looked up without narrowing.
	for (const int32_t command : { INT16_MAX + 1, 65536 + 16, INT32_MIN, INT32_MAX })
		EXPECT_FALSE(IsSideEffectFreeCommand(command)) << command;
}

TEST(FormulaCheck, FindsACommandAndTellsWhenNoneWasCalled)
{
	StFormula formula(MakeFormula([](VQzFormulaBuilder& b) {
		b.AppendCommandToken(16);
		b.AppendOperatorToken(OpPlus);
		b.AppendCommandToken(9);
	}));
	// The flag answers a different question from the result: it tells whether the formula calls no
	// command at all, not whether the one searched for is absent.
	bool none = false;
	EXPECT_TRUE(FindCommandInTokens(formula.fTokens, 9, &none));
	EXPECT_FALSE(none);
	// Command 10 is not found, yet the flag stays false because the formula does call 16 and 9.
	EXPECT_FALSE(FindCommandInTokens(formula.fTokens, 10, &none));
	EXPECT_FALSE(none);
	StFormula plain(MakeFormula([](VQzFormulaBuilder& b) { b.AppendRealLiteral(3); }));
	EXPECT_FALSE(FindCommandInTokens(plain.fTokens, 9, &none));
	EXPECT_TRUE(none);
}

TEST(FormulaStream, WrittenInEitherByteOrderReadsBackTheSameTokens)
{
	// The tokens mix 16-bit numbers, a real and single-byte kinds, so a field swapped at the wrong
	// width or left unswapped would show in the comparison.
	StFormula formula(MakeFormula([](VQzFormulaBuilder& b) {
		b.AppendCommandToken(16);
		b.AppendSimpleToken(TokenOpenParen);
		b.AppendParameterToken(2);
		b.AppendSimpleToken(TokenCloseParen);
		b.AppendOperatorToken(OpPlus);
		b.AppendRealLiteral(12.5);
		b.AppendTableToken(3, 4);
	}));
	int32_t size = GetMemHandleSize(formula.fTokens);
	std::vector<uBYTE> original(static_cast<size_t>(size), 0);
	// The bytes are saved before any writing, so the first comparison in the loop notices if
	// writing leaves the handle itself in swapped order.
	std::memcpy(original.data(), *formula.fTokens, size_t(size));
	for (bool swap : { false, true }) {
		VPtrStream stream;
		// The setting stays on the stream for both directions, so reading undoes the swap that
		// writing made.
		stream.SetNeedSwap(swap);
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		EXPECT_EQ(WriteTokensToStream(stream, formula.fTokens), VE_OK);
		ASSERT_EQ(stream.CloseWriting(), VE_OK);
		EXPECT_EQ(std::memcmp(*formula.fTokens, original.data(), size_t(size)), 0) << "the buffer keeps its own order";
		if (swap) {
			// The stream holds the other order: the command number's bytes come swapped.
			const uBYTE* written = static_cast<const uBYTE*>(stream.GetDataPtr()) + 4 + kTokenHeaderSize;
			// The pointer has skipped the 4-byte size and the token header, so it is at the first
			// token, whose command number is in bytes 2 and 3. On a little-endian host 16 is
			// stored as 16, 0, and the swapped stream holds 0, 16.
			EXPECT_EQ(written[2], 0);
			EXPECT_EQ(written[3], 16);
		}
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		MemHandle read = nullptr;
		EXPECT_EQ(ReadTokensFromStream(stream, &read), VE_OK);
		(void)stream.CloseReading();
		ASSERT_NE(read, nullptr);
		ASSERT_EQ(GetMemHandleSize(read), size);
		EXPECT_EQ(std::memcmp(*read, original.data(), size_t(size)), 0) << (swap ? "swapped" : "native");
		DisposeMemHandle(read);
	}
}

TEST(FormulaStream, NoFormulaIsSizeZeroAndBadSizesAreRefused)
{
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(WriteTokensToStream(stream, nullptr), VE_OK);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	// A missing formula is written as its 4-byte size field alone, with nothing after it.
	EXPECT_EQ(stream.GetDataSize(), 4u);
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	// The variable starts with a non-null pointer that is never followed, so null afterwards must
	// have been stored by the read.
	MemHandle read = reinterpret_cast<MemHandle>(&stream);
	EXPECT_EQ(ReadTokensFromStream(stream, &read), VE_OK);
	EXPECT_EQ(read, nullptr);
	(void)stream.CloseReading();

	struct Case {
		const char* fName;
		int32_t fSize;
		size_t fBytesAfter;
	};
	// Each row isolates one refusal. The oversized one, 32784 bytes, and the one of 8 bytes supply
	// all the bytes they announce, so a check for a short stream alone would let them through.
	const Case cases[] = {
		{ "more than the bytes left", 100, 40 },
		{ "past the formula limit", 16 + 32767 + 1, size_t(16 + 32767 + 1) },
		{ "negative", -5, 40 },
		{ "shorter than a header", 8, 8 },
	};
	for (const Case& c : cases) {
		std::vector<uBYTE> bytes(4 + c.fBytesAfter, 0);
		// The announced size goes into the first 4 bytes in the host's order, matching a stream
		// whose swapping was never turned on.
		std::memcpy(bytes.data(), &c.fSize, 4);
		VConstPtrStream input(bytes.data(), bytes.size());
		ASSERT_EQ(input.OpenReading(), VE_OK);
		MemHandle tokens = nullptr;
		EXPECT_NE(ReadTokensFromStream(input, &tokens), VE_OK) << c.fName;
		EXPECT_EQ(tokens, nullptr) << c.fName;
		(void)input.CloseReading();
	}

	// A header whose token length runs past the bytes read is refused as the readers would.
	std::vector<uBYTE> bytes(4 + 24, 0);
	int32_t size = 24;
	std::memcpy(bytes.data(), &size, 4);
	// The announced size of 24 matches the bytes present, but the header claims 100 for its
	// tokens. Comparing the size with the stream is not enough; the header has to be checked
	// against the size too.
	WriteTokenHeader(bytes.data() + 4, 100);
	VConstPtrStream input(bytes.data(), bytes.size());
	ASSERT_EQ(input.OpenReading(), VE_OK);
	MemHandle tokens = nullptr;
	EXPECT_EQ(ReadTokensFromStream(input, &tokens), VE_STREAM_BAD_DATA);
	EXPECT_EQ(tokens, nullptr);
	(void)input.CloseReading();
}

TEST(FormulaFilter, AllowsTheBuiltInCommandsAndTheMethodsSet)
{
	FilterSettingsScope scope(false, false);
	VFormulaCommandEnabler* filter = GetCommandEnabler();
	// 215 and 216 are neighbours on either side of the filter's decision, so these two lines show
	// that commands are judged one by one.
	EXPECT_TRUE(filter->IsCommandEnabled(215));
	EXPECT_FALSE(filter->IsCommandEnabled(216));
	EXPECT_FALSE(filter->IsMethodNameEnabled(VString("Compute")));

	// The @ in Util_@ stands for any ending, so Util_Sum matches. The pattern is given second but
	// listed third, which shows that the list is not kept in the order given.
	filter->SetMethodNames({ VString("Compute"), VString("Util_@"), VString("Alpha") });
	std::vector<VString> names;
	filter->ListMethodNames(names);
	ASSERT_EQ(names.size(), 3u);
	EXPECT_EQ(names[2], VString("Util_@")) << "patterns come after the exact names";
	EXPECT_TRUE(filter->IsMethodNameEnabled(VString("Compute")));
	EXPECT_TRUE(filter->IsMethodNameEnabled(VString("Util_Sum")));
	EXPECT_FALSE(filter->IsMethodNameEnabled(VString("Other")));

	filter->SetMethodNames({ VString("Other") });
	EXPECT_FALSE(filter->IsMethodNameEnabled(VString("Compute"))) << "a new list replaces the old";
	EXPECT_TRUE(filter->IsMethodNameEnabled(VString("Other")));

	// The settings turn it off.
	SetFormulaFilterSettings(true, false);
	// Either setting opens the filter by itself: the first lets command 216 through here, and the
	// second lets an unlisted method name through below.
	EXPECT_TRUE(filter->IsCommandEnabled(216));
	SetFormulaFilterSettings(false, true);
	EXPECT_TRUE(filter->IsMethodNameEnabled(VString("Anything")));
}

TEST(FormulaFilter, RefusesAFormulaNamingAnythingNotAllowed)
{
	FilterSettingsScope scope(false, false);
	VFormulaCommandEnabler* filter = GetCommandEnabler();
	filter->SetMethodNames({ VString("Allowed") });
	auto method = [](const char* inName) {
		// Only the pointer is captured, which holds because the names passed in are string
		// literals that last for the whole program.
		return [inName](VQzFormulaBuilder& b) {
			TokenRecord token(TokenMethodCall);
			ConvertToPascalUTF8(VString(inName), token.PascalAt(2), 255);
			b.AppendToken(token);
		};
	};
	struct Case {
		const char* fName;
		std::function<void(VQzFormulaBuilder&)> fFill;
		bool fAllowed;
	};
	const Case cases[] = {
		{ "allowed command", [](VQzFormulaBuilder& b) { b.AppendCommandToken(215); }, true },
		{ "command 216", [](VQzFormulaBuilder& b) { b.AppendCommandToken(216); }, false },
		{ "allowed method", method("Allowed"), true },
		{ "other method", method("Other"), false },
		{ "plug-in command", [](VQzFormulaBuilder& b) {
			 // The plug-in token is put together by hand: reference length and marker in bytes 2
			 // and 3, then two 16-bit numbers at offsets 4 and 6.
			 TokenRecord token(TokenPluginCommand);
			 token.fBytes[2] = kBinaryReferenceLength;
			 token.fBytes[3] = kBinaryReferenceMarker;
			 token.Set<int16_t>(4, 1);
			 token.Set<int16_t>(6, 2);
			 b.AppendToken(token);
		 },
			false },
		{ "a word the parser refused", [](VQzFormulaBuilder& b) { AppendUnparsed(b, "refused"); }, false },
	};
	for (const Case& c : cases) {
		StFormula formula(MakeFormula(c.fFill));
		EXPECT_EQ(filter->AllowsFormula(formula.fTokens), c.fAllowed) << c.fName;
	}
	// With the filter on, a null formula is refused, not treated as an empty one.
	EXPECT_FALSE(filter->AllowsFormula(nullptr));
	SetFormulaFilterSettings(true, false);
	// Index 4 is the plug-in row of the table above, so inserting or moving rows before it changes
	// what is tested here.
	StFormula plugin(MakeFormula(cases[4].fFill));
	EXPECT_TRUE(filter->AllowsFormula(plugin.fTokens)) << "the filter is off";
}

TEST(FormulaCacheKeys, TablesAndTheFilterMakeEntriesOfTheirOwn)
{
	FilterSettingsScope scope(false, false);
	std::vector<bool> filtered;
	// The lambda takes the place of the parser and records whether a filter was passed. The length
	// of filtered is therefore the number of cache misses so far.
	VQzFormulaCache cache(nullptr, 10, 0, [&](VQzDatabase*, VDBQzTableProxy*, const VString&, bool, uint8_t, const ACommandEnabler* inFilter) -> MemHandle {
		filtered.push_back(inFilter != nullptr);
		return NewMemHandle(4);
	});
	cache.GetFormula(nullptr, VString("a"));
	cache.GetFormula(nullptr, VString("a"), false, true);
	EXPECT_EQ(cache.Count(), 2u) << "filter on and off";
	EXPECT_EQ(filtered, (std::vector<bool>{ false, true }));
	// The same request again finds its entry, so the count stays at 2 and the parser is not
	// called.
	cache.GetFormula(nullptr, VString("a"), false, true);
	EXPECT_EQ(cache.Count(), 2u);
	// What the filter allows changed: the filtered text is parsed again.
	GetCommandEnabler()->SetMethodNames({ VString("Method") });
	cache.GetFormula(nullptr, VString("a"), false, true);
	// The new method names give the filtered request a new key. The earlier filtered entry is
	// still counted, which makes three.
	EXPECT_EQ(cache.Count(), 3u);
	EXPECT_EQ(filtered.size(), 3u);
	// With the filter off a filtered request is an unfiltered one.
	SetFormulaFilterSettings(true, false);
	cache.GetFormula(nullptr, VString("a"), false, true);
	// With the filter off the request falls back to the unfiltered key, made by the very first
	// call, so there is no further parse.
	EXPECT_EQ(filtered.size(), 3u);
}

using FormulaParse = CodeTest;

TEST_F(FormulaParse, TheFilterRefusesEveryCommandMethodAndPlugInItDoesNotAllow)
{
	FilterSettingsScope scope(false, false);
	struct Case {
		const char* fText;
		bool fParsedUnfiltered;
		bool fAllowed;
	};
	// The number after the colon decides, not the word before it: x:C16 and x:C216 share the name
	// x, but only 16 is allowed.
	const Case cases[] = {
		{ "1+2", true, true },
		{ "text_length(\"ab\")", true, true },
		{ "alert_show(\"x\")", true, false },
		{ "x:C16", true, true },
		{ "x:C216", true, false },
		{ "x:P1:2", true, false },
		{ "Compute total", true, false },
		{ "PL_Do thing", true, false },
	};
	for (const Case& c : cases) {
		// Every text is first parsed without a filter and must succeed, so a null from the second
		// parse is the filter's doing and not a syntax error.
		MemHandle unfiltered = ParseFormulaText(nullptr, VString(c.fText), nullptr, false, 0);
		EXPECT_EQ(unfiltered != nullptr, c.fParsedUnfiltered) << c.fText;
		DisposeMemHandle(unfiltered);
		MemHandle filtered = ParseFormulaText(nullptr, VString(c.fText), nullptr, false, 0, GetCommandEnabler());
		EXPECT_EQ(filtered != nullptr, c.fAllowed) << c.fText;
		DisposeMemHandle(filtered);
	}
	// Compute@ covers the whole method name, so the space in Compute total is part of what the
	// pattern matches.
	GetCommandEnabler()->SetMethodNames({ VString("Compute@") });
	MemHandle method = ParseFormulaText(nullptr, VString("Compute total"), nullptr, false, 0, GetCommandEnabler());
	EXPECT_NE(method, nullptr) << "an allowed method";
	DisposeMemHandle(method);
}

// A text that is one token answers its kind, and a variable's its name cut to the room given;
// anything more, or nothing, answers the end kind and no name.
TEST(SingleToken, AVariableAloneAnswersItsKindAndName)
{
	struct Case {
		const char* fText;
		uint8_t fKind;
		const char* fName;
	};
	// The name comes without the <> prefix, since the kind already says that the variable is
	// interprocess. Literals and parentheses report their kind but leave the name empty.
	const Case cases[] = {
		{ "vTotal", TokenProcessVariable, "vTotal" },
		{ "<>vShared", TokenInterprocessVariable, "vShared" },
		{ "vTotal+1", TokenEnd, "" },
		{ "", TokenEnd, "" },
		{ "12", TokenLiteral, "" },
		{ "(", TokenOpenParen, "" },
	};
	for (const Case& c : cases) {
		// The buffer starts with a length byte of 9, so a call that leaves it untouched cannot
		// pass for an empty name.
		uint8_t name[256] = { 9, 'x' };
		EXPECT_EQ(GetSingleTokenOfText(nullptr, VString(c.fText), name, sizeof(name)), c.fKind) << c.fText;
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.fName) << c.fText;
	}
	// Four bytes leave room for the length byte and three characters, so vTotal is cut to vTo
	// while the kind is still reported.
	uint8_t small[4];
	EXPECT_EQ(GetSingleTokenOfText(nullptr, VString("vTotal"), small, sizeof(small)), TokenProcessVariable);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(small + 1), small[0]), "vTo");
}

// The context is given a recognisable state, two disablers are nested over it, and the state is
// checked at each level on the way in and out.
TEST(ErrorDisabler, NestsAndLeavesTheContextAsItFoundIt)
{
	ContextHarness harness;
	Process process(harness.NewProcess());
	VDBLanguageContext* context = process.Get();
	context->SetErrorMethodName(VString("On error"));
	context->SetCatchErrors(1);
	context->SetDebuggerUpdateFlag(true);
	// The 12 is hidden as soon as the outer disabler starts, so code running under it sees no
	// earlier error.
	SetLanguageErrorCode(context, 12);
	{
		StLanguageContextErrorDisabler outer(context);
		EXPECT_EQ(context->GetLanguageErrorCode(), 0);
		EXPECT_FALSE(context->GetDebuggerUpdateFlag());
		VString name;
		context->GetErrorMethodName(name);
		EXPECT_TRUE(name.IsEmpty());
		{
			StLanguageContextErrorDisabler inner(context);
			EXPECT_EQ(context->GetErrorSuppressionDepth(), 2);
			// The error is raised both ways, on the task's error context and as the context's own
			// code. Leaving the inner scope must clear both while the outer one still holds the
			// depth at 1.
			vThrowError(MakeLanguageError(54));
			SetLanguageErrorCode(context, 54);
		}
		EXPECT_EQ(context->GetErrorSuppressionDepth(), 1);
		EXPECT_EQ(context->GetLanguageErrorCode(), 0);
		EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
	}
	EXPECT_EQ(context->GetErrorSuppressionDepth(), 0);
	EXPECT_TRUE(context->GetDebuggerUpdateFlag());
	EXPECT_EQ(context->GetCatchErrors(), 1);
	VString name;
	context->GetErrorMethodName(name);
	EXPECT_EQ(name, VString("On error"));
	// The method name, the catch setting and the debugger flag come back, but the earlier code 12
	// does not: the code ends at 0.
	EXPECT_EQ(context->GetLanguageErrorCode(), 0);
	EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty()) << "the errors were dropped";
}

TEST(ErrorDisabler, QuietEvaluationGivesTheErrorCodeAndEmptiesTheCell)
{
	ContextHarness harness;
	Process process(harness.NewProcess());
	auto* context = static_cast<TestContext*>(process.Get());
	context->SetErrorMethodName(VString("On error"));
	context->SetCatchErrors(1);
	// The lambda runs in place of the formula, inside the quiet call, so it can see that
	// suppression is one level deep. It both throws the error and returns its code, as a failing
	// formula does.
	context->fFormula = [&](calcblock&) -> int16_t {
		EXPECT_EQ(context->GetErrorSuppressionDepth(), 1);
		vThrowError(MakeLanguageError(kErrorWrongKind));
		return kErrorWrongKind;
	};
	StFormula formula(MakeFormula([](VQzFormulaBuilder& b) { b.AppendRealLiteral(1); }));
	LanguageValue cell;
	// The kind is set before the first write, so SetLanguageValueFromString receives a cell in a
	// known state.
	cell.fKind = lkUndefined;
	SetLanguageValueFromString(VString("old"), cell);
	EXPECT_EQ(ExecuteFormulaInContextQuietly(context, nullptr, nullptr, formula.fTokens, cell), kErrorWrongKind);
	// The old text must be gone after a failure, so a caller that overlooks the returned code
	// cannot take it for a result.
	EXPECT_EQ(cell.fKind, lkUndefined);
	// An error method is named and catching is on, so an empty run list shows that the suppression
	// kept it from being called.
	EXPECT_TRUE(harness.fHost.fRuns.empty()) << "no error method ran";
	EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
	EXPECT_EQ(context->GetErrorSuppressionDepth(), 0);
	// The lambda refers to locals of this test, so it is removed before they go out of scope.
	context->fFormula = nullptr;
}
