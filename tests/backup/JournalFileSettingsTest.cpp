// The journal file settings kept in a data file's properties: the pending next journal, the
// journal in use, and stopping the journal.

#include "backup/JournalServices.h"
#include "backup/run/JournalFileSettings.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace journal_file_settings {

// Each test gets a fresh database without a journal and works on the settings in its data file's
// properties.
class JournalSettings : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* raw = nullptr;
		// A failed assertion returns from SetUp with fDB still null, which is why TearDown tests
		// it before closing.
		ASSERT_EQ(fManager->CreateDatabase(fFolder.Path("s.QzB"), fFolder.Path("d.QzD"), &raw), VE_OK);
		fDB.Adopt(raw);
	}
	void TearDown() override
	{
		if (fDB)
			fDB->Close();
	}
	std::string Journal() const { return fFolder.Path("d.journal"); }
	// Returns the path and passes the state out: -1 for no journal, 0 for the journal in use, 1
	// for a pending next one.
	VString State(sLONG& outState)
	{
		VString path;
		GetJournalFilePath(fDB.Get(), path, outState);
		return path;
	}

	// Members are destroyed in reverse order, so the database reference goes first, then the
	// manager's, and the folder that holds their files last.
	qztest::TempFolder fFolder{ "qz-journal-settings" };
	VRefPtr<CDBQzManager> fManager;
	VRefPtr<CDBQzDatabase> fDB;
};

TEST_F(JournalSettings, NextPathEqualToTheJournalInUseChangesNothingUnlessOneIsPending)
{
	ASSERT_EQ(EnableJournal(fDB.Get(), Journal()), VE_OK);
	const VString current(Journal().c_str());
	VString next;
	EXPECT_FALSE(GetNextJournalPath(fDB.Get(), next));
	// Naming the journal in use is ignored only while nothing is pending. Once another path waits,
	// the same call must replace it, or /elsewhere/n.journal would stay the next journal.
	ASSERT_EQ(ChangeNextJournalPath(fDB.Get(), current), VE_OK);
	EXPECT_FALSE(GetNextJournalPath(fDB.Get(), next)) << "the journal in use, nothing pending";
	ASSERT_EQ(ChangeNextJournalPath(fDB.Get(), VString("/elsewhere/n.journal")), VE_OK);
	ASSERT_TRUE(GetNextJournalPath(fDB.Get(), next));
	EXPECT_EQ(next.ToUTF8(), "/elsewhere/n.journal");
	ASSERT_EQ(ChangeNextJournalPath(fDB.Get(), current), VE_OK);
	ASSERT_TRUE(GetNextJournalPath(fDB.Get(), next));
	EXPECT_EQ(next, current) << "a pending path is replaced, even by the journal in use";
	// An empty path removes the pending entry.
	ASSERT_EQ(ChangeNextJournalPath(fDB.Get(), VString()), VE_OK);
	EXPECT_FALSE(GetNextJournalPath(fDB.Get(), next));
	// The journal's own record is kept through all of it.
	VRefPtr<VValueBag> properties(fDB->RetainDataExtraProperties(), false);
	ASSERT_TRUE(properties && properties->GetUniqueElement("journal_file"));
	EXPECT_TRUE(properties->GetUniqueElement("journal_file")->GetBoolOrDefault("journal_file_enabled", false));
}

TEST_F(JournalSettings, JournalFilePathPrefersThePendingPath)
{
	sLONG state = 0;
	EXPECT_TRUE(State(state).IsEmpty());
	EXPECT_EQ(state, -1) << "no journal";
	ASSERT_EQ(EnableJournal(fDB.Get(), Journal()), VE_OK);
	EXPECT_EQ(State(state).ToUTF8(), Journal());
	EXPECT_EQ(state, 0);
	ASSERT_EQ(SetNextJournalPath(fDB.Get(), VString("/n.journal")), VE_OK);
	EXPECT_EQ(State(state).ToUTF8(), "/n.journal");
	EXPECT_EQ(state, 1);
	// state still holds 1, so -1 shows that it is set for a null database too. The temporary
	// string lives until the call ends, long enough for the reference parameter.
	GetJournalFilePath(nullptr, *std::make_unique<VString>(), state);
	EXPECT_EQ(state, -1);
}

TEST_F(JournalSettings, SequenceNumberAndDisabling)
{
	// Starts at 7 so that the 0 below shows a failed lookup clearing it.
	sLONG8 number = 7;
	EXPECT_FALSE(GetJournalSequenceNumber(fDB.Get(), number));
	EXPECT_EQ(number, 0);
	VRefPtr<VValueBag> properties(new VValueBag, false);
	VRefPtr<VValueBag> element(new VValueBag, false);
	// Writes a record that holds just the number, so EnableJournal has to add its settings to an
	// existing element instead of replacing it.
	element->SetLong8("sequence_number", 41);
	properties->AddElement("journal_file", element.Get());
	ASSERT_EQ(fDB->SetDataExtraProperties(properties.Get()), VE_OK);
	EXPECT_TRUE(GetJournalSequenceNumber(fDB.Get(), number));
	EXPECT_EQ(number, 41);
	ASSERT_EQ(EnableJournal(fDB.Get(), Journal()), VE_OK);
	EXPECT_TRUE(GetJournalSequenceNumber(fDB.Get(), number)) << "starting the journal keeps the number";
	EXPECT_EQ(number, 41);
	ASSERT_EQ(SetNextJournalPath(fDB.Get(), VString("/n.journal")), VE_OK);
	ASSERT_EQ(DisableJournal(fDB.Get()), VE_OK);
	EXPECT_TRUE(fDB->GetJournalPath().empty());
	VRefPtr<VValueBag> after(fDB->RetainDataExtraProperties(), false);
	const VValueBag* journal = after ? after->GetUniqueElement("journal_file") : nullptr;
	ASSERT_NE(journal, nullptr);
	// The default is true, so only a stored false passes; a missing key would fail.
	EXPECT_FALSE(journal->GetBoolOrDefault("journal_file_enabled", true));
	VString next;
	EXPECT_TRUE(GetNextJournalPath(fDB.Get(), next)) << "stopping keeps what the next backup is to start";
	EXPECT_EQ(DisableJournal(fDB.Get()), VE_OK) << "again, with none running";
}

} // namespace journal_file_settings
