// Structure definitions: the bag that makes a structure's catalog and the same bag read back
// from one. Element and attribute names are those of docs/structure-xml.md.

#include "platform/engine/CDBQzDatabase.h"

#include "platform/base/VValueBag.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include <map>
#include <set>

using namespace ulmo;

namespace {

struct KindName {
	sLONG fKind;
	const char* fName;
};

// KindFromName and NameOfKind both search this table, so a kind written into a definition reads
// back as the same kind. DBK_SUBTABLE has no row here, which is why subtable fields are recognised
// and written by functions of their own.
constexpr KindName kKindNames[] = {
	{ DBK_BOOLEAN, "boolean" },
	{ DBK_BYTE, "byte" },
	{ DBK_WORD, "integer" },
	{ DBK_LONG, "long" },
	{ DBK_LONG8, "long8" },
	{ DBK_REAL, "real" },
	{ DBK_FLOAT, "float" },
	{ DBK_DATE, "date" },
	{ DBK_DURATION, "time" },
	{ DBK_STRING, "alpha" },
	{ DBK_TEXT, "text" },
	{ DBK_PICTURE, "picture" },
	{ DBK_BLOB, "blob" },
	{ DBK_OBJECT, "object" },
};

// Field options and the attribute that sets each.
struct OptionName {
	uLONG fOption;
	const char* fName;
};

// An option is written when it is set and read with a default of false, so a missing attribute
// means that the option is off.
constexpr OptionName kOptionNames[] = {
	{ DBF_UNIQUE, "unique" },
	{ DBF_NEVER_NULL, "never_null" },
	{ DBF_AUTO_SEQUENCE, "auto_sequence" },
	{ DBF_STYLED_TEXT, "styled" },
};

sLONG KindFromName(const VString& inName)
{
	std::string name = inName.ToUTF8();
	for (const KindName& entry : kKindNames)
		if (name == entry.fName)
			return entry.fKind;
	// ReadFieldDefinition takes 0 as a refusal. The comparison is exact: "Long" is not "long".
	return 0;
}

const char* NameOfKind(sLONG inKind)
{
	for (const KindName& entry : kKindNames)
		if (inKind == entry.fKind)
			return entry.fName;
	return nullptr;
}

VString Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

std::string NameOf(const VValueBag* inBag)
{
	return inBag->GetStringOrDefault("name", VString()).ToUTF8();
}

// A "Table.Field" reference: the table's name ends at the last dot, as field names may not
// hold one but table names may.
bool SplitReference(const std::string& inReference, std::string& outTable, std::string& outField)
{
	// "A.B.Name" gives the table "A.B" and the field "Name". A text without a dot, ".Name" and
	// "Table." are refused, so neither part comes out empty.
	size_t dot = inReference.rfind('.');
	if (dot == std::string::npos || dot == 0 || dot + 1 == inReference.size())
		return false;
	outTable = inReference.substr(0, dot);
	outField = inReference.substr(dot + 1);
	return true;
}

// Reads "id" when there is one, else gives the next number after the highest so far.
VError TakeNumber(VValueBag* ioBag, std::set<sLONG>& ioTaken, sLONG& ioHighest, sLONG& outNumber)
{
	outNumber = 0;
	if (ioBag->AttributeExists("id")) {
		VString text;
		ioBag->GetString("id", text);
		std::string digits = text.ToUTF8();
		// Digits alone, and five at most, keep std::stoi from meeting a sign, a blank or an
		// overflow: 99999 is the highest it can return. "0" gets through here and is stopped by
		// the range check below.
		if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
			return VE_DBQZ_INVALID_NUMBER;
		outNumber = std::stoi(digits);
	} else
		outNumber = ioHighest + 1;
	if (outNumber < 1 || outNumber > kMaxObjectNumber)
		return VE_DBQZ_INVALID_NUMBER;
	// Objects take their numbers in the order they are met. No id, then id 5, then no id gives 1,
	// 5 and 6. An id of 3 may still follow, as nothing has taken it, but an id of 1 is in use by
	// then.
	if (!ioTaken.insert(outNumber).second)
		return VE_DBQZ_NUMBER_IN_USE;
	ioHighest = std::max(ioHighest, outNumber);
	// Written back so that CreateElements, given the same bag, makes the object under the number
	// checked here.
	ioBag->SetLong("id", outNumber);
	return VE_OK;
}

// The object's UUID (the null UUID when it names none); false for a text that is no UUID or
// that another object of the definition has already.
bool ReadUUID(const VValueBag* inBag, std::set<VUUID>& ioSeen, VUUID& outUUID)
{
	outUUID = VUUID();
	VString text;
	if (!inBag->GetString("uuid", text))
		return true;
	bool valid = false;
	outUUID.FromString(text, &valid);
	// Only a valid UUID that is not null enters ioSeen. A missing attribute has returned true
	// above without touching the set, so several objects may go without a UUID while no two may
	// share one.
	return valid && !outUUID.IsNullUUID() && ioSeen.insert(outUUID).second;
}

void WriteUUID(VValueBag* ioBag, const VUUID& inUUID)
{
	VString text;
	inUUID.GetString(text);
	ioBag->SetString("uuid", text);
}

// Starts from a blank definition and fills in defaults: a field without a kind is a long, and an
// alpha without a limiting_length gets 80. A length of 0 or 256 is refused. limiting_length and
// uuid_text are looked at for alpha alone; on another kind they are ignored.
bool ReadFieldDefinition(const VValueBag* inField, DBQzFieldDefinition& outDefinition)
{
	outDefinition = DBQzFieldDefinition();
	outDefinition.fKind = KindFromName(inField->GetStringOrDefault("kind", Text("long")));
	if (outDefinition.fKind == 0)
		return false;
	if (outDefinition.fKind == DBK_STRING) {
		outDefinition.fLimitingLength = inField->GetLongOrDefault("limiting_length", 80);
		if (outDefinition.fLimitingLength < 1 || outDefinition.fLimitingLength > 255)
			return false;
		if (inField->GetBoolOrDefault("uuid_text", false))
			outDefinition.fSubKind = DBK_SUBKIND_UUID;
	}
	for (const OptionName& option : kOptionNames)
		if (inField->GetBoolOrDefault(option.fName, false))
			outDefinition.fOptions |= option.fOption;
	return true;
}

// A subtable field: kind "subtable", its storage table's name in "table" and its own fields
// (of the plain kinds) as "field" children.
bool IsSubtableFieldBag(const VValueBag* inField)
{
	// The default is the empty text, so a field without a kind is no subtable and goes on to
	// ReadFieldDefinition, which makes it a long.
	return inField->GetStringOrDefault("kind", VString()).ToUTF8() == "subtable";
}

// The subtable's checks of a definition: a storage name and at least one subfield, each of a
// plain kind, no two of one name; the empty text when it is sound, else what is wrong.
std::string CheckSubtableFieldBag(const VValueBag* inField)
{
	VString storage = inField->GetStringOrDefault("table", VString());
	if (storage.IsEmpty() || CDBQzDatabase::CheckTableNameSyntax(storage) != VE_OK)
		return "a subtable needs the name of its storage table";
	if (inField->GetElementsCount("field") == 0)
		return "a subtable needs fields";
	std::set<std::string> names;
	for (VIndex f = 1; f <= inField->GetElementsCount("field"); ++f) {
		const VValueBag* sub = inField->GetNthElement("field", f);
		std::string name = sub->GetStringOrDefault("name", VString()).ToUTF8();
		DBQzFieldDefinition definition;
		if (CDBQzDatabase::CheckFieldNameSyntax(Text(name)) != VE_OK || !names.insert(name).second)
			return "subfield " + std::to_string(f) + " has no name of its own";
		// Subtables do not nest: a subfield of that kind is refused like an unknown one. The
		// definition read here is dropped, and CreateSubtableOfDefinition reads it again when it
		// makes the subfield.
		if (IsSubtableFieldBag(sub) || !ReadFieldDefinition(sub, definition))
			return "subfield " + std::to_string(f) + " (\"" + name + "\") has an unknown kind";
	}
	return std::string();
}

// A subtable field's element: its storage table's name and its fields (the owner left out).
bool WriteSubtableDefinition(const CDBQzField* inField, VValueBag* ioBag)
{
	VRefPtr<CDBQzRelation> relation(inField->RetainSubtableRelation(), false);
	CDBQzField* owner = relation ? relation->GetStartField() : nullptr;
	CDBQzTable* storage = owner ? owner->GetTable() : nullptr;
	if (!storage)
		return false;
	ioBag->SetString("name", inField->GetName());
	ioBag->SetLong("id", inField->GetNumber());
	WriteUUID(ioBag, inField->GetUUID());
	ioBag->SetString("kind", Text("subtable"));
	ioBag->SetString("table", storage->GetName());
	// Slots may be empty, and the owner's is passed over because creating the subtable field
	// brings the owner with it. The other subfields keep their numbers, so the ids written can
	// start at 2 or have gaps.
	for (sLONG f = 1; f <= storage->CountFieldSlots(); ++f) {
		VRefPtr<CDBQzField> sub(storage->RetainField(f), false);
		if (!sub || sub.Get() == owner)
			continue;
		const char* kind = NameOfKind(sub->GetKind());
		if (!kind)
			return false;
		VValueBag* subBag = ioBag->AddNewElement("field");
		subBag->SetString("name", sub->GetName());
		subBag->SetLong("id", sub->GetNumber());
		WriteUUID(subBag, sub->GetUUID());
		subBag->SetString("kind", Text(kind));
		if (sub->GetKind() == DBK_STRING)
			subBag->SetLong("limiting_length", sub->GetLimitingLength());
		for (const OptionName& option : kOptionNames)
			if (sub->GetOptions() & option.fOption)
				subBag->SetBool(option.fName, true);
	}
	return true;
}

// Names to numbers for the definition in hand, not for what the database has already. Indexes and
// relations are resolved through it, so they can name only tables and plain fields that the same
// definition declares. Subtable fields are left out of the field maps, so Find fails for them.
struct Catalog {
	std::map<std::string, std::pair<sLONG, std::map<std::string, sLONG>>> fTables; // name: number, fields

	// The numbers of a "Table.Field"; false when either is unknown.
	bool Find(const std::string& inTable, const std::string& inField, sLONG& outTable, sLONG& outField) const
	{
		auto table = fTables.find(inTable);
		if (table == fTables.end())
			return false;
		auto field = table->second.second.find(inField);
		if (field == table->second.second.end())
			return false;
		outTable = table->second.first;
		outField = field->second;
		return true;
	}
};

} // namespace

// Checks a definition against itself, without looking at the tables of the database, and stops at
// the first failure with the reason in outMessage. Tables come first, since indexes and relations
// are checked against the catalog they fill. The definition is changed on the way: TakeNumber
// writes an id into each table and field it numbers. outTables and outFields may be null;
// otherwise names are appended as they are met, so after a failure they hold those reached so far.
VError CDBQzDatabase::PreProcessDefinition(VValueBag& ioDefinition, VString& outMessage, std::vector<VString>* outTables, std::vector<VString>* outFields)
{
	outMessage.Clear();
	auto fail = [&](VError inError, const std::string& inWhat) {
		outMessage = Text(inWhat);
		return inError;
	};
	// One set serves the base, tables, fields, indexes and relations: a UUID used by a table
	// cannot come back on an index.
	std::set<VUUID> uuids;
	VUUID uuid;
	if (!ReadUUID(&ioDefinition, uuids, uuid))
		return fail(VE_DBQZ_INVALID_ARGUMENT, "the base's uuid is not a UUID");

	Catalog catalog;
	std::set<sLONG> tableNumbers;
	sLONG highestTable = 0;
	for (VIndex t = 1; t <= ioDefinition.GetElementsCount("table"); ++t) {
		VValueBag* table = ioDefinition.GetNthElement("table", t);
		std::string tableName = NameOf(table);
		std::string where = "table " + std::to_string(t) + " (\"" + tableName + "\")";
		if (CheckTableNameSyntax(Text(tableName)) != VE_OK)
			return fail(VE_DBQZ_INVALID_TABLE_NAME, where + ": not a table name");
		if (catalog.fTables.count(tableName))
			return fail(VE_DBQZ_DUPLICATE_TABLE_NAME, where + ": a second table of that name");
		sLONG number = 0;
		if (VError err = TakeNumber(table, tableNumbers, highestTable, number); err != VE_OK)
			return fail(err, where + ": its id is not a free table number");
		if (!ReadUUID(table, uuids, uuid))
			return fail(VE_DBQZ_INVALID_ARGUMENT, where + ": its uuid is not a UUID of its own");
		// This reference stays good while storage table names are added to the same map below, as
		// std::map does not move its elements.
		auto& fields = catalog.fTables[tableName];
		fields.first = number;
		if (outTables)
			outTables->push_back(Text(tableName));

		// Field numbers start afresh with each table, so the same id may appear in two tables.
		std::set<sLONG> fieldNumbers;
		std::set<std::string> fieldNames; // subtable fields' too
		sLONG highestField = 0;
		for (VIndex f = 1; f <= table->GetElementsCount("field"); ++f) {
			VValueBag* field = table->GetNthElement("field", f);
			std::string fieldName = NameOf(field);
			std::string fieldWhere = where + ", field " + std::to_string(f) + " (\"" + fieldName + "\")";
			if (CheckFieldNameSyntax(Text(fieldName)) != VE_OK)
				return fail(VE_DBQZ_INVALID_FIELD_NAME, fieldWhere + ": not a field name");
			// fields.second has the plain fields alone; fieldNames has the subtable fields as
			// well, so that neither sort can repeat a name of the other.
			if (fields.second.count(fieldName) || !fieldNames.insert(fieldName).second)
				return fail(VE_DBQZ_DUPLICATE_FIELD_NAME, fieldWhere + ": a second field of that name");
			sLONG fieldNumber = 0;
			if (VError err = TakeNumber(field, fieldNumbers, highestField, fieldNumber); err != VE_OK)
				return fail(err, fieldWhere + ": its id is not a free field number");
			if (!ReadUUID(field, uuids, uuid))
				return fail(VE_DBQZ_INVALID_ARGUMENT, fieldWhere + ": its uuid is not a UUID of its own");
			DBQzFieldDefinition definition;
			if (IsSubtableFieldBag(field)) {
				// Its fields are no table's for indexes and relations: it is not listed.
				if (std::string why = CheckSubtableFieldBag(field); !why.empty())
					return fail(VE_DBQZ_INVALID_FIELD_KIND, fieldWhere + ": " + why);
				std::string storage = field->GetStringOrDefault("table", VString()).ToUTF8();
				// The storage name takes its place among the tables with number 0 and no fields. A
				// later table or subtable of that name is then a duplicate, and an index on it
				// finds the table but none of its fields.
				if (catalog.fTables.count(storage) || !catalog.fTables.emplace(storage, std::make_pair(sLONG(0), std::map<std::string, sLONG>())).second)
					return fail(VE_DBQZ_DUPLICATE_TABLE_NAME, fieldWhere + ": its storage table's name is taken");
				if (outFields)
					outFields->push_back(Text(tableName + "." + fieldName));
				continue;
			}
			if (!ReadFieldDefinition(field, definition))
				return fail(VE_DBQZ_INVALID_FIELD_KIND, fieldWhere + ": unknown kind or bad limiting_length");
			fields.second[fieldName] = fieldNumber;
			if (outFields)
				outFields->push_back(Text(tableName + "." + fieldName));
		}
	}

	for (VIndex i = 1; i <= ioDefinition.GetElementsCount("index"); ++i) {
		VValueBag* index = ioDefinition.GetNthElement("index", i);
		std::string where = "index " + std::to_string(i) + " (\"" + NameOf(index) + "\")";
		std::string tableName = index->GetStringOrDefault("table", VString()).ToUTF8();
		if (!catalog.fTables.count(tableName))
			return fail(VE_DBQZ_TABLE_DELETED, where + ": no table \"" + tableName + "\"");
		if (index->GetElementsCount("field") == 0)
			return fail(VE_DBQZ_INVALID_ARGUMENT, where + ": no field");
		// A keyword index ("kind" "keywords") reads one field and is never unique.
		VString kind;
		// A missing kind leaves the text empty and means an ordinary index; one that is present
		// must be "keywords". Past this test, a text that is not empty therefore stands for a
		// keyword index.
		if (index->GetString("kind", kind) && !kind.EqualToString(VString("keywords")))
			return fail(VE_DBQZ_INVALID_ARGUMENT, where + ": unknown kind \"" + kind.ToUTF8() + "\"");
		if (!kind.IsEmpty() && (index->GetElementsCount("field") != 1 || index->GetBoolOrDefault("unique", false)))
			return fail(VE_DBQZ_INVALID_ARGUMENT, where + ": a keyword index has one field and is not unique");
		for (VIndex f = 1; f <= index->GetElementsCount("field"); ++f) {
			sLONG tableNumber = 0, fieldNumber = 0;
			std::string fieldName = NameOf(index->GetNthElement("field", f));
			// The numbers found are not kept. The call proves that the names exist, and
			// CreateElements looks them up again in its own catalog.
			if (!catalog.Find(tableName, fieldName, tableNumber, fieldNumber))
				return fail(VE_DBQZ_FIELD_DELETED, where + ": no field \"" + tableName + "." + fieldName + "\"");
		}
		if (!ReadUUID(index, uuids, uuid))
			return fail(VE_DBQZ_INVALID_ARGUMENT, where + ": its uuid is not a UUID of its own");
	}

	for (VIndex r = 1; r <= ioDefinition.GetElementsCount("relation"); ++r) {
		VValueBag* relation = ioDefinition.GetNthElement("relation", r);
		std::string where = "relation " + std::to_string(r) + " (\"" + NameOf(relation) + "\")";
		for (const char* end : { "from", "to" }) {
			std::string reference = relation->GetStringOrDefault(end, VString()).ToUTF8();
			std::string tableName, fieldName;
			sLONG tableNumber = 0, fieldNumber = 0;
			// Both ends go through the same test, so a relation cannot start or end at a subtable
			// field, which the catalog does not list.
			if (!SplitReference(reference, tableName, fieldName) || !catalog.Find(tableName, fieldName, tableNumber, fieldNumber))
				return fail(VE_DBQZ_FIELD_DELETED, where + ": " + end + " names no field (\"" + reference + "\")");
		}
		if (!ReadUUID(relation, uuids, uuid))
			return fail(VE_DBQZ_INVALID_ARGUMENT, where + ": its uuid is not a UUID of its own");
	}
	return VE_OK;
}

namespace {

// A definition makes many edits, each its own transaction: while they run, commits skip the
// flush to disk (the write-ahead log keeps each one whole), and a checkpoint at the end writes
// and flushes them all at once.
class StBatchedCommits {
public:
	// With a null connection the object does nothing, which is how CreateElements treats a
	// read-only base. inWithData tells whether the data schema gets its half of each pair of
	// statements.
	StBatchedCommits(DBQzConnection* inConnection, bool inWithData)
		: fConnection(inConnection)
		, fWithData(inWithData)
	{
		SetFlushEachCommit(false);
	}
	~StBatchedCommits()
	{
		// Full flushing comes back first, then the checkpoint carries the log into the files.
		// Until that has run, a power cut can lose the latest commits, though not leave half of
		// one.
		SetFlushEachCommit(true);
		Run("PRAGMA main.wal_checkpoint(FULL)", "PRAGMA data.wal_checkpoint(FULL)");
	}
	// A copy would switch full flushing back on at its own end, while the first object was still
	// at work.
	StBatchedCommits(const StBatchedCommits&) = delete;
	StBatchedCommits& operator=(const StBatchedCommits&) = delete;

private:
	void SetFlushEachCommit(bool inFlush)
	{
		if (inFlush)
			Run("PRAGMA main.synchronous=FULL", "PRAGMA data.synchronous=FULL");
		else
			Run("PRAGMA main.synchronous=NORMAL", "PRAGMA data.synchronous=NORMAL");
	}
	void Run(const char* inMain, const char* inData)
	{
		if (!fConnection)
			return;
		(void)fConnection->Execute(inMain);
		if (fWithData)
			(void)fConnection->Execute(inData);
	}

	// Not owned: the connection must outlive this object, whose destructor still uses it.
	DBQzConnection* fConnection;
	bool fWithData;
};

} // namespace

// Makes the parts in the order they depend on each other: tables with their plain fields,
// subtables, indexes, then relations. The tables are stored in one edit; the rest is made object
// by object afterwards. An error there ends the work at once, and this function takes back nothing
// made before it. outMessage names the object that failed.
VError CDBQzDatabase::CreateElements(CDBQzContext* inContext, const VValueBag& inDefinition, VString& outMessage)
{
	outMessage.Clear();
	// Declared before the catalog lock and so destroyed after it: on every return, this function's
	// lock is released first, then full flushing comes back and the checkpoint runs.
	StBatchedCommits batched(fReadOnly ? nullptr : fConnection.Get(), fHasData);
	auto fail = [&](VError inError, const std::string& inWhat) {
		outMessage = Text(inWhat);
		return inError;
	};
	// ReadUUID needs a set to record what it has seen. Its answer is ignored in this function,
	// which wants just the UUID it reads.
	std::set<VUUID> unused;
	Catalog catalog;
	// The tables with their fields are made in memory and checked first, then stored in one
	// edit: one SQL table each, made with its columns.
	DBQzCatalogLock lock;
	if (VError err = CheckWritable(); err != VE_OK)
		return fail(err, "the structure cannot be changed");
	std::vector<VRefPtr<CDBQzTable>> tables;
	// Holds numbers and not a table pointer, as the table is looked up again once it is stored.
	// fBag points into inDefinition, which outlives the list.
	struct PendingSubtable {
		sLONG fTable;
		sLONG fField;
		const VValueBag* fBag;
	};
	std::vector<PendingSubtable> subtables;
	std::map<sLONG, std::set<sLONG>> reserved; // subtable field numbers, per table
	std::set<sLONG> tableNumbers;
	// Tables without an id go after the slots the database has: with 3 slots, the first becomes
	// number 4. An id found in the bag, given or written there by PreProcessDefinition, is used
	// instead.
	sLONG highestTable = sLONG(fTables.size());
	for (VIndex t = 1; t <= inDefinition.GetElementsCount("table"); ++t) {
		const VValueBag* tableBag = inDefinition.GetNthElement("table", t);
		std::string tableName = NameOf(tableBag);
		std::string where = "table \"" + tableName + "\"";
		VError err = CheckTableName(Text(tableName), nullptr);
		if (err == VE_OK && catalog.fTables.count(tableName))
			err = VE_DBQZ_DUPLICATE_TABLE_NAME;
		sLONG number = tableBag->GetLongOrDefault("id", 0);
		if (number == 0)
			number = highestTable + 1;
		if (err == VE_OK && (number < 1 || number > kMaxObjectNumber))
			err = VE_DBQZ_INVALID_NUMBER;
		// Two checks are needed: GetTable knows the tables of the database, while those made
		// earlier in this loop do not enter fTables until CommitNewTables applies the edit.
		if (err == VE_OK && (GetTable(number) || !tableNumbers.insert(number).second))
			err = VE_DBQZ_NUMBER_IN_USE;
		if (err != VE_OK)
			return fail(err, where + " cannot be made");
		highestTable = std::max(highestTable, number);
		VRefPtr<CDBQzTable> table(new CDBQzTable, false);
		table->fNumber = sWORD(number);
		VUUID uuid;
		(void)ReadUUID(tableBag, unused, uuid);
		table->fUUID = GivenOrNewUUID(&uuid);
		table->fName = Text(tableName);
		// Stamps as a table made field by field would have them.
		if (const VValueBag* properties = tableBag->GetUniqueElement("properties"); properties && !properties->IsEmpty()) {
			if ((err = EncodePropertyBag(properties, table->fProperties)) != VE_OK)
				return fail(err, where + ": its properties cannot be stored");
			table->fStamp++;
		}
		auto& fields = catalog.fTables[tableName];
		fields.first = number;
		sLONG highestField = 0;
		for (VIndex f = 1; f <= tableBag->GetElementsCount("field"); ++f) {
			const VValueBag* fieldBag = tableBag->GetNthElement("field", f);
			std::string fieldName = NameOf(fieldBag);
			std::string fieldWhere = "field \"" + tableName + "." + fieldName + "\"";
			DBQzFieldDefinition definition;
			if (IsSubtableFieldBag(fieldBag)) {
				// Made once the tables are stored, with its storage table; its number is kept.
				if (std::string why = CheckSubtableFieldBag(fieldBag); !why.empty())
					return fail(VE_DBQZ_INVALID_FIELD_KIND, fieldWhere + ": " + why);
				sLONG fieldNumber = fieldBag->GetLongOrDefault("id", 0);
				if (fieldNumber == 0)
					fieldNumber = highestField + 1;
				// The subtable field has no slot in table->fFields yet, so its number is held in
				// reserved, where the plain fields that follow look for it.
				if (fieldNumber < 1 || fieldNumber > kMaxObjectNumber || !reserved[number].insert(fieldNumber).second)
					return fail(VE_DBQZ_INVALID_NUMBER, fieldWhere + " cannot be made");
				highestField = std::max(highestField, fieldNumber);
				subtables.push_back({ number, fieldNumber, fieldBag });
				continue;
			}
			if (!ReadFieldDefinition(fieldBag, definition))
				return fail(VE_DBQZ_INVALID_FIELD_KIND, fieldWhere + ": unknown kind");
			err = CheckFieldNameSyntax(Text(fieldName));
			if (err == VE_OK && fields.second.count(fieldName))
				err = VE_DBQZ_DUPLICATE_FIELD_NAME;
			sLONG fieldNumber = fieldBag->GetLongOrDefault("id", 0);
			if (fieldNumber == 0)
				fieldNumber = highestField + 1;
			if (err == VE_OK && (fieldNumber < 1 || fieldNumber > kMaxObjectNumber))
				err = VE_DBQZ_INVALID_NUMBER;
			// A number is taken when its slot is filled or when an earlier subtable field of this
			// table reserved it. The size is tested first, because the vector reaches no further
			// than the highest plain field number so far.
			if (err == VE_OK && ((size_t(fieldNumber) <= table->fFields.size() && table->fFields[size_t(fieldNumber - 1)]) || reserved[number].count(fieldNumber)))
				err = VE_DBQZ_NUMBER_IN_USE;
			if (err != VE_OK)
				return fail(err, fieldWhere + " cannot be made");
			highestField = std::max(highestField, fieldNumber);
			VRefPtr<CDBQzField> field(new CDBQzField, false);
			field->fNumber = sWORD(fieldNumber);
			(void)ReadUUID(fieldBag, unused, uuid);
			field->fUUID = GivenOrNewUUID(&uuid);
			field->fName = Text(fieldName);
			field->fDefinition = definition;
			// A plain pointer back to the table, which does not keep it alive; it has to be
			// cleared if the table is given up after a failed commit.
			field->fTable = table.Get();
			if (const VValueBag* properties = fieldBag->GetUniqueElement("properties"); properties && !properties->IsEmpty()) {
				if ((err = EncodePropertyBag(properties, field->fProperties)) != VE_OK)
					return fail(err, fieldWhere + ": its properties cannot be stored");
				field->fStamp++;
				table->fStamp++;
			}
			// Slots follow the numbers and not the order of making: a table whose single field has
			// number 5 gets five slots, the first four empty. Loops over fFields must therefore
			// test for null.
			if (table->fFields.size() < size_t(fieldNumber))
				table->fFields.resize(size_t(fieldNumber));
			table->fFields[size_t(fieldNumber - 1)] = field;
			// Each field counts once, and properties count once more for their owner. A table with
			// properties and two fields, one of them with properties, goes up by 4: 1 for its own
			// properties, 2 for the fields and 1 for the field's properties.
			table->fStamp++;
			fields.second[fieldName] = fieldNumber;
		}
		tables.push_back(table);
	}
	if (VError err = CommitNewTables(tables); err != VE_OK) {
		// The tables go away with this return, so a field that something else still holds must not
		// point at one.
		for (const auto& table : tables)
			for (const auto& field : table->fFields)
				if (field)
					field->fTable = nullptr;
		return fail(err, "the tables cannot be made");
	}
	for (const PendingSubtable& pending : subtables) {
		// Found by number in the catalog that the commit has just filled, which is why subtables
		// cannot be made any earlier.
		CDBQzTable* table = GetTable(pending.fTable);
		std::string fieldWhere = "field \"" + (table ? table->GetName().ToUTF8() : std::string()) + "." + NameOf(pending.fBag) + "\"";
		if (VError err = CreateSubtableOfDefinition(inContext, table, sWORD(pending.fField), *pending.fBag); err != VE_OK)
			return fail(err, fieldWhere + " cannot be made");
	}

	for (VIndex i = 1; i <= inDefinition.GetElementsCount("index"); ++i) {
		const VValueBag* index = inDefinition.GetNthElement("index", i);
		std::string where = "index \"" + NameOf(index) + "\"";
		std::string tableName = index->GetStringOrDefault("table", VString()).ToUTF8();
		std::vector<sWORD> numbers;
		sLONG tableNumber = 0;
		for (VIndex f = 1; f <= index->GetElementsCount("field"); ++f) {
			sLONG fieldNumber = 0;
			// The numbers keep the order in which the definition lists the fields. Find also gives
			// the table's number, the same on each turn, for the lookup after the loop.
			if (!catalog.Find(tableName, NameOf(index->GetNthElement("field", f)), tableNumber, fieldNumber))
				return fail(VE_DBQZ_FIELD_DELETED, where + " names a field that is not there");
			numbers.push_back(sWORD(fieldNumber));
		}
		VUUID uuid;
		(void)ReadUUID(index, unused, uuid);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> table(RetainTable(tableNumber), false);
		VRefPtr<CDBQzIndex> made(CreateIndex(inContext, table.Get(), numbers, index->GetBoolOrDefault("unique", false), Text(NameOf(index)), &err, &uuid, index->GetStringOrDefault("kind", VString()).EqualToString(VString("keywords"))), false);
		// A null result is the sign of failure, and err then holds the reason that CreateIndex
		// gave.
		if (!made)
			return fail(err, where + " cannot be made");
	}

	for (VIndex r = 1; r <= inDefinition.GetElementsCount("relation"); ++r) {
		const VValueBag* relation = inDefinition.GetNthElement("relation", r);
		std::string where = "relation \"" + NameOf(relation) + "\"";
		// ends[0] is the "from" field and ends[1] the "to" field, matching the start and end
		// fields that RetainDefinition writes under those names.
		VRefPtr<CDBQzField> ends[2];
		for (int e = 0; e < 2; ++e) {
			std::string tableName, fieldName;
			sLONG tableNumber = 0, fieldNumber = 0;
			if (!SplitReference(relation->GetStringOrDefault(e == 0 ? "from" : "to", VString()).ToUTF8(), tableName, fieldName) || !catalog.Find(tableName, fieldName, tableNumber, fieldNumber))
				return fail(VE_DBQZ_FIELD_DELETED, where + " names a field that is not there");
			CDBQzTable* table = GetTable(tableNumber);
			ends[e] = VRefPtr<CDBQzField>(table ? table->RetainField(fieldNumber) : nullptr, false);
		}
		VUUID uuid;
		(void)ReadUUID(relation, unused, uuid);
		VError err = VE_OK;
		VRefPtr<CDBQzRelation> made(CreateRelation(inContext, ends[0].Get(), ends[1].Get(), Text(NameOf(relation)), relation->GetBoolOrDefault("one_automatic", false), relation->GetBoolOrDefault("many_automatic", false), &err, &uuid), false);
		if (!made)
			return fail(err, where + " cannot be made");
	}
	return VE_OK;
}

// Gives RunEdit three steps: make the data tables, write the structure rows, and put the tables
// into the catalog in memory. The caller must have checked names and numbers already, as the last
// step fills a slot without looking at what it holds. An empty list succeeds without an edit.
VError CDBQzDatabase::CommitNewTables(const std::vector<VRefPtr<CDBQzTable>>& inTables)
{
	if (inTables.empty())
		return VE_OK;
	DBQzCatalogLock lock;
	// The higher of the present slot count and the highest new number. With 3 slots and new tables
	// 5 and 7 this is 7, and slots 4 and 6 stay empty.
	sLONG slots = sLONG(fTables.size());
	for (const auto& table : inTables)
		slots = std::max<sLONG>(slots, table->fNumber);
	EditSteps steps;
	// The steps capture this function's locals by reference, so they must not be kept beyond the
	// RunEdit call. Their loops stop at the first error and hand it on.
	steps.fCreateData = [&] {
		VError result = VE_OK;
		for (size_t t = 0; result == VE_OK && t < inTables.size(); ++t)
			result = CreateDataTable(inTables[t].Get());
		return result;
	};
	steps.fStructure = [&] {
		VError result = VE_OK;
		for (size_t t = 0; result == VE_OK && t < inTables.size(); ++t) {
			result = InsertTableRow(inTables[t].Get());
			for (size_t f = 0; result == VE_OK && f < inTables[t]->fFields.size(); ++f)
				if (CDBQzField* field = inTables[t]->fFields[f].Get())
					result = InsertFieldRow(field);
		}
		// Each row wrote the slots it saw; the catalog in memory has none of the new tables yet.
		return result == VE_OK ? SetInfo("table_slots", slots) : result;
	};
	// The objects get their database here and not when they are made. The vector is resized before
	// a table is stored, as table 7 needs seven slots.
	steps.fApply = [&] {
		if (fTables.size() < size_t(slots))
			fTables.resize(size_t(slots));
		for (const auto& table : inTables) {
			table->fDatabase = this;
			for (const auto& field : table->fFields)
				if (field)
					field->fDatabase = this;
			fTables[size_t(table->fNumber - 1)] = table;
		}
	};
	return RunEdit(steps);
}

// CreateField, given the kind DBK_SUBTABLE and the storage name, makes the subtable field; its
// storage table is then reached through the relation's start field, and the subfields are added to
// that table one by one. inTable may be null, which gives VE_DBQZ_TABLE_DELETED. An error part of
// the way leaves the subfields made so far.
VError CDBQzDatabase::CreateSubtableOfDefinition(CDBQzContext* inContext, CDBQzTable* inTable, sWORD inNumber, const VValueBag& inField)
{
	if (!inTable)
		return VE_DBQZ_TABLE_DELETED;
	std::set<VUUID> unused;
	VUUID uuid;
	(void)ReadUUID(&inField, unused, uuid);
	DBQzFieldDefinition definition;
	definition.fKind = DBK_SUBTABLE;
	VString storageName = inField.GetStringOrDefault("table", VString());
	VError err = VE_OK;
	VRefPtr<CDBQzField> field(inTable->CreateField(inContext, Text(NameOf(&inField)), definition, inNumber, &err, &storageName, &uuid), false);
	if (!field)
		return err;
	VRefPtr<CDBQzRelation> relation(field->RetainSubtableRelation(), false);
	CDBQzField* owner = relation ? relation->GetStartField() : nullptr;
	CDBQzTable* storage = owner ? owner->GetTable() : nullptr;
	if (!storage)
		return VE_DBQZ_TABLE_DELETED;
	for (VIndex f = 1; f <= inField.GetElementsCount("field"); ++f) {
		const VValueBag* sub = inField.GetNthElement("field", f);
		DBQzFieldDefinition subDefinition;
		if (!ReadFieldDefinition(sub, subDefinition))
			return VE_DBQZ_INVALID_FIELD_KIND;
		VUUID subUUID;
		// A subfield named by no UUID takes one that follows the subtable field's and its name:
		// each build of the definition makes the same catalog.
		(void)ReadUUID(sub, unused, subUUID);
		if (subUUID.IsNullUUID())
			subUUID = CompanionUUID(&uuid, NameOf(sub));
		// Slot 1 is the owner's: subfields follow it.
		sLONG id = sub->GetLongOrDefault("id", 0);
		// A missing or negative id is passed on as 0, so no number is asked for; a positive one is
		// asked for as it stands.
		VRefPtr<CDBQzField> made(storage->CreateField(inContext, Text(NameOf(sub)), subDefinition, sWORD(id > 0 ? id : 0), &err, nullptr, &subUUID), false);
		if (!made)
			return err;
	}
	return VE_OK;
}

// Writes the catalog in the form that PreProcessDefinition and CreateElements read. A field whose
// kind has no name ends the work with null and a message, so that a definition does not silently
// lack a field. The result belongs to the caller, as Forget gives up the local pointer's hold on
// it.
VValueBag* CDBQzDatabase::RetainDefinition(VString& outMessage) const
{
	outMessage.Clear();
	VRefPtr<VValueBag> definition(new VValueBag, false);
	WriteUUID(definition.Get(), fUUID);
	for (sLONG t = 1; t <= CountTables(); ++t) {
		VRefPtr<CDBQzTable> table(RetainTable(t), false);
		// Deleted tables leave empty slots, and tables of a special kind get no element of their
		// own.
		if (!table || table->GetSpecialKind() != DBT_REGULAR)
			continue;
		VValueBag* tableBag = definition->AddNewElement("table");
		tableBag->SetString("name", table->GetName());
		tableBag->SetLong("id", table->GetNumber());
		WriteUUID(tableBag, table->GetUUID());
		for (sLONG f = 1; f <= table->CountFieldSlots(); ++f) {
			VRefPtr<CDBQzField> field(table->RetainField(f), false);
			if (!field)
				continue;
			if (field->GetKind() == DBK_SUBTABLE) {
				if (!WriteSubtableDefinition(field.Get(), tableBag->AddNewElement("field"))) {
					outMessage = Text("field \"" + table->GetName().ToUTF8() + "." + field->GetName().ToUTF8() + "\": its subtable has no place in a definition");
					return nullptr;
				}
				continue;
			}
			const char* kind = NameOfKind(field->GetKind());
			if (!kind) {
				outMessage = Text("field \"" + table->GetName().ToUTF8() + "." + field->GetName().ToUTF8() + "\": its kind has no place in a definition");
				return nullptr;
			}
			VValueBag* fieldBag = tableBag->AddNewElement("field");
			fieldBag->SetString("name", field->GetName());
			fieldBag->SetLong("id", field->GetNumber());
			WriteUUID(fieldBag, field->GetUUID());
			fieldBag->SetString("kind", Text(kind));
			if (field->GetKind() == DBK_STRING) {
				fieldBag->SetLong("limiting_length", field->GetLimitingLength());
				// Written under alpha alone, as ReadFieldDefinition looks for uuid_text there and
				// nowhere else.
				if (field->GetSubKind() == DBK_SUBKIND_UUID)
					fieldBag->SetBool("uuid_text", true);
			}
			for (const OptionName& option : kOptionNames)
				if (field->GetOptions() & option.fOption)
					fieldBag->SetBool(option.fName, true);
			VRefPtr<VValueBag> properties(field->RetainProperties(), false);
			// Empty properties are left out; CreateElements treats a missing element and an empty
			// one alike.
			if (properties && !properties->IsEmpty())
				fieldBag->AddElement("properties", properties.Get());
		}
		VRefPtr<VValueBag> properties(table->RetainProperties(), false);
		if (properties && !properties->IsEmpty())
			tableBag->AddElement("properties", properties.Get());
	}
	for (const auto& index : fIndexes) {
		CDBQzTable* table = GetTable(index->GetTableNumber());
		// An index on a table that was passed over above must be passed over too, or the
		// definition would name a table it does not declare.
		if (!table || table->GetSpecialKind() != DBT_REGULAR)
			continue;
		VValueBag* indexBag = definition->AddNewElement("index");
		VString name;
		index->GetName(name);
		indexBag->SetString("name", name);
		WriteUUID(indexBag, index->GetUUID());
		indexBag->SetString("table", table->GetName());
		if (index->IsUnique())
			indexBag->SetBool("unique", true);
		if (index->IsKeyword())
			indexBag->SetString("kind", VString("keywords"));
		// Fields go in by name and in index order, since Catalog::Find resolves names and
		// CreateElements keeps the order listed.
		for (sWORD number : index->GetFieldNumbers()) {
			VRefPtr<CDBQzField> field(table->RetainField(number), false);
			indexBag->AddNewElement("field")->SetString("name", field ? field->GetName() : VString());
		}
	}
	for (const auto& relation : fRelations) {
		CDBQzField* start = relation->GetStartField();
		CDBQzField* end = relation->GetEndField();
		// Relations of another kind, or with an end that has no table, are skipped without an
		// error, unlike a field whose kind has no name.
		if (relation->GetKind() != DBR_MANY_TO_ONE || !start || !end || !start->GetTable() || !end->GetTable())
			continue;
		VValueBag* relationBag = definition->AddNewElement("relation");
		VString name;
		relation->GetName(name);
		relationBag->SetString("name", name);
		WriteUUID(relationBag, relation->GetUUID());
		// SplitReference takes this apart at the last dot, so a table name that holds a dot itself
		// comes back whole.
		relationBag->SetString("from", Text(start->GetTable()->GetName().ToUTF8() + "." + start->GetName().ToUTF8()));
		relationBag->SetString("to", Text(end->GetTable()->GetName().ToUTF8() + "." + end->GetName().ToUTF8()));
		if (relation->IsOneAutomatic())
			relationBag->SetBool("one_automatic", true);
		if (relation->IsManyAutomatic())
			relationBag->SetBool("many_automatic", true);
	}
	return definition.Forget();
}

// Builds a definition from a data file alone, from the tables and fields it records. Each step
// runs only while err is VE_OK, so the first failure falls through to the end, where it goes to
// outError if that is given. The header's structure_uuid becomes the base's UUID. Indexes and
// relations are not part of the result.
VValueBag* CDBQzDatabase::RetainDefinitionOfDataFile(const std::string& inDataPath, VError* outError)
{
	VValueBag header;
	VError err = ReadFileHeader(inDataPath, header);
	if (err == VE_OK && header.GetStringOrDefault("file_kind", VString()).ToUTF8() != "data")
		err = VE_DBQZ_NOT_A_DATA_FILE;
	DBQzConnection* opened = nullptr;
	if (err == VE_OK)
		err = DBQzConnection::Open(inDataPath, DBQzOpenMode::kRead, VE_DBQZ_NOT_A_DATA_FILE, &opened);
	VRefPtr<DBQzConnection> connection(opened, false);
	VRefPtr<VValueBag> definition(new VValueBag, false);
	VUUID base;
	if (err == VE_OK && header.GetVUUID("structure_uuid", base))
		WriteUUID(definition.Get(), base);
	DBQzStatement tables;
	if (err == VE_OK)
		err = connection->Prepare("SELECT number, uuid FROM main.qz_tables ORDER BY number", tables);
	bool row = false;
	// The loop ends on an error or when no row is left. An error from the inner loop stays in err
	// and so stops this one as well.
	while (err == VE_OK && (err = tables.Step(&row)) == VE_OK && row) {
		sLONG number = sLONG(tables.GetLong8(0));
		VValueBag* table = definition->AddNewElement("table");
		// The query reads no names, so they are made from the numbers: table 3 becomes "Table_3"
		// and its field 2 "Field_2". Numbers are unique, so the names are too.
		table->SetString("name", Text("Table_" + std::to_string(number)));
		table->SetLong("id", number);
		WriteUUID(table, tables.GetUUID(1));
		DBQzStatement fields;
		err = connection->Prepare("SELECT number, uuid, kind FROM main.qz_fields WHERE table_number = ?1 ORDER BY number", fields);
		if (err == VE_OK)
			fields.BindLong8(1, number);
		bool fieldRow = false;
		while (err == VE_OK && (err = fields.Step(&fieldRow)) == VE_OK && fieldRow) {
			const char* kind = NameOfKind(sLONG(fields.GetLong8(2)));
			if (!kind)
				continue; // a kind a definition cannot hold (a subtable's): the field is left out
			sLONG fieldNumber = sLONG(fields.GetLong8(0));
			VValueBag* field = table->AddNewElement("field");
			field->SetString("name", Text("Field_" + std::to_string(fieldNumber)));
			field->SetLong("id", fieldNumber);
			WriteUUID(field, fields.GetUUID(1));
			field->SetString("kind", Text(kind));
			if (fields.GetLong8(2) == DBK_STRING)
				field->SetLong("limiting_length", 255);
		}
	}
	if (outError)
		*outError = err;
	// After a failure the part already built is released with its pointer, and the caller gets
	// null instead of an incomplete definition.
	return err == VE_OK ? definition.Forget() : nullptr;
}
