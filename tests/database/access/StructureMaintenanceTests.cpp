/*
 * Runs structure edits against a host database created anew for each test, then checks what the
 * table proxies, the alerts and the files on disk say about them. Some edits go through proxy
 * functions such as RenameField. Others change the engine's tables directly, and those tests then
 * call SyncFields, SyncStructure or TableDeleted before looking at the proxies. The fixture swaps
 * in its own alert sink, so alerts land in a list that tests clear and inspect. Tables and fields
 * are addressed by number, so the expectations depend on the sample structure the support code
 * builds, with [Invoices] as table 2.
 */
#include "AccessTestSupport.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/StructureMaintenance.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/dialogs/Alerts.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace accesstest;

namespace {

class StructureMaintenance : public ::testing::Test {
protected:
	void SetUp() override
	{
		// A fatal failure here makes the test framework skip the test body, so no test runs on a
		// database that was not created.
		ASSERT_TRUE(fDB.Create(fFolder.Path("m.qzs"), fFolder.Path("m.qzd"), true));
		// The sink captures this fixture, so TearDown has to put the previous one back: an alert
		// raised after the fixture is gone would otherwise write to a destroyed list.
		fPrevious = SetAlertSink([this](const AlertRecord& r) { fAlerts.push_back(r); });
	}
	void TearDown() override { SetAlertSink(fPrevious); }

	// Looks the proxy up by number on each call, so it still finds the table after a test has
	// renamed it to Bills.
	VDBQzTableProxy* Invoices() { return GetTableProxy(2); }

	// Members are destroyed in reverse order, so the folder must be declared before the database
	// whose files lie in it.
	TempFolder fFolder;
	HostDatabase fDB;
	AlertSink fPrevious;
	std::vector<AlertRecord> fAlerts;
};

TEST_F(StructureMaintenance, SyncFollowsRenamesAndReportsChanges)
{
	VDBQzTableProxy* invoices = Invoices();
	VReleaseVector release;
	// Starts as true so that the check below proves SyncFields wrote false, not that it left the
	// variable alone.
	bool changed = true;
	sLONG count = 0;
	invoices->SyncFields(false, &changed, &count, release);
	EXPECT_FALSE(changed);

	// Forced with an unchanged stamp: fields kept, nothing counted.
	CDBQzField* before = invoices->GetFieldObject(6);
	invoices->SyncFields(true, &changed, &count, release);
	EXPECT_FALSE(changed);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(invoices->GetFieldObject(6), before);
	EXPECT_TRUE(release.empty());

	ASSERT_EQ(RenameField(invoices, 6, VString("Amount"), fDB.Host(), nullptr), VE_OK);
	// The rename moved the table's stamp, so even an unforced sync does its work. It reports a
	// change but counts 0, because a new name is not counted, while a replaced or retyped field
	// is. Afterwards the proxy carries the table's stamp again.
	invoices->SyncFields(false, &changed, &count, release);
	EXPECT_TRUE(changed);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(invoices->GetStructureStamp(), fDB.Table(2)->GetStructureStamp());
	VString text;
	GetFieldReferenceText(invoices, 6, text);
	EXPECT_EQ(text.ToUTF8(), "[Invoices]Amount");
}

TEST_F(StructureMaintenance, ReusedNumberReleasesTheOldField)
{
	VDBQzTableProxy* invoices = Invoices();
	// Holding a reference keeps the deleted field's object alive, so its address cannot be reused
	// by the replacement and the pointer comparison below means something.
	VRefPtr<CDBQzField> total = fDB.Field(2, 6);
	ASSERT_EQ(fDB.Table(2)->DeleteField(nullptr, total.Get()), VE_OK);
	VError err = VE_OK;
	VRefPtr<CDBQzField> replacement(fDB.Table(2)->CreateField(nullptr, VString("Total"), Def(DBK_TEXT), 6, &err), false);
	ASSERT_EQ(err, VE_OK);
	// A field two above the count leaves the slot between empty.
	VRefPtr<CDBQzField> far(fDB.Table(2)->CreateField(nullptr, VString("Far"), Def(DBK_LONG), 20, &err), false);
	ASSERT_EQ(err, VE_OK);

	VReleaseVector release;
	bool changed = false;
	sLONG count = 0;
	invoices->SyncFields(false, &changed, &count, release);
	EXPECT_TRUE(changed);
	// Only field 6, whose object was replaced, is counted; the added field 20 is not. The old
	// object goes into the caller's vector and so lives at least as long as that vector.
	EXPECT_EQ(count, 1);
	ASSERT_EQ(release.size(), 1u);
	EXPECT_EQ(release[0].Get(), total.Get());
	EXPECT_EQ(invoices->GetFieldObject(6), replacement.Get());
	EXPECT_EQ(GetFieldTypeAndLength(invoices, 6, nullptr, false), LFT_TEXT);
	// The count is the highest field number, not the number of fields that exist: 20 here,
	// although slot 19 is empty. Loops up to it must test each number with IsFieldMissing.
	EXPECT_EQ(CountFields(invoices), 20);
	EXPECT_TRUE(IsFieldMissing(invoices, 19));
	EXPECT_EQ(GetFieldTypeAndLength(invoices, 20, nullptr, false), LFT_LONG);
}

TEST_F(StructureMaintenance, RetypedFieldCountsAChange)
{
	VRefPtr<CDBQzField> code = fDB.Field(2, 10);
	ASSERT_EQ(code->SetDefinition(Def(DBK_LONG), nullptr), VE_OK);
	// The field object and its number stay the same and only its definition differs, which is
	// enough for the host's sync to return 1.
	EXPECT_EQ(fDB.Host()->SyncStructure(false), 1);
	EXPECT_EQ(GetFieldTypeAndLength(Invoices(), 10, nullptr, false), LFT_LONG);
}

TEST_F(StructureMaintenance, SubtableFieldGoneDetachesItsProxy)
{
	VDBQzTableProxy* invoices = Invoices();
	VDBQzTableProxy* lines = GetSubtableProxy(invoices, 18);
	// The subtable has two proxies: one under field 18 of the parent, and one for its storage
	// table, number 3, which links to the first. Both are checked before the edit so that the
	// nulls found later are real changes.
	VDBQzTableProxy* storage = GetTableProxy(3);
	ASSERT_NE(lines, nullptr);
	ASSERT_EQ(storage->GetLink(), lines);
	VRefPtr<CDBQzField> field = fDB.Field(2, 18);
	ASSERT_EQ(fDB.Table(2)->DeleteField(nullptr, field.Get()), VE_OK);
	VError err = VE_OK;
	VRefPtr<CDBQzField> retyped(fDB.Table(2)->CreateField(nullptr, VString("Lines"), Def(DBK_TEXT), 18, &err), false);
	ASSERT_EQ(err, VE_OK);

	fDB.Host()->SyncStructure(false);
	EXPECT_EQ(GetSubtableProxy(invoices, 18), nullptr);
	// The parent keeps the detached proxy in a list of its own, so pointers to it, like the one
	// held here, stay valid after the sync.
	ASSERT_EQ(invoices->GetDetachedSubtables().size(), 1u);
	EXPECT_EQ(invoices->GetDetachedSubtables()[0].get(), lines);
	EXPECT_EQ(lines->GetEngineTable(), nullptr);
	// The count of 3 survives the detachment although field 2 now reads as missing, so a valid
	// number alone does not mean there is a field behind it.
	EXPECT_EQ(CountFields(lines), 3);
	EXPECT_TRUE(IsFieldMissing(lines, 2));
	EXPECT_FALSE(lines->IsVisible());
	EXPECT_TRUE(lines->IsTrashed());
	// The storage table went with its subtable field: its proxy is emptied, and unlinked.
	EXPECT_EQ(storage->GetLink(), nullptr);
	EXPECT_EQ(storage->GetEngineTable(), nullptr);
	EXPECT_TRUE(storage->IsTrashed());
	EXPECT_EQ(GetFieldTypeAndLength(invoices, 18, nullptr, false), LFT_TEXT);
}

TEST_F(StructureMaintenance, NewTablesAndNewSubtablesAfterTheBuild)
{
	VError err = VE_OK;
	// Number 0 leaves the numbering to the engine: the test reads the table's number back, and
	// Items, also created with 0, turns up as field 1.
	VRefPtr<CDBQzTable> added(fDB.Engine()->CreateTable(nullptr, VString("Added"), 0, &err), false);
	VString storage("Added_Items");
	VRefPtr<CDBQzField> items(added->CreateField(nullptr, VString("Items"), Def(DBK_SUBTABLE), 0, &err, &storage), false);
	ASSERT_EQ(err, VE_OK);
	fDB.Host()->SyncStructure(false);
	VDBQzTableProxy* proxy = GetTableProxy(added->GetNumber());
	ASSERT_NE(proxy, nullptr);
	VDBQzTableProxy* sub = GetSubtableProxy(proxy, 1);
	ASSERT_NE(sub, nullptr);
	VString text;
	GetFieldReferenceText(sub, 1, text);
	// The text is built from the parent table and its subtable field, not from the storage table's
	// name, Added_Items.
	EXPECT_EQ(text.ToUTF8(), "[Added]Items'owner");
}

TEST_F(StructureMaintenance, EditLocksAndTheAlreadyEditedAlert)
{
	VRefPtr<CDBQzContext> explorer(fDB.Engine()->NewContext(), false);
	VRefPtr<CDBQzContext> other(fDB.Engine()->NewContext(), false);
	// The first string comes back as user_name in the alert's holder bag, which is how the refused
	// user learns who has the lock.
	other->SetDescription(VString("Bob"), VString("Design"));
	// A granted lock is a nonzero token and a refusal is 0. This token has to be kept, since
	// UnlockForEdit needs it together with the same context.
	sLONG8 held = LockTableForEdit(other.Get(), Invoices(), 0, ELM_SILENT, nullptr);
	ASSERT_NE(held, 0);

	struct Case {
		const char* name;
		bool table;
		sLONG mode;
		bool alert;
	};
	const Case cases[] = {
		{ "table, alert", true, ELM_ALERT, true },
		{ "table, silent", true, ELM_SILENT, false },
		{ "table, shared", true, ELM_SHARED, false },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		fAlerts.clear();
		sLONG8 token = c.table ? LockTableForEdit(explorer.Get(), Invoices(), 0, c.mode, nullptr) : LockFieldForEdit(explorer.Get(), Invoices(), 6, c.mode, nullptr);
		EXPECT_EQ(token, 0);
		ASSERT_EQ(fAlerts.size(), c.alert ? 1u : 0u);
		if (c.alert) {
			EXPECT_EQ(fAlerts[0].fMessageKey.ToUTF8(), "LOCKED_CS_Table");
			EXPECT_EQ(fAlerts[0].fExplanationKey.ToUTF8(), "LOCKED_CS_ExplainCantEdit");
			EXPECT_EQ(fAlerts[0].fObject->GetStringOrDefault("object_name", VString()).ToUTF8(), "[Invoices]");
			EXPECT_EQ(fAlerts[0].fHolder->GetStringOrDefault("user_name", VString()).ToUTF8(), "Bob");
		}
	}
	// A field lock under a table lock taken without its fields is granted.
	sLONG8 field = LockFieldForEdit(explorer.Get(), Invoices(), 6, ELM_ALERT, nullptr);
	EXPECT_NE(field, 0);
	// Given back here so that the other context can take the lock on the same field further down.
	EXPECT_EQ(UnlockForEdit(explorer.Get(), field), VE_OK);
	// The other context's lock forbids the rename; once given back the Explorer's order works.
	EXPECT_EQ(RenameTable(Invoices(), VString("Bills"), fDB.Host(), explorer.Get()), VE_DBQZ_LOCKED_FOR_EDIT);
	EXPECT_EQ(UnlockForEdit(other.Get(), held), VE_OK);
	sLONG8 token = LockTableForEdit(explorer.Get(), Invoices(), 0, ELM_ALERT, nullptr);
	ASSERT_NE(token, 0);
	ASSERT_TRUE(CheckTableName(VString("Bills"), true, Invoices()));
	EXPECT_EQ(RenameTable(Invoices(), VString("Bills"), fDB.Host(), explorer.Get()), VE_OK);
	EXPECT_EQ(UnlockForEdit(explorer.Get(), token), VE_OK);
	VString name;
	GetTableName(Invoices(), name);
	EXPECT_EQ(name.ToUTF8(), "Bills");

	fAlerts.clear();
	sLONG8 fieldHeld = LockFieldForEdit(other.Get(), Invoices(), 6, ELM_SILENT, nullptr);
	ASSERT_NE(fieldHeld, 0);
	EXPECT_EQ(LockFieldForEdit(explorer.Get(), Invoices(), 6, ELM_ALERT, nullptr), 0);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].fMessageKey.ToUTF8(), "LOCKED_CS_Field");
	// The alert names the field under the table's new name, with no explicit sync after the
	// rename.
	EXPECT_EQ(fAlerts[0].fObject->GetStringOrDefault("object_name", VString()).ToUTF8(), "[Bills]Total");
	// A null context or table gives 0, just as a refusal does. Unlocking without a context reports
	// success whatever the token, here the invented 12.
	EXPECT_EQ(LockFieldForEdit(nullptr, Invoices(), 6, ELM_ALERT, nullptr), 0);
	EXPECT_EQ(LockTableForEdit(explorer.Get(), nullptr, 0, ELM_ALERT, nullptr), 0);
	EXPECT_EQ(UnlockForEdit(nullptr, 12), VE_OK);
}

TEST_F(StructureMaintenance, NameChecksShowTheirAlerts)
{
	struct Case {
		const char* name;
		bool field;
		sWORD fieldIndex; // -1: a new field
		bool accepted;
		sLONG item; // of list 550, 0 for none
	};
	// Names are compared without regard to case, so "total" collides with field 6, Total, unless
	// index 6 says that this very field is being renamed.
	const Case cases[] = {
		{ "Amount due", true, -1, true, 0 },
		{ "9lives", true, -1, false, 5 },
		{ "total", true, -1, false, 6 },
		{ "total", true, 6, true, 0 }, // its own name
		{ "Paid", true, 6, false, 6 },
		{ "Orders", false, 0, true, 0 },
		{ "[x]", false, 0, false, 4 },
		{ "CUSTOMERS", false, 0, false, 3 },
	};
	for (auto& c : cases) {
		// The flag decides only whether an alert appears; the verdict must be the same both ways.
		for (bool alert : { true, false }) {
			SCOPED_TRACE(std::string(c.name) + (alert ? " with alert" : " without alert"));
			fAlerts.clear();
			bool accepted = c.field ? CheckFieldName(VString(c.name), alert, Invoices(), c.fieldIndex) : CheckTableName(VString(c.name), alert, nullptr);
			EXPECT_EQ(accepted, c.accepted);
			if (alert && c.item != 0) {
				ASSERT_EQ(fAlerts.size(), 1u);
				EXPECT_EQ(fAlerts[0].fList, 550);
				EXPECT_EQ(fAlerts[0].fItem, c.item);
				EXPECT_EQ(fAlerts[0].fWindow, nullptr);
			} else {
				EXPECT_TRUE(fAlerts.empty());
			}
		}
	}
	// Without a proxy any field name passes.
	EXPECT_TRUE(CheckFieldName(VString("9lives"), true, nullptr, -1));
}

TEST_F(StructureMaintenance, RenamesReportTheEnginesError)
{
	// A refusal by the engine comes through with its own code, while a missing field or a null
	// table gives VE_UNKNOWN_ERROR.
	EXPECT_EQ(RenameField(Invoices(), 6, VString("Paid"), fDB.Host(), nullptr), VE_DBQZ_DUPLICATE_FIELD_NAME);
	EXPECT_EQ(RenameField(Invoices(), 99, VString("X"), fDB.Host(), nullptr), VE_UNKNOWN_ERROR);
	EXPECT_EQ(RenameTable(nullptr, VString("X"), fDB.Host(), nullptr), VE_UNKNOWN_ERROR);
	EXPECT_EQ(RenameField(Invoices(), 6, VString("Sum"), fDB.Host(), nullptr), VE_OK);
	// Only the catalog changed.
	EXPECT_EQ(RunSQLite3(fFolder.Path("m.qzd"), "SELECT name FROM pragma_table_info('t2') WHERE cid = 6"), "f6\n");
	EXPECT_EQ(RunSQLite3(fFolder.Path("m.qzs"), "SELECT name FROM qz_fields WHERE table_number = 2 AND number = 6"), "Sum\n");
}

TEST_F(StructureMaintenance, CommentsKeepBothForms)
{
	ASSERT_EQ(SetFieldComment(Invoices(), 6, VString("{\\rtf1 The {\\b total}}"), VString("The total"), nullptr), VE_OK);
	ASSERT_EQ(SetFieldComment(Invoices(), 6, VString("{\\rtf1 Sum}"), VString("Sum"), nullptr), VE_OK);
	VString text;
	// The plain getter returns the formatted text; the plain form has to be asked for by format,
	// as below.
	ASSERT_TRUE(GetFieldComment(Invoices(), 6, text));
	EXPECT_EQ(text.ToUTF8(), "{\\rtf1 Sum}");
	VRefPtr<VValueBag> bag(GetFieldProperties(Invoices(), 6), false);
	ASSERT_TRUE(bag);
	// Two elements after two calls, not four: the second call replaced both forms instead of
	// adding to them.
	EXPECT_EQ(bag->GetElementsCount("comment"), 2);
	ASSERT_TRUE(GetCommentOfFormat(bag.Get(), "text", text));
	EXPECT_EQ(text.ToUTF8(), "Sum");
	// Other properties stay.
	ASSERT_EQ(SetFieldComment(Invoices(), 1, VString("{\\rtf1 Paid?}"), VString("Paid?"), nullptr), VE_OK);
	EXPECT_FALSE(IsFieldVisible(Invoices(), 1));
	EXPECT_TRUE(IsFieldMandatory(Invoices(), 1));

	ASSERT_EQ(SetTableComment(Invoices(), VString("{\\rtf1 Bills}"), VString("Bills"), nullptr), VE_OK);
	ASSERT_TRUE(GetTableComment(Invoices(), text));
	EXPECT_EQ(text.ToUTF8(), "{\\rtf1 Bills}");
	EXPECT_EQ(SetFieldComment(Invoices(), 99, VString("x"), VString("x"), nullptr), VE_UNKNOWN_ERROR);
}

TEST_F(StructureMaintenance, TrashAndTablesDeletedWhileOpen)
{
	VDBQzTableProxy* customers = GetTableProxy(1);
	ASSERT_TRUE(customers->SetTrashed(true, nullptr));
	EXPECT_TRUE(customers->IsTrashed());
	EXPECT_FALSE(IsTableShown(customers, false));
	ASSERT_TRUE(customers->SetTrashed(false, nullptr));
	EXPECT_FALSE(customers->IsTrashed());
	VRefPtr<VValueBag> bag(fDB.Table(1)->RetainProperties(), false);
	// Passes with no property bag at all or with one lacking the attribute, since either means
	// that nothing is stored.
	EXPECT_FALSE(bag && bag->AttributeExists("trashed")); // the default is not stored
	// Another context's lock makes the engine refuse; nothing changes locally.
	VRefPtr<CDBQzContext> other(fDB.Engine()->NewContext(), false);
	ASSERT_NE(LockTableForEdit(other.Get(), customers, 0, ELM_SILENT, nullptr), 0);
	EXPECT_FALSE(customers->SetTrashed(true, nullptr));
	EXPECT_FALSE(customers->IsTrashed());

	VDBQzTableProxy* archive = GetTableProxy(4);
	// Read before the deletion, because TableDeleted identifies the table by it and the engine
	// table is then no longer there to ask.
	VUUID uuid = fDB.Table(4)->GetUUID();
	EXPECT_TRUE(archive->HasTableUUID(uuid));
	ASSERT_EQ(fDB.Engine()->DeleteTable(nullptr, fDB.Table(4)), VE_OK);
	fDB.Host()->TableDeleted(uuid);
	EXPECT_EQ(GetTableProxy(4), archive); // stays in its slot until the database removes it
	EXPECT_EQ(archive->GetEngineTable(), nullptr);
	EXPECT_FALSE(archive->HasTableUUID(uuid));
	EXPECT_TRUE(IsFieldMissing(archive, 1));
	EXPECT_FALSE(IsTableShown(archive, false));
	// A result of 0 shows that TableDeleted had already emptied the proxy, so the later sync does
	// not count the deletion again.
	EXPECT_EQ(fDB.Host()->SyncStructure(false), 0); // nothing left to do
	EXPECT_EQ(GetTableProxy(4), archive);
}

} // namespace
