#pragma once

// Temporary folders, the sqlite3 command-line tool and catalog dumps for the engine's tests.

#include "support/CatalogFixture.h"
#include "support/TempFolder.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace enginetest {

using qztest::RunSQLite3;

class TempFolder : public qztest::TempFolder {
public:
	TempFolder()
		: qztest::TempFolder("qz-engine")
	{}
};

using qztest::Def;

// A new database in a temporary folder: structure "s", data "d".
class NewDatabaseTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), ulmo::VE_OK);
		fDB.Adopt(raw);
	}

	TempFolder fFolder;
	ulmo::VRefPtr<CDBQzManager> fManager;
	ulmo::VRefPtr<CDBQzDatabase> fDB;
};

inline std::string Hex(const ulmo::VUUID& inUUID)
{
	ulmo::VString text;
	inUUID.GetString(text);
	return text.ToUTF8();
}

// Every table, field, index and relation in a stable text form.
inline std::string DumpCatalog(CDBQzDatabase* inDB)
{
	using namespace ulmo;
	std::ostringstream out;
	for (sLONG t = 1; t <= inDB->CountTables(); ++t) {
		CDBQzTable* table = inDB->GetTable(t);
		if (!table) {
			out << "table " << t << " -\n";
			continue;
		}
		out << "table " << t << " " << table->GetName().ToUTF8() << " " << Hex(table->GetUUID()) << " special " << table->GetSpecialKind() << " stamp " << table->GetStructureStamp() << "\n";
		std::vector<uBYTE> properties;
		table->GetPropertiesData(properties);
		if (!properties.empty())
			out << "  properties " << properties.size() << "\n";
		for (sLONG f = 1; f <= table->CountFieldSlots(); ++f) {
			VRefPtr<CDBQzField> field(table->RetainField(f), false);
			if (!field) {
				out << "  field " << f << " -\n";
				continue;
			}
			out << "  field " << f << " " << field->GetName().ToUTF8() << " kind " << field->GetKind() << "/" << field->GetSubKind() << " len " << field->GetLimitingLength() << " opt " << field->GetOptions() << " stamp " << field->GetStamp() << " indexed " << field->IsIndexed() << " " << Hex(field->GetUUID()) << "\n";
			field->GetPropertiesData(properties);
			if (!properties.empty())
				out << "    properties " << properties.size() << "\n";
		}
	}
	std::vector<VRefPtr<CDBQzRelation>> relations;
	inDB->GetRelations(relations);
	for (auto& r : relations) {
		VString name;
		r->GetName(name);
		out << "relation " << name.ToUTF8() << " kind " << r->GetKind() << " " << r->GetStartField()->GetTable()->GetNumber() << "." << r->GetStartField()->GetNumber() << " -> " << r->GetEndField()->GetTable()->GetNumber() << "." << r->GetEndField()->GetNumber() << " auto " << r->IsOneAutomatic() << r->IsManyAutomatic() << "\n";
	}
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	inDB->GetIndexes(indexes);
	for (auto& i : indexes) {
		out << "index " << i->GetNumber() << " table " << i->GetTableNumber() << " unique " << i->IsUnique() << (i->IsKeyword() ? " keywords" : "") << " fields";
		for (auto f : i->GetFieldNumbers())
			out << " " << f;
		out << "\n";
	}
	return out.str();
}

} // namespace enginetest

namespace enginetest {

// A small database: two tables with a relation and an index, and a subtable.
//   1 Customers: 1 ID (unique, indexed), 2 Name
//   2 Invoices: 1 Customer (-> Customers.ID), 2 Lines (subtable, storage 3 Lines: 1 owner, 2 Amount)
inline void BuildSample(CDBQzDatabase* inDB)
{
	using namespace ulmo;
	VError err = VE_OK;
	VRefPtr<CDBQzTable> customers(inDB->CreateTable(nullptr, VString("Customers"), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> id(customers->CreateField(nullptr, VString("ID"), Def(DBK_LONG, 0, DBF_UNIQUE), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> name(customers->CreateField(nullptr, VString("Name"), Def(DBK_STRING, 80), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzTable> invoices(inDB->CreateTable(nullptr, VString("Invoices"), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> customer(invoices->CreateField(nullptr, VString("Customer"), Def(DBK_LONG), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	VString storageName("Lines");
	VRefPtr<CDBQzField> lines(invoices->CreateField(nullptr, VString("Lines"), Def(DBK_SUBTABLE), 0, &err, &storageName), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzTable> storage(inDB->RetainTable(3), false);
	VRefPtr<CDBQzField> amount(storage->CreateField(nullptr, VString("Amount"), Def(DBK_REAL), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzRelation> relation(inDB->CreateRelation(nullptr, customer.Get(), id.Get(), VString("Customer of"), true, false, &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzIndex> index(inDB->CreateIndex(nullptr, customers.Get(), { 1 }, true, VString("ID"), &err), false);
	EXPECT_EQ(err, VE_OK);
}

// A structure "s" of one table, 1 People: 1 Number, 2 Name, whose data file "d" holds
// inCount records written straight into it (the names in a scrambled order).
inline void MakePeopleDatabase(CDBQzManager* inManager, const TempFolder& inFolder, int inCount)
{
	using namespace ulmo;
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(inManager->CreateDatabase(inFolder.Path("s"), inFolder.Path("d"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> db(raw, false);
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(db->CreateTable(nullptr, VString("People"), 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> number(table->CreateField(nullptr, VString("Number"), Def(DBK_LONG), 0, &err), false);
	VRefPtr<CDBQzField> name(table->CreateField(nullptr, VString("Name"), Def(DBK_STRING, 40), 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	db->Close();
	db = nullptr;
	const std::string count = std::to_string(inCount);
	RunSQLite3(inFolder.Path("d"), "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" + count + ") INSERT INTO t1(f1, f2) SELECT x, 'name ' || (x * 7919 % " + count + ") FROM c;");
	ASSERT_EQ(RunSQLite3(inFolder.Path("d"), "SELECT count(*) FROM t1;"), count + "\n");
}

} // namespace enginetest
