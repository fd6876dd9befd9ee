// qzdata create: a structure and its data file from a JSON description (docs/qzdata.md).

#include "QzData.h"

#include "platform/engine/CDBQzManager.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace ulmo;
using Json = nlohmann::ordered_json;

namespace qzdata {

namespace {

// Refuses members the description does not know, so that a misspelt one is not ignored.
void CheckMembers(const Json& inObject, const std::set<std::string>& inKnown, const std::string& inWhere)
{
	// Callers rely on this test coming first: value() and items() are then used on an object,
	// where Json::value throws an exception of its own on anything else.
	if (!inObject.is_object())
		throw Failure(inWhere + ": an object is expected");
	for (auto& member : inObject.items())
		if (!inKnown.count(member.key()))
			throw Failure(inWhere + ": unknown member \"" + member.key() + "\"");
}

// An absent name and a name that is not a string give the same Failure. inWhere goes into its
// text, so that the user can tell which part of the description is meant.
std::string GetName(const Json& inObject, const std::string& inWhere)
{
	auto found = inObject.find("name");
	if (found == inObject.end() || !found->is_string())
		throw Failure(inWhere + ": \"name\" is missing");
	return found->get<std::string>();
}

// Reads an optional switch without ever failing: an absent member and one that is not a JSON
// boolean both count as false, so "unique": 1 leaves the switch off.
bool GetFlag(const Json& inObject, const char* inName)
{
	auto found = inObject.find(inName);
	return found != inObject.end() && found->is_boolean() && found->get<bool>();
}

// Turns a parsed description into calls on the open database. The database is borrowed: the caller
// keeps it alive and closes it. Any step that fails throws Failure at once, and undoing the steps
// before it is left to the caller.
class Builder {
public:
	explicit Builder(CDBQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}

	// Tables come first because indexes and relations look up their tables and fields by name, and
	// a name not made yet is a Failure. Tables are made in the order of the description, so a
	// relation may join tables in either order. An absent list counts as empty.
	void Build(const Json& inSpec)
	{
		CheckMembers(inSpec, { "tables", "indexes", "relations" }, "description");
		for (auto& table : inSpec.value("tables", Json::array()))
			AddTable(table);
		for (auto& index : inSpec.value("indexes", Json::array()))
			AddIndex(index);
		for (auto& relation : inSpec.value("relations", Json::array()))
			AddRelation(relation);
	}

private:
	void AddTable(const Json& inTable)
	{
		CheckMembers(inTable, { "name", "fields", "deleted" }, "table");
		VError err = VE_OK;
		// A deleted entry needs no name, and one that is given is not read. With two tables made
		// so far the slot is called Deleted_3; the table is created and dropped at once, so that
		// the tables after it get the numbers that follow.
		if (GetFlag(inTable, "deleted")) {
			// A slot whose table was deleted: its number stays taken.
			VString name("Deleted_" + std::to_string(fDatabase->CountTables() + 1));
			VRefPtr<CDBQzTable> table(fDatabase->CreateTable(nullptr, name, 0, &err), false);
			Check(err, "cannot make a deleted table slot");
			Check(fDatabase->DeleteTable(nullptr, table.Get()), "cannot delete a table");
			return;
		}
		std::string name = GetName(inTable, "table");
		VRefPtr<CDBQzTable> table(fDatabase->CreateTable(nullptr, VString(name), 0, &err), false);
		Check(err, "cannot make table " + name);
		AddFields(table.Get(), inTable.value("fields", Json::array()));
	}

	// Adds the described fields in order, so a field's place in the list decides its slot. It
	// calls itself for a subtable, whose fields go into a storage table of their own.
	void AddFields(CDBQzTable* inTable, const Json& inFields)
	{
		std::string tableName = inTable->GetName().ToUTF8();
		for (auto& spec : inFields) {
			CheckMembers(spec, { "name", "kind", "length", "unique", "indexed", "never_null", "auto_sequence", "styled", "uuid", "table", "fields", "deleted" }, "field of " + tableName);
			VError err = VE_OK;
			if (GetFlag(spec, "deleted")) {
				// Same method as for a deleted table: a field is made with the default definition
				// and deleted again. In a table with four slots it is called Deleted_5.
				VString name("Deleted_" + std::to_string(inTable->CountFieldSlots() + 1));
				VRefPtr<CDBQzField> field(inTable->CreateField(nullptr, name, DBQzFieldDefinition(), 0, &err), false);
				Check(err, "cannot make a deleted field slot in " + tableName);
				Check(inTable->DeleteField(nullptr, field.Get()), "cannot delete a field of " + tableName);
				continue;
			}
			std::string name = GetName(spec, "field of " + tableName);
			DBQzFieldDefinition definition;
			// A missing "kind" becomes an empty name, which KindFromName refuses like any unknown
			// one, so each field that is not deleted must state its kind. Without a "length", an
			// alpha field gets 80 and any other kind 0.
			definition.fKind = KindFromName(spec.value("kind", std::string()));
			definition.fLimitingLength = spec.value("length", definition.fKind == DBK_STRING ? 80 : 0);
			if (GetFlag(spec, "uuid"))
				definition.fSubKind = DBK_SUBKIND_UUID;
			// Each pair ties a member of the description to one option bit. The bits are combined
			// with |=, so a field may have several. "indexed" is not among them: it leads to a
			// separate index below.
			const std::pair<const char*, uLONG> options[] = { { "unique", DBF_UNIQUE }, { "never_null", DBF_NEVER_NULL }, { "auto_sequence", DBF_AUTO_SEQUENCE }, { "styled", DBF_STYLED_TEXT } };
			for (auto& [member, option] : options)
				if (GetFlag(spec, member))
					definition.fOptions |= option;
			bool subtable = definition.fKind == DBK_SUBTABLE;
			// Without this test a "fields" list on, say, a text field would be dropped in silence,
			// since only the subtable branch below reads it.
			if (!subtable && (spec.contains("table") || spec.contains("fields")))
				throw Failure("field " + tableName + "." + name + ": only a subtable has \"table\" and \"fields\"");
			VString storageName(spec.value("table", tableName + "_" + name));
			// For a subtable, CreateField also gets the name for the storage table. By default
			// that is the table's name, an underscore and the field's name: Lines in Invoices is
			// stored in Invoices_Lines, and a subtable Parts inside it in Invoices_Lines_Parts.
			VRefPtr<CDBQzField> field(inTable->CreateField(nullptr, VString(name), definition, 0, &err, subtable ? &storageName : nullptr), false);
			Check(err, "cannot make field " + tableName + "." + name);
			if (subtable) {
				// The storage table is there only after CreateField has succeeded, and it is
				// fetched by its name to receive the subrecord's fields.
				VRefPtr<CDBQzTable> storage(FindTable(storageName.ToUTF8()), false);
				AddFields(storage.Get(), spec.value("fields", Json::array()));
			}
			if (GetFlag(spec, "indexed")) {
				// The index needs the number of the field just made. "unique" counts twice here:
				// as an option of the field above and as a property of this index.
				VRefPtr<CDBQzIndex> index(fDatabase->CreateIndex(nullptr, inTable, { field->GetNumber() }, GetFlag(spec, "unique"), VString(tableName + "." + name), &err), false);
				Check(err, "cannot index " + tableName + "." + name);
			}
		}
	}

	void AddIndex(const Json& inIndex)
	{
		CheckMembers(inIndex, { "name", "table", "fields", "unique" }, "index");
		VRefPtr<CDBQzTable> table(FindTable(inIndex.value("table", std::string())), false);
		std::vector<sWORD> numbers;
		// The numbers keep the order in which the fields are listed. An entry that is not a string
		// is looked up as an empty name and so normally ends in FindField's Failure.
		for (auto& name : inIndex.value("fields", Json::array()))
			numbers.push_back(FindField(table.Get(), name.is_string() ? name.get<std::string>() : std::string())->GetNumber());
		VError err = VE_OK;
		std::string name = inIndex.value("name", std::string());
		VRefPtr<CDBQzIndex> index(fDatabase->CreateIndex(nullptr, table.Get(), numbers, GetFlag(inIndex, "unique"), VString(name), &err), false);
		Check(err, "cannot make index " + name);
	}

	// "Table.Field" of a relation's ends.
	VRefPtr<CDBQzField> FindEnd(const Json& inRelation, const char* inMember)
	{
		std::string path = inRelation.value(inMember, std::string());
		// The split is at the first dot: "Invoices.Client" gives table Invoices and field Client,
		// and any further dot belongs to the field's name.
		size_t dot = path.find('.');
		if (dot == std::string::npos)
			throw Failure(std::string("relation: \"") + inMember + "\" must be Table.Field");
		VRefPtr<CDBQzTable> table(FindTable(path.substr(0, dot)), false);
		return FindField(table.Get(), path.substr(dot + 1));
	}

	void AddRelation(const Json& inRelation)
	{
		CheckMembers(inRelation, { "name", "from", "to", "one_automatic", "many_automatic" }, "relation");
		VRefPtr<CDBQzField> from = FindEnd(inRelation, "from");
		VRefPtr<CDBQzField> to = FindEnd(inRelation, "to");
		VError err = VE_OK;
		std::string name = inRelation.value("name", std::string());
		VRefPtr<CDBQzRelation> relation(fDatabase->CreateRelation(nullptr, from.Get(), to.Get(), VString(name), GetFlag(inRelation, "one_automatic"), GetFlag(inRelation, "many_automatic"), &err), false);
		Check(err, "cannot make relation " + name);
	}

	// Retained.
	CDBQzTable* FindTable(const std::string& inName)
	{
		// Table numbers start at 1, and a slot may hold no table, hence the null test. A table
		// that does not match is released before the next one; the match is returned with its
		// reference, which callers take over in a VRefPtr built with false.
		for (sLONG n = 1; n <= fDatabase->CountTables(); ++n) {
			CDBQzTable* table = fDatabase->RetainTable(n);
			if (table && table->GetName().ToUTF8() == inName)
				return table;
			if (table)
				table->Release();
		}
		throw Failure("no table named \"" + inName + "\"");
	}

	// Never answers null: an unknown name throws, so callers use the result without a test. Empty
	// slots are passed over.
	VRefPtr<CDBQzField> FindField(CDBQzTable* inTable, const std::string& inName)
	{
		for (sLONG n = 1; n <= inTable->CountFieldSlots(); ++n) {
			VRefPtr<CDBQzField> field(inTable->RetainField(n), false);
			if (field && field->GetName().ToUTF8() == inName)
				return field;
		}
		throw Failure("no field named \"" + inName + "\" in " + inTable->GetName().ToUTF8());
	}

	CDBQzDatabase* fDatabase;
};

} // namespace

int CreateCommand(const std::string& inFolder, const std::string& inSpecPath)
{
	std::ifstream in(inSpecPath, std::ios::binary);
	if (!in)
		throw Failure("cannot read " + inSpecPath);
	std::stringstream text;
	text << in.rdbuf();
	// The description is read and parsed before the folder or any file is made, so text that is
	// not JSON leaves the disk as it was.
	Json spec = ParseJSON(text.str(), inSpecPath);

	std::error_code ec;
	std::filesystem::create_directories(inFolder, ec);
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* made = nullptr;
	// This stands outside the try block below: when the files cannot be created, nothing in the
	// folder is removed.
	Check(manager->CreateDatabase(StructurePath(inFolder), DataPath(inFolder), &made), "cannot create the files in " + inFolder);
	VRefPtr<CDBQzDatabase> database(made, false);
	try {
		Builder(database.Get()).Build(spec);
	} catch (const Failure&) {
		// A description that fails leaves no half-made database behind.
		database->Close();
		// The two suffixes are those of SQLite's write-ahead log and shared memory files. The
		// removal comes after Close, which still needs the files, and passes ec so that a file
		// that is not there does not throw and hide the failure being reported.
		for (const std::string& path : { StructurePath(inFolder), DataPath(inFolder) })
			for (const char* suffix : { "", "-wal", "-shm" })
				std::filesystem::remove(path + suffix, ec);
		throw;
	}
	database->Close();
	return 0;
}

} // namespace qzdata
