// The property metadata's helpers: users and groups through the security manager's seam, the
// property list's views released with the tables, and the check's error logger.

#include "forms/descriptions/FormPropertyLists.h"
#include "forms/descriptions/PropertyListSeams.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "web/processes/VWebUsers.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Puts small fakes behind the service slots, calls the free functions that go through those slots,
// and checks both the results and the calls the fakes received. KnownUsers answers for users and
// groups and remembers which kind was asked for; CountedViews counts releases. In both tests the
// fake is declared before its StServiceInstaller, so it is destroyed after the installer and stays
// valid while installed. The logger test uses no slot and reads each logger's report as text.
class KnownUsers : public IPropertyListUsers {
public:
	sLONG GetItemList(sLONG inKind, std::vector<std::pair<sLONG, VString>>& ioList) override
	{
		// The kinds are kept in call order, which lets the test prove that users (0) are asked for
		// before groups (1).
		fKinds.push_back(inKind);
		if (inKind == kUsers) {
			ioList.emplace_back(1, VString("Ann"));
			ioList.emplace_back(2, VString("Bob"));
		} else {
			ioList.emplace_back(-15001, VString("Admins"));
		}
		// The result is the size of the whole list, counting entries the caller had already put
		// there, and not the number just added.
		return sLONG(ioList.size());
	}
	std::vector<sLONG> fKinds;
};

TEST(PropertyListUsers, UsersThenGroupsAfterTheNoneEntry)
{
	// The expected first entry is looked up instead of spelled out, so the check does not depend
	// on its wording.
	VString none;
	(void)GetListStringOrId(132, 12, none);
	// The old entry must be gone afterwards: none, two users and one group make 4, so a fifth name
	// would mean the vector was appended to.
	std::vector<VString> names{ VString("stale") };
	{
		KnownUsers users;
		StServiceInstaller<IPropertyListUsers> installed(PropertyListUsersSlot(), &users);
		EXPECT_EQ(FillUserAndGroupNames(names), 4);
		EXPECT_EQ(users.fKinds, (std::vector<sLONG>{ 0, 1 }));
	}
	ASSERT_EQ(names.size(), 4u);
	EXPECT_EQ(names[0], none);
	EXPECT_EQ(names[1].ToUTF8(), "Ann");
	EXPECT_EQ(names[2].ToUTF8(), "Bob");
	EXPECT_EQ(names[3].ToUTF8(), "Admins");

	// The web layer's security manager, once installed, knows no user and no group.
	VWebUsers::InstallPropertyListUsers();
	EXPECT_TRUE(PropertyListUsersSlot().IsInstalled());
	EXPECT_EQ(FillUserAndGroupNames(names), 1);
	ASSERT_EQ(names.size(), 1u);
	EXPECT_EQ(names[0], none);
	// An entry already in the list still counts: nothing is added and the answer is 1, not 0.
	std::vector<std::pair<sLONG, VString>> entries{ { 3, VString("kept") } };
	EXPECT_EQ(VWebUsers::Get().GetItemList(0, entries), 1);
}

class CountedViews : public IPropertyListViews {
public:
	void ReleasePropertyListViews() override { ++fReleased; }
	int fReleased = 0;
};

TEST(PropertyListViews, ReleasedWithLoadedTablesOnly)
{
	CountedViews views;
	StServiceInstaller<IPropertyListViews> installed(PropertyListViewsSlot(), &views);
	// Brings the tables to the unloaded state whatever ran earlier. This call may or may not reach
	// the views, so the count is taken after it and later checks are relative to it.
	ReleasePropertyLists();
	const int before = views.fReleased;
	ReleasePropertyLists(); // not loaded: nothing
	EXPECT_EQ(views.fReleased, before);
	InitPropertyLists();
	ASSERT_TRUE(ArePropertyListsLoaded());
	ReleasePropertyLists();
	EXPECT_EQ(views.fReleased, before + 1);
	EXPECT_FALSE(ArePropertyListsLoaded());
	// The direct call reaches the views even though the tables are unloaded by now.
	ReleasePropertyListViews();
	EXPECT_EQ(views.fReleased, before + 2);
}

TEST(PropListErrorLogger, LogsOnlyWhileEnabled)
{
	VPropListErrorLogger logger;
	logger.Log(VString("ignored"));
	// A disabled logger still hands the condition back, so a caller can branch on the result
	// whether logging is on or off.
	EXPECT_TRUE(logger.LogIfFailed(true, VString("a")));
	EXPECT_FALSE(logger.LogIfFailed(false, VString("b")));
	EXPECT_TRUE(logger.GetReport().IsEmpty());

	logger.SetEnabled(true);
	logger.Log(VString::Printf("kind %i", 12));
	EXPECT_TRUE(logger.LogIfFailed(true, VString("kept out")));
	EXPECT_FALSE(logger.LogIfFailed(false, VString("failed")));
	// Each logged text ends with CR LF, and the condition that held leaves no line.
	EXPECT_EQ(logger.GetReport().ToUTF8(), "kind 12\r\nfailed\r\n");

	VJSONValue object;
	VJSONImporter importer(VString("{\"id\":5}"));
	ASSERT_EQ(importer.Parse(object), VE_OK);
	VPropListErrorLogger checker;
	checker.CheckPropertyExists(object, VString("resName"));
	EXPECT_TRUE(checker.GetReport().IsEmpty()); // disabled
	checker.SetEnabled(true);
	checker.CheckPropertyExists(object, VString("id"));
	EXPECT_TRUE(checker.GetReport().IsEmpty());
	checker.CheckPropertyExists(object, VString("resName"));
	// A missing key logs two lines: the message with the key's name, then the examined value
	// written as JSON.
	EXPECT_EQ(checker.GetReport().ToUTF8(), "property not found resName\r\n{\"id\":5}\r\n");
	// A value that is no object has no key.
	VPropListErrorLogger numbers;
	numbers.SetEnabled(true);
	numbers.CheckPropertyExists(VJSONValue(3.0), VString("id"));
	EXPECT_EQ(numbers.GetReport().ToUTF8(), "property not found id\r\n3\r\n");
}

} // namespace
