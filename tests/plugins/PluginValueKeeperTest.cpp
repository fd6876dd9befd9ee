// The keeper of values handed to plug-ins: what it keeps and forgets, what a collection frees,
// its life with the outermost plug-in call, and 410 sparing a kept cell through either entry.

#include "plugins/entry/PluginEntry.h"
#include "plugins/entry/PluginValueKeeper.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ulmo;

namespace {

std::string TextOf(const LanguageValue& inCell)
{
	VString text;
	(void)LanguageValueToString(inCell, text);
	return text.ToUTF8();
}

TEST(PluginValueKeeper, KeepsByNameAndFormAndForgetsWithoutFreeing)
{
	PluginCV_GarbageCollector keeper;
	StLanguageValue handed;
	SetLanguageValueFromString(VString("hello"), handed.Get());
	keeper.KeepValue(VString("v1"), handed.Get(), 0, kPluginCallerClassic, true);
	ASSERT_NE(keeper.FindKeptValue(VString("v1"), kPluginCallerClassic), nullptr);
	EXPECT_EQ(keeper.FindKeptValue(VString("v1"), kPluginCallerUnicode), nullptr);
	EXPECT_EQ(keeper.FindKeptValue(VString("v2"), kPluginCallerClassic), nullptr);
	EXPECT_TRUE(keeper.IsValueKept(handed.Get()));
	// An equal text of its own storage is not the kept one.
	StLanguageValue equal;
	SetLanguageValueFromString(VString("hello"), equal.Get());
	EXPECT_FALSE(keeper.IsValueKept(equal.Get()));
	EXPECT_TRUE(IsSameHandedValue(equal.Get(), handed.Get()));
	// Keeping the same storage twice keeps it once.
	keeper.KeepValue(VString("v1"), handed.Get(), 0, kPluginCallerClassic, true);
	EXPECT_EQ(keeper.CountKeptValues(), 1u);
	keeper.ForgetValue(handed.Get());
	EXPECT_EQ(keeper.CountKeptValues(), 0u);
	EXPECT_FALSE(keeper.IsValueKept(handed.Get()));
	keeper.Collect(true);
	EXPECT_EQ(TextOf(handed.Get()), "hello");
}

TEST(PluginValueKeeper, APartialCollectionFreesOnlyTemporaryValues)
{
	PluginCV_GarbageCollector keeper;
	LanguageValue temporary;
	LanguageValue lasting;
	SetLanguageValueFromString(VString("for now"), temporary);
	SetLanguageValueFromString(VString("for longer"), lasting);
	keeper.KeepValue(VString("a"), temporary, 1, kPluginCallerUnicode, true);
	keeper.KeepValue(VString("b"), lasting, 1, kPluginCallerUnicode, false);
	keeper.Collect(false);
	EXPECT_EQ(keeper.CountKeptValues(), 1u);
	EXPECT_EQ(keeper.FindKeptValue(VString("a"), kPluginCallerUnicode), nullptr);
	ASSERT_NE(keeper.FindKeptValue(VString("b"), kPluginCallerUnicode), nullptr);
	EXPECT_EQ(TextOf(keeper.FindKeptValue(VString("b"), kPluginCallerUnicode)->fValue), "for longer");
	keeper.Collect(true);
	EXPECT_EQ(keeper.CountKeptValues(), 0u);
}

TEST(PluginValueKeeper, LivesWithTheOutermostCall)
{
	EXPECT_EQ(GetPluginValueKeeper(), nullptr);
	{
		VQzPluginContext outer(1, nullptr);
		PluginCV_GarbageCollector* keeper = GetPluginValueKeeper();
		ASSERT_NE(keeper, nullptr);
		{
			VQzPluginContext inner(2, nullptr);
			EXPECT_EQ(GetPluginValueKeeper(), keeper);
		}
		EXPECT_EQ(GetPluginValueKeeper(), keeper);
	}
	EXPECT_EQ(GetPluginValueKeeper(), nullptr);
}

// 410 empties a cell the plug-in made, through the Unicode entry (pointer1) and the classic
// one (handle), and leaves a kept cell to the keeper.
TEST(PluginValueKeeper, DisposingACellSparesAKeptOne)
{
	VQzPluginContext running(1, nullptr);
	PluginCV_GarbageCollector& keeper = *GetPluginValueKeeper();
	for (bool classicEntry : { false, true }) {
		LanguageValue kept;
		SetLanguageValueFromString(VString("kept"), kept);
		keeper.KeepValue(VString("v"), kept, 0, kPluginCallerUnicode, true);
		LanguageValue own;
		SetLanguageValueFromString(VString("own"), own);
		for (LanguageValue* cell : { &kept, &own }) {
			UnicodeParamBlock block;
			std::memset(&block, 0, sizeof block);
			if (classicEntry) {
				block.classic.handle = cell;
				(void)PluginCallbackClassic(410, &block.classic);
			} else {
				block.pointer1 = cell;
				(void)PluginCallbackUnicode(410, &block);
			}
			EXPECT_EQ(block.classic.error, 0) << classicEntry;
		}
		EXPECT_EQ(TextOf(kept), "kept") << classicEntry;
		EXPECT_EQ(TextOf(own), "") << classicEntry;
		ClearLanguageValue(own);
	}
	keeper.Collect(true);
}

} // namespace
