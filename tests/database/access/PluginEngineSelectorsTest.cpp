// The plug-ins' engine selectors over a real data file: an engine context of the plug-in's
// own (625, 626), its transaction levels (627), its end (628) and the engine's open files
// (629). Answered through the Unicode entry only.

#include "EngineTableSupport.h"

#include "plugins/entry/PluginCall.h"
#include "plugins/entry/PluginEntry.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "runtime/memory/MemHandles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace ulmo;
using namespace enginetable;

namespace {

// Sends one selector through the Unicode entry in a zeroed block, so an argument a test leaves out
// arrives as 0. The block comes back by value because the tests need both classic.error and the
// handle the selector may have written. The entry's own result is dropped.
UnicodeParamBlock Call(int32_t inSelector, void* inHandle, int32_t inLong1 = 0, int32_t inLong2 = 0, int32_t inLong3 = 0)
{
	UnicodeParamBlock block{};
	block.classic.handle = inHandle;
	block.classic.long1 = inLong1;
	block.classic.long2 = inLong2;
	block.classic.long3 = inLong3;
	(void)PluginCallbackUnicode(inSelector, &block);
	return block;
}

// The cast is unchecked, so pass only a context obtained from 625.
sLONG Level(void* inObject)
{
	return static_cast<CDBQzBaseContext*>(inObject)->GetTransactionLevel();
}

using PluginEngineSelectors = EngineTablesTest;

} // namespace

TEST_F(PluginEngineSelectors, AnEngineContextIsGivenOnlyToACallerWithALanguageContext)
{
	// The handle starts as a non-null 1, so the null found below proves that the refusal cleared
	// it.
	UnicodeParamBlock block = Call(625, reinterpret_cast<void*>(1));
	EXPECT_EQ(block.classic.error, -1);
	EXPECT_EQ(static_cast<void*>(block.classic.handle), nullptr);
	ClassicParamBlock classic{};
	(void)PluginCallbackClassic(625, &classic);
	EXPECT_EQ(classic.error, -1) << "no classic form";

	VQzPluginContext plugin(1, NewLanguageContext(fA.Get()));
	block = Call(625, nullptr);
	ASSERT_EQ(block.classic.error, 0);
	void* object = block.classic.handle;
	ASSERT_NE(object, nullptr);
	// The first context is still held here, so an equal pointer could only mean the same object
	// was handed out twice.
	EXPECT_NE(static_cast<void*>(Call(625, nullptr).classic.handle), object) << "a new one each time";
	EXPECT_EQ(Call(626, object).classic.error, 0);
	// The same unknown handle is error -2 for 627 but -1 for 626.
	EXPECT_EQ(Call(627, object, 0, 1, 1).classic.error, -2) << "given back: no more the plug-in's";
	EXPECT_EQ(Call(626, object).classic.error, -1);
	int local = 0;
	EXPECT_EQ(Call(626, &local).classic.error, -1) << "an address the host did not give";
}

TEST_F(PluginEngineSelectors, TransactionLevelsOpenAndEndByTheFlagAndTheCount)
{
	VQzPluginContext plugin(1, NewLanguageContext(fA.Get()));
	void* object = Call(625, nullptr).classic.handle;
	ASSERT_NE(object, nullptr);
	int local = 0;
	// The three numbers travel as long1, long2 and long3. fLevel is the level of object after the
	// call, even in rows that pass another handle.
	struct Case {
		void* fHandle;
		int32_t fFlag, fOpen, fCount;
		int32_t fError;
		sLONG fLevel;
	};
	// The rows share one object and must stay in this order, since each starts from the level the
	// row before left: 0, then 2, still 2 after a refusal, 3, 2, still 2, and 0.
	const Case cases[] = {
		{ nullptr, 0, 1, 1, -2, 0 },
		{ object, 2, 1, 1, -3, 0 },
		{ object, 0, 2, 1, -4, 0 },
		{ object, 0, 1, -1, -5, 0 },
		{ &local, 0, 1, 1, -2, 0 },
		{ object, 0, 1, 2, 0, 2 }, // two levels from none
		{ object, 0, 1, 1, 1, 2 }, // flag 0: only from none
		{ object, 1, 1, 1, 0, 3 }, // flag 1: inside too
		{ object, 1, 0, 1, 0, 2 }, // one validated
		{ object, 0, 0, 5, 1, 2 }, // more than are open
		{ object, 0, 0, 2, 0, 0 }, // both cancelled
		{ object, 0, 0, 0, 0, 0 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Call(627, c.fHandle, c.fFlag, c.fOpen, c.fCount).classic.error, c.fError) << c.fFlag << c.fOpen << c.fCount;
		EXPECT_EQ(Level(object), c.fLevel) << c.fFlag << c.fOpen << c.fCount;
	}

	// A level the plug-in left open keeps the file's write lock until 628 ends its use.
	ASSERT_EQ(Call(627, object, 0, 1, 1).classic.error, 0);
	EXPECT_EQ(Call(628, nullptr).classic.error, -2);
	EXPECT_EQ(Call(628, &local).classic.error, -2);
	EXPECT_EQ(Call(628, object).classic.error, 0);
	EXPECT_EQ(Level(object), 0);
	MakeInvoices(1); // another process writes again
	// Giving the context back only after the other process has written shows that 628 alone
	// released the lock, and that 628 leaves the context the plug-in's.
	EXPECT_EQ(Call(626, object).classic.error, 0);
}

TEST_F(PluginEngineSelectors, TheOpenFilesAreListedWithTheirDescriptors)
{
	EXPECT_EQ(Call(629, nullptr, 2, 0).classic.error, -2);
	EXPECT_EQ(Call(629, nullptr, 0, 2).classic.error, -3);
	UnicodeParamBlock block = Call(629, nullptr, 0, 0);
	ASSERT_EQ(block.classic.error, 0);
	auto list = static_cast<MemHandle>(block.classic.handle);
	ASSERT_NE(list, nullptr);
	// The block holds a 4-byte count, then for the file a 4-byte descriptor and its
	// zero-terminated UTF-16 path.
	const auto* bytes = reinterpret_cast<const uint8_t*>(*list);
	int32_t count = 0, descriptor = 0;
	std::memcpy(&count, bytes, 4);
	ASSERT_EQ(count, 1) << "the data file";
	std::memcpy(&descriptor, bytes + 4, 4);
	const auto* path = reinterpret_cast<const char16_t*>(bytes + 8);
	const std::u16string text(path);
	const std::filesystem::path data = std::filesystem::absolute(fFolder.Path("data.qzd"));
	EXPECT_EQ(VString(text.c_str()).ToUTF8(), data.string());
	// Nothing follows the terminator: a path of 20 units gives 8 + 2 * 21 = 50 bytes.
	EXPECT_EQ(GetMemHandleSize(list), int32_t(8 + 2 * (text.size() + 1)));
	ASSERT_GE(descriptor, 0);
	// Linux shows each open descriptor as a link to its file with symbolic links resolved, hence
	// the canonical path here and the merely absolute one above.
	EXPECT_EQ(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor)), std::filesystem::weakly_canonical(data));
	DisposeMemHandle(list);
}
