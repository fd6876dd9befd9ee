// The Explorer's folders of a structure: "#GRP" data read as stored, the trash's folders
// kept out of the listings, and the folder tree handed out and taken in as JSON.

#include "DatabaseObjectFixture.h"

#include "database/application/ObjectQzGroupManager.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

using Pairs = std::vector<std::pair<sLONG, sLONG>>;

std::string GroupBytes(sWORD inTag, const std::vector<sLONG>& inWords)
{
	std::string bytes(4, '\0');
	std::memcpy(bytes.data(), &inTag, sizeof inTag);
	for (sLONG word : inWords)
		bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
	return bytes;
}

TEST(ObjectQzGroupData, OnlyWellFormedDataIsReadUpToItsEnd)
{
	const struct {
		const char* fWhat;
		std::string fBytes;
		bool fRead;
		Pairs fMembers;
	} cases[] = {
		{ "no member", GroupBytes(251, { -1 }), true, {} },
		{ "7 bytes", GroupBytes(251, { -1 }).substr(0, 7), false, {} },
		{ "10 bytes", GroupBytes(251, { -1 }) + "ab", false, {} },
		{ "another tag", GroupBytes(250, { 2, 7, -1 }), false, {} },
		{ "each kind", GroupBytes(251, { 1, 3, 24, 9, 2, 7, 23, 5, -1 }), true, { { 1, 3 }, { 24, 9 }, { 2, 7 }, { 23, 5 } } },
		{ "stops at an unknown kind", GroupBytes(251, { 2, 7, 7, 1, 1, 3, -1 }), true, { { 2, 7 } } },
		{ "a pair cut by the end", GroupBytes(251, { 2, 7, 1 }), true, { { 2, 7 } } },
		{ "no end marker", GroupBytes(251, { 2, 7 }), true, { { 2, 7 } } },
	};
	for (const auto& c : cases) {
		Pairs members { { 99, 99 } };
		EXPECT_EQ(ObjectQzGroupManager::ReadGroupData(c.fBytes.data(), c.fBytes.size(), members), c.fRead) << c.fWhat;
		EXPECT_EQ(members, c.fMembers) << c.fWhat;
	}
}

class ObjectQzGroupManagerTest : public dbotest::StructureFixture {
protected:
	void AddGroup(sLONG inID, const char* inName, const std::vector<sLONG>& inWords)
	{
		std::string bytes = GroupBytes(251, inWords);
		VResourceInfo info { VString(inName), VTime::Now() };
		ASSERT_EQ(fStore->AddResourceData(bytes.data(), sLONG(bytes.size()), kExplorerGroupResType, inID, &info, nullptr, false), kPseudoResOK);
	}
	// Sales (1) holds the methods 7 and 8 and Reports (2); Tools (3); the trash holds Old (4),
	// which holds Archive (5).
	void AddShopGroups()
	{
		AddGroup(1, "Sales", { 2, 7, 23, 2, 2, 8, -1 });
		AddGroup(2, "Reports", { -1 });
		AddGroup(3, "Tools", { -1 });
		AddGroup(4, "Old", { 23, 5, -1 });
		AddGroup(5, "Archive", { 24, 12, -1 });
		AddGroup(0, "Trash", { 23, 4, -1 });
	}
	static std::string Text(const VJSONObject* inObject)
	{
		VString text;
		EXPECT_EQ(VJSONValue(const_cast<VJSONObject*>(inObject)).Stringify(text), 0);
		return text.ToUTF8();
	}
	std::string Exported() const
	{
		VRefPtr<VJSONObject> groups(fDatabase->GetGroupManager()->ExportExplorerGroups(), false);
		return Text(groups.Get());
	}
};

TEST_F(ObjectQzGroupManagerTest, FoldersLoadWithTheirNestingAndTrashState)
{
	AddShopGroups();
	ObjectQzGroupManager* manager = fDatabase->GetGroupManager();
	ASSERT_NE(manager, nullptr);
	EXPECT_EQ(manager, fDatabase->GetGroupManager()) << "made once";
	ASSERT_EQ(manager->GetFolderList().size(), 5u);
	ASSERT_NE(manager->GetTrash(), nullptr);
	EXPECT_TRUE(manager->GetTrash()->IsTrash());

	ObjectQzGroup* sales = manager->FindFolderByName(VString("sALES"));
	ASSERT_NE(sales, nullptr);
	EXPECT_EQ(sales->GetID(), 1);
	EXPECT_EQ(sales->GetMemberIDs(kGroupMemberMethod), (std::vector<sLONG> { 7, 8 }));
	ASSERT_EQ(sales->GetSubgroups().size(), 1u);
	EXPECT_EQ(sales->GetSubgroups()[0]->GetName().ToUTF8(), "Reports");
	EXPECT_EQ(sales->GetSubgroups()[0]->GetParent(), sales);
	EXPECT_EQ(manager->FindFolderByName(VString("Trash")), nullptr) << "the trash is no folder of the list";
	// A folder in the trash and its sub-folders carry the in-trash state.
	for (const char* name : { "Old", "Archive" })
		EXPECT_EQ(manager->FindFolderByName(VString(name))->GetState() & ObjectQzGroup::kInTrashState, ObjectQzGroup::kInTrashState) << name;
	EXPECT_FALSE(sales->IsInTrash());

	EXPECT_EQ(Exported(), R"({"folders":["Sales","Reports","Tools"],"groups":{"Sales":["Reports"]}})");
}

TEST_F(ObjectQzGroupManagerTest, OnlyATrashedFolderExportsNothing)
{
	AddGroup(6, "Gone", { -1 });
	AddGroup(0, "Trash", { 23, 6, -1 });
	EXPECT_EQ(Exported(), R"({"folders":[],"groups":{}})");
	// Damaged data that nests a folder in itself changes nothing.
	AddGroup(7, "Loop", { 23, 7, -1 });
	ReopenReadOnly();
	EXPECT_TRUE(fDatabase->GetGroupManager()->FindFolderByName(VString("Loop"))->GetSubgroups().empty());
}

TEST_F(ObjectQzGroupManagerTest, ImportMakesMissingFoldersAndNestsThem)
{
	AddShopGroups();
	ObjectQzGroupManager* manager = fDatabase->GetGroupManager();
	VJSONValue parsed;
	VString source(R"({"folders":["New","New","tools",4,"Later"],"groups":{"Archive":["Reports","Nobody"],"Nobody":["Tools"],"Tools":"Later","Later":["New"]}})");
	ASSERT_EQ(VJSONImporter::ParseString(source, parsed), 0);
	manager->ImportExplorerGroups(parsed.GetObject());

	// One "New", no second "Tools" (names compare without regard to case), a number skipped.
	ASSERT_EQ(manager->GetFolderList().size(), 7u);
	ObjectQzGroup* created = manager->FindFolderByName(VString("New"));
	ASSERT_NE(created, nullptr);
	EXPECT_GT(created->GetID(), 5);
	// Reports stays listed by Sales and is listed by Archive too, which becomes its folder.
	ObjectQzGroup* reports = manager->FindFolderByName(VString("Reports"));
	EXPECT_EQ(reports->GetParent()->GetName().ToUTF8(), "Archive");
	EXPECT_EQ(manager->FindFolderByName(VString("Sales"))->GetSubgroups().size(), 1u);
	EXPECT_EQ(manager->FindFolderByName(VString("Later"))->GetSubgroups().size(), 1u);
	EXPECT_TRUE(manager->FindFolderByName(VString("Tools"))->GetSubgroups().empty()) << "a value that is no array is skipped";

	// The new folders were saved at once, empty; the nesting was not.
	std::vector<sLONG> ids;
	ASSERT_EQ(fStore->GetResourceIDList(kExplorerGroupResType, ids), kPseudoResOK);
	EXPECT_EQ(ids.size(), 8u);
	VString name;
	ASSERT_EQ(fStore->GetResourceName(kExplorerGroupResType, created->GetID(), name), kPseudoResOK);
	EXPECT_EQ(name.ToUTF8(), "New");
	EXPECT_EQ(fStore->GetResourceSize(kExplorerGroupResType, created->GetID()), 8);
	// In id order, whichever free ids the store gave.
	const bool newFirst = created->GetID() < manager->FindFolderByName(VString("Later"))->GetID();
	ReopenReadOnly();
	EXPECT_EQ(Exported(), std::string(R"({"folders":["Sales","Reports","Tools",)") + (newFirst ? R"("New","Later")" : R"("Later","New")") + R"(],"groups":{"Sales":["Reports"]}})");
}

} // namespace
