// The callback entries and both dispatch stages as a plug-in meets them: the block layout, the
// selector's sign, the answers of unknown, fixed, ignored and refused selectors, the task rule,
// and the text conversions between the blocks.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"

#include "language/registry/LanguageCatalog.h"
#include "resources/CPseudoResManager.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

// Calls the two plug-in callback entries with hand-made parameter blocks and checks which bytes a
// selector may write. Several tests fill a block with a pattern, keep a reference copy, call, then
// put the expected answers back and compare the rest byte for byte. The task rules are tried from
// inside a preemptive task or a plain thread, and the results are read only after it has ended.
// The design process number outlives a call, so the tests that set it go through a fixture that
// resets it. The last tests skip the entries and call the text converters between the two blocks
// directly.
struct Offset {
	const char* fField;
	size_t fActual;
	size_t fExpected;
};

// The 64-bit layout: 4-byte address slots became 8 bytes, later fields moved up.
const Offset kOffsets[] = {
	{ "handle", offsetof(ClassicParamBlock, handle), 266 },
	{ "error", offsetof(ClassicParamBlock, error), 274 },
	{ "long1", offsetof(ClassicParamBlock, long1), 276 },
	{ "long4", offsetof(ClassicParamBlock, long4), 288 },
	{ "real", offsetof(ClassicParamBlock, real), 292 },
	{ "date", offsetof(ClassicParamBlock, date), 302 },
	{ "long5", offsetof(ClassicParamBlock, long5), 308 },
	{ "short1", offsetof(ClassicParamBlock, short1), 312 },
	{ "name", offsetof(ClassicParamBlock, name), 314 },
	{ "short2", offsetof(ClassicParamBlock, short2), 396 },
	{ "textHandle", offsetof(ClassicParamBlock, textHandle), 398 },
	{ "byte3", offsetof(ClassicParamBlock, byte3), 406 },
	{ "doubleReals", offsetof(ClassicParamBlock, doubleReals), 407 },
	{ "tailCount", offsetof(ClassicParamBlock, tailCount), 408 },
	{ "classic size", sizeof(ClassicParamBlock), 410 },
	{ "uniString", offsetof(UnicodeParamBlock, uniString), 1024 },
	{ "uniString address", offsetof(UnicodeParamBlock, uniString) + offsetof(QzInlineString, characters), 1028 },
	{ "reserved", offsetof(UnicodeParamBlock, reserved), 1044 },
	{ "picture", offsetof(UnicodeParamBlock, picture), 1060 },
	{ "pointer1", offsetof(UnicodeParamBlock, pointer1), 1068 },
	{ "pointer3", offsetof(UnicodeParamBlock, pointer3), 1084 },
	{ "classic", offsetof(UnicodeParamBlock, classic), 1092 },
	{ "Unicode size", sizeof(UnicodeParamBlock), 1502 },
	{ "plug-in version", offsetof(PluginEntryRecord, pluginVersion), 12 },
	{ "classic entry", offsetof(PluginEntryRecord, classicEntry), 16 },
	{ "Unicode entry", offsetof(PluginEntryRecord, unicodeEntry), 24 },
	{ "plug-in number", offsetof(PluginEntryRecord, pluginNumber), 32 },
	{ "record size", sizeof(PluginEntryRecord), 40 },
};

// Fields follow one another without padding: handle at 266 takes 8 bytes, so error sits at 274 and
// long1 at 276, on no 8-byte boundary. The classic block of 410 bytes closes the Unicode one, 1092
// + 410 = 1502. Plug-ins address these offsets as compiled, so a moved field breaks them even when
// this program still builds.
TEST(PluginInterface, BlocksKeepTheirOffsets)
{
	for (const Offset& offset : kOffsets)
		EXPECT_EQ(offset.fActual, offset.fExpected) << offset.fField;
}

TEST(PluginInterface, SelectorsAreTakenFromTheirLow16BitsMadePositive)
{
	struct Case {
		int32_t fPassed;
		int16_t fSelector;
	};
	// The cut to 16 bits comes before the sign: 0xFD84 is 64900 as passed, reads as -636 in 16
	// bits and becomes 636. 0x10000 + 45 loses its high half and leaves 45.
	const Case cases[] = { { 636, 636 }, { -636, 636 }, { 0xFD84, 636 }, { 0x10000 + 45, 45 }, { -1, 1 }, { 0, 0 } };
	for (const Case& c : cases)
		EXPECT_EQ(NormaliseSelector(c.fPassed), c.fSelector) << c.fPassed;
}

// A block filled with a pattern, so that any byte a selector should not touch shows.
UnicodeParamBlock PatternBlock()
{
	UnicodeParamBlock block;
	// Each untouched 16-bit field then reads 0x5A5A and each 32-bit one 0x5A5A5A5A, which the
	// tests use as the value of a slot left alone.
	std::memset(&block, 0x5A, sizeof block);
	// Texts are ended by a zero unit. With the pattern in place a reader would run on through the
	// block looking for one.
	block.uniText1[0] = 0;
	block.uniText2[0] = 0;
	// The pattern in the string's characters field would be a wild address.
	ClearInlineString(block.uniString);
	// Addresses a handler could follow stay null.
	block.classic.handle = nullptr;
	block.classic.textHandle = nullptr;
	block.picture = block.pointer1 = block.pointer2 = block.pointer3 = nullptr;
	return block;
}

// The text must end with a zero unit, as nothing else bounds the search. The length counts UTF-16
// units, not characters.
std::string UniText(const uint16_t* inText)
{
	size_t length = 0;
	while (inText[length] != 0)
		++length;
	return VString(reinterpret_cast<const UniChar*>(inText), int32_t(length)).ToUTF8();
}

TEST(PluginInterface, UnknownSelectorsAnswerMinusOneThroughEitherEntry)
{
	for (int32_t selector : { 0, 720, 32767, 21, 612 + 1000 }) {
		ClassicParamBlock classic;
		std::memset(&classic, 0, sizeof classic);
		// 77 is no expected answer, so the -1 below must have been written by the call.
		classic.error = 77;
		EXPECT_EQ(PluginCallbackClassic(selector, &classic), 0);
		EXPECT_EQ(classic.error, -1) << selector;
		// The block was zeroed, so the classic entry sets this flag itself, even for a selector it
		// does not know. Tests that compare whole blocks have to allow for that.
		EXPECT_EQ(classic.doubleReals, 1);
		UnicodeParamBlock unicode = PatternBlock();
		(void)PluginCallbackUnicode(selector, &unicode);
		EXPECT_EQ(unicode.classic.error, -1) << selector;
	}
}

TEST(PluginInterface, FixedAnswersWriteOnlyTheirSlots)
{
	struct Case {
		int32_t fSelector;
		int16_t fError;
		int32_t fLong1;
		int32_t fLong2;
		bool fHandleCleared;
	};
	// The pattern as a 32-bit number: a slot expected to hold it was not written. Selector 119,
	// for one, leaves long1 alone and puts 10000 in long2.
	const int32_t kept = 0x5A5A5A5A;
	const Case cases[] = {
		{ 45, 0, 1, kept, false },
		{ 168, -2, kept, kept, false },
		{ 593, -108, kept, kept, false },
		{ 113, -1, 0, 0, true },
		{ 119, -1, kept, 10000, false },
		{ 387, 1, kept, kept, false },
	};
	for (const Case& c : cases) {
		UnicodeParamBlock reference = PatternBlock();
		// Error and flag start at the values a call without an answer leaves, so that only the
		// selector's own writes differ from the reference.
		reference.classic.error = 0;
		reference.classic.doubleReals = 1;
		// PatternBlock leaves the handle null, which would hide whether a selector cleared it.
		reference.classic.handle = &reference; // never followed by these selectors
		UnicodeParamBlock block = reference;
		(void)PluginCallbackClassic(c.fSelector, &block.classic);
		EXPECT_EQ(block.classic.error, c.fError) << c.fSelector;
		EXPECT_EQ(block.classic.long1, c.fLong1) << c.fSelector;
		EXPECT_EQ(block.classic.long2, c.fLong2) << c.fSelector;
		EXPECT_EQ(block.classic.handle == nullptr, c.fHandleCleared) << c.fSelector;
		// Nothing else moved.
		block.classic.error = reference.classic.error;
		// The slots checked above go back to their old values, so the comparison below fails only
		// for a byte outside them.
		block.classic.long1 = reference.classic.long1;
		block.classic.long2 = reference.classic.long2;
		block.classic.handle = reference.classic.handle;
		EXPECT_EQ(std::memcmp(&block.classic, &reference.classic, sizeof(ClassicParamBlock)), 0) << c.fSelector;
	}
}

TEST(PluginInterface, AnIgnoredSelectorLeavesTheBlockAsPassed)
{
	// With error 0 and the flag 1 beforehand, the whole block can be compared with no slot put
	// back.
	UnicodeParamBlock reference = PatternBlock();
	reference.classic.error = 0;
	reference.classic.doubleReals = 1;
	UnicodeParamBlock block = reference;
	(void)PluginCallbackClassic(39, &block.classic);
	EXPECT_EQ(std::memcmp(&block.classic, &reference.classic, sizeof(ClassicParamBlock)), 0);
}

// Makes the calling process the design process for one test. The number would stay set for the
// tests that follow, so TearDown puts back -1, which matches no process here.
struct DesignProcess : ::testing::Test {
	void SetUp() override { SetDesignProcessNumber(GetCurrentProcessNumber()); }
	void TearDown() override { SetDesignProcessNumber(-1); }
};

TEST_F(DesignProcess, RefusedSelectorsLeaveTheBlockAndErrorZero)
{
	for (int32_t selector : { 1, 6, 17, 19, 559 }) {
		UnicodeParamBlock reference = PatternBlock();
		UnicodeParamBlock block = reference;
		(void)PluginCallbackUnicode(selector, &block);
		EXPECT_EQ(block.classic.error, 0) << selector;
		// The entry replaces the pattern in these two fields even for a refused selector. All
		// other bytes, the Unicode part included, must be as passed.
		block.classic.error = reference.classic.error;
		block.classic.doubleReals = reference.classic.doubleReals;
		EXPECT_EQ(std::memcmp(&block, &reference, sizeof block), 0) << selector;
	}
}

TEST_F(DesignProcess, Selector46IsRefusedThereAndUnknownElsewhere)
{
	ClassicParamBlock block{};
	(void)PluginCallbackClassic(46, &block);
	EXPECT_EQ(block.error, 0);
	// From here the caller is an ordinary process, and the same selector on the same block turns
	// from 0 to -1. TearDown setting -1 again does no harm.
	SetDesignProcessNumber(-1);
	(void)PluginCallbackClassic(46, &block);
	EXPECT_EQ(block.error, -1);
}

TEST(PluginInterface, Selector91AnswersTheProcessNumberThroughBothEntries)
{
	UnicodeParamBlock unicode = PatternBlock();
	EXPECT_EQ(PluginCallbackUnicode(91, &unicode), GetCurrentProcessNumber());
	EXPECT_EQ(unicode.classic.long1, GetCurrentProcessNumber());
	ClassicParamBlock classic{};
	// A stale value, so that the number found in long1 must come from this call and not from the
	// Unicode one before it.
	classic.long1 = 99;
	EXPECT_EQ(PluginCallbackClassic(91, &classic), GetCurrentProcessNumber());
	EXPECT_EQ(classic.long1, GetCurrentProcessNumber());
}

// The Unicode entry from a preemptive task: the whitelist runs, the rest gets -10530 and
// nothing else changes; from a thread the runtime did not make, nothing runs at all.
TEST(PluginInterface, PreemptiveTasksCallOnlyTheWhitelist)
{
	struct Case {
		int32_t fSelector;
		bool fRefused;
	};
	const Case cases[] = { { 611, false }, { 612, false }, { 621, true }, { 6, true } };
	// Filled by the task and read here only after WaitForDeath, so the vector needs no lock.
	std::vector<int16_t> errors;
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [&](VTask*) {
		for (const Case& c : cases) {
			UnicodeParamBlock block = PatternBlock();
			(void)PluginCallbackUnicode(c.fSelector, &block);
			errors.push_back(block.classic.error);
		}
		return 0;
	}),
		false);
	ASSERT_TRUE(task->Run());
	ASSERT_TRUE(task->WaitForDeath(10000));
	// Stops the test before the loop could index past the answers of a task that ended early.
	ASSERT_EQ(errors.size(), std::size(cases));
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(errors[i] == -10530, cases[i].fRefused) << cases[i].fSelector << " gave " << errors[i];

	int16_t foreignUnicode = 0;
	int16_t foreignClassic = 0;
	// 611 is on the whitelist and still refused here: the kind of thread is decided before the
	// selector. The classic entry follows the same rule.
	std::thread thread([&] {
		UnicodeParamBlock block = PatternBlock();
		(void)PluginCallbackUnicode(611, &block);
		foreignUnicode = block.classic.error;
		// A fresh pattern, so the second error cannot be left over from the first call.
		block = PatternBlock();
		(void)PluginCallbackClassic(45, &block.classic);
		foreignClassic = block.classic.error;
		EXPECT_EQ(block.classic.long1, 0x5A5A5A5A); // 45 did not run
	});
	thread.join();
	EXPECT_EQ(foreignUnicode, -10530);
	EXPECT_EQ(foreignClassic, -10530);
}

// 636 from a preemptive task passes only for a command that may run preemptively (there it
// answers -1: the task runs no method); others, and numbers without a command, get -10530.
TEST(PluginInterface, PreemptiveTasksRunOnlyPreemptiveCommandsByNumber)
{
	struct Case {
		int32_t fCommand;
		bool fRefused;
	};
	// The last number belongs to no command and is refused like 1326, which has one that may not
	// run preemptively.
	const Case cases[] = { { 16, false }, { 41, false }, { 1326, true }, { 0x5A5A5A5A, true } };
	// Another test in the same run may have set up localization already. Both set-ups are done
	// before the task starts.
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	ASSERT_TRUE(InitLanguageCatalogue(false));
	std::vector<int16_t> errors;
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [&](VTask*) {
		for (const Case& c : cases) {
			UnicodeParamBlock block = PatternBlock();
			block.classic.long1 = c.fCommand;
			block.classic.long2 = 0;
			(void)PluginCallbackUnicode(636, &block);
			errors.push_back(block.classic.error);
		}
		return 0;
	}),
		false);
	ASSERT_TRUE(task->Run());
	ASSERT_TRUE(task->WaitForDeath(10000));
	ASSERT_EQ(errors.size(), std::size(cases));
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(errors[i], cases[i].fRefused ? -10530 : -1) << cases[i].fCommand;
}

// 663 from a preemptive task runs the function on the main task, which executes it while
// the caller waits; 687 does the same from the classic block; without a function nothing runs.
TEST(PluginInterface, FunctionsRunOnTheMainTask)
{
	struct Run {
		std::thread::id fThread;
		int fCalls = 0;
	};
	// Static, so the address handed to the main task stays valid even if the function ran after
	// this test gave up waiting. The two resets below are needed when the test is repeated in one
	// run.
	static Run sRuns[2];
	sRuns[0] = Run();
	sRuns[1] = Run();
	// Captures nothing, since only such a lambda converts to a plain function pointer. Its state
	// comes in through the argument.
	const QzMainTaskProc record = [](void* inRun) {
		Run& run = *static_cast<Run*>(inRun);
		run.fThread = std::this_thread::get_id();
		++run.fCalls;
	};
	std::vector<int16_t> errors;
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [&](VTask*) {
		UnicodeParamBlock block = PatternBlock();
		block.pointer1 = reinterpret_cast<void*>(record);
		block.pointer2 = &sRuns[0];
		(void)PluginCallbackUnicode(663, &block);
		errors.push_back(block.classic.error);
		ClassicParamBlock classic{};
		classic.handle = reinterpret_cast<void*>(record);
		classic.textHandle = &sRuns[1];
		(void)PluginCallbackClassic(687, &classic);
		errors.push_back(classic.error);
		// A missing function is no error: the answer is 0, and the counts below stay at one call
		// each.
		UnicodeParamBlock none = PatternBlock();
		none.pointer1 = nullptr;
		(void)PluginCallbackUnicode(663, &none);
		errors.push_back(none.classic.error);
		return 0;
	}),
		false);
	ASSERT_TRUE(task->Run());
	// The task is blocked inside its call until this thread executes the message, so one long wait
	// would leave each waiting for the other. Short waits alternate with message handling, for at
	// most 1000 rounds.
	for (int i = 0; i < 1000 && !task->WaitForDeath(10); ++i)
		(void)VTask::GetCurrent()->ExecuteMessages();
	ASSERT_TRUE(task->WaitForDeath(10000));
	// The extra parentheses keep the macro from splitting the list at its commas.
	EXPECT_EQ(errors, (std::vector<int16_t>{ 0, 0, 0 }));
	for (const Run& run : sRuns) {
		EXPECT_EQ(run.fCalls, 1);
		EXPECT_EQ(run.fThread, std::this_thread::get_id()) << "on the main task";
	}
}

// With no structure open, no table exists: the table selectors refuse table 1 with 4001
// through either entry (510 also leaves its real 0), and the virtual-structure numbers are
// left as passed with 0.
TEST(PluginSelectors, WithoutAStructureTablesAreRefusedAndNumbersKept)
{
	struct Case {
		int32_t fSelector;
		int16_t fError;
	};
	const Case cases[] = { { 13, 4001 }, { 14, 4001 }, { 17, 4001 }, { 18, 4001 }, { 510, 4001 }, { 75, 4001 }, { 354, 4001 }, { 303, 0 }, { 383, 0 } };
	for (const Case& c : cases) {
		UnicodeParamBlock unicode = PatternBlock();
		unicode.classic.tableNumber = 1;
		unicode.classic.fieldNumber = 2;
		// The pattern would read as a count of 23130 entries after a block that has none.
		unicode.classic.tailCount = 0;
		(void)PluginCallbackUnicode(c.fSelector, &unicode);
		EXPECT_EQ(unicode.classic.error, c.fError) << c.fSelector;
		EXPECT_EQ(unicode.classic.tableNumber, 1) << c.fSelector;
		EXPECT_EQ(unicode.classic.fieldNumber, 2) << c.fSelector;
		ClassicParamBlock classic{};
		classic.tableNumber = 1;
		classic.fieldNumber = 2;
		// Bytes that do not read as zero, so the 0.0 expected for 510 must have been written
		// although the table was refused.
		std::memset(classic.real, 0x7F, sizeof classic.real);
		(void)PluginCallbackClassic(c.fSelector, &classic);
		EXPECT_EQ(classic.error, c.fError) << c.fSelector;
		if (c.fSelector == 510) {
			EXPECT_EQ(GetBlockReal(classic), 0.0);
		}
	}
}

std::vector<uint16_t> Units(size_t inCount, uint16_t inUnit)
{
	std::vector<uint16_t> units(inCount, inUnit);
	units.push_back(0);
	return units;
}

TEST(PluginConversions, LongUnicodeTextsAreCutToTheClassicFields)
{
	struct Case {
		uint32_t fFlags;
		size_t fBytes;
		bool fNulTerminated;
	};
	// Both forms hold 255 bytes but place them differently. The first keeps the length in text[0]
	// and the last character in text[255]; the second starts at text[0] and has its zero in
	// text[255].
	const Case cases[] = { { kConvertText, 255, false }, { kConvertTextCString, 255, true } };
	for (const Case& c : cases) {
		UnicodeParamBlock unicode = PatternBlock();
		// uniText1 holds at most 255 units: 300 are offered through the record's text.
		const std::vector<uint16_t> text = Units(300, 'x');
		std::memcpy(unicode.uniText1, text.data(), 255 * sizeof(uint16_t));
		unicode.uniText1[255] = 0;
		ClassicParamBlock classic{};
		PluginCall from{ &unicode, 1, 0, nullptr };
		PluginCall to{ &classic, 0, 0, nullptr };
		// The classic call comes first in both converters, whichever way the text goes, so here
		// the destination is the first argument.
		ConvertUnicodeToClassic(to, from, c.fFlags);
		if (c.fNulTerminated) {
			EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(classic.text)), c.fBytes);
		} else {
			EXPECT_EQ(classic.text[0], c.fBytes);
			EXPECT_EQ(classic.text[255], 'x');
		}
	}
}

TEST(PluginConversions, ClassicToUnicodeWithoutFlagsEmptiesTheTextsAndCopiesTheClassicPart)
{
	UnicodeParamBlock unicode = PatternBlock();
	unicode.uniText1[0] = 'a';
	unicode.uniText1[1] = 0;
	unicode.uniText2[0] = 'b';
	const uint16_t units[] = { 'h', 'i' };
	ASSERT_TRUE(FillInlineString(unicode.uniString, units, 2));
	// Copies the structure, not the characters. The conversion empties the block's own string
	// without releasing them, so this copy holds the only address left to release.
	const QzInlineString old = unicode.uniString;
	ClassicParamBlock classic{};
	classic.long3 = 1234;
	// A length byte and two characters, present during both conversions: without flags they are
	// not turned into uniText1, with kConvertText they arrive as "ok".
	classic.text[0] = 2;
	classic.text[1] = 'o';
	classic.text[2] = 'k';
	PluginCall from{ &classic, 6, 0, nullptr };
	PluginCall to{ &unicode, 0, 0, nullptr };
	ConvertClassicToUnicode(from, to, 0);
	EXPECT_EQ(unicode.uniText1[0], 0);
	EXPECT_EQ(unicode.uniText2[0], 0);
	EXPECT_EQ(unicode.uniString.length, 0);
	// Read by value: the packed block keeps the pointer on a 2-byte boundary.
	const uint16_t* characters = unicode.uniString.characters;
	EXPECT_EQ(characters, nullptr);
	EXPECT_EQ(unicode.classic.long3, 1234);
	// The selector travels with the conversion: the 6 given to the classic call replaces the 0 of
	// the Unicode one.
	EXPECT_EQ(to.fSelector, 6);
	ReleaseInlineString(old);
	ConvertClassicToUnicode(from, to, kConvertText);
	EXPECT_EQ(UniText(unicode.uniText1), "ok");
}

} // namespace
