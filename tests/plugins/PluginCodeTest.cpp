// Token handles as plug-ins hand them over (headers read and written, old versions and the
// other byte order refused), number sizes, real arrays between doubles and extended reals,
// a classic caller's code selectors without a result cell, texts read as values, the century
// rule, and the built-in test plug-in's commands.

#include "../app/MethodDatabase.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/host/TestPluginEntry.h"
#include "plugins/selectors/PluginTokens.h"

#include "language/context/debuglog/VDebugLogFile.h"

#include "runtime/formats/DateTimeText.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageConversions.h"

#include "platform/base/VString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

MemHandle HandleOf(const std::vector<char>& inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	if (!inBytes.empty())
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

std::vector<char> BytesOf(MemHandle inHandle)
{
	return std::vector<char>(*inHandle, *inHandle + GetMemHandleSize(inHandle));
}

// A header as another program writes it: tag, version, mark and the UTF-8 flag.
std::vector<char> Header(uint32_t inTag, uint16_t inVersion, bool inUnicode)
{
	std::vector<char> bytes(kTokenHandleHeaderSize, 0);
	std::memcpy(bytes.data(), &inTag, 4);
	std::memcpy(bytes.data() + 4, &inVersion, 2);
	std::memcpy(bytes.data() + 8, &kTokenHeaderMark, 4);
	bytes[16] = inUnicode ? 1 : 0;
	return bytes;
}

std::vector<char> Cut(std::vector<char> inBytes, size_t inSize)
{
	inBytes.resize(inSize);
	return inBytes;
}

TEST(PluginTokens, HeadersAreReadOrRefused)
{
	const std::vector<char> tokens = { 'a', 'b', 'c' };
	struct Case {
		const char* fName;
		std::vector<char> fHeader;
		int16_t fCode;
		bool fHeadered;
		bool fSwapped;
		bool fUnicode;
	};
	const Case cases[] = {
		{ "bare tokens", {}, 0, false, false, false },
		{ "version 1616", Header(kTokenHeaderTag, 1616, true), 0, true, false, true },
		{ "version 1615", Header(kTokenHeaderTag, 1615, true), -50, true, false, true },
		{ "the other byte order", Header(kTokenHeaderSwappedTag, 0x5006, false), 0, true, true, false },
		{ "the other byte order, too old", Header(kTokenHeaderSwappedTag, 0x4F06, false), -50, true, true, false },
		{ "a header cut short", Cut(Header(kTokenHeaderTag, 1616, false), 20), -50, true, false, false },
	};
	for (const Case& c : cases) {
		std::vector<char> bytes = c.fHeader;
		const bool whole = c.fHeader.empty() || c.fHeader.size() == size_t(kTokenHandleHeaderSize);
		if (whole)
			bytes.insert(bytes.end(), tokens.begin(), tokens.end());
		MemHandle handle = HandleOf(bytes);
		TokenHandleHeader header;
		EXPECT_EQ(ReadTokenHandleHeader(handle, header), c.fCode) << c.fName;
		if (c.fCode == 0) {
			EXPECT_EQ(header.fHeadered, c.fHeadered) << c.fName;
			EXPECT_EQ(header.fSwapped, c.fSwapped) << c.fName;
			EXPECT_EQ(header.fUnicode, c.fUnicode) << c.fName;
			ASSERT_NE(header.fTokens, nullptr) << c.fName;
			EXPECT_NE(header.fTokens, handle) << c.fName;
			EXPECT_EQ(BytesOf(header.fTokens), tokens) << c.fName;
			DisposeMemHandle(header.fTokens);
		} else {
			EXPECT_EQ(header.fTokens, nullptr) << c.fName;
		}
		DisposeMemHandle(handle);
	}
	TokenHandleHeader none;
	EXPECT_EQ(ReadTokenHandleHeader(nullptr, none), -109);
}

TEST(PluginTokens, AWrittenHeaderReadsBack)
{
	for (bool unicode : { false, true }) {
		const std::vector<char> tokens = { 1, 2, 3, 4, 5 };
		MemHandle handle = HandleOf(tokens);
		ASSERT_EQ(PrependTokenHeader(handle, unicode), 0);
		EXPECT_EQ(GetMemHandleSize(handle), kTokenHandleHeaderSize + 5);
		TokenHandleHeader header;
		ASSERT_EQ(ReadTokenHandleHeader(handle, header), 0) << unicode;
		EXPECT_TRUE(header.fHeadered);
		EXPECT_FALSE(header.fSwapped);
		EXPECT_EQ(header.fUnicode, unicode);
		EXPECT_GE(header.fVersion, kTokenHeaderVersion);
		EXPECT_EQ(BytesOf(header.fTokens), tokens);
		DisposeMemHandle(header.fTokens);
		DisposeMemHandle(handle);
	}
	EXPECT_EQ(PrependTokenHeader(nullptr, true), -109);
}

// Tokens of the other byte order and bytes that are no tokens are never run.
TEST(PluginTokens, OnlyTokensOfThisFormArePrepared)
{
	std::vector<char> swapped = Header(kTokenHeaderSwappedTag, 0x5006, true);
	swapped.resize(swapped.size() + 8, 0);
	const std::vector<char> noTokens(40, '\x7F');
	for (const std::vector<char>& bytes : { swapped, noTokens }) {
		MemHandle handle = HandleOf(bytes);
		MemHandle prepared = reinterpret_cast<MemHandle>(&handle);
		EXPECT_EQ(PrepareTokensForExecution(handle, &prepared), -50);
		EXPECT_EQ(prepared, nullptr);
		EXPECT_EQ(BytesOf(handle), bytes);
		DisposeMemHandle(handle);
	}
	MemHandle prepared = nullptr;
	EXPECT_EQ(PrepareTokensForExecution(nullptr, &prepared), -109);
}

TEST(PluginValues, NumberSizesByType)
{
	struct Case {
		uint32_t fType;
		int16_t fSize;
		int16_t fError;
	};
	const Case cases[] = { { 0x7265616C, 8, 0 }, { 0x7265656C, 8, 0 }, { 0x70617373, 0, -9941 }, { 0, 0, -9941 } };
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.long5 = int32_t(c.fType);
		block.short1 = 77;
		(void)PluginCallbackClassic(153, &block);
		EXPECT_EQ(block.short1, c.fSize) << c.fType;
		EXPECT_EQ(block.error, c.fError) << c.fType;
	}
}

// 156 makes big-endian 80-bit reals of doubles in a new handle and 157 reads them back; the
// handle given stays as it was.
TEST(PluginValues, RealArraysConvertBothWays)
{
	const std::vector<double> reals = { 1.0, -2.5, 0.0, 1e300 };
	MemHandle doubles = NewMemHandle(int32_t(reals.size() * 8));
	std::memcpy(*doubles, reals.data(), reals.size() * 8);
	ClassicParamBlock block{};
	block.handle = doubles;
	(void)PluginCallbackClassic(156, &block);
	ASSERT_EQ(block.error, 0);
	auto extended = static_cast<MemHandle>(block.handle);
	ASSERT_NE(extended, doubles);
	ASSERT_EQ(GetMemHandleSize(extended), 40);
	const unsigned char one[10] = { 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0 };
	EXPECT_EQ(std::memcmp(*extended, one, 10), 0);
	EXPECT_EQ(std::memcmp(*doubles, reals.data(), reals.size() * 8), 0);
	(void)PluginCallbackClassic(157, &block);
	ASSERT_EQ(block.error, 0);
	auto back = static_cast<MemHandle>(block.handle);
	ASSERT_EQ(GetMemHandleSize(back), 32);
	EXPECT_EQ(std::memcmp(*back, reals.data(), 32), 0);
	DisposeMemHandle(back);
	DisposeMemHandle(extended);
	DisposeMemHandle(doubles);

	MemHandle empty = NewMemHandle(0);
	block.handle = empty;
	(void)PluginCallbackClassic(156, &block);
	EXPECT_EQ(block.error, 0);
	// The classic block's handle slot is unaligned: read by value.
	const auto converted = static_cast<MemHandle>(block.handle);
	ASSERT_NE(converted, nullptr);
	EXPECT_EQ(GetMemHandleSize(converted), 0);
	DisposeMemHandle(converted);
	DisposeMemHandle(empty);
	block.handle = nullptr;
	(void)PluginCallbackClassic(157, &block);
	EXPECT_EQ(block.error, -109);
}

// A classic caller's result cell is textHandle: without one, evaluating answers -1 and no
// address the plug-in did not give is written to.
TEST(PluginValues, ClassicEvaluationWithoutACellAnswersMinusOne)
{
	for (int32_t selector : { 31, 84 }) {
		ClassicParamBlock block{};
		(void)PluginCallbackClassic(selector, &block);
		EXPECT_EQ(block.error, -1) << selector;
	}
}

// 61 reads the Pascal name as the kind in long1's low byte, into that kind's slot only.
TEST(PluginValues, TextsAreReadAsValuesOfTheirKind)
{
	struct Case {
		int32_t fKind;
		const char* fText;
		int16_t fShort;
		int32_t fLong;
		double fReal;
		int16_t fDay;
	};
	const Case cases[] = {
		{ 8, "1-2", -12, 77, 77.0, 77 },
		{ 0x108, "70000", int16_t(70000 & 0xFFFF), 77, 77.0, 77 },
		{ 9, "-123", 77, -123, 77.0, 77 },
		{ 11, "01:02:03", 77, 3723, 77.0, 77 },
		{ 1, "2", 77, 77, 2.0, 77 },
		{ 4, "2027-01-02T00:00:00", 77, 77, 77.0, 2 },
		{ 0, "5", 77, 77, 77.0, 77 },
	};
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.long1 = c.fKind;
		block.short1 = 77;
		block.long5 = 77;
		block.date[0] = 77;
		SetBlockReal(block, 77.0);
		block.name[0] = uint8_t(std::strlen(c.fText));
		std::memcpy(block.name + 1, c.fText, block.name[0]);
		(void)PluginCallbackClassic(61, &block);
		EXPECT_EQ(block.error, 0) << c.fKind;
		EXPECT_EQ(block.short1, c.fShort) << c.fKind;
		EXPECT_EQ(block.long5, c.fLong) << c.fKind;
		EXPECT_EQ(GetBlockReal(block), c.fReal) << c.fKind;
		EXPECT_EQ(block.date[0], c.fDay) << c.fKind;
	}
}

TEST(PluginValues, TheCenturyRuleIsThirtyAndNineteenWithoutOne)
{
	ClassicParamBlock block{};
	ResetDefaultCentury();
	(void)PluginCallbackClassic(531, &block);
	EXPECT_EQ(block.long1, 30);
	EXPECT_EQ(block.long2, 19);
	const ulmo::sLONG pivot = 50;
	SetDefaultCentury(20, &pivot);
	(void)PluginCallbackClassic(531, &block);
	EXPECT_EQ(block.long1, 50);
	EXPECT_EQ(block.long2, 20);
	ResetDefaultCentury();
}

TEST(PluginValues, TheStackLeftIsAnsweredAndAShortOneRefused)
{
	ClassicParamBlock block{};
	(void)PluginCallbackClassic(255, &block);
	EXPECT_EQ(block.error, 0);
	const int32_t free = block.long2;
	EXPECT_GT(free, 0);
	block.long1 = free / 2;
	(void)PluginCallbackClassic(255, &block);
	EXPECT_EQ(block.error, 0);
	block.long1 = INT32_MAX;
	(void)PluginCallbackClassic(255, &block);
	EXPECT_EQ(block.error, -9996);
	EXPECT_GT(block.long2, 0);
}

// Each command's answer as a table: the parameter, the result, and what the entry returns.
TEST(PluginTestEntry, CommandsAnswerTheirFixedDerivations)
{
	struct LongCase {
		int32_t fSelector;
		int32_t fIn;
		int32_t fOut;
	};
	const LongCase longs[] = { { 1, 41, 42 }, { 3, -1, 0 } };
	for (const LongCase& c : longs) {
		int32_t in = c.fIn, out = 0, result = 7;
		void* parameters[] = { &in, &out };
		TestPluginEntry(c.fSelector, parameters, nullptr, &result);
		EXPECT_EQ(out, c.fOut) << c.fSelector;
		EXPECT_EQ(result, 0) << c.fSelector;
	}
	struct BooleanCase {
		int16_t fIn;
		int32_t fOut;
	};
	for (const BooleanCase& c : { BooleanCase{ 0, 1 }, BooleanCase{ 1, 0 }, BooleanCase{ 2, 999 } }) {
		int16_t in = c.fIn;
		int32_t out = -5, result = 0;
		void* parameters[] = { &in, &out };
		TestPluginEntry(2, parameters, nullptr, &result);
		EXPECT_EQ(out, c.fOut) << c.fIn;
	}
	QzDate date{ 31, 12, 2026 }, next{};
	void* dates[] = { &date, &next };
	int32_t result = 0;
	TestPluginEntry(4, dates, nullptr, &result);
	EXPECT_EQ(next.day, 32);
	EXPECT_EQ(next.month, 13);
	EXPECT_EQ(next.year, 2027);
	double real = 1.5, realOut = 0;
	void* reals[] = { &real, &realOut };
	TestPluginEntry(5, reals, nullptr, &result);
	EXPECT_EQ(realOut, 2.5);
}

TEST(PluginTestEntry, TextsGetFortyTwoInFrontAndUnknownCommandsSetNothing)
{
	for (const char* text : { "", "x" }) {
		QzInlineString in, out;
		ClearInlineString(in);
		ClearInlineString(out);
		const VString given(text);
		ASSERT_TRUE(FillInlineString(in, given));
		void* parameters[] = { &in, &out };
		int32_t result = 3;
		TestPluginEntry(6, parameters, nullptr, &result);
		EXPECT_EQ(InlineStringToString(out).ToUTF8(), std::string("42") + text);
		EXPECT_EQ(result, 0);
		ReleaseInlineString(in);
		ReleaseInlineString(out);
	}
	int32_t in = 5, out = 77, result = 0;
	void* parameters[] = { &in, &out };
	TestPluginEntry(7, parameters, nullptr, &result);
	EXPECT_EQ(result, 6);
	EXPECT_EQ(out, 77);
}

} // namespace

// 82 parses a text into a token handle the plug-in keeps; 185 (Unicode) and 116 (classic)
// give the text back, in the plug-in's language context; without a handle no text.
TEST(PluginTokens, TextsBecomeTokensAndTokensTexts)
{
	MethodDatabase host;
	host.BecomeHost();
	auto plugin = std::make_unique<VQzPluginContext>(1, host.GetTestContext());
	UnicodeParamBlock parsed{};
	ASSERT_TRUE(FillInlineString(parsed.uniString, VString("1+2*3")));
	(void)PluginCallbackUnicode(82, &parsed);
	ReleaseInlineString(parsed.uniString);
	ASSERT_EQ(parsed.classic.error, 0);
	auto tokens = static_cast<MemHandle>(parsed.classic.textHandle);
	ASSERT_NE(tokens, nullptr);

	UnicodeParamBlock text{};
	text.classic.textHandle = tokens;
	(void)PluginCallbackUnicode(185, &text);
	EXPECT_EQ(text.classic.error, 0);
	const VString rendered = InlineStringToString(text.uniString);
	ReleaseInlineString(text.uniString);
	EXPECT_EQ(rendered.ToUTF8(), "1+2*3");

	ClassicParamBlock classic{};
	classic.textHandle = tokens;
	(void)PluginCallbackClassic(116, &classic);
	EXPECT_EQ(classic.error, 0);
	auto macText = static_cast<MemHandle>(classic.handle);
	ASSERT_NE(macText, nullptr);
	EXPECT_EQ(std::string(*macText, *macText + GetMemHandleSize(macText)), rendered.ToUTF8());
	DisposeMemHandle(macText);
	DisposeMemHandle(tokens);

	ClassicParamBlock none{};
	(void)PluginCallbackClassic(116, &none);
	EXPECT_EQ(none.error, -109);
	// The block is packed: its address fields are read by value.
	const void* noText = none.handle;
	EXPECT_EQ(noText, nullptr);
	plugin.reset();
	host.StopBeingHost();
}

// 611 compares two UTF-16 texts by the collator, plainly or with wildcards, with or without
// the diacritics; the classic entry has no room for the addresses.
TEST(PluginTexts, UnicodeTextsCompareByTheCollator)
{
	struct Case {
		const char* fFirst;
		const char* fSecond;
		bool fWildcards;
		bool fDiacritical;
		int32_t fResult;
	};
	const Case cases[] = {
		{ "abc", "abd", false, false, -1 },
		{ "b", "a", false, false, 1 },
		{ "same", "same", false, false, 0 },
		{ "\xC3\xA9t\xC3\xA9", "ete", false, false, 0 },
		{ "\xC3\xA9t\xC3\xA9", "ete", false, true, 1 },
		{ "abcdef", "abc@", true, false, 0 },
		{ "abcdef", "abc@", false, false, 1 },
		{ "", "", false, false, 0 },
	};
	for (const Case& c : cases) {
		VString first;
		VString second;
		first.FromUTF8(c.fFirst);
		second.FromUTF8(c.fSecond);
		UnicodeParamBlock block{};
		block.pointer1 = const_cast<UniChar*>(first.GetCPointer());
		block.pointer2 = const_cast<UniChar*>(second.GetCPointer());
		block.classic.long3 = first.GetLength();
		block.classic.long4 = second.GetLength();
		block.classic.byte1 = c.fWildcards ? 1 : 0;
		block.classic.byte2 = c.fDiacritical ? 1 : 0;
		block.classic.long1 = 77;
		(void)PluginCallbackUnicode(611, &block);
		EXPECT_EQ(block.classic.error, 0) << c.fFirst << " " << c.fSecond;
		EXPECT_EQ(block.classic.long1, c.fResult) << c.fFirst << " " << c.fSecond;
	}
	ClassicParamBlock classic{};
	(void)PluginCallbackClassic(611, &classic);
	EXPECT_EQ(classic.error, -1);
}

// 675 reads bytes in one character set and writes them in another, as many whole characters as
// the buffer holds; without an input nothing is written, a set without a converter gives -1.
TEST(PluginTexts, TextsChangeCharacterSetWithinTheBuffer)
{
	struct Case {
		std::string fBytes;
		int32_t fFrom;
		int32_t fTo;
		int32_t fCapacity;
		int16_t fError;
		std::string fWritten;
		int32_t fUnits;
	};
	const std::string utf8 = "h\xC3\xA9llo";
	const Case cases[] = {
		{ utf8, VTC_UTF_8, VTC_Win32Ansi, 64, 0, "h\xE9llo", 5 },
		{ "h\xE9llo", VTC_Win32Ansi, VTC_UTF_8, 64, 0, utf8, 5 },
		// "é" takes two bytes: only "h" fits in two.
		{ utf8, VTC_UTF_8, VTC_UTF_8, 2, 0, "h", 1 },
		{ utf8, VTC_UTF_8, VTC_UTF_8, 3, 0, "h\xC3\xA9", 2 },
		{ utf8, VTC_UTF_8, 987654, 64, -1, "", 0 },
		{ utf8, 987654, VTC_UTF_8, 64, -1, "", 0 },
	};
	for (const Case& c : cases) {
		std::vector<char> buffer(size_t(c.fCapacity) + 8, '*');
		UnicodeParamBlock block{};
		block.pointer1 = const_cast<char*>(c.fBytes.data());
		block.pointer2 = buffer.data();
		block.classic.long1 = int32_t(c.fBytes.size());
		block.classic.long2 = c.fFrom;
		block.classic.long3 = c.fCapacity;
		block.classic.long4 = c.fTo;
		(void)PluginCallbackUnicode(675, &block);
		EXPECT_EQ(block.classic.error, c.fError) << c.fWritten;
		EXPECT_EQ(block.classic.long3, int32_t(c.fWritten.size())) << c.fWritten;
		EXPECT_EQ(std::string(buffer.data(), c.fWritten.size()), c.fWritten);
		EXPECT_EQ(buffer[c.fWritten.size()], '*') << "nothing past what was written";
		if (c.fError == 0) {
			EXPECT_EQ(block.classic.long2, c.fUnits) << c.fWritten;
		}
	}
	char buffer[4] = { '*', '*', '*', '*' };
	UnicodeParamBlock none{};
	none.pointer2 = buffer;
	none.classic.long1 = 4;
	none.classic.long3 = 4;
	(void)PluginCallbackUnicode(675, &none);
	EXPECT_EQ(none.classic.long3, 0);
	EXPECT_EQ(none.classic.error, 0);
	EXPECT_EQ(std::string(buffer, 4), "****");
}

// 162 turns token handles to the other byte order and back: headered ones by their header's
// order (the once-turned handle is refused for running, as tokens of the other order are),
// bare ones either way; bytes that are no tokens are refused and left as they were.
TEST(PluginTokens, TokenHandlesTurnToTheOtherByteOrderAndBack)
{
	MethodDatabase host;
	host.BecomeHost();
	auto plugin = std::make_unique<VQzPluginContext>(1, host.GetTestContext());
	UnicodeParamBlock parsed{};
	ASSERT_TRUE(FillInlineString(parsed.uniString, VString("1+2*3")));
	(void)PluginCallbackUnicode(82, &parsed);
	ReleaseInlineString(parsed.uniString);
	auto bare = static_cast<MemHandle>(parsed.classic.textHandle);
	ASSERT_NE(bare, nullptr);
	MemHandle headered = HandleOf(BytesOf(bare));
	ASSERT_EQ(PrependTokenHeader(headered, true), 0);
	const auto render = [](MemHandle inTokens) {
		UnicodeParamBlock text{};
		text.classic.textHandle = inTokens;
		(void)PluginCallbackUnicode(185, &text);
		const std::string rendered = text.classic.error == 0 ? InlineStringToString(text.uniString).ToUTF8() : "refused";
		ReleaseInlineString(text.uniString);
		return rendered;
	};
	const auto swap = [](MemHandle inTokens) {
		ClassicParamBlock block{};
		block.handle = inTokens;
		(void)PluginCallbackClassic(162, &block);
		return block.error;
	};
	for (MemHandle tokens : { bare, headered }) {
		const std::vector<char> original = BytesOf(tokens);
		ASSERT_EQ(swap(tokens), 0);
		EXPECT_NE(BytesOf(tokens), original);
		EXPECT_EQ(GetMemHandleSize(tokens), int32_t(original.size()));
		ASSERT_EQ(swap(tokens), 0);
		EXPECT_EQ(BytesOf(tokens), original);
		EXPECT_EQ(render(tokens), "1+2*3");
	}
	ASSERT_EQ(swap(headered), 0);
	EXPECT_EQ(render(headered), "refused");
	TokenHandleHeader header;
	ASSERT_EQ(ReadTokenHandleHeader(headered, header), 0);
	EXPECT_TRUE(header.fSwapped);
	EXPECT_EQ(header.fVersion, kTokenHeaderVersion);
	DisposeMemHandle(header.fTokens);

	MemHandle garbage = HandleOf({ 'n', 'o', 't', ' ', 't', 'o', 'k', 'e', 'n', 's' });
	EXPECT_EQ(swap(garbage), -50);
	EXPECT_EQ(BytesOf(garbage), std::vector<char>({ 'n', 'o', 't', ' ', 't', 'o', 'k', 'e', 'n', 's' }));
	ClassicParamBlock none{};
	(void)PluginCallbackClassic(162, &none);
	EXPECT_EQ(none.error, -109);
	DisposeMemHandle(garbage);
	DisposeMemHandle(headered);
	DisposeMemHandle(bare);
	plugin.reset();
	host.StopBeingHost();
}

// While the debug log runs, a plug-in's callbacks through either entry are entries of kind 7
// with the plug-in and the selector, ended after the call; a caller that is no plug-in's, or
// the log off, writes nothing.
TEST(PluginCallLog, CallbacksAreExternalCallsOfTheDebugLog)
{
	MethodDatabase host;
	host.BecomeHost();
	qztest::TempFolder folder("qz-plugin-log");
	const VString logs(folder.Path("Logs").c_str());
	VDBLanguageRoot* root = host.GetTestContext()->GetRoot();
	ASSERT_TRUE(SetDebugLogFlags(root, logs, kDebugLogTabs));
	{
		VQzPluginContext plugin(3, host.GetTestContext());
		ClassicParamBlock classic{};
		(void)PluginCallbackClassic(9, &classic);
		UnicodeParamBlock unicode{};
		(void)PluginCallbackUnicode(-56, &unicode);
	}
	ClassicParamBlock outside{};
	(void)PluginCallbackClassic(9, &outside);
	ASSERT_TRUE(SetDebugLogFlags(root, logs, 0));
	host.StopBeingHost();

	// Tab-separated: sequence, time, process, task, depth, then plug-in;selector and the kind
	// (negative at the end).
	std::vector<std::string> said;
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path("Logs"))) {
		std::ifstream file(entry.path());
		std::string line;
		while (std::getline(file, line)) {
			std::vector<std::string> fields;
			std::stringstream split(line);
			for (std::string field; std::getline(split, field, '\t');)
				fields.push_back(field);
			if (fields.size() >= 9)
				said.push_back(fields[5] + " " + fields[7]);
		}
	}
	EXPECT_EQ(said, (std::vector<std::string>{ "3;9 7", "1 -7", "3;56 7", "3 -7" }));
}
