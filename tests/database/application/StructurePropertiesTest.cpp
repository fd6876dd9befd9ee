// The structure's two property bags kept by the engine: each stored apart and read back after a
// reopening, never changed in place, and the rules read from the extra bag (which code the
// structure carries, compiled stamps, the last opening mode, the journal switch).

#include "DatabaseObjectFixture.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class StructurePropertiesTest : public dbotest::StructureFixture {
protected:
	// Replaces the extra bag with one holding only the attributes set by the edit.
	void SetExtra(const std::function<void(VValueBag&)>& inEdit)
	{
		VRefPtr<VValueBag> bag(new VValueBag, false);
		inEdit(*bag);
		ASSERT_EQ(fDatabase->SetExtraProperties(bag.Get()), VE_OK);
	}
};

TEST_F(StructurePropertiesTest, TheTwoBagsAreKeptApartAndOutliveTheOpening)
{
	VRefPtr<VValueBag> structure(fDatabase->CloneStructureProperties(), false);
	ASSERT_TRUE(structure);
	EXPECT_EQ(structure->GetAttributesCount(), 0);
	structure->SetString("name", VString("Invoices"));
	EXPECT_FALSE(VRefPtr<VValueBag>(fDatabase->RetainStructureProperties(), false)) << "a clone is not the stored bag";
	ASSERT_EQ(fDatabase->SetStructureProperties(structure.Get()), VE_OK);
	SetExtra([](VValueBag& ioBag) { ioBag.SetLong("source_code_stamp", 7); });

	ReopenReadOnly();
	VRefPtr<VValueBag> read(fDatabase->RetainStructureProperties(), false);
	ASSERT_TRUE(read);
	EXPECT_EQ(read->GetStringOrDefault("name", VString()).ToUTF8(), "Invoices");
	EXPECT_FALSE(read->AttributeExists("source_code_stamp"));
	EXPECT_EQ(fDatabase->GetSourceCodeStamp(), 7);
	VRefPtr<VValueBag> extra(fDatabase->RetainExtraProperties(), false);
	ASSERT_TRUE(extra);
	EXPECT_FALSE(extra->AttributeExists("name"));
	// A read-only structure refuses a new bag, and says so.
	EXPECT_NE(fDatabase->SetStructureProperties(read.Get()), VE_OK);
	EXPECT_NE(fDatabase->SetExtraProperties(extra.Get()), VE_OK);
}

TEST_F(StructurePropertiesTest, WhichCodeTheStructureCarries)
{
	struct Case {
		const char* fWhat;
		std::function<void(VValueBag&)> fBag;
		sLONG fAvailability;
		sLONG fMode;
		bool fCurrent32;
		bool fCurrent64;
	};
	const Case cases[] = {
		{ "nothing stored: source only", [](VValueBag&) {}, 0, 0, false, false },
		{ "no source, no compiled stamp", [](VValueBag& b) { b.SetBool("source_code_available", false); }, 1, 1, false, false },
		{ "both, last opened compiled",
			[](VValueBag& b) {
				b.SetBool("source_code_available", true);
				b.SetLong("source_code_stamp", 12);
				b.SetLong("intel_code_stamp", 12);
				b.SetLong("last_opening_mode", 1);
			},
			2, 1, true, false },
		{ "compiled code older than the source",
			[](VValueBag& b) {
				b.SetLong("source_code_stamp", 13);
				b.SetLong("intel_code_stamp", 12);
				b.SetLong("intel64_code_stamp", 13);
				b.SetLong("last_opening_mode", 1);
			},
			0, 0, false, true },
		{ "both stamps 0", [](VValueBag& b) { b.SetLong("source_code_stamp", 0); b.SetLong("intel_code_stamp", 0); }, 0, 0, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		SetExtra(c.fBag);
		sLONG mode = -5;
		EXPECT_EQ(fDatabase->GetCodeAvailability(&mode), c.fAvailability);
		EXPECT_EQ(mode, c.fMode);
		EXPECT_EQ(fDatabase->GetCodeAvailability(nullptr), c.fAvailability);
		EXPECT_EQ(fDatabase->IsCompiledCodeCurrent(0), c.fCurrent32);
		EXPECT_EQ(fDatabase->IsCompiledCodeCurrent(1), c.fCurrent64);
		EXPECT_FALSE(fDatabase->IsCompiledCodeCurrent(2));
	}
	EXPECT_EQ(GetCodeAvailabilityOfBag(nullptr, nullptr), 0);
}

TEST_F(StructurePropertiesTest, WritesKeepTheRestOfTheBag)
{
	SetExtra([](VValueBag& b) {
		b.SetLong("source_code_stamp", 3);
		b.SetString("data_file_path", VString("./Data.QzD"));
	});
	fDatabase->SetCompiledCodeStamps(3, true, false);
	EXPECT_TRUE(fDatabase->IsCompiledCodeCurrent(0));
	EXPECT_FALSE(fDatabase->IsCompiledCodeCurrent(1));
	fDatabase->SetCompiledCodeStamps(3, false, true);
	EXPECT_TRUE(fDatabase->IsCompiledCodeCurrent(1));
	fDatabase->SetLastOpeningMode(1);
	EXPECT_EQ(fDatabase->GetLastOpeningMode(), 1);

	// The journal switch makes its element when the bag has none, and keeps the element's
	// other attributes when it has one.
	EXPECT_FALSE(fDatabase->IsJournalFileEnabled());
	fDatabase->SetJournalFileEnabled(true);
	EXPECT_TRUE(fDatabase->IsJournalFileEnabled());
	{
		VRefPtr<VValueBag> bag(fDatabase->CloneExtraProperties(), false);
		VRefPtr<VValueBag> journal(bag->RetainUniqueElement("journal_file"), false);
		ASSERT_TRUE(journal);
		journal->SetString("filepath", VString("./j.journal"));
		ASSERT_EQ(fDatabase->SetExtraProperties(bag.Get()), VE_OK);
	}
	fDatabase->SetJournalFileEnabled(false);

	ReopenReadOnly();
	EXPECT_FALSE(fDatabase->IsJournalFileEnabled());
	VRefPtr<VValueBag> bag(fDatabase->RetainExtraProperties(), false);
	ASSERT_TRUE(bag);
	const VValueBag* journal = bag->GetUniqueElement("journal_file");
	ASSERT_TRUE(journal);
	EXPECT_EQ(journal->GetStringOrDefault("filepath", VString()).ToUTF8(), "./j.journal");
	EXPECT_EQ(bag->GetStringOrDefault("data_file_path", VString()).ToUTF8(), "./Data.QzD");
	EXPECT_EQ(fDatabase->GetSourceCodeStamp(), 3);
	EXPECT_EQ(fDatabase->GetLastOpeningMode(), 1);
	EXPECT_TRUE(fDatabase->IsCompiledCodeCurrent(0));
	EXPECT_TRUE(fDatabase->IsCompiledCodeCurrent(1));
}

TEST(StructurePropertiesWithoutEngine, ReadTheDefaultsAndWriteNothing)
{
	VQzDatabase database(nullptr);
	VRefPtr<VValueBag> clone(database.CloneExtraProperties(), false);
	ASSERT_TRUE(clone);
	EXPECT_EQ(clone->GetAttributesCount(), 0);
	EXPECT_FALSE(VRefPtr<VValueBag>(database.RetainStructureProperties(), false));
	EXPECT_TRUE(database.IsSourceCodeAvailable());
	EXPECT_FALSE(database.IsStructureOpener());
	database.SetJournalFileEnabled(true);
	database.SetLastOpeningMode(2);
	EXPECT_FALSE(database.IsJournalFileEnabled());
	EXPECT_EQ(database.GetLastOpeningMode(), 0);
	EXPECT_EQ(database.GetCodeAvailability(nullptr), 0);
}

} // namespace
