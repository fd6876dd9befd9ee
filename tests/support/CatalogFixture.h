#pragma once

// The structure the engine's and the structure-access tests build: two tables with a field of
// every kind, a subtable with two fields, a relation with properties, a unique and a composite
// index, and a deleted field whose number was taken again next to two empty slots.
//
//   table 1 Customers: 1 ID (unique), 2 Full name (taken again), 5 City
//   table 2 Invoices: 1 Paid .. 16 Serial, 17 Long code, 18 Lines (subtable)
//   table 3 Invoice_Lines: 1 the owner's record, 2 Amount, 3 Label

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"

#include <gtest/gtest.h>

#include <utility>

namespace qztest {

inline DBQzFieldDefinition Def(ulmo::sLONG inKind, ulmo::sLONG inLength = 0, ulmo::uLONG inOptions = 0, ulmo::sLONG inSubKind = 0)
{
	DBQzFieldDefinition d;
	d.fKind = inKind;
	d.fLimitingLength = inLength;
	d.fOptions = inOptions;
	d.fSubKind = inSubKind;
	return d;
}

inline ulmo::VRefPtr<CDBQzTable> NewTable(CDBQzDatabase* inDB, const char* inName, ulmo::sWORD inNumber = 0)
{
	ulmo::VError err = ulmo::VE_OK;
	ulmo::VRefPtr<CDBQzTable> table(inDB->CreateTable(nullptr, ulmo::VString(inName), inNumber, &err), false);
	EXPECT_EQ(err, ulmo::VE_OK) << inName;
	return table;
}

inline ulmo::VRefPtr<CDBQzField> NewField(CDBQzTable* inTable, const char* inName, const DBQzFieldDefinition& inDef, ulmo::sWORD inNumber = 0, const char* inStorage = nullptr)
{
	ulmo::VError err = ulmo::VE_OK;
	ulmo::VString storage(inStorage ? inStorage : "");
	ulmo::VRefPtr<CDBQzField> field(inTable->CreateField(nullptr, ulmo::VString(inName), inDef, inNumber, &err, inStorage ? &storage : nullptr), false);
	EXPECT_EQ(err, ulmo::VE_OK) << inName;
	return field;
}

inline void BuildCatalogFixture(CDBQzDatabase* inDB)
{
	using namespace ulmo;
	auto customers = NewTable(inDB, "Customers");
	auto id = NewField(customers.Get(), "ID", Def(DBK_LONG, 0, DBF_UNIQUE));
	NewField(customers.Get(), "Name", Def(DBK_STRING, 80));
	auto invoices = NewTable(inDB, "Invoices");
	const std::pair<const char*, DBQzFieldDefinition> fields[] = {
		{ "Paid", Def(DBK_BOOLEAN) },
		{ "Tiny", Def(DBK_BYTE) },
		{ "Small", Def(DBK_WORD) },
		{ "Customer", Def(DBK_LONG) },
		{ "Big", Def(DBK_LONG8) },
		{ "Total", Def(DBK_REAL) },
		{ "Ratio", Def(DBK_FLOAT) },
		{ "Issued", Def(DBK_DATE) },
		{ "Delay", Def(DBK_DURATION) },
		{ "Code", Def(DBK_STRING, 255, DBF_NEVER_NULL) },
		{ "Ref", Def(DBK_STRING, 0, 0, DBK_SUBKIND_UUID) },
		{ "Photo", Def(DBK_PICTURE) },
		{ "Notes", Def(DBK_TEXT, 0, DBF_STYLED_TEXT) },
		{ "Data", Def(DBK_BLOB) },
		{ "Extra", Def(DBK_OBJECT) },
		{ "Serial", Def(DBK_LONG, 0, DBF_AUTO_SEQUENCE) },
		{ "Long code", Def(DBK_STRING, 256) },
	};
	for (auto& [name, def] : fields)
		NewField(invoices.Get(), name, def);
	NewField(invoices.Get(), "Lines", Def(DBK_SUBTABLE), 0, "Invoice_Lines");
	CDBQzTable* lines = inDB->GetTable(3);
	NewField(lines, "Amount", Def(DBK_REAL));
	NewField(lines, "Label", Def(DBK_STRING, 30));

	VError err = VE_OK;
	VRefPtr<CDBQzField> customer(invoices->RetainField(4), false);
	VRefPtr<CDBQzRelation> relation(inDB->CreateRelation(nullptr, customer.Get(), id.Get(), VString("Customer of"), true, false, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<VValueBag> relationBag(new VValueBag, false);
	relationBag->SetBool("entry_autofill", true);
	relationBag->SetLong("choice_field", 2);
	EXPECT_EQ(relation->SetProperties(relationBag.Get(), nullptr), VE_OK);
	VRefPtr<CDBQzIndex> unique(inDB->CreateIndex(nullptr, customers.Get(), { 1 }, true, VString("ID"), &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzIndex> composite(inDB->CreateIndex(nullptr, invoices.Get(), { 8, 10 }, false, VString("Issued Code"), &err), false);
	EXPECT_EQ(err, VE_OK);

	// Field 2 of Customers is deleted and its number taken by a new field; slots 3 and 4 stay
	// empty.
	VRefPtr<CDBQzField> name(customers->RetainField(2), false);
	EXPECT_EQ(customers->DeleteField(nullptr, name.Get()), VE_OK);
	NewField(customers.Get(), "Full name", Def(DBK_TEXT), 2);
	NewField(customers.Get(), "City", Def(DBK_STRING, 40), 5);
}

} // namespace qztest
