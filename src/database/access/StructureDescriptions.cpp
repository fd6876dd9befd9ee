/*
 * Rewrites structure bags in place, between the form exchanged as XML and the form the engine
 * builds from. Going out, the engine's indexes are noted on the fields they cover, index fields
 * take their nested form, and the bag is pruned, sorted and dumped as text. Coming in, the index
 * form is turned back, table numbers already taken are replaced, and the proxies are synchronized
 * once the elements exist. Pruning reads the nested index form, so that conversion has to come
 * before the text is made.
 */
#include "database/access/StructureDescriptions.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzTable.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

VString UUIDText(const VUUID& inUUID)
{
	VString text;
	inUUID.GetString(text);
	return text;
}

const std::vector<VValueBag::StBagElementsOrdering>& StructureExportOrdering()
{
	// Each entry pairs an element name with the order of its children. The list is built on the
	// first call and lives until the program ends, so the returned reference stays valid.
	static const std::vector<VValueBag::StBagElementsOrdering> ordering = {
		{ "base", { "table", "relation", "index", "base_extra" } },
		{ "base_extra", { "temp_folder", "journal_file", "editor_base_info" } },
		{ "editor_base_info", { "color" } },
		{ "schema", {} },
		{ "table", { "field", "table_extra" } },
		{ "table_extra", { "comment", "editor_table_info" } },
		{ "editor_table_info", { "color", "coordinates" } },
		{ "field", { "index_ref", "field_extra" } },
		{ "field_extra", { "qt_spatial_settings", "tip", "comment", "editor_field_info" } },
		{ "editor_field_info", { "color" } },
		{ "relation", { "related_field", "relation_extra" } },
		{ "related_field", { "field_ref" } },
	};
	return ordering;
}

bool IsDeletedTableName(const VString& inName)
{
	// Characters count from 1: "(Old)" has its parentheses at 1 and at 5, its length. The length
	// test keeps an empty name from being read at positions 1 and 0.
	return inName.GetLength() >= 2 && inName.GetUniChar(1) == '(' && inName.GetUniChar(inName.GetLength()) == ')';
}

// Deleted tables ("(name)") and the indexes whose first field belongs to one of them go.
void RemoveDeletedTables(VValueBag& ioStructure)
{
	std::set<std::string> deleted;
	// Runs from the last table down, since removing one shifts the numbers of those after it.
	for (VIndex t = ioStructure.GetElementsCount("table"); t >= 1; --t) {
		VString name = ioStructure.GetNthElement("table", t)->GetStringOrDefault("name", VString());
		if (IsDeletedTableName(name)) {
			deleted.insert(name.ToUTF8());
			(void)ioStructure.RemoveNthElement("table", t);
		}
	}
	for (VIndex i = ioStructure.GetElementsCount("index"); i >= 1 && !deleted.empty(); --i) {
		// An index with no field reference, or whose first one names no table, is kept.
		const VValueBag* ref = ioStructure.GetNthElement("index", i)->GetNthElement("field_ref", 1);
		const VValueBag* table = ref ? ref->GetNthElement("table_ref", 1) : nullptr;
		if (table && deleted.count(table->GetStringOrDefault("name", VString()).ToUTF8()) != 0)
			(void)ioStructure.RemoveNthElement("index", i);
	}
}

} // namespace

VString MakeStructureDescriptionText(VValueBag& ioStructure, const VString& inDTDHost)
{
	// The caller's own bag is pruned and sorted, not a copy.
	RemoveDeletedTables(ioStructure);
	ioStructure.SortElements("base", StructureExportOrdering());
	VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE base SYSTEM \"http://");
	text.AppendString(inDTDHost);
	text.AppendString(VString("/dtd/2007/base.dtd\" >"));
	ioStructure.DumpXML(text, VString("base"), false);
	return text;
}

void CompleteStructureIndexRefs(const CDBQzDatabase& inBase, VValueBag& ioStructure)
{
	// Field UUID -> the UUIDs of the indexes that cover it, in index order.
	std::map<std::string, std::vector<VString>> covering;
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	inBase.GetIndexes(indexes);
	for (const auto& index : indexes) {
		// False hands the already retained reference to the pointer, which does not retain it
		// again.
		VRefPtr<CDBQzTable> table(inBase.RetainTable(index->GetTableNumber()), false);
		if (!table)
			continue;
		for (sWORD number : index->GetFieldNumbers()) {
			VRefPtr<CDBQzField> field(table->RetainField(number), false);
			if (field)
				covering[UUIDText(field->GetUUID()).ToUTF8()].push_back(UUIDText(index->GetUUID()));
		}
	}
	for (VIndex t = 1; t <= ioStructure.GetElementsCount("table"); ++t) {
		VValueBag* table = ioStructure.GetNthElement("table", t);
		for (VIndex f = 1; f <= table->GetElementsCount("field"); ++f) {
			VValueBag* field = table->GetNthElement("field", f);
			VString uuid;
			if (!field->GetString("uuid", uuid))
				continue;
			auto found = covering.find(uuid.ToUTF8());
			if (found == covering.end())
				continue;
			// Elements are appended without looking for earlier ones, so a second run on the same
			// bag would list each index twice.
			for (const VString& indexUUID : found->second)
				field->AddNewElement("index_ref")->SetString("uuid", indexUUID);
		}
	}
}

void WriteIndexFieldRefs(VValueBag& ioStructure)
{
	for (VIndex i = 1; i <= ioStructure.GetElementsCount("index"); ++i) {
		VValueBag* index = ioStructure.GetNthElement("index", i);
		VString table = index->GetStringOrDefault("table", VString());
		std::vector<VString> fields;
		for (VIndex f = 1; f <= index->GetElementsCount("field"); ++f)
			fields.push_back(index->GetNthElement("field", f)->GetStringOrDefault("name", VString()));
		// The names were copied out above because their elements are removed here. An index on
		// Orders with fields Id and Date ends with two references, Id and Date, each holding its
		// own table reference to Orders.
		index->RemoveElements("field");
		index->RemoveAttribute("table");
		for (const VString& name : fields) {
			VValueBag* ref = index->AddNewElement("field_ref");
			ref->SetString("name", name);
			ref->AddNewElement("table_ref")->SetString("name", table);
		}
	}
}

void ReadIndexFieldRefs(VValueBag& ioStructure)
{
	for (VIndex t = 1; t <= ioStructure.GetElementsCount("table"); ++t) {
		VValueBag* table = ioStructure.GetNthElement("table", t);
		for (VIndex f = 1; f <= table->GetElementsCount("field"); ++f)
			table->GetNthElement("field", f)->RemoveElements("index_ref");
	}
	for (VIndex i = 1; i <= ioStructure.GetElementsCount("index"); ++i) {
		VValueBag* index = ioStructure.GetNthElement("index", i);
		// Without references there is nothing to convert: the index keeps its table and field
		// elements as they are.
		if (index->GetElementsCount("field_ref") == 0)
			continue;
		std::vector<VString> fields;
		VString table;
		for (VIndex f = 1; f <= index->GetElementsCount("field_ref"); ++f) {
			const VValueBag* ref = index->GetNthElement("field_ref", f);
			fields.push_back(ref->GetStringOrDefault("name", VString()));
			const VValueBag* tableRef = ref->GetNthElement("table_ref", 1);
			if (f == 1 && tableRef)
				table = tableRef->GetStringOrDefault("name", VString());
		}
		index->RemoveElements("field_ref");
		index->RemoveElements("field");
		index->SetString("table", table);
		for (const VString& name : fields)
			index->AddNewElement("field")->SetString("name", name);
	}
}

void GiveTablesFreeNumbers(const CDBQzDatabase& inBase, VValueBag& ioStructure)
{
	// Starts from the engine's slot count and rises to the largest id in the description, so a new
	// number meets neither. With 5 slots all in use and ids 2 and 7, highest is 7: table 2 becomes
	// 8 and table 7 keeps its number.
	sLONG highest = inBase.CountTables();
	for (VIndex t = 1; t <= ioStructure.GetElementsCount("table"); ++t)
		highest = std::max(highest, ioStructure.GetNthElement("table", t)->GetLongOrDefault("id", 0));
	for (VIndex t = 1; t <= ioStructure.GetElementsCount("table"); ++t) {
		VValueBag* table = ioStructure.GetNthElement("table", t);
		const sLONG number = table->GetLongOrDefault("id", 0);
		if (number >= 1 && number <= inBase.CountTables() && inBase.GetTable(number))
			table->SetLong("id", ++highest);
	}
}

void CheckForStructureUpdate(VQzDatabase* inDatabase)
{
	if (inDatabase)
		(void)inDatabase->SyncStructure(true);
}
