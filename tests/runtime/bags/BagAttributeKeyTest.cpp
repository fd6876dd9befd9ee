/*
 * Exercises typed reading and writing of bag attributes, first through keys that carry a name, a
 * default and sometimes an element path, then through preference levels that fall back on a
 * parent. The keys below are shared by the tests, so expected values such as 5, 64 or "Designer"
 * are their defaults. Most tests build their own bags or levels in memory; the last one also saves
 * and loads XML files in a temporary directory.
 */
#include "runtime/bags/BagAttributeKey.h"

#include "platform/markup/VPreferences.h"

#include "../RuntimeTestSupport.h"

#include <fstream>
#include <unistd.h>

using namespace ulmo;

namespace {

const BagAttributeKey kCount("count", sLONG(5));
const BagAttributeKey kFlag("flag", true);
const BagAttributeKey kTitle("title", "untitled");
// The third argument is the path of elements below the root that holds the attribute. Keys without
// it name an attribute of the bag itself.
const BagAttributeKey kCache("size", sLONG(64), "com.qz/database/cache");
const BagAttributeKey kVisible("visible", false, "com.qz/general");
const BagAttributeKey kUser("user", "Designer", "com.qz/general");

TEST(BagAttributeKey, TypedReadersWithDefaults)
{
	VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Make();
	// A null bag reads like a bag without the attribute: both give the key's default.
	EXPECT_EQ(GetBagLongOrDefault(kCount, nullptr), 5);
	EXPECT_EQ(GetBagLongOrDefault(kCount, bag.Get()), 5);
	bag->SetLong("count", 70000);
	EXPECT_EQ(GetBagLongOrDefault(kCount, bag.Get()), 70000);
	// Narrower readers truncate, they do not clamp: 70000 is 0x11170, so 16 bits keep 0x1170 =
	// 4464 and 8 bits keep 0x70.
	EXPECT_EQ(GetBagShortOrDefault(kCount, bag.Get()), 4464) << "the low 16 bits";
	EXPECT_EQ(GetBagUByteOrDefault(kCount, bag.Get()), 0x70);
	sWORD shortValue = 9;
	EXPECT_TRUE(GetBagShort(kCount, bag.Get(), shortValue));
	EXPECT_EQ(shortValue, 4464);
	sLONG longValue = 9;
	// The title is not in the bag yet. These readers ignore the key's default, so the 9 must
	// survive both the missing attribute and the null bag.
	EXPECT_FALSE(GetBagLong(kTitle, bag.Get(), longValue));
	EXPECT_FALSE(GetBagLong(kCount, nullptr, longValue));
	EXPECT_EQ(longValue, 9) << "untouched when absent";

	// Attributes read from XML are texts: they convert to the key's type.
	bag->SetString("title", "Report");
	// The key's default is true, so reading false proves that the text was converted and not
	// passed over.
	bag->SetString("flag", "false");
	EXPECT_EQ(GetBagStringOrDefault(kTitle, bag.Get()), VString("Report"));
	EXPECT_EQ(GetBagStringOrDefault(kTitle, nullptr), VString("untitled"));
	EXPECT_FALSE(GetBagBoolOrDefault(kFlag, bag.Get()));
	EXPECT_TRUE(GetBagBoolOrDefault(kFlag, nullptr));

	VLong value(3);
	EXPECT_TRUE(GetBagValue(kCount, bag.Get(), value));
	EXPECT_EQ(value.Get(), 70000);
	VString missing("stale");
	// The two failures differ: a bag without the attribute clears the output, while a null bag
	// leaves it alone.
	EXPECT_FALSE(GetBagValue(BagAttributeKey("absent", "d"), bag.Get(), missing));
	EXPECT_TRUE(missing.IsEmpty()) << "cleared when absent";
	VString untouched("kept");
	EXPECT_FALSE(GetBagValue(kTitle, nullptr, untouched));
	EXPECT_EQ(untouched, VString("kept"));
}

TEST(BagAttributeKey, BooleanWriterRemovesTheDefault)
{
	VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Make();
	// False is not the default, so it is stored. Writing true afterwards takes the attribute away,
	// and readers then get true from the key.
	SetBagBoolOrRemoveDefault(kFlag, bag.Get(), false);
	ASSERT_TRUE(bag->AttributeExists("flag"));
	EXPECT_FALSE(GetBagBoolOrDefault(kFlag, bag.Get()));
	SetBagBoolOrRemoveDefault(kFlag, bag.Get(), true);
	EXPECT_FALSE(bag->AttributeExists("flag"));
	SetBagBoolOrRemoveDefault(kFlag, nullptr, false); // nothing, no crash
}

TEST(BagAttributeKey, PreferenceKeysFollowTheirPath)
{
	VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Make();
	VString user("stale");
	// Unlike GetBagValue, a preference reader that finds nothing still fills the output with the
	// key's default; only its answer tells the two cases apart.
	EXPECT_FALSE(ReadStringPrefFromBag(kUser, bag.Get(), user));
	EXPECT_EQ(user, VString("Designer"));
	bool found = true;
	EXPECT_EQ(ReadLongPrefFromBag(kCache, bag.Get(), &found), 64);
	EXPECT_FALSE(found);

	WriteLongPrefToBag(kCache, bag.Get(), 64); // the default is stored too
	ASSERT_NE(bag->GetUniqueElementByPath(VString("com.qz/database/cache")), nullptr);
	EXPECT_EQ(ReadLongPrefFromBag(kCache, bag.Get(), &found), 64);
	EXPECT_TRUE(found);
	WriteBooleanPrefToBag(kVisible, bag.Get(), true);
	WritePrefValueToBag(kUser, bag.Get(), VString("Admin"));
	EXPECT_TRUE(ReadBooleanPrefFromBag(kVisible, bag.Get()));
	EXPECT_EQ(GetPrefString(kUser, bag.Get(), &found), VString("Admin"));
	EXPECT_EQ(bag->GetElementsCount("com.qz"), 1) << "both keys share the element";
	EXPECT_FALSE(bag->AttributeExists("user")) << "not at the root";

	// A path step with several elements is ambiguous: nothing is read or written there.
	bag->AddNewElement("com.qz");
	// The bag now has two "com.qz" elements, so the first step of the path fails. Had this write
	// landed, the next read would give 1; the 64 is the default, as found shows, not the value
	// stored earlier.
	WriteLongPrefToBag(kCache, bag.Get(), 1);
	EXPECT_EQ(ReadLongPrefFromBag(kCache, bag.Get(), &found), 64);
	EXPECT_FALSE(found);
	WriteLongPrefToBag(kCache, nullptr, 1);
}

TEST(BagAttributeKey, StorageRoutines)
{
	VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Make();
	// Replacing works on an existing attribute only: it answers false and adds nothing.
	EXPECT_FALSE(ReplacePackedAttributeValue(*bag, "a", VLong(1)));
	EXPECT_FALSE(bag->AttributeExists("a"));
	SetBagAttributeValue(*bag, "a", VLong(1));
	// The new value may have another type and a larger size than the one it replaces.
	EXPECT_TRUE(ReplacePackedAttributeValue(*bag, "a", VString("a longer text than before")));
	EXPECT_EQ(bag->GetStringOrDefault("a", ""), VString("a longer text than before"));
	// Adds k0 to k4 beside "a", which makes the six attributes checked below.
	for (int i = 0; i < 5; ++i)
		SetBagAttributeValue(*bag, StPackedDictionaryKey(std::string("k") + char('0' + i)), VLong(i));
	EXPECT_EQ(bag->GetLongOrDefault("k4", -1), 4);
	EXPECT_TRUE(bag->HasAttributeIndex()) << "six attributes: looked up through the index";

	// The holder starts without a bag, which reads as 0. The first write makes the bag and puts it
	// in the holder, so the setter needs the pointer itself and not just a bag.
	VRefPtr<VValueBag> holder;
	EXPECT_EQ(GetCustomDataX(holder.Get()), 0);
	SetCustomDataX(holder, 42);
	ASSERT_TRUE(holder);
	EXPECT_EQ(GetCustomDataX(holder.Get()), 42);
	SetCustomDataX(holder, -7);
	EXPECT_EQ(GetCustomDataX(holder.Get()), -7);
}

// Preferences levels: application under database.
TEST(Preferences, ChildLevelsInheritFromTheirParent)
{
	auto application = VRefPtr<VPreferences>::Make();
	auto database = VRefPtr<VPreferences>::Make(application.Get());

	EXPECT_EQ(database->GetLongPref(kCache), 64) << "absent everywhere: the default through two levels";
	VString user;
	EXPECT_FALSE(database->GetStringPref(kUser, user));
	EXPECT_EQ(user, VString("Designer"));

	// Set after the child was made: the child asks its parent at each read and holds no copy from
	// its construction.
	application->SetLongPref(kCache, 128, false);
	application->SetStringPref(kUser, "Admin", false);
	EXPECT_EQ(database->GetLongPref(kCache), 128) << "the child reads its parent's value";
	EXPECT_TRUE(database->GetStringPref(kUser, user));
	EXPECT_EQ(user, VString("Admin"));

	// With inherit, the parent's value is not stored and the child stays unchanged.
	database->SetLongPref(kCache, 128, true);
	EXPECT_FALSE(database->IsChanged());
	EXPECT_EQ(database->GetBag()->GetUniqueElementByPath(VString("com.qz/database/cache")), nullptr);
	database->SetBooleanPref(kVisible, false, true); // the default, through the parent
	EXPECT_FALSE(database->IsChanged());

	// Without inherit the value is stored even when equal.
	database->SetLongPref(kCache, 128, false);
	EXPECT_TRUE(database->IsChanged());
	// Cleared so that the next check shows the write of 256 marking the level again. 256 differs
	// from the inherited 128 and is therefore stored even with inherit.
	database->SetChanged(false);
	database->SetLongPref(kCache, 256, true);
	EXPECT_TRUE(database->IsChanged());
	EXPECT_EQ(database->GetLongPref(kCache), 256);
	EXPECT_EQ(application->GetLongPref(kCache), 128) << "writing the child never changes the parent";
	database->SetStringPref(kUser, "Guest", true);
	EXPECT_EQ(database->GetStringPrefValue(kUser), VString("Guest"));
	EXPECT_EQ(application->GetStringPrefValue(kUser), VString("Admin"));
	database->SetBooleanPref(kVisible, true, true);
	EXPECT_TRUE(database->GetBooleanPref(kVisible));
	EXPECT_FALSE(application->GetBooleanPref(kVisible));

	// A level without bag stores nothing but is still marked changed.
	auto bagless = VRefPtr<VPreferences>::Make(application.Get());
	// The 1 written next has nowhere to go, so the read falls through to the application's 128.
	bagless->SetBag(nullptr);
	bagless->SetLongPref(kCache, 1, false);
	EXPECT_TRUE(bagless->IsChanged());
	EXPECT_EQ(bagless->GetLongPref(kCache), 128);
}

TEST(Preferences, WritingTheChildFileLeavesTheParentFile)
{
	// The process number in the name keeps runs at the same time out of each other's files.
	std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qz_levels_" + std::to_string(getpid()));
	std::filesystem::create_directories(dir);
	auto application = VRefPtr<VPreferences>::Make();
	application->SetLongPref(kCache, 128, false);
	ASSERT_EQ(application->Save(dir / "application.xml"), VE_OK);
	// Both time and text are kept: a rewrite with identical contents would show only in the time.
	auto before = std::filesystem::last_write_time(dir / "application.xml");
	std::string parentText;
	{
		std::ifstream in(dir / "application.xml");
		parentText.assign(std::istreambuf_iterator<char>(in), {});
	}

	auto reloaded = VRefPtr<VPreferences>::Make();
	ASSERT_EQ(reloaded->Load(dir / "application.xml"), VE_OK);
	auto database = VRefPtr<VPreferences>::Make(reloaded.Get());
	EXPECT_EQ(database->GetLongPref(kCache), 128) << "values read back from the file are inherited";
	// 512 is not the inherited 128, so it goes into the child's own bag and from there into its
	// file.
	database->SetLongPref(kCache, 512, true);
	ASSERT_EQ(database->Save(dir / "database.xml"), VE_OK);

	std::string afterText;
	{
		std::ifstream in(dir / "application.xml");
		afterText.assign(std::istreambuf_iterator<char>(in), {});
	}
	EXPECT_EQ(afterText, parentText);
	EXPECT_EQ(std::filesystem::last_write_time(dir / "application.xml"), before);
	// A fresh level under the same parent: its 512 can come only from the file, not from what the
	// first child holds in memory.
	auto databaseAgain = VRefPtr<VPreferences>::Make(reloaded.Get());
	ASSERT_EQ(databaseAgain->Load(dir / "database.xml"), VE_OK);
	EXPECT_EQ(databaseAgain->GetLongPref(kCache), 512);
	EXPECT_EQ(reloaded->GetLongPref(kCache), 128);
	std::filesystem::remove_all(dir);
}

} // namespace
