/*
 * Checks the functions that look up tables, fields, subtables and relations of the host database,
 * on the structure that HostDatabase::Create fills in. Tables are reached through proxies fetched
 * by number, and subtables through a field of their parent. Many calls answer through output
 * pointers, so the tests put wrong values there first and check what a refused call leaves behind.
 * Some tests add fields or change a relation, which stays within them because gtest makes a new
 * fixture object, with its own folder and database, for each test.
 */
#include "AccessTestSupport.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/VTableIterator.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace accesstest;

namespace {

class StructureAccess : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDB.Create(fFolder.Path("s.qzs"), fFolder.Path("s.qzd"), true)); }

	VDBQzTableProxy* Invoices() { return GetTableProxy(2); }
	// Field 18 of Invoices is a subtable field. Its proxy is not that of table 3, the storage
	// behind it, and the two answer differently below.
	VDBQzTableProxy* Lines() { return GetSubtableProxy(Invoices(), 18); }

	// Declared before fDB and so destroyed after it: the database's files lie in this folder.
	TempFolder fFolder;
	HostDatabase fDB;
};

TEST_F(StructureAccess, TablesByNumber)
{
	EXPECT_EQ(CountTables(), 5); // the deleted table's slot counts
	// Slot 5 is counted but has no proxy. 0, 6 and -1 fall outside 1 to 5 and give null as well.
	EXPECT_EQ(GetTableProxy(5), nullptr);
	EXPECT_EQ(GetTableProxy(0), nullptr);
	EXPECT_EQ(GetTableProxy(6), nullptr);
	EXPECT_EQ(GetTableProxy(-1), nullptr);
	std::vector<sWORD> walked;
	// The walk skips the deleted slot 5 but keeps table 3, although that is a subtable's storage.
	for (VTableIterator it; !it.IsAtEnd(); it.Next())
		walked.push_back(it.GetTableNumber());
	EXPECT_EQ(walked, (std::vector<sWORD>{ 1, 2, 3, 4 }));
	EXPECT_EQ(GetFirstTableNumber(), 1);
	EXPECT_EQ(GetNextTableNumber(4), 0);
	// A subtable proxy has no table number of its own and answers 0; its main table's number comes
	// from the parent, Invoices.
	EXPECT_EQ(GetMainTableNumber(Lines()), 2);
	EXPECT_EQ(GetTableNumber(Lines()), 0);
	// The table number sits above the low 16 bits and the field number in them: 2 * 65536 + 4 =
	// 131076. Field 0 gives the key of the table itself, 131072.
	EXPECT_EQ(MakeTableFieldKey(Invoices(), 4), 2 * 65536 + 4);
	EXPECT_EQ(MakeTableFieldKey(Invoices(), 0), 2 * 65536);
	EXPECT_FALSE(IsRegularTable(GetTableProxy(3))); // a subtable's storage
	EXPECT_TRUE(IsSubtableStorage(GetTableProxy(3)));
	EXPECT_FALSE(IsSubtableStorage(Lines()));
	EXPECT_EQ(GetTableDatabase(Invoices()), fDB.Host());
}

TEST_F(StructureAccess, NamesAndPatterns)
{
	struct Case {
		const char* pattern;
		sWORD table; // FindTableNumberByName: the lower number wins
		sWORD invoiceField; // FindFieldNumberByName in Invoices: the higher number wins
	};
	// Case is ignored and @ stands for a run of characters. A name can match in one lookup and not
	// in the other: "Total" is a field of Invoices but no table, hence 0 and 6.
	const Case cases[] = {
		{ "Invoices", 2, 0 },
		{ "invoices", 2, 0 },
		{ "I@", 2, 8 }, // Invoices and Invoice_Lines; Issued
		{ "@o@", 1, 17 }, // Customers...; Total ... Long code
		{ "C@", 1, 10 }, // Customers; Customer and Code
		{ "Total", 0, 6 },
		{ "Gone", 0, 0 }, // deleted
		{ "", 0, 0 },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.pattern);
		EXPECT_EQ(FindTableNumberByName(VString(c.pattern)), c.table);
		EXPECT_EQ(FindFieldNumberByName(Invoices(), VString(c.pattern)), c.invoiceField);
	}
	// Deleted slots have empty names.
	EXPECT_EQ(FindFieldNumberByName(GetTableProxy(1), VString("")), 4);
	VString name;
	GetTableName(nullptr, name);
	EXPECT_TRUE(name.IsEmpty());
	GetFieldName(Invoices(), 99, name);
	EXPECT_TRUE(name.IsEmpty());
}

TEST_F(StructureAccess, LanguageTypesOfFields)
{
	struct Case {
		DBQzFieldDefinition def;
		int type;
		// The declared length if it is 1 to 255, otherwise 0. A UUID string gives 0 although it is
		// declared with 20.
		int length;
		// The type answered when the last argument is true.
		int cell;
	};
	// Length decides between alpha and text, not the engine's kind: a DBK_TEXT of 20 is LFT_ALPHA,
	// while a DBK_STRING of 0 or 256, just outside 1 to 255, is LFT_TEXT.
	const Case cases[] = {
		{ Def(DBK_STRING, 1), LFT_ALPHA, 1, LFT_UNICODE_TEXT },
		{ Def(DBK_STRING, 255), LFT_ALPHA, 255, LFT_UNICODE_TEXT },
		{ Def(DBK_STRING, 0), LFT_TEXT, 0, LFT_UNICODE_TEXT },
		{ Def(DBK_STRING, 256), LFT_TEXT, 0, LFT_UNICODE_TEXT },
		{ Def(DBK_TEXT, 20), LFT_ALPHA, 20, LFT_UNICODE_TEXT },
		{ Def(DBK_STRING, 20, 0, DBK_SUBKIND_UUID), LFT_ALPHA, 0, LFT_UNICODE_TEXT },
		{ Def(DBK_FLOAT), LFT_FLOAT, 0, LFT_REAL },
		{ Def(DBK_PICTURE), LFT_PICTURE, 0, LFT_PICTURE_VALUE },
		{ Def(DBK_BYTE), LFT_LONG, 0, LFT_LONG },
		{ Def(DBK_WORD), LFT_INTEGER, 0, LFT_INTEGER },
		{ Def(DBK_DURATION), LFT_TIME, 0, LFT_TIME },
		{ Def(DBK_OBJECT), LFT_OBJECT, 0, LFT_OBJECT },
	};
	CDBQzTable* archive = fDB.Table(4);
	// Names the case in a failure's trace: the first row becomes F10, the twelfth F21.
	sWORD number = 10;
	for (auto& c : cases) {
		SCOPED_TRACE(number);
		VError err = VE_OK;
		VRefPtr<CDBQzField> field(archive->CreateField(nullptr, VString::Printf("F%d", number), c.def, number, &err), false);
		ASSERT_EQ(err, VE_OK);
		// No field has length -1, so the check below fails if the call leaves the output alone.
		sWORD length = -1;
		EXPECT_EQ(GetFieldType(field.Get(), &length, false), c.type);
		EXPECT_EQ(length, c.length);
		EXPECT_EQ(GetFieldType(field.Get(), nullptr, true), c.cell);
		++number;
	}
	sWORD length = -1;
	EXPECT_EQ(GetFieldType(nullptr, &length, true), LFT_UNDEFINED);
	EXPECT_EQ(length, 0);
}

TEST_F(StructureAccess, DeletedSlotsAnswerNeutralValues)
{
	VDBQzTableProxy* customers = GetTableProxy(1);
	// Fields 3 and 4 are deleted slots of Customers; 0, -1 and 6 lie outside its five slots. Both
	// kinds must answer alike.
	for (sWORD field : { sWORD(3), sWORD(4), sWORD(0), sWORD(-1), sWORD(6) }) {
		SCOPED_TRACE(field);
		sWORD length = 42;
		EXPECT_EQ(GetFieldTypeAndLength(customers, field, &length, false), LFT_UNDEFINED);
		EXPECT_EQ(length, 0);
		EXPECT_TRUE(IsFieldMissing(customers, field));
		VString name("x");
		GetFieldName(customers, field, name);
		EXPECT_TRUE(name.IsEmpty());
		// Neutral does not mean false throughout: a missing field counts as visible and enterable,
		// but not as mandatory, enumerated or indexed.
		EXPECT_TRUE(IsFieldVisible(customers, field));
		EXPECT_TRUE(IsFieldEnterable(customers, field));
		EXPECT_FALSE(IsFieldMandatory(customers, field));
		EXPECT_FALSE(GetFieldEnumerationId(customers, field, nullptr));
		EXPECT_FALSE(IsFieldIndexed(customers, field));
		EXPECT_EQ(RetainFieldOfTable(customers, field), nullptr);
	}
	std::vector<uLONG> stamps;
	GetFieldStamps(customers, stamps);
	// One stamp per slot, deleted ones included, so field n is at index n - 1: stamps[2] is the
	// deleted field 3, stamps[4] the existing field 5.
	ASSERT_EQ(stamps.size(), 5u);
	EXPECT_EQ(stamps[2], 0u);
	EXPECT_NE(stamps[4], 0u);
	std::vector<sWORD> numbers;
	customers->GetFieldNumbers(numbers);
	// Unlike the stamps, the numbers leave the deleted slots out, so a position in this list is no
	// field number.
	EXPECT_EQ(numbers, (std::vector<sWORD>{ 1, 2, 5 }));
	// The vector still holds five stamps here; a null table has to empty it.
	GetFieldStamps(nullptr, stamps);
	EXPECT_TRUE(stamps.empty());
}

TEST_F(StructureAccess, SubtablesAndReferenceTexts)
{
	ASSERT_NE(Lines(), nullptr);
	// Field 0 means the table itself, while field 4 exists but is no subtable field.
	EXPECT_EQ(GetSubtableProxy(Invoices(), 0), Invoices());
	EXPECT_EQ(GetSubtableProxy(Invoices(), 4), nullptr);
	sWORD index = 0;
	EXPECT_EQ(GetParentTableProxy(Lines(), &index), Invoices());
	EXPECT_EQ(index, 18);
	// A main table has no parent; index must drop from 18 back to 0.
	EXPECT_EQ(GetParentTableProxy(Invoices(), &index), nullptr);
	EXPECT_EQ(index, 0);
	// The storage's proxy is linked to the one subtable proxy.
	EXPECT_EQ(GetTableProxy(3)->GetLink(), Lines());
	EXPECT_EQ(GetTableProxy(3)->MakeSubtableProxy(Invoices()), nullptr);
	EXPECT_EQ(Lines()->MakeSubtableProxy(Invoices()), nullptr);

	struct Case {
		VDBQzTableProxy* proxy;
		sWORD field;
		const char* text;
	};
	// A subtable's field is written after its parent's subtable field and an apostrophe. Field 0
	// or an unknown field leaves the last part out, and a null table leaves only the brackets.
	const Case cases[] = {
		{ Invoices(), 6, "[Invoices]Total" },
		{ Invoices(), 0, "[Invoices]" },
		{ Lines(), 2, "[Invoices]Lines'Amount" },
		{ Lines(), 0, "[Invoices]Lines" },
		{ Invoices(), 99, "[Invoices]" },
		{ nullptr, 3, "[]" },
	};
	for (auto& c : cases) {
		VString text;
		GetFieldReferenceText(c.proxy, c.field, text);
		EXPECT_EQ(text.ToUTF8(), c.text);
	}
}

TEST_F(StructureAccess, TwoSubtableFieldsGetTwoProxies)
{
	CDBQzTable* archive = fDB.Table(4);
	VString storageA("Note_A");
	VString storageB("Note_B");
	VError err = VE_OK;
	// Number 0 lets the engine choose the field number, which is why it is read back with
	// GetNumber below.
	VRefPtr<CDBQzField> a(archive->CreateField(nullptr, VString("A"), Def(DBK_SUBTABLE), 0, &err, &storageA), false);
	VRefPtr<CDBQzField> b(archive->CreateField(nullptr, VString("B"), Def(DBK_SUBTABLE), 0, &err, &storageB), false);
	ASSERT_EQ(err, VE_OK);
	// The fields were made directly in the engine, so the host is synchronised before its subtable
	// proxies are asked for.
	fDB.Host()->SyncStructure(false);
	VDBQzTableProxy* proxy = GetTableProxy(4);
	VDBQzTableProxy* subA = GetSubtableProxy(proxy, a->GetNumber());
	VDBQzTableProxy* subB = GetSubtableProxy(proxy, b->GetNumber());
	ASSERT_NE(subA, nullptr);
	ASSERT_NE(subB, nullptr);
	EXPECT_NE(subA, subB);
	EXPECT_EQ(proxy->FindSubtableFieldIndex(subB), b->GetNumber());
	VString text;
	GetFieldReferenceText(subB, 1, text);
	// The test gave Note_B no fields: field 1, "owner", came with the storage table.
	EXPECT_EQ(text.ToUTF8(), "[Archive]B'owner");
}

TEST_F(StructureAccess, FieldReferencesAndPaths)
{
	struct RefCase {
		const char* name;
		VFieldReference ref;
		VDBQzTableProxy* given;
		bool ok;
		VDBQzTableProxy* proxy;
		sWORD field;
	};
	// In the braces the second value is the field, the third the table (0 takes the given one),
	// the fourth the level and the fifth the subfield. So { 0, 18, 2, 1, 3 } goes to field 18 of
	// table 2, one level down, to subfield 3.
	const RefCase refs[] = {
		{ "plain", { 0, 6, 0, 0, 0 }, Invoices(), true, Invoices(), 6 },
		{ "other table", { 0, 2, 1, 0, 0 }, Invoices(), true, GetTableProxy(1), 2 },
		{ "subfield", { 0, 18, 2, 1, 3 }, nullptr, true, Lines(), 3 },
		{ "subfield beyond the subtable", { 0, 18, 2, 1, 4 }, nullptr, false, nullptr, 0 },
		{ "level 1 on a plain field", { 0, 6, 2, 1, 1 }, nullptr, false, nullptr, 0 },
		{ "level 2", { 0, 18, 2, 2, 1 }, nullptr, false, nullptr, 0 },
		{ "negative level", { 0, 18, 2, -1, 1 }, nullptr, false, nullptr, 0 },
	};
	for (auto& c : refs) {
		SCOPED_TRACE(c.name);
		// Neither value can be a right answer, so a refused reference passes only if it resets the
		// outputs to null and 0.
		VDBQzTableProxy* proxy = reinterpret_cast<VDBQzTableProxy*>(1);
		sWORD field = -5;
		EXPECT_EQ(ResolveFieldReference(c.ref, c.given, &proxy, &field), c.ok);
		EXPECT_EQ(proxy, c.proxy);
		EXPECT_EQ(field, c.field);
	}

	VFieldPath path;
	// The path starts from the main table even though a subtable proxy is given: table 2, field
	// 18, then one step to subfield 2. Resolving it must lead back to the same proxy and field.
	ASSERT_TRUE(MakeFieldPath(Lines(), 2, path));
	EXPECT_EQ(path.fTable, 2);
	EXPECT_EQ(path.fField, 18);
	EXPECT_EQ(path.fDepth, 1);
	EXPECT_EQ(path.fSubfields, (std::vector<sWORD>{ 2 }));
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	EXPECT_TRUE(ResolveFieldPath(path, &proxy, &field));
	EXPECT_EQ(proxy, Lines());
	EXPECT_EQ(field, 2);
	// Each bad path is a new copy of the valid one with one member changed, so the refusal can be
	// put down to that member.
	VFieldPath bad = path;
	bad.fFlag = 1;
	EXPECT_FALSE(ResolveFieldPath(bad, &proxy, &field));
	EXPECT_EQ(proxy, nullptr);
	bad = path;
	bad.fDepth = 2; // more steps than subfields
	EXPECT_FALSE(ResolveFieldPath(bad, &proxy, &field));
	bad = path;
	bad.fField = 6; // not a subtable field
	EXPECT_FALSE(ResolveFieldPath(bad, &proxy, &field));
	bad = path;
	bad.fTable = 5; // deleted table
	EXPECT_FALSE(ResolveFieldPath(bad, &proxy, &field));

	const sWORD steps[] = { 3 };
	proxy = nullptr;
	EXPECT_TRUE(ResolveSubfieldPath(2, 18, 1, steps, &proxy, &field));
	EXPECT_EQ(proxy, Lines());
	EXPECT_EQ(field, 3);
	// With table 0 the start is the table already in proxy, which makes it input as well as
	// output. It is set again before each call because a failure clears it.
	proxy = Invoices();
	EXPECT_FALSE(ResolveSubfieldPath(0, 6, 1, steps, &proxy, &field));
	EXPECT_EQ(proxy, nullptr);
	proxy = Invoices();
	// Field 18 could be entered, but one step is asked for and no array of steps is given.
	EXPECT_FALSE(ResolveSubfieldPath(0, 18, 1, nullptr, &proxy, &field));
}

TEST_F(StructureAccess, RelationsLeavingFields)
{
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	ASSERT_TRUE(GetRelatedField(Invoices(), 4, &proxy, &field));
	EXPECT_EQ(proxy, GetTableProxy(1));
	EXPECT_EQ(field, 1);
	EXPECT_TRUE(GetRelationFlagA(Invoices(), 4));
	EXPECT_FALSE(GetRelationFlagB(Invoices(), 4));
	EXPECT_TRUE(IsRelationAutoFill(Invoices(), 4));
	EXPECT_FALSE(IsRelationAutoCreate(Invoices(), 4));
	// The choice field is a property of the relation and numbers a field of the destination,
	// Customers, not of Invoices.
	EXPECT_EQ(GetRelationInteger(Invoices(), 4, PropertyKeys::choice_field), 2);
	ASSERT_TRUE(GetFieldChoiceField(Invoices(), 4, &proxy, &field));
	EXPECT_EQ(field, 2);
	// Field 6 has no relation; the outputs still hold the choice field found above and must be
	// cleared.
	EXPECT_FALSE(GetRelatedField(Invoices(), 6, &proxy, &field));
	EXPECT_EQ(proxy, nullptr);
	EXPECT_EQ(field, 0);
	EXPECT_FALSE(GetRelationFlagA(Invoices(), 6));

	// The choice field must exist in the destination table.
	VRefPtr<CDBQzRelation> relation(RetainFieldRelation(Invoices(), 4), false);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("choice_field", 3); // an empty slot of Customers
	ASSERT_EQ(relation->SetProperties(bag.Get(), nullptr), VE_OK);
	EXPECT_FALSE(GetChoiceField(relation.Get(), &proxy, &field));
	EXPECT_EQ(proxy, nullptr);
	EXPECT_FALSE(GetChoiceField(nullptr, &proxy, &field));
}

} // namespace
