/*
 * Builds or opens a structure through the engine, puts a host database over it and prints what the
 * structure-access layer answers as text that tests can compare. Create and Open both hand the
 * engine database to Attach, which builds the table proxies and then registers the host globally.
 * The dump functions and SetFixtureTitles take no database: they work on the registered host, so
 * they belong between a successful Create or Open and the Close. SetFixtureTitles has to run
 * before DumpShownNames for the titles to appear in its text.
 */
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

HostDatabase::~HostDatabase()
{
	Close();
}

// Unregisters the host only when it is this object's own, so another one registered since stays in
// place. The global pointer is cleared before the host is destroyed, or it would dangle, and the
// host goes before the engine database it was built over. A second call finds both members empty
// and does no harm.
void HostDatabase::Close()
{
	if (VQzDatabase::GetHostDatabase() == fHost.get())
		VQzDatabase::SetHostDatabase(nullptr);
	fHost.reset();
	fEngine = nullptr;
}

// The host is registered only once its proxies are built, so a failure leaves the global pointer
// as it was. The half-built host and the engine database stay owned here until Close.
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
	// The fixture is built before Attach so that the proxies are made over the finished tables and
	// fields.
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

// A table number without a table gives an empty pointer instead of a call through null. The engine
// must be open, as Table goes straight through it.
VRefPtr<CDBQzField> HostDatabase::Field(sWORD inTable, sWORD inField) const
{
	CDBQzTable* table = Table(inTable);
	return VRefPtr<CDBQzField>(table ? table->RetainField(inField) : nullptr, false);
}

namespace {

using qztest::NewField;
using qztest::NewTable;

// The filler is a plain function pointer, so only lambdas without captures can be passed. A
// refused property fails the running test but lets the fixture go on.
void SetProperties(CDBQzField* inField, void (*inFill)(VValueBag&))
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	inFill(*bag);
	EXPECT_EQ(inField->SetProperties(bag.Get(), nullptr), VE_OK);
}

} // namespace

// Tables and fields are fetched by number, so this relies on the numbering of BuildCatalogFixture.
// Archive and Gone are created after its tables, in this order, to become tables 4 and 5.
void BuildFixture(CDBQzDatabase* inDB)
{
	qztest::BuildCatalogFixture(inDB);
	VRefPtr<CDBQzTable> customers(inDB->RetainTable(1), false);
	VRefPtr<CDBQzTable> invoices(inDB->RetainTable(2), false);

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

	// Triggers of a table.
	VRefPtr<VValueBag> triggers(new VValueBag, false);
	// Only two triggers are set, so the row of five trigger flags in DumpStructure has both set
	// and unset ones to tell apart.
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

// Writes one line per field number from 1, missing fields included, and calls itself for a
// subtable with two more spaces of indent. Optional parts such as choices, tip or comment appear
// only when their getter returns true, so their absence is also an answer.
void DumpFields(std::ostringstream& out, VDBQzTableProxy* proxy, const std::string& indent)
{
	VString text;
	for (sWORD f = 1; f <= CountFields(proxy); ++f) {
		if (IsFieldMissing(proxy, f)) {
			// Starting from 99 shows whether the call writes a length for a missing field: "len
			// 99" means it left the variable alone.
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
		// The two index answers are printed without a space between them, so "indexed 10" means
		// that IsFieldIndexed said yes and HasFieldIndex said no.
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
		// The line is ended before the recursion so that the subtable's fields follow their parent
		// field on lines of their own.
		out << "\n";
		if (IsSubtableField(proxy, f))
			DumpFields(out, GetSubtableProxy(proxy, f), indent + "  ");
	}
}

} // namespace

std::string DumpStructure()
{
	std::ostringstream out;
	VString text;
	// The slot count comes from CountTables and the lines below from the iterator, so a table the
	// iterator passes over shows as a difference between the two.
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
	// The false here selects the structure that DumpShownNames later reads with kind 0. A host
	// must already be registered, as the pointer is used unchecked.
	VVirtualStructure* shown = VQzDatabase::GetHostDatabase()->GetVirtualStructure(false);
	VDBQzTableProxy* invoices = GetTableProxy(2);
	// The fields are listed as 6, 4, 18, out of number order, so a dump can tell the order of the
	// titles from that of the fields.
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
			// Unlike DumpFields, this goes down a single level: a subtable inside a subtable would
			// be named but not opened.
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
	// The three lookups try a table by its title, the same table by its structure name, and a
	// field by its title in another letter case, as "client" is searched where the title is
	// "Client".
	out << "find Bills " << FindVirtualTableNumber(VString("Bills"), 0) << " Invoices " << FindVirtualTableNumber(VString("Invoices"), 0) << " Client " << FindVirtualFieldNumber(GetTableProxy(2), VString("client"), 0) << "\n";
	return out.str();
}

} // namespace accesstest
