// The database object's lookups: database-method slots by entry, the count of project methods,
// components by name in any case, localized strings, and the nested-transaction setting that
// the host decides for its components.

#include "DatabaseObjectFixture.h"

#include "database/application/VMethodList_resource.h"
#include "database/application/VCodeDescriptor.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

class DatabaseLookupsTest : public dbotest::StructureFixture {};

// Builds the path com.qz, database, misc from the inside out, with the flag in the innermost bag.
// The caller owns the returned bag; both uses here hand it straight to a VRefPtr.
VValueBag* SettingsWithNested(bool inAllowed)
{
	VValueBag* settings = new VValueBag;
	VRefPtr<VValueBag> misc(new VValueBag, false);
	misc->SetBool("allow_nested_transactions", inAllowed);
	VRefPtr<VValueBag> database(new VValueBag, false);
	database->AddElement("misc", misc.Get());
	VRefPtr<VValueBag> qz(new VValueBag, false);
	qz->AddElement("database", database.Get());
	settings->AddElement("com.qz", qz.Get());
	return settings;
}

} // namespace

TEST_F(DatabaseLookupsTest, DatabaseMethodSlotsAndProjectMethodsAreCounted)
{
	EXPECT_EQ(fDatabase->CountProjectMethods(), 0) << "no method list yet";
	// The resource is this plain array, and a lookup answers a position counted from 1, with 0 for
	// no match. So 7003 gives 4, 7001 gives 2 although it also stands fifth, and 0 is searched for
	// like any other value and gives 1.
	const std::vector<sLONG> slots = { 0, 7001, 0, 7003, 7001 };
	sLONG stamp = 0;
	ASSERT_EQ(fStore->AddResourceData(slots.data(), sLONG(slots.size() * sizeof(sLONG)), MakeOsType("DBPR"), 0, nullptr, &stamp, false), 0);
	ASSERT_TRUE(fDatabase->LoadDatabaseMethodTable());
	EXPECT_EQ(fDatabase->FindDatabaseMethodIndex(7003), 4);
	EXPECT_EQ(fDatabase->FindDatabaseMethodIndex(7001), 2) << "the first equal entry";
	EXPECT_EQ(fDatabase->FindDatabaseMethodIndex(0), 1);
	EXPECT_EQ(fDatabase->FindDatabaseMethodIndex(9999), 0);

	ASSERT_TRUE(fDatabase->InitMethodList());
	// A list that exists but is empty counts 0, the same answer as having no list at all.
	EXPECT_EQ(fDatabase->CountProjectMethods(), 0);
	MethodListEntry entry;
	ASSERT_TRUE(entry.SetName(VString("First")));
	ASSERT_EQ(fDatabase->GetMethodList()->AddMethod(501, entry), kMethodListChanged);
	ASSERT_TRUE(entry.SetName(VString("Second")));
	ASSERT_EQ(fDatabase->GetMethodList()->AddMethod(502, entry), kMethodListChanged);
	EXPECT_EQ(fDatabase->CountProjectMethods(), 2);
}

TEST_F(DatabaseLookupsTest, ComponentsAreFoundByNameInAnyCase)
{
	VQzDatabase alpha(nullptr);
	alpha.SetComponentName(VString("Alpha_Tools"));
	VQzDatabase beta(nullptr);
	beta.SetComponentName(VString("beta"));
	fDatabase->AddComponent(&alpha);
	fDatabase->AddComponent(&beta);
	EXPECT_EQ(VQzDatabase::FindDatabaseInListByName(fDatabase.get(), VString("alpha_tools")), &alpha);
	EXPECT_EQ(VQzDatabase::FindDatabaseInListByName(fDatabase.get(), VString("BETA")), &beta);
	EXPECT_EQ(VQzDatabase::FindDatabaseInListByName(fDatabase.get(), VString("gamma")), nullptr);
	EXPECT_EQ(VQzDatabase::FindDatabaseInListByName(fDatabase.get(), VString()), nullptr);
	EXPECT_EQ(VQzDatabase::FindDatabaseInListByName(nullptr, VString("beta")), nullptr);
	EXPECT_TRUE(fDatabase->IsLocal());
	// The two components are locals, destroyed when the body ends, while fDatabase belongs to the
	// fixture and would otherwise outlast them with their pointers in its list.
	fDatabase.reset(); // before the components it holds go
}

TEST_F(DatabaseLookupsTest, LocalizedStringsComeFromTheDatabasesLocalization)
{
	// Filled beforehand so that the emptiness checked below can only come from the failed lookup
	// clearing its output.
	VString text("left over");
	EXPECT_FALSE(fDatabase->GetLocalizedString(12, 1, text));
	EXPECT_TRUE(text.IsEmpty());
	VRefPtr<VFolder> folder(new VFolder(VString(QZ_FIXTURES_DIR "/localization/")), false);
	VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(nullptr, kDialectEnglishUS, folder.Get()), false);
	ASSERT_TRUE(manager);
	fDatabase->SetLocalizationManager(manager.Get());
	EXPECT_TRUE(fDatabase->GetLocalizedString(12, 2, text));
	EXPECT_EQ(text.ToUTF8(), "two");
	text = VString("left over");
	EXPECT_FALSE(fDatabase->GetLocalizedString(12, 99, text));
	EXPECT_TRUE(text.IsEmpty());
}

TEST_F(DatabaseLookupsTest, NestedTransactionsFollowTheHostsSettings)
{
	EXPECT_TRUE(fDatabase->AllowsNestedTransactions()) << "allowed without a setting";
	VRefPtr<VValueBag> refused(SettingsWithNested(false), false);
	fDatabase->SetSettings(refused.Get());
	EXPECT_FALSE(fDatabase->AllowsNestedTransactions());

	// The component's own setting is the opposite of the host's, so the answer shows which one was
	// read: true while no host is set, false once fDatabase is the host.
	VQzDatabase component(nullptr);
	VRefPtr<VValueBag> allowed(SettingsWithNested(true), false);
	component.SetSettings(allowed.Get());
	EXPECT_TRUE(component.AllowsNestedTransactions()) << "no host: its own setting";
	VQzDatabase::SetHostDatabase(fDatabase.get());
	EXPECT_FALSE(component.AllowsNestedTransactions()) << "the host's setting decides";
	EXPECT_FALSE(fDatabase->AllowsNestedTransactions());
	// The host is static state shared by the databases, so it is cleared before the fixture
	// destroys the object it points to.
	VQzDatabase::SetHostDatabase(nullptr);
}

TEST_F(DatabaseLookupsTest, ACodeDescriptorTakesTheStampOfItsCodeResource)
{
	const char code[] = "tokens";
	sLONG stamp = 0;
	ASSERT_EQ(fStore->AddResourceData(code, sLONG(sizeof code), kMethodCodeResType, 5, nullptr, &stamp, false), 0);
	// A descriptor without a code resource reports 0, so the real stamp must differ from 0 for the
	// comparison below to prove that it was read.
	ASSERT_NE(stamp, 0);
	VRefPtr<VCodeDescriptor> present(new VCodeDescriptor(VCodeDescriptor::kProjectMethod, fDatabase.get(), 5), false);
	present->UpdateCodeStamp();
	EXPECT_EQ(present->GetCodeStamp(), stamp);
	VRefPtr<VCodeDescriptor> missing(new VCodeDescriptor(VCodeDescriptor::kProjectMethod, fDatabase.get(), 6), false);
	missing->UpdateCodeStamp();
	// Resource 6 was never added, and the next descriptor has no database to look in; both end
	// with stamp 0 instead of failing.
	EXPECT_EQ(missing->GetCodeStamp(), 0);
	VRefPtr<VCodeDescriptor> nowhere(new VCodeDescriptor(VCodeDescriptor::kProjectMethod, nullptr, 5), false);
	nowhere->UpdateCodeStamp();
	EXPECT_EQ(nowhere->GetCodeStamp(), 0);
}

TEST_F(DatabaseLookupsTest, TextRenderingFollowsTheOverrideElseTheCreationVersion)
{
	EXPECT_FALSE(fDatabase->UsesModernTextRendering()) << "no structure resource";
	// A reference to the database's own bytes: what is written through it below is what the next
	// query reads.
	std::vector<uBYTE>& resource = fDatabase->GetStructureResource();
	resource.assign(kStructureResourceHeaderSize, 0);
	for (sLONG created : { 21, 22, 30 }) {
		// The creation version is read at byte 8 of the header. The limit is 22 and belongs to the
		// modern side: 21 gives false, 22 and 30 give true.
		std::memcpy(resource.data() + 8, &created, sizeof created);
		EXPECT_EQ(fDatabase->UsesModernTextRendering(), created >= 22) << created;
	}
	fDatabase->SetTextRenderingOverride(1);
	EXPECT_TRUE(fDatabase->UsesModernTextRendering());
	// The header still says 30 from the loop, which alone would give true, so false here shows
	// that the override wins over the version.
	fDatabase->SetTextRenderingOverride(2);
	EXPECT_FALSE(fDatabase->UsesModernTextRendering()) << "any other override is legacy";
}

TEST(BagReaders, TimesAndUUIDsAreReadOrCleared)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VTime when;
	ASSERT_TRUE(when.FromUTCTime(2024, 2, 29, 12, 30));
	bag->SetTime("opened", when);
	VUUID id(true);
	bag->SetVUUID("session", id);
	VTime read;
	EXPECT_TRUE(ReadBagTime("opened", bag.Get(), read));
	EXPECT_EQ(read.GetMilliseconds(), when.GetMilliseconds());
	// A missing key returns false and also clears the output, which still holds the time read just
	// before, so a caller cannot take a stale value for a found one.
	EXPECT_FALSE(ReadBagTime("closed", bag.Get(), read));
	EXPECT_TRUE(read.IsNull());
	// Set again because the last call left it null; otherwise the null bag's clearing would not
	// show.
	ASSERT_TRUE(read.FromUTCTime(2000, 1, 1));
	EXPECT_FALSE(ReadBagTime("opened", nullptr, read));
	EXPECT_TRUE(read.IsNull());
	VUUID readID;
	EXPECT_TRUE(ReadBagUUID("session", bag.Get(), readID));
	EXPECT_TRUE(readID == id);
	EXPECT_FALSE(ReadBagUUID("other", bag.Get(), readID));
	EXPECT_TRUE(readID == VUUID());
}

TEST_F(DatabaseLookupsTest, ProjectMethodsAreFoundByNameAndTheirNamesById)
{
	VString value("left over");
	// Without a method list the answer is -1; with a list that lacks the name it is 0. Callers can
	// tell the two apart, but must not test for 0 alone.
	EXPECT_EQ(fDatabase->GetMethodHandleByName(VString("Any")), -1) << "no method list";
	EXPECT_FALSE(fDatabase->GetMethodSourceValue(501, value));
	EXPECT_TRUE(value.IsEmpty());

	ASSERT_TRUE(fDatabase->InitMethodList());
	const struct {
		sLONG fCodeID;
		const char* fName;
	} methods[] = { { 501, "Compute_Totals" }, { 777, "Show" } };
	for (const auto& method : methods) {
		MethodListEntry entry;
		ASSERT_TRUE(entry.SetName(VString(method.fName)));
		ASSERT_EQ(fDatabase->GetMethodList()->AddMethod(method.fCodeID, entry), kMethodListChanged);
	}
	// A second loop, so that both methods are in the list before either is looked up and each
	// search has to choose between two entries.
	for (const auto& method : methods) {
		EXPECT_EQ(fDatabase->GetMethodHandleByName(VString(method.fName)), method.fCodeID) << method.fName;
		// The value handed back for a code ID is the method's name, which makes this the reverse
		// of the lookup above: Show gives 777, and 777 gives Show.
		ASSERT_TRUE(fDatabase->GetMethodSourceValue(method.fCodeID, value));
		EXPECT_EQ(value.ToUTF8(), method.fName);
	}
	EXPECT_EQ(fDatabase->GetMethodHandleByName(VString("Missing")), 0);
	EXPECT_EQ(fDatabase->GetMethodHandleByName(VString()), 0);
	value = VString("left over");
	EXPECT_FALSE(fDatabase->GetMethodSourceValue(502, value));
	EXPECT_TRUE(value.IsEmpty());
}
