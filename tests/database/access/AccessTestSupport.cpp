#include "AccessTestSupport.h"

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/StructureMaintenance.h"
#include "database/access/VTableIterator.h"
#include "database/access/VVirtualStructure.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzContext.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace ulmo;

namespace accesstest {

DBQzFieldDefinition Def(sLONG inKind, sLONG inLength, uLONG inOptions, sLONG inSubKind)
{
	DBQzFieldDefinition d;
	d.fKind = inKind;
	d.fLimitingLength = inLength;
	d.fOptions = inOptions;
	d.fSubKind = inSubKind;
	return d;
}

HostDatabase::~HostDatabase()
{
	Close();
}

void HostDatabase::Close()
{
	if (VQzDatabase::GetHostDatabase() == fHost.get())
		VQzDatabase::SetHostDatabase(nullptr);
	fHost.reset();
	fEngine = nullptr;
}

bool HostDatabase::Attach()
{
	fHost = std::make_unique<VQzDatabase>(fEngine.Get());
	if (!fHost->BuildTableProxies())
		return false;
	VQzDatabase::SetHostDatabase(fHost.get());
	return true;
}

bool HostDatabase::Create(const std::string& inStructure, const std::string& inData, bool inBuildFixture)
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* db = nullptr;
	if (manager->CreateDatabase(inStructure, inData, &db) != VE_OK)
		return false;
	fEngine.Adopt(db);
	if (inBuildFixture)
		BuildFixture(db);
	return Attach();
}

bool HostDatabase::Open(const std::string& inStructure, const std::string& inData)
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* db = nullptr;
	if (manager->OpenDatabase(inStructure, inData, &db) != VE_OK)
		return false;
	fEngine.Adopt(db);
	return Attach();
}

VRefPtr<CDBQzField> HostDatabase::Field(sWORD inTable, sWORD inField) const
{
	CDBQzTable* table = Table(inTable);
	return VRefPtr<CDBQzField>(table ? table->RetainField(inField) : nullptr, false);
}

namespace {

VRefPtr<CDBQzTable> NewTable(CDBQzDatabase* inDB, const char* inName)
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(inDB->CreateTable(nullptr, VString(inName), 0, &err), false);
	EXPECT_EQ(err, VE_OK) << inName;
	return table;
}

VRefPtr<CDBQzField> NewField(CDBQzTable* inTable, const char* inName, const DBQzFieldDefinition& inDef, sWORD inNumber = 0, const char* inStorage = nullptr)
{
	VError err = VE_OK;
	VString storage(inStorage ? inStorage : "");
	VRefPtr<CDBQzField> field(inTable->CreateField(nullptr, VString(inName), inDef, inNumber, &err, inStorage ? &storage : nullptr), false);
	EXPECT_EQ(err, VE_OK) << inName;
	return field;
}

void SetProperties(CDBQzField* inField, void (*inFill)(VValueBag&))
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	inFill(*bag);
	EXPECT_EQ(inField->SetProperties(bag.Get(), nullptr), VE_OK);
}

}	// namespace

void BuildFixture(CDBQzDatabase* inDB)
{
	auto customers = NewTable(inDB, "Customers");
	auto id = NewField(customers.Get(), "ID", Def(DBK_LONG, 0, DBF_UNIQUE));
	NewField(customers.Get(), "Name", Def(DBK_STRING, 80));
	auto invoices = NewTable(inDB, "Invoices");
	const std::pair<const char*, DBQzFieldDefinition> fields[] = {
		{ "Paid", Def(DBK_BOOLEAN) }, { "Tiny", Def(DBK_BYTE) }, { "Small", Def(DBK_WORD) },
		{ "Customer", Def(DBK_LONG) }, { "Big", Def(DBK_LONG8) }, { "Total", Def(DBK_REAL) },
		{ "Ratio", Def(DBK_FLOAT) }, { "Issued", Def(DBK_DATE) }, { "Delay", Def(DBK_DURATION) },
		{ "Code", Def(DBK_STRING, 255, DBF_NEVER_NULL) }, { "Ref", Def(DBK_STRING, 0, 0, DBK_SUBKIND_UUID) },
		{ "Photo", Def(DBK_PICTURE) }, { "Notes", Def(DBK_TEXT, 0, DBF_STYLED_TEXT) },
		{ "Data", Def(DBK_BLOB) }, { "Extra", Def(DBK_OBJECT) }, { "Serial", Def(DBK_LONG, 0, DBF_AUTO_SEQUENCE) },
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
	VRefPtr<CDBQzIndex> composite(inDB->CreateIndex(nullptr, invoices.Get(), { 8, 10 }, false, VString("Issued Code"), &err), false);

	// Properties of fields.
	VRefPtr<CDBQzField> paid(invoices->RetainField(1), false);
	SetProperties(paid.Get(), [](VValueBag& b) { b.SetBool("visible", false); b.SetBool("mandatory", true); });
	VRefPtr<CDBQzField> code(invoices->RetainField(10), false);
	SetProperties(code.Get(), [](VValueBag& b) {
		b.SetLong("enumeration_id", 7);
		b.SetString("multi_line", VString("true"));
		b.SetBool("enterable", false);
		b.AddNewElement("tip")->SetCData(VString("The invoice's code"));
	});
	VRefPtr<CDBQzField> notes(invoices->RetainField(13), false);
	SetProperties(notes.Get(), [](VValueBag& b) { b.SetBool("modifiable", false); b.SetBool("entry_autofill", true); });

	// A deleted field whose number is taken again, and a skipped slot.
	VRefPtr<CDBQzField> name(customers->RetainField(2), false);
	EXPECT_EQ(customers->DeleteField(nullptr, name.Get()), VE_OK);
	NewField(customers.Get(), "Full name", Def(DBK_TEXT), 2);
	NewField(customers.Get(), "City", Def(DBK_STRING, 40), 5);

	// Triggers of a table.
	VRefPtr<VValueBag> triggers(new VValueBag, false);
	triggers->SetBool("trigger_insert", true);
	triggers->SetBool("trigger_delete", true);
	EXPECT_EQ(customers->SetProperties(triggers.Get(), nullptr), VE_OK);

	// A trashed table, and a deleted one.
	auto archive = NewTable(inDB, "Archive");
	NewField(archive.Get(), "Note", Def(DBK_TEXT));
	VRefPtr<VValueBag> trashed(new VValueBag, false);
	trashed->SetBool("trashed", true);
	EXPECT_EQ(archive->SetProperties(trashed.Get(), nullptr), VE_OK);
	auto gone = NewTable(inDB, "Gone");
	EXPECT_EQ(inDB->DeleteTable(nullptr, gone.Get()), VE_OK);
}

namespace {

void DumpFields(std::ostringstream& out, VDBQzTableProxy* proxy, const std::string& indent)
{
	VString text;
	for (sWORD f = 1; f <= CountFields(proxy); ++f) {
		if (IsFieldMissing(proxy, f)) {
			sWORD length = 99;
			out << indent << "field " << f << " missing type " << int(GetFieldTypeAndLength(proxy, f, &length, false)) << " len " << length << "\n";
			continue;
		}
		sWORD length = 0;
		int type = GetFieldTypeAndLength(proxy, f, &length, false);
		int cell = GetFieldTypeAndLength(proxy, f, nullptr, true);
		GetFieldReferenceText(proxy, f, text);
		out << indent << "field " << f << " " << text.ToUTF8() << " type " << type << " len " << length << " cell " << cell;
		out << " enterable " << IsFieldEnterable(proxy, f) << " visible " << IsFieldVisible(proxy, f) << " modifiable " << IsFieldModifiable(proxy, f) << " mandatory " << IsFieldMandatory(proxy, f);
		sLONG enumeration = 0;
		if (GetFieldEnumerationId(proxy, f, &enumeration))
			out << " choices " << enumeration;
		out << " multiline " << IsFieldMultiLine(proxy, f) << " indexed " << IsFieldIndexed(proxy, f) << HasFieldIndex(proxy, f) << " unique " << IsFieldUnique(proxy, f);
		out << " options " << IsFieldOptionA(proxy, f) << IsFieldOptionB(proxy, f) << IsFieldTextOption(proxy, f);
		char flags[8];
		std::snprintf(flags, sizeof(flags), "%04X", unsigned(GetFieldFlagsWord(proxy, f)));
		out << " flags " << flags;
		if (GetFieldTipText(proxy, f, text))
			out << " tip \"" << text.ToUTF8() << "\"";
		if (GetFieldComment(proxy, f, text))
			out << " comment \"" << text.ToUTF8() << "\"";
		VDBQzTableProxy* related = nullptr;
		sWORD relatedField = 0;
		if (GetRelatedField(proxy, f, &related, &relatedField)) {
			GetFieldReferenceText(related, relatedField, text);
			out << " -> " << text.ToUTF8() << " auto " << GetRelationFlagA(proxy, f) << GetRelationFlagB(proxy, f) << " fill " << IsRelationAutoFill(proxy, f) << " create " << IsRelationAutoCreate(proxy, f) << " wild " << IsRelationWildcardChoice(proxy, f);
			VDBQzTableProxy* choiceProxy = nullptr;
			sWORD choice = 0;
			if (GetFieldChoiceField(proxy, f, &choiceProxy, &choice)) {
				GetFieldReferenceText(choiceProxy, choice, text);
				out << " choice " << text.ToUTF8();
			}
		}
		out << "\n";
		if (IsSubtableField(proxy, f))
			DumpFields(out, GetSubtableProxy(proxy, f), indent + "  ");
	}
}

}	// namespace

std::string DumpStructure()
{
	std::ostringstream out;
	VString text;
	out << "slots " << CountTables() << "\n";
	for (VTableIterator it; !it.IsAtEnd(); it.Next()) {
		VDBQzTableProxy* proxy = it.GetTableProxy();
		GetTableReferenceText(proxy, text);
		out << "table " << it.GetTableNumber() << " " << text.ToUTF8() << " regular " << IsRegularTable(proxy) << " storage " << IsSubtableStorage(proxy);
		out << " shown " << IsTableShown(proxy, false) << IsTableShown(proxy, true) << " first visible " << GetFirstVisibleField(proxy) << " fields " << CountFields(proxy);
		out << " triggers " << proxy->HasTriggerFlag(1) << proxy->HasTriggerFlag(2) << proxy->HasTriggerFlag(3) << proxy->HasTriggerFlag(4) << proxy->HasTriggerFlag(5);
		if (GetTableComment(proxy, text))
			out << " comment \"" << text.ToUTF8() << "\"";
		out << "\n";
		DumpFields(out, proxy, "  ");
	}
	return out.str();
}

void SetFixtureTitles()
{
	VVirtualStructure* shown = VQzDatabase::GetHostDatabase()->GetVirtualStructure(false);
	VDBQzTableProxy* invoices = GetTableProxy(2);
	VRefPtr<VectorOfStVirtualField> titles(new VectorOfStVirtualField({ { VString("Amount due"), 6 }, { VString("Client"), 4 }, { VString("Items"), 18 } }), false);
	shown->SetFieldTitles(invoices, titles.Get());
	shown->SetTableTitles({ { VString("Bills"), invoices }, { VString(), GetTableProxy(1) } });
}

std::string DumpShownNames()
{
	std::ostringstream out;
	std::vector<sWORD> tables;
	GetVirtualTableNumbers(tables, true);
	VString text;
	for (sWORD t : tables) {
		VDBQzTableProxy* proxy = GetTableProxy(t);
		GetVirtualTableReferenceText(proxy, text, 0);
		out << "shown table " << t << " " << text.ToUTF8() << "\n";
		std::vector<sWORD> fields;
		GetVirtualFieldNumbers(proxy, fields, true);
		for (sWORD f : fields) {
			GetVirtualFieldReferenceText(proxy, f, text, 0);
			out << "  shown field " << f << " " << text.ToUTF8() << "\n";
			if (IsSubtableField(proxy, f)) {
				VDBQzTableProxy* sub = GetSubtableProxy(proxy, f);
				std::vector<sWORD> subfields;
				GetVirtualFieldNumbers(sub, subfields, true);
				for (sWORD g : subfields) {
					GetVirtualFieldReferenceText(sub, g, text, 0);
					out << "    shown field " << g << " " << text.ToUTF8() << "\n";
				}
			}
		}
	}
	// Code sees the structure's own names: its titles were not set.
	GetVirtualFieldReferenceText(GetTableProxy(2), 6, text, 1);
	out << "code " << text.ToUTF8() << "\n";
	out << "find Bills " << FindVirtualTableNumber(VString("Bills"), 0) << " Invoices " << FindVirtualTableNumber(VString("Invoices"), 0) << " Client " << FindVirtualFieldNumber(GetTableProxy(2), VString("client"), 0) << "\n";
	return out.str();
}

}	// namespace accesstest
