/*
 * Checks how a long setting is resolved along a chain of levels, each with an optional bag and an
 * optional parent. The nearest level whose bag holds the attribute at the key's path answers; if
 * none does, the key's own default does. BagWith builds a bag with one attribute, the tests hang
 * such bags on levels linked through fParent, and the lookup starts at the innermost level. The
 * lookup in a single bag also tells whether it found the attribute.
 */
#include "database/access/ChainedSettings.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

constexpr VSettingsKeyLong kStartupMode{ "com.qz/general", "startup_mode", 3 };

VRefPtr<VValueBag> BagWith(const char* inPath, const char* inName, sLONG inValue)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VValueBag::StKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy(inPath, path);
	bag->GetElementByPathAndCreateIfDontExists(path)->SetLong(inName, inValue);
	return bag;
}

TEST(ChainedSettings, FirstLevelThatHoldsTheSettingAnswers)
{
	struct Case {
		const char* name;
		VRefPtr<VValueBag> first, second, third;
		sLONG expected;
	};
	// The second case tells a stored 3 from the default 3: were a value equal to the default taken
	// as absent, the second level would answer 2.
	const Case cases[] = {
		{ "first level holds it", BagWith("com.qz/general", "startup_mode", 1), BagWith("com.qz/general", "startup_mode", 2), nullptr, 1 },
		{ "first holds the default itself", BagWith("com.qz/general", "startup_mode", 3), BagWith("com.qz/general", "startup_mode", 2), nullptr, 3 },
		{ "null bag asks the parent", nullptr, BagWith("com.qz/general", "startup_mode", 2), nullptr, 2 },
		{ "other attribute asks the parent", BagWith("com.qz/general", "other", 9), nullptr, BagWith("com.qz/general", "startup_mode", 7), 7 },
		{ "other path asks the parent", BagWith("com.qz/server", "startup_mode", 9), BagWith("com.qz/general", "startup_mode", 5), nullptr, 5 },
		{ "no level holds it", BagWith("com.qz/general", "other", 9), nullptr, nullptr, 3 },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		VSettingsLevel third;
		third.fSettings = c.third;
		VSettingsLevel second;
		second.fSettings = c.second;
		second.fParent = &third;
		VSettingsLevel first;
		first.fSettings = c.first;
		first.fParent = &second;
		EXPECT_EQ(GetChainedLongSetting(&first, kStartupMode), c.expected);
	}
}

TEST(ChainedSettings, SingleLevelsAndNoLevel)
{
	VSettingsLevel alone;
	EXPECT_EQ(GetChainedLongSetting(&alone, kStartupMode), 3);
	alone.fSettings = BagWith("com.qz/general", "startup_mode", -4);
	EXPECT_EQ(GetChainedLongSetting(&alone, kStartupMode), -4);
	EXPECT_EQ(GetChainedLongSetting(nullptr, kStartupMode), 3);
	// Starts as true, so the false expected below must have been written by the lookup.
	bool found = true;
	EXPECT_EQ(LookupLongSettingByPath(kStartupMode, nullptr, &found), 3);
	EXPECT_FALSE(found);
	EXPECT_EQ(LookupLongSettingByPath(kStartupMode, alone.fSettings.Get(), &found), -4);
	EXPECT_TRUE(found);
}

} // namespace
