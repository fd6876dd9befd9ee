#include "design/resources/VEnumManager_resource.h"

#include "platform/base/VString.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// A legacy index: a 16-bit count, 4 unread bytes, then 34-byte entries (Pascal name, 16-bit ID).
MemHandle LegacyIndex(int16_t inCount, const std::vector<std::pair<std::string, int16_t>>& inEntries)
{
	MemHandle handle = NewMemHandleFilled(int32_t(6 + 34 * inEntries.size()), 0);
	std::memcpy(*handle, &inCount, 2);
	for (size_t k = 0; k < inEntries.size(); ++k) {
		char* entry = *handle + 6 + 34 * k;
		entry[0] = char(inEntries[k].first.size());
		std::memcpy(entry + 1, inEntries[k].first.data(), inEntries[k].first.size());
		std::memcpy(entry + 32, &inEntries[k].second, 2);
	}
	return handle;
}

VRefPtr<VEnumManager> FromLegacy(MemHandle inHandle)
{
	VRefPtr<VEnumManager> manager(NewChoiceListManagerFromLegacyIndex(inHandle), false);
	DisposeMemHandle(inHandle);
	return manager;
}

} // namespace

TEST(ChoiceListManager, LegacyIndexesGiveTheirEntriesInIDOrder)
{
	VRefPtr<VEnumManager> manager = FromLegacy(LegacyIndex(3, { { "Sizes", 9 }, { "Colors", 2 }, { "Pays", 5 } }));
	std::vector<int32_t> ids;
	manager->GetListIDs(ids);
	EXPECT_EQ(ids, (std::vector<int32_t>{ 2, 5, 9 }));
	EXPECT_EQ(manager->RetainNthList(0)->GetNameRef(), VString("Colors"));
	EXPECT_EQ(manager->RetainNthList(3), nullptr);
	EXPECT_EQ(manager->RetainNthList(-1), nullptr);
	int32_t id = -1;
	EXPECT_TRUE(manager->FindListByName(VString("sizes"), &id)); // case does not count
	EXPECT_EQ(id, 9);
	EXPECT_FALSE(manager->FindListByName(VString("None"), &id));
	EXPECT_EQ(id, 0);

	for (int16_t count : { int16_t(0), int16_t(-4) })
		EXPECT_EQ(FromLegacy(LegacyIndex(count, { { "A", 1 } }))->CountLists(), 0u) << count;
	// A count beyond the handle reads the entries it holds only.
	EXPECT_EQ(FromLegacy(LegacyIndex(50, { { "A", 1 } }))->CountLists(), 1u);
}

TEST(ChoiceListManager, RenamesOrphansAndWritesWithoutAStore)
{
	VRefPtr<VEnumManager> manager = FromLegacy(LegacyIndex(2, { { "A", 1 }, { "B", 2 } }));
	auto* resources = static_cast<VEnumManager_resource*>(manager.Get());
	manager->RenameList(2, VString("A"), nullptr);
	int32_t id = 0;
	EXPECT_TRUE(manager->FindListByName(VString("A"), &id));
	EXPECT_EQ(id, 1); // the lower ID of the two
	manager->AddOrphanList(7);
	ulmo::VString name;
	EXPECT_TRUE(resources->GetListName(7, name));
	EXPECT_EQ(name, VString("__recovered_7"));
	EXPECT_FALSE(resources->GetListName(8, name));
	EXPECT_TRUE(name.IsEmpty());

	ulmo::VValueBag index;
	resources->WriteIndexBag(index);
	ASSERT_EQ(index.GetElementsCount("Enum"), 3);
	EXPECT_EQ(index.GetNthElement("Enum", 3)->GetLongOrDefault("ID", 0), 7);

	// Without a database nothing is stored and nothing fails.
	VRefPtr<VTree> list(new VTree, false);
	list->InsertNewItem("x", 0);
	int32_t stored = -1;
	EXPECT_EQ(manager->SaveList(*list, VString("New"), nullptr, &stored), 0);
	EXPECT_EQ(stored, -1);
	EXPECT_FALSE(manager->FindListByName(VString("New"), nullptr));
	EXPECT_EQ(manager->LoadListTree(1), nullptr);
	EXPECT_TRUE(manager->DeleteList(1, nullptr));
	EXPECT_FALSE(manager->DeleteList(1, nullptr));
}
