// The alternate resources file beside a structure ("QzA"): the opening attaches it as the
// structure container's companion, made by the first write and read again by the next opening;
// a damaged one is reported and left out while the structure opens.

#include "OpeningFixture.h"

#include "database/application/FormServices.h"
#include "resources/CPseudoResDBQz.h"

#include <filesystem>
#include <fstream>

using namespace ulmo;
using namespace opentest;

namespace fs = std::filesystem;

namespace {

class AlternateResourcesOpening : public OpeningFixture {};

} // namespace

TEST_F(AlternateResourcesOpening, CompanionMadeByTheFirstWriteAndReadOnTheNextOpening)
{
	MakeApplication("App.QzB", "App.QzD");
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	CPseudoResContainer* alternate = fDatabase->GetStructureContainer()->GetCompanion();
	ASSERT_NE(alternate, nullptr);
	EXPECT_EQ(alternate->GetRole(), kRoleAlternate);
	// Opening reads nothing into being.
	EXPECT_FALSE(fs::exists(Path("App.QzA")));
	int16_t error = 0;
	EXPECT_EQ(alternate->GetResource(kFormLayoutResType, 70, &error), nullptr);
	const char variant[] = "FORM\0\0\0\0";
	ASSERT_EQ(alternate->AddResourceData(variant, 8, kFormLayoutResType, 70, nullptr, nullptr, false), kPseudoResOK);
	EXPECT_TRUE(fs::exists(Path("App.QzA")));
	Close();

	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	alternate = fDatabase->GetStructureContainer()->GetCompanion();
	ASSERT_NE(alternate, nullptr);
	MemHandle stored = alternate->GetResource(kFormLayoutResType, 70, &error);
	ASSERT_NE(stored, nullptr);
	EXPECT_EQ(std::string(*stored, 4), "FORM");
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(AlternateResourcesOpening, DamagedCompanionIsReportedAndTheStructureStillOpens)
{
	MakeApplication("App.QzB", "App.QzD");
	{
		std::ofstream out(Path("App.QzA"), std::ios::binary);
		out << std::string(4096, 'x');
	}
	ASSERT_EQ(Open(Parameters("App.QzB", "App.QzD").Get()), kOpenStatusOpened);
	EXPECT_EQ(fDatabase->GetStructureContainer()->GetCompanion(), nullptr);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0], "TBD:Your alternate file is damaged.");
	EXPECT_NE(fDatabase->GetEngineDatabase(), nullptr);
}
