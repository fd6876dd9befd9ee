/*
 * Checks how preferences go to a file and come back, and how a store is tied to its parent. Values
 * are put into the bag a store holds, saved, then loaded into a fresh store, so that what is
 * compared comes from the file alone. The rest covers the error codes of files that cannot be read
 * or written, and parent links that would form a loop.
 */
#include "platform/markup/VPreferences.h"

#include "../base/VStringPrinter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace ulmo;

namespace {

struct TempFolder {
	// The process id keeps test processes running at the same time out of each other's folders.
	// This member is initialised before the constructor body uses it.
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_prefs_" + std::to_string(getpid()));
	TempFolder() { std::filesystem::create_directories(path); }
	~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(VPreferences, SavesAndLoadsItsOwnLevelOnly)
{
	TempFolder temp;
	auto parent = VRefPtr<VPreferences>::Make();
	parent->GetBag()->GetElementByPathAndCreateIfDontExists({ "com.qz", "general" })->SetString("name", "parent");
	auto child = VRefPtr<VPreferences>::Make(parent.Get());
	VValueBag* general = child->GetBag()->GetElementByPathAndCreateIfDontExists({ "com.qz", "general" });
	general->SetString("title", "a <b> & \"c\"");
	general->SetLong("count", 7);
	// An attribute name cannot hold a space in XML; the entry is left out and the save still
	// succeeds.
	general->SetString("bad name", "never written");
	child->SetChanged(true);

	std::filesystem::path file = temp.path / "child.xml";
	ASSERT_EQ(child->Save(file), VE_OK);
	EXPECT_FALSE(child->IsChanged());

	auto loaded = VRefPtr<VPreferences>::Make();
	ASSERT_EQ(loaded->Load(file), VE_OK);
	const VValueBag* read = loaded->GetBag()->GetUniqueElementByPath(VString("com.qz/general"));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->GetStringOrDefault("title", ""), VString("a <b> & \"c\""));
	EXPECT_EQ(read->GetLongOrDefault("count", 0), 7);
	EXPECT_FALSE(read->AttributeExists("name")) << "the parent's values are not the child's";
	EXPECT_FALSE(read->AttributeExists("bad name"));
}

TEST(VPreferences, MissingFileIsEmptyAndBrokenFileIsAnError)
{
	TempFolder temp;
	auto prefs = VRefPtr<VPreferences>::Make();
	EXPECT_EQ(prefs->Load(temp.path / "none.xml"), VE_OK);
	EXPECT_TRUE(prefs->GetBag()->IsEmpty());

	// The unnamed stream closes at the end of the statement, so the text is on disk before Load
	// opens it.
	std::ofstream(temp.path / "broken.xml") << "<preferences><a>";
	EXPECT_EQ(prefs->Load(temp.path / "broken.xml"), VE_PREFERENCES_CANNOT_READ);
	EXPECT_TRUE(prefs->GetBag()->IsEmpty());
	std::ofstream(temp.path / "other.xml") << "<settings/>";
	// Well formed, but refused for its root element, which is not preferences.
	EXPECT_EQ(prefs->Load(temp.path / "other.xml"), VE_PREFERENCES_CANNOT_READ);

	EXPECT_EQ(prefs->Save(temp.path / "no_such_folder" / "p.xml"), VE_PREFERENCES_CANNOT_WRITE);
}

TEST(VPreferences, ParentCyclesAreRefused)
{
	auto a = VRefPtr<VPreferences>::Make();
	auto b = VRefPtr<VPreferences>::Make(a.Get());
	// b already has a as its parent, so this link would close a loop; a keeps no parent.
	a->SetParent(b.Get());
	EXPECT_EQ(a->GetParent(), nullptr);
	a->SetParent(a.Get());
	EXPECT_EQ(a->GetParent(), nullptr);
	b->SetParent(nullptr); // breaks the reference from b to a
}

} // namespace
