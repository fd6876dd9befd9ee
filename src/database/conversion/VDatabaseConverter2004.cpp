/*
 * Turns the structure resources of an old database into a catalog bag of tables, fields, indexes
 * and relations. Load copies what is needed out of the container, and BuildCatalog works from
 * those copies, so the container may be gone by then. ReuseCatalogUUIDs can fill the map of UUIDs
 * from a catalog written earlier; to have an effect on the catalog it must run before
 * BuildCatalog. UUIDOf gives each object its UUID by a key of numbers and generates one the first
 * time a key is asked for. A subtable becomes a table of its own, with an added id field and a
 * relation to the field that held it. Table and field numbers are 1-based.
 */
#include "database/conversion/VDatabaseConverter2004.h"

#include "runtime/dialogs/StandardDialogs.h"

#include "platform/base/VFile.h"
#include "platform/emulation/QuickTimeCompression.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace ulmo;

namespace {

// The least size is where the entry of table 1 starts, 64 + 14 * 1 = 78, so the fixed part is
// whole even when there are no tables.
constexpr size_t kHeaderMinSize = 78;
// The entry of table t is at 64 + 14 * t with t counted from 1: table 1 at 78, table 3 at 106. The
// offset itself is where a table 0 would stand.
constexpr size_t kTableEntryOffset = 64;
constexpr size_t kTableEntrySize = 14;
constexpr size_t kTableHeaderSize = 30;
constexpr size_t kFieldSize = 66;
constexpr size_t kNameEntrySize = 32;
// The field type that stands for a subtable. In such a field the word at kFFlags is no set of
// flags but the resource id of the subtable's own 'FIQz', so this type has to be tested before a
// flag bit is read.
constexpr uint8_t kOldSubtable = 7;
const char kIdFieldName[] = "id_added_by_converter";

// Field record offsets.
enum : size_t { kFType = 32, kFLength = 34, kFColor = 38, kFRelTable = 40, kFRelField = 42, kFEnum = 46, kFFlags = 48, kFByte50 = 50, kFPicture = 52, kFEntry = 60, kFChoice = 62, kFRelColor = 64 };
// Field flag bits.
enum : uint16_t { kAutoFill = 1 << 0, kRefuseDelete = 1 << 1, kIntegrity = 1 << 2, kAuto1toN = 1 << 5, kAutoNto1 = 1 << 6, kInvisible = 1 << 8, kEnterable = 1 << 10, kModifiable = 1 << 11, kHasEnum = 1 << 12, kMandatory = 1 << 13, kUnique = 1 << 14, kIndexed = 1 << 15 };

// Unlisted types become 4. A subtable field gives 15 in a main table, where Load makes a table for
// it, but 4 inside a subtable, where none is made. Types 0 and 2 both give 10, so the result does
// not tell them apart; AddField goes back to the old type for the length limit.
sLONG NewType(uint8_t inOld, bool inInSubtable)
{
	switch (inOld) {
	case 0: case 2: return 10;
	case 1: return 6;
	case 3: return 12;
	case 4: return 8;
	case 6: return 1;
	case 7: return inInSubtable ? 4 : 15;
	case 8: return 3;
	case 11: return 9;
	case 25: return 5;
	case 30: return 18;
	case 33: return 14;
	case 35: return 7;
	case 38: return 21;
	default: return 4;
	}
}

// Types that take the enterable, modifiable, mandatory and unique flags.
bool TakesCommonFlags(uint8_t inOld)
{
	// True for 0 to 4, 6, 8, 9 and 11; the types from 12 up take none of these flags.
	return !(inOld == 5 || inOld == 7 || inOld == 10 || inOld >= 12);
}

VString Formatted(const char* inFormat, sLONG inA, sLONG inB = 0)
{
	char text[64];
	snprintf(text, sizeof text, inFormat, int(inA), int(inB));
	return VString(text);
}

// The type of a side resource carries two letters in its upper half and the table's resource id in
// its lower one: 'F', 'i' and id 5 give 0x46690005. The id goes through uint16_t because a
// negative one would otherwise be sign-extended over the letters.
ResType SideType(char inHigh, char inLow, int16_t inResourceID)
{
	return (ResType(uint8_t(inHigh)) << 24) | (ResType(uint8_t(inLow)) << 16) | uint16_t(inResourceID);
}

void AddColor(VValueBag& ioInfo, const std::array<uint8_t, 3>& inRGB)
{
	VValueBag* color = ioInfo.AddNewElement("color");
	color->SetLong("red", inRGB[0]);
	color->SetLong("green", inRGB[1]);
	color->SetLong("blue", inRGB[2]);
	color->SetLong("alpha", 255);
}

// Relation names of one counter: each end's name joined by the infix; equal names only the
// infix appended.
void SetRelationNames(VValueBag& ioRelation, const VString& inSource, const VString& inDestination, const VString& inInfix)
{
	// Both ends would read the same around the infix, so it goes last: two fields named Code with
	// "_3_" give Code_3_ at either end.
	if (inSource.EqualToString(inDestination, false)) {
		ioRelation.SetString("name_Nto1", VString(inSource) += inInfix);
		ioRelation.SetString("name_1toN", VString(inDestination) += inInfix);
		return;
	}
	// With ID, Client and "_3_" the ends are named ID_3_Client and Client_3_ID.
	ioRelation.SetString("name_Nto1", (VString(inSource) += inInfix) += inDestination);
	ioRelation.SetString("name_1toN", (VString(inDestination) += inInfix) += inSource);
}

} // namespace

sLONG VDatabaseConverter2004::Table::CountFields() const
{
	if (fBytes.size() < kTableHeaderSize)
		return 0;
	// The stored count is capped by the whole records the bytes can hold: 172 bytes have room for
	// (172 - 30) / 66 = 2 fields even when the count says 5. Loops up to CountFields therefore
	// stay inside the definition.
	size_t room = (fBytes.size() - kTableHeaderSize) / kFieldSize;
	return sLONG(std::min<size_t>(Bytes().Word(0), room));
}

VOldBytes VDatabaseConverter2004::Table::Field(sLONG inField) const
{
	// Field 1 starts at byte 30, field 2 at 96. A number out of range gives an empty view.
	if (inField < 1 || inField > CountFields())
		return VOldBytes();
	return Bytes().Sub(kTableHeaderSize + kFieldSize * size_t(inField - 1), kFieldSize);
}

// --- Load

bool VDatabaseConverter2004::Load(const VOldResourceContainer& inContainer)
{
	// The old state goes before the new header is checked, so after a failed load BuildCatalog
	// returns null instead of the previous structure. The UUIDs already known are left in place.
	fHeader.clear();
	fTables.clear();
	fSubtables.clear();
	fTableNames.clear();
	fTrash.clear();
	fLoaded = false;
	VOldBytes header = inContainer.Get(MakeResType("PRQz"), 0);
	if (header.GetSize() < kHeaderMinSize)
		return false;
	fHeader.assign(header.Span().begin(), header.Span().end());
	ReadLanguage(inContainer);
	VOldBytes cmps = inContainer.Get(MakeResType("cmps"), -1);
	fComparison = cmps.GetSize() == 4 && cmps.Long(0) != 0;
	VOldBytes names = inContainer.Get(MakeResType("WNQz"), 0);
	// Entry e names table e + 1, and a partial entry at the end is ignored. TableName makes up a
	// name for a table past the end of this list.
	for (size_t e = 0; e < names.GetSize() / kNameEntrySize; ++e)
		fTableNames.push_back(names.Str31(e * kNameEntrySize));

	// Tables whose entry lies past the header are missing, as tables whose 'FIQz' is.
	const sLONG count = header.Word(0);
	// A missing table keeps its slot, since a table's number is its index plus one here and in the
	// relations that refer to it. TableOfNumber hides such slots through fPresent.
	fTables.resize(size_t(count));
	for (sLONG t = 1; t <= count; ++t) {
		size_t entry = kTableEntryOffset + kTableEntrySize * size_t(t);
		Table& table = fTables[size_t(t - 1)];
		table.fNumber = t;
		if (!header.Holds(entry, kTableEntrySize))
			continue;
		table.fResourceID = header.SignedWord(entry);
		VOldBytes definition = inContainer.Get(MakeResType("FIQz"), table.fResourceID);
		if (definition.GetSize() < kTableHeaderSize)
			continue;
		table.fPresent = true;
		table.fBytes.assign(definition.Span().begin(), definition.Span().end());
		// The copy gets the table's own number in bytes 6 and 7, high byte first: table 300 gives
		// 0x01, 0x2C. Subtables get zero there.
		table.fBytes[6] = uint8_t(t >> 8);
		table.fBytes[7] = uint8_t(t);
	}
	// Only the main tables are searched, so a subtable inside a subtable gets no table of its own;
	// ListNestedSubtables names those.
	for (const Table& table : fTables) {
		for (sLONG f = 1; f <= table.CountFields(); ++f) {
			VOldBytes field = table.Field(f);
			if (field.Byte(kFType) != kOldSubtable)
				continue;
			VOldBytes definition = inContainer.Get(MakeResType("FIQz"), field.SignedWord(kFFlags));
			if (definition.GetSize() < kTableHeaderSize)
				continue;
			Table sub;
			sub.fPresent = true;
			sub.fResourceID = field.SignedWord(kFFlags);
			sub.fBytes.assign(definition.Span().begin(), definition.Span().end());
			sub.fBytes[6] = sub.fBytes[7] = 0;
			sub.fParentTable = table.fNumber;
			sub.fParentField = f;
			// Subtables are numbered on from the header's count, missing tables included: with 10
			// tables in the header the first is 11. TableOfNumber therefore never finds a
			// subtable.
			sub.fNumber = count + sLONG(fSubtables.size()) + 1;
			fSubtables.push_back(std::move(sub));
		}
	}
	// Comes after the tables are read, as the list names them by resource id and the ids have to
	// be matched to table numbers.
	ReadTrash(inContainer);
	// Comments, tips and compression settings are read as the catalog is built, after the
	// container may be gone.
	fSideResources.clear();
	for (const MacResourceRecord& record : inContainer.GetFork().fResources) {
		uint16_t high = uint16_t(record.fType >> 16);
		// The first three are matched by their two letters alone because the lower half of the
		// type is a table's resource id, as SideType builds it. 'FIHE' is a plain type with the
		// table's id as resource id.
		if (high == ('H' << 8 | 'E') || high == ('F' << 8 | 'i') || high == ('Q' << 8 | 'T') || record.fType == MakeResType("FIHE")) {
			VOldBytes bytes = inContainer.Get(record.fType, record.fID);
			fSideResources[{ record.fType, record.fID }].assign(bytes.Span().begin(), bytes.Span().end());
		}
	}
	fLoaded = true;
	return true;
}

// The dialect stays 0 when the resource is not exactly two bytes long or its code is not in the
// table.
void VDatabaseConverter2004::ReadLanguage(const VOldResourceContainer& inContainer)
{
	static const std::pair<uint16_t, sLONG> kDialects[] = {
		{ 0x3447, 1031 }, { 0x4747, 1031 }, { 0x4132, 1025 }, { 0x446B, 1030 }, { 0x4649, 1035 }, { 0x4752, 1032 },
		{ 0x4953, 1039 }, { 0x4E77, 1044 }, { 0x5350, 3082 }, { 0x5377, 1053 }, { 0x546B, 1055 },
	};
	fDialect = 0;
	VOldBytes language = inContainer.Get(MakeResType("TRI2"), -3);
	if (language.GetSize() != 2)
		return;
	for (const auto& [code, dialect] : kDialects)
		if (language.Word(0) == code)
			fDialect = dialect;
}

void VDatabaseConverter2004::ReadTrash(const VOldResourceContainer& inContainer)
{
	VOldBytes list = inContainer.Get(MakeResType("#GRP"), 0);
	if (list.GetSize() < 3 || list.GetSize() % 2 != 0)
		return;
	uint16_t first = list.Word(0);
	// Lists that start with another number are not read, and no table is then marked as trashed.
	if (first < 252 || first > 254)
		return;
	for (size_t at = 2; list.Holds(at, 2);) {
		int16_t code = list.SignedWord(at);
		if (code == -1)
			break;
		at += 2;
		// Each code is followed by a number of words that depends on it, and a wrong number here
		// would make operands be read as codes. For 252, 24, 9, 9, 1, 5, -1 the walk passes both
		// operands of 24, then code 1 marks the table with resource id 5, and -1 ends the list.
		size_t operands = (code == 24 || code == 26 || code == 30) ? 2 : (code == 25 || code == 27) ? 3 : 1;
		if (code == 1 && list.Holds(at, 2)) {
			int16_t resourceID = list.SignedWord(at);
			for (const Table& table : fTables)
				if (table.fPresent && table.fResourceID == resourceID)
					fTrash.push_back(table.fNumber);
		}
		at += 2 * operands;
	}
}

// --- UUIDs

const VUUID& VDatabaseConverter2004::UUIDOf(const Key& inKey)
{
	// A UUID is written where its object is defined and again in each reference to it, so the same
	// key has to give the same one through the whole build, and through a second build too.
	auto found = fUUIDs.find(inKey);
	if (found == fUUIDs.end())
		found = fUUIDs.emplace(inKey, VUUID::Generate()).first;
	return found->second;
}

// A key is made of kind, table, field and parent field. A subtable goes by its parent's table and
// field, not by its own number, which depends on how many subtables come before it: the one in
// field 4 of table 2 is (kKeyTable, 2, 0, 4), table 2 itself (kKeyTable, 2, 0, 0).
VDatabaseConverter2004::Key VDatabaseConverter2004::TableKey(const Table& inTable) const
{
	if (inTable.fParentTable != 0)
		return Key(kKeyTable, inTable.fParentTable, 0, inTable.fParentField);
	return Key(kKeyTable, inTable.fNumber, 0, 0);
}

VDatabaseConverter2004::Key VDatabaseConverter2004::FieldKey(const Table& inTable, sLONG inField) const
{
	if (inTable.fParentTable != 0)
		return Key(kKeyField, inTable.fParentTable, inField, inTable.fParentField);
	return Key(kKeyField, inTable.fNumber, inField, 0);
}

// Reads the catalog in passes, each needing the one before: relation ends by UUID, field numbers
// by UUID, then tables and fields under the keys TableKey and FieldKey build, and last the indexes
// by their field. A file that can't be opened or parsed changes nothing. UUIDs of relations and of
// the indexes on id fields are not taken over.
void VDatabaseConverter2004::ReuseCatalogUUIDs(const std::string& inCatalogPath)
{
	std::ifstream in(inCatalogPath, std::ios::binary);
	if (!in)
		return;
	std::ostringstream text;
	text << in.rdbuf();
	VValueBag catalog;
	if (catalog.LoadFromXML(VString(text.str()), VString("base")) != VE_OK)
		return;
	auto uuidOf = [](const VValueBag* inBag) {
		VUUID uuid;
		if (inBag)
			(void)inBag->GetVUUID("uuid", uuid);
		return uuid.GetBytes();
	};
	(void)catalog.GetVUUID("uuid", fBaseUUID);

	// The two ends of every relation, each way.
	std::map<VUUID::Bytes, VUUID::Bytes> pairs;
	for (VIndex r = 1; r <= catalog.GetElementsCount("relation"); ++r) {
		const VValueBag* relation = catalog.GetNthElement("relation", r);
		VUUID::Bytes ends[2] = {};
		for (VIndex e = 1; e <= relation->GetElementsCount("related_field") && e <= 2; ++e) {
			const VValueBag* end = relation->GetNthElement("related_field", e);
			bool source = end->GetStringOrDefault("kind", VString()) == "source";
			ends[source ? 0 : 1] = uuidOf(end->GetUniqueElement("field_ref"));
		}
		// An end that was not listed is still all zeros; such a relation can't lead from an id
		// field to its parent.
		if (ends[0] == VUUID::Bytes() || ends[1] == VUUID::Bytes())
			continue;
		pairs[ends[0]] = ends[1];
		pairs[ends[1]] = ends[0];
	}
	// Every field's number by UUID, to find a subtable's parent field.
	std::map<VUUID::Bytes, std::pair<sLONG, sLONG>> fieldNumbers;
	for (VIndex t = 1; t <= catalog.GetElementsCount("table"); ++t) {
		const VValueBag* table = catalog.GetNthElement("table", t);
		sLONG tableNumber = table->GetLongOrDefault("id", t);
		for (VIndex h = 1; h <= table->GetElementsCount("field"); ++h) {
			const VValueBag* field = table->GetNthElement("field", h);
			fieldNumbers[uuidOf(field)] = { tableNumber, field->GetLongOrDefault("id", h) };
		}
	}
	std::map<VUUID::Bytes, Key> fieldKeys;
	for (VIndex t = 1; t <= catalog.GetElementsCount("table"); ++t) {
		const VValueBag* table = catalog.GetNthElement("table", t);
		sLONG owner = table->GetLongOrDefault("id", t), parentField = 0;
		for (VIndex h = 1; h <= table->GetElementsCount("field"); ++h) {
			const VValueBag* field = table->GetNthElement("field", h);
			// Type 16 is the id field AddIdField writes, and marks the table as a former subtable.
			// Its relation leads to the parent field: if the id field of table 11 is paired with
			// field 4 of table 2, owner becomes 2 and parentField 4. Without a pair the table
			// keeps its own number and parent field 0.
			if (field->GetLongOrDefault("type", 0) != 16)
				continue;
			auto pair = pairs.find(uuidOf(field));
			auto parent = pair == pairs.end() ? fieldNumbers.end() : fieldNumbers.find(pair->second);
			if (parent != fieldNumbers.end()) {
				owner = parent->second.first;
				parentField = parent->second.second;
			}
			break;
		}
		fUUIDs[Key(kKeyTable, owner, 0, parentField)] = VUUID(uuidOf(table));
		// The id field has no number in the old structure, so the fields after it count one too
		// many in the catalog. With the id field in second place, catalog fields 1 and 3 are old
		// fields 1 and 2. AddTable applies the opposite shift.
		sLONG shift = 0;
		for (VIndex h = 1; h <= table->GetElementsCount("field"); ++h) {
			const VValueBag* field = table->GetNthElement("field", h);
			VUUID::Bytes uuid = uuidOf(field);
			if (field->GetLongOrDefault("type", 0) == 16) {
				// AddTable looks this place up by UUID to put the id field back where it was.
				fIdFieldPositions[uuid] = h;
				fUUIDs[Key(kKeyIdField, owner, 0, parentField)] = VUUID(uuid);
				shift = 1;
				continue;
			}
			Key key(kKeyField, owner, field->GetLongOrDefault("id", h) - shift, parentField);
			fUUIDs[key] = VUUID(uuid);
			fieldKeys[uuid] = key;
		}
	}
	// An index is known by its field. Id fields were not entered in fieldKeys, so their indexes
	// are passed over; of several indexes on one field the last one read gives the UUID.
	for (VIndex i = 1; i <= catalog.GetElementsCount("index"); ++i) {
		const VValueBag* index = catalog.GetNthElement("index", i);
		auto key = fieldKeys.find(uuidOf(index->GetUniqueElement("field_ref")));
		if (key == fieldKeys.end())
			continue;
		auto [kind, owner, field, parentField] = key->second;
		(void)kind;
		fUUIDs[Key(kKeyIndex, owner, field, parentField)] = VUUID(uuidOf(index));
	}
}

// --- Names, colours, lookups

const VDatabaseConverter2004::Table* VDatabaseConverter2004::TableOfNumber(sLONG inNumber) const
{
	if (inNumber < 1 || inNumber > sLONG(fTables.size()) || !fTables[size_t(inNumber - 1)].fPresent)
		return nullptr;
	return &fTables[size_t(inNumber - 1)];
}

const VDatabaseConverter2004::Table* VDatabaseConverter2004::SubtableOf(const Table& inTable, sLONG inField) const
{
	// Null when the field is no subtable, when its definition was not found, or when inTable is
	// itself a subtable.
	for (const Table& sub : fSubtables)
		if (sub.fParentTable == inTable.fNumber && sub.fParentField == inField && inTable.fParentTable == 0)
			return &sub;
	return nullptr;
}

VString VDatabaseConverter2004::TableName(const Table& inTable) const
{
	// The parent's and the field's names are joined and hyphens made underscores: field Lines of
	// table Order-List gives Order_List_Lines. The parent is always a main table, so the call goes
	// one level deep.
	if (inTable.fParentTable != 0) {
		const Table* parent = TableOfNumber(inTable.fParentTable);
		VString name = parent ? TableName(*parent) : VString();
		name += "_";
		name += parent ? FieldName(*parent, inTable.fParentField) : VString();
		(void)name.Exchange(VString("-"), VString("_"), 1, 99);
		return name;
	}
	if (inTable.fNumber >= 1 && size_t(inTable.fNumber) <= fTableNames.size())
		return fTableNames[size_t(inTable.fNumber - 1)];
	return Formatted("bad_table_no_%d", inTable.fNumber);
}

VString VDatabaseConverter2004::FieldName(const Table& inTable, sLONG inField) const
{
	if (inField < 1 || inField > inTable.CountFields())
		return Formatted("bad_inFieldNo_name_%d_%d", inTable.fNumber, inField);
	return inTable.Field(inField).Str31(0);
}

bool VDatabaseConverter2004::IsTrashed(const Table& inTable) const
{
	// A subtable counts as trashed along with its parent.
	sLONG number = inTable.fParentTable != 0 ? inTable.fParentTable : inTable.fNumber;
	return std::find(fTrash.begin(), fTrash.end(), number) != fTrash.end();
}

bool VDatabaseConverter2004::ColorOf(uint16_t inNumber, std::array<uint8_t, 3>& outRGB) const
{
	// Numbers 256 to 511 stand for palette entries from 0, and others mean no colour; outRGB is
	// then untouched. The 16-bit components keep their high byte, so 0x8000 gives 128.
	if (inNumber < 256 || inNumber > 511 || size_t(inNumber - 256) >= fPalette.size())
		return false;
	const RGB& entry = fPalette[size_t(inNumber - 256)];
	outRGB = { uint8_t(entry.red >> 8), uint8_t(entry.green >> 8), uint8_t(entry.blue >> 8) };
	return true;
}

// --- The catalog

VValueBag* VDatabaseConverter2004::BuildCatalog()
{
	if (!fLoaded)
		return nullptr;
	fAlerts.clear();
	VRefPtr<VValueBag> base(new VValueBag, false);
	// Generated once and kept, so building again gives the same base UUID.
	if (fBaseUUID.IsNullUUID())
		fBaseUUID = VUUID::Generate();
	base->SetVUUID("uuid", fBaseUUID);
	for (const Table& table : fTables)
		if (table.fPresent)
			AddTable(*base, table);
	for (const Table& sub : fSubtables)
		AddTable(*base, sub);
	for (const Table& table : fTables)
		if (table.fPresent)
			AddIndexes(*base, table);
	for (const Table& sub : fSubtables) {
		AddIndexes(*base, sub);
		// Not null: Load takes subtables only from fields of tables that are present.
		const Table* parent = TableOfNumber(sub.fParentTable);
		VValueBag* onParent = base->AddNewElement("index");
		// The two indexes swap the places of field and parent field in their keys, (table, field,
		// 0) here and (table, 0, field) for the id field, so they never share a UUID. AddIndexes
		// makes neither: it skips subtable fields and does not see the added id field.
		onParent->SetVUUID("uuid", UUIDOf(Key(kKeyIndex, sub.fParentTable, sub.fParentField, 0)));
		onParent->SetString("kind", VString("regular"));
		onParent->SetLong("type", 7);
		AddFieldRef(*onParent, *parent, sub.fParentField);
		VValueBag* onId = base->AddNewElement("index");
		onId->SetVUUID("uuid", UUIDOf(Key(kKeyIndex, sub.fParentTable, 0, sub.fParentField)));
		onId->SetString("kind", VString("regular"));
		onId->SetLong("type", 3);
		AddIdFieldRef(*onId, sub);
	}
	// One counter runs through all tables, and goes up only when a relation is really made. Its
	// value is part of the relation names and keeps them apart when field names repeat.
	int counter = 0;
	for (const Table& table : fTables)
		if (table.fPresent)
			AddFieldRelations(*base, table, counter);
	int subtableCounter = 0;
	for (const Table& sub : fSubtables)
		AddSubtableRelation(*base, sub, ++subtableCounter);
	return base.Forget();
}

void VDatabaseConverter2004::AddTable(VValueBag& ioBase, const Table& inTable)
{
	VValueBag* table = ioBase.AddNewElement("table");
	VOldBytes bytes = inTable.Bytes();
	table->SetString("name", TableName(inTable));
	table->SetLong("id", inTable.fNumber);
	table->SetVUUID("uuid", UUIDOf(TableKey(inTable)));
	bool invisible = false;
	// The visibility of a main table is in its header entry; a subtable has no entry and takes
	// that of the field that held it.
	if (inTable.fParentTable == 0) {
		size_t entry = kTableEntryOffset + kTableEntrySize * size_t(inTable.fNumber);
		VOldBytes header(fHeader);
		if (header.Byte(entry + 13) != 0)
			table->SetBool("leave_tag_on_delete", true);
		invisible = header.Byte(entry + 12) != 0;
	} else if (const Table* parent = TableOfNumber(inTable.fParentTable)) {
		invisible = parent->Field(inTable.fParentField).Byte(kFByte50) != 0;
	}

	// The id field takes its recorded place; else it comes last.
	sLONG idPosition = 0;
	if (inTable.fParentTable != 0) {
		auto found = fIdFieldPositions.find(UUIDOf(Key(kKeyIdField, inTable.fParentTable, 0, inTable.fParentField)).GetBytes());
		// A recorded place past the last old field needs no handling here, as the id field is
		// added last in that case anyway.
		if (found != fIdFieldPositions.end() && found->second >= 1 && found->second <= inTable.CountFields())
			idPosition = found->second;
	}
	for (sLONG f = 1; f <= inTable.CountFields(); ++f) {
		if (f == idPosition)
			AddIdField(*table, inTable);
		// From the id field's place on, the numbers move up by one: with three fields and place 2
		// the old fields get ids 1, 3 and 4.
		AddField(*table, inTable, f, (idPosition != 0 && f >= idPosition) ? f + 1 : f);
	}
	if (inTable.fParentTable != 0 && idPosition == 0)
		AddIdField(*table, inTable);

	VRefPtr<VValueBag> extra(new VValueBag, false);
	if (invisible)
		extra->SetBool("visible", false);
	if (IsTrashed(inTable))
		extra->SetBool("trashed", true);
	const char* triggers[] = { "trigger_insert", "trigger_update", "trigger_delete", "trigger_load" };
	// Bytes 24 to 27 hold one trigger each, in the order of the names above.
	for (size_t i = 0; i < 4; ++i)
		if (bytes.Byte(24 + i) != 0)
			extra->SetBool(triggers[i], true);
	AddComment(*extra, MakeResType("FIHE"), inTable.fResourceID);
	VValueBag* info = extra->AddNewElement("editor_table_info");
	VValueBag* coordinates = info->AddNewElement("coordinates");
	// The rectangle is stored as top, left, bottom, right, and the bag wants a size: 10, 20, 110,
	// 220 gives left 20, top 10, width 200, height 100.
	sLONG top = bytes.SignedWord(14), left = bytes.SignedWord(16), bottom = bytes.SignedWord(18), right = bytes.SignedWord(20);
	coordinates->SetLong("left", left);
	coordinates->SetLong("top", top);
	coordinates->SetLong("width", right - left);
	coordinates->SetLong("height", bottom - top);
	std::array<uint8_t, 3> rgb{};
	if (ColorOf(bytes.Word(28), rgb))
		AddColor(*info, rgb);
	table->AddElement("table_extra", extra.Get());
}

VOldBytes VDatabaseConverter2004::SideResource(ResType inType, int16_t inID) const
{
	// Only what Load set aside can be found; a type outside its filter gives empty bytes.
	auto found = fSideResources.find({ inType, inID });
	return found == fSideResources.end() ? VOldBytes() : VOldBytes(found->second);
}

void VDatabaseConverter2004::AddComment(VValueBag& ioExtra, ResType inType, int16_t inID) const
{
	VOldBytes text = SideResource(inType, inID);
	if (text.IsEmpty())
		return;
	VValueBag* comment = ioExtra.AddNewElement("comment");
	comment->SetCData(text.MacText(0, text.GetSize()));
	comment->SetString("format", VString("rtf"));
}

void VDatabaseConverter2004::AddField(VValueBag& ioTable, const Table& inTable, sLONG inField, sLONG inID)
{
	VOldBytes bytes = inTable.Field(inField);
	uint8_t old = bytes.Byte(kFType);
	uint16_t flags = bytes.Word(kFFlags);
	VValueBag* field = ioTable.AddNewElement("field");
	field->SetString("name", FieldName(inTable, inField));
	field->SetLong("id", inID);
	field->SetVUUID("uuid", UUIDOf(FieldKey(inTable, inField)));
	field->SetLong("type", NewType(old, inTable.fParentTable != 0));
	// Old type 2 also becomes type 10 but has no limit.
	if (old == 0)
		field->SetLong("limiting_length", bytes.Word(kFLength));
	field->SetBool("never_null", true);
	// Unique is kept only for an indexed field. The subtable test matters, as the bits of a
	// resource id would pass for flags.
	if (old != kOldSubtable && TakesCommonFlags(old) && (flags & kUnique) && (flags & kIndexed))
		field->SetBool("unique", true);
	AddFieldExtra(*field, inTable, inField);
}

// A picture field stored compressed, with the compression settings of its "QT" resource when
// that holds a settings record.
void VDatabaseConverter2004::AddCompressionSettings(VValueBag& ioExtra, const Table& inTable, sLONG inField) const
{
	ioExtra.SetBool("compressed", true);
	VOldBytes record = SideResource(SideType('Q', 'T', inTable.fResourceID), int16_t(inField));
	// The record is read only at its exact size; with another size, or no resource, the field is
	// still marked compressed but has no settings.
	if (record.GetSize() != VQTSpatialSettings::kRecordSize)
		return;
	VRefPtr<VValueBag> settings(new VValueBag, false);
	VString kind;
	// SaveToBag also fills in kind, which names the element below, so it has to run first.
	VQTSpatialSettings::FromRecord(record.Span().data(), record.GetSize()).SaveToBag(*settings, kind);
	ioExtra.AddElement(kind, settings.Get());
}

void VDatabaseConverter2004::AddFieldExtra(VValueBag& ioField, const Table& inTable, sLONG inField)
{
	VOldBytes bytes = inTable.Field(inField);
	uint8_t old = bytes.Byte(kFType);
	uint16_t flags = bytes.Word(kFFlags);
	VRefPtr<VValueBag> extra(new VValueBag, false);
	// The flags word of a subtable field is a resource id, so its visibility comes from byte 50
	// instead.
	bool invisible = old == kOldSubtable ? bytes.Byte(kFByte50) != 0 : (flags & kInvisible) != 0;
	if (invisible)
		extra->SetBool("visible", false);
	if (old != kOldSubtable && TakesCommonFlags(old)) {
		if (!(flags & kEnterable))
			extra->SetBool("enterable", false);
		if (!(flags & kModifiable))
			extra->SetBool("modifiable", false);
		if (flags & kMandatory)
			extra->SetBool("mandatory", true);
		if (old == 3) {
			// For a picture field the top bit of this word says it is compressed. Such a field
			// never gets an enumeration, even with its flag set.
			if (bytes.Word(kFPicture) & 0x8000)
				AddCompressionSettings(*extra, inTable, inField);
		} else if ((flags & kHasEnum) && bytes.Word(kFEnum) != 0xFFFF) {
			extra->SetLong("enumeration_id", bytes.Word(kFEnum));
		}
	}
	VOldBytes tip = SideResource(SideType('F', 'i', inTable.fResourceID), int16_t(inField));
	if (!tip.IsEmpty())
		extra->AddNewElement("tip")->SetCData(tip.MacText(0, 255));
	AddComment(*extra, SideType('H', 'E', inTable.fResourceID), int16_t(inField));

	std::array<uint8_t, 3> rgb{}, tableRGB{};
	if (ColorOf(bytes.Word(kFColor), rgb)) {
		// A field coloured close to its table (within 20 % in blue, red and green) is darkened.
		uint16_t tableColor = inTable.Bytes().Word(28);
		if (ColorOf(tableColor, tableRGB)) {
			bool close = true;
			// The difference is measured against the field's own component: 100 against 120 is
			// close, as 20 * 5 <= 100, but 100 against 121 is not. A component of 0 is close only
			// to 0. All three have to be close before the colour is cut to seven tenths, 100
			// becoming 70.
			for (int c : { 2, 0, 1 })
				close = close && (rgb[c] == tableRGB[c] || (rgb[c] != 0 && std::abs(int(rgb[c]) - int(tableRGB[c])) * 5 <= int(rgb[c])));
			if (close)
				for (uint8_t& component : rgb)
					component = uint8_t(component * 7 / 10);
		}
		AddColor(*extra->AddNewElement("editor_field_info"), rgb);
	}
	if (!extra->IsEmpty())
		ioField.AddElement("field_extra", extra.Get());
}

void VDatabaseConverter2004::AddIdField(VValueBag& ioTable, const Table& inTable)
{
	VValueBag* field = ioTable.AddNewElement("field");
	field->SetString("name", VString(kIdFieldName));
	// This type is how ReuseCatalogUUIDs recognises the id field when the catalog is read back, so
	// the two have to agree.
	field->SetLong("type", 16);
	field->SetVUUID("uuid", UUIDOf(Key(kKeyIdField, inTable.fParentTable, 0, inTable.fParentField)));
	VValueBag* extra = field->AddNewElement("field_extra");
	extra->SetBool("visible", false);
	extra->SetBool("enterable", false);
	extra->SetBool("modifiable", false);
}

// The UUIDs come from the same keys as in AddField and AddTable, which is what ties the reference
// to its field.
void VDatabaseConverter2004::AddFieldRef(VValueBag& ioParent, const Table& inTable, sLONG inField)
{
	VValueBag* ref = ioParent.AddNewElement("field_ref");
	ref->SetVUUID("uuid", UUIDOf(FieldKey(inTable, inField)));
	ref->SetString("name", FieldName(inTable, inField));
	VValueBag* table = ref->AddNewElement("table_ref");
	table->SetVUUID("uuid", UUIDOf(TableKey(inTable)));
	table->SetString("name", TableName(inTable));
}

void VDatabaseConverter2004::AddIdFieldRef(VValueBag& ioParent, const Table& inSubtable)
{
	VValueBag* ref = ioParent.AddNewElement("field_ref");
	ref->SetVUUID("uuid", UUIDOf(Key(kKeyIdField, inSubtable.fParentTable, 0, inSubtable.fParentField)));
	ref->SetString("name", VString(kIdFieldName));
	VValueBag* table = ref->AddNewElement("table_ref");
	table->SetVUUID("uuid", UUIDOf(TableKey(inSubtable)));
	table->SetString("name", TableName(inSubtable));
}

void VDatabaseConverter2004::AddIndexes(VValueBag& ioBase, const Table& inTable)
{
	for (sLONG f = 1; f <= inTable.CountFields(); ++f) {
		VOldBytes bytes = inTable.Field(f);
		uint8_t old = bytes.Byte(kFType);
		uint16_t flags = bytes.Word(kFFlags);
		if (old == 2 || old == 3 || old == kOldSubtable || !(flags & kIndexed))
			continue;
		auto [kind, owner, field, parentField] = FieldKey(inTable, f);
		(void)kind;
		VValueBag* index = ioBase.AddNewElement("index");
		// The key has the field's own numbers with the kind changed, the same form in which
		// ReuseCatalogUUIDs stores an index.
		index->SetVUUID("uuid", UUIDOf(Key(kKeyIndex, owner, field, parentField)));
		index->SetString("kind", VString("regular"));
		index->SetLong("type", 7);
		if (flags & kUnique)
			index->SetBool("unique_keys", true);
		AddFieldRef(*index, inTable, f);
	}
}

void VDatabaseConverter2004::AddFieldRelations(VValueBag& ioBase, const Table& inTable, int& ioCounter)
{
	for (sLONG f = 1; f <= inTable.CountFields(); ++f) {
		// A subtable's relations are made where its parent field stands, so they take their
		// counter values between those of the fields before and after it.
		if (inTable.Field(f).Byte(kFType) == kOldSubtable) {
			if (const Table* sub = SubtableOf(inTable, f))
				for (sLONG g = 1; g <= sub->CountFields(); ++g)
					AddFieldRelation(ioBase, *sub, g, ioCounter);
			continue;
		}
		AddFieldRelation(ioBase, inTable, f, ioCounter);
	}
}

void VDatabaseConverter2004::AddFieldRelation(VValueBag& ioBase, const Table& inTable, sLONG inField, int& ioCounter)
{
	VOldBytes bytes = inTable.Field(inField);
	uint8_t old = bytes.Byte(kFType);
	sLONG relatedTable = bytes.Word(kFRelTable), relatedField = bytes.Word(kFRelField);
	if (old == 2 || old == 3 || old == kOldSubtable || bytes.Word(kFByte50) != 0)
		return;
	// A relation can only lead to a main table that is present, since subtable numbers are not
	// found here. For that reason the destination's type is worked out below as outside a
	// subtable.
	const Table* destination = TableOfNumber(relatedTable);
	if (!destination || relatedField < 1 || relatedField > destination->CountFields())
		return;
	// A field related to itself is left out; a relation to another field of the same table is
	// made.
	if (destination == &inTable && relatedField == inField)
		return;
	uint8_t relatedOld = destination->Field(relatedField).Byte(kFType);
	// The new types are compared, not the old: a field of old type 0 may point to one of type 2,
	// as both become 10. A subtable field as destination never matches, because no source that
	// gets this far has type 15.
	if (NewType(old, inTable.fParentTable != 0) != NewType(relatedOld, false)) {
		VString text("Data type of the field [{key1}]{key2} does not match the data type of related field [{key3}]{key4}. Relation will not be created.");
		(void)text.ExchangeRawString(VString("{key1}"), TableName(inTable));
		(void)text.ExchangeRawString(VString("{key2}"), FieldName(inTable, inField));
		(void)text.ExchangeRawString(VString("{key3}"), TableName(*destination));
		(void)text.ExchangeRawString(VString("{key4}"), FieldName(*destination, relatedField));
		// The user is told at once and the text is kept in fAlerts for this build; the conversion
		// goes on without the relation, and the counter does not move.
		StandardDialogsSlot().Get().ShowAlertWithButtonTitle(text, VString());
		fAlerts.push_back(text);
		return;
	}
	++ioCounter;
	uint16_t flags = bytes.Word(kFFlags);
	VValueBag* relation = ioBase.AddNewElement("relation");
	SetRelationNames(*relation, FieldName(inTable, inField), FieldName(*destination, relatedField), Formatted("_%d_", ioCounter));
	auto [kind, owner, field, parentField] = FieldKey(inTable, inField);
	(void)kind;
	relation->SetVUUID("uuid", UUIDOf(Key(kKeyRelation, owner, field, parentField)));
	relation->SetBool("auto_load_Nto1", (flags & kAutoNto1) != 0);
	relation->SetLong("state", 1);
	relation->SetBool("auto_load_1toN", (flags & kAuto1toN) != 0);
	// kRefuseDelete has meaning only together with kIntegrity; without the latter no integrity is
	// written at all.
	if (flags & kIntegrity)
		relation->SetString("integrity", VString((flags & kRefuseDelete) ? "reject" : "delete"));
	VValueBag* source = relation->AddNewElement("related_field");
	source->SetString("kind", VString("source"));
	AddFieldRef(*source, inTable, inField);
	VValueBag* target = relation->AddNewElement("related_field");
	target->SetString("kind", VString("destination"));
	AddFieldRef(*target, *destination, relatedField);

	VRefPtr<VValueBag> extra(new VValueBag, false);
	uint16_t entry = bytes.Word(kFEntry);
	if (old == 0 && (entry & 0x8000))
		extra->SetBool("entry_wildchar", true);
	if (entry & 0x4000)
		extra->SetBool("entry_create", true);
	if (bytes.Word(kFChoice) != 0)
		extra->SetLong("choice_field", bytes.Word(kFChoice));
	if (flags & kAutoFill)
		extra->SetBool("entry_autofill", true);
	std::array<uint8_t, 3> rgb{};
	if (ColorOf(bytes.Word(kFRelColor), rgb))
		AddColor(*extra->AddNewElement("editor_relation_info"), rgb);
	if (!extra->IsEmpty())
		relation->AddElement("relation_extra", extra.Get());
}

// The id field of the subtable is the source and the parent's field the destination.
// ReuseCatalogUUIDs follows this very pair to tell which field a subtable came from.
void VDatabaseConverter2004::AddSubtableRelation(VValueBag& ioBase, const Table& inSubtable, int inCounter)
{
	const Table* parent = TableOfNumber(inSubtable.fParentTable);
	if (!parent)
		return;
	VValueBag* relation = ioBase.AddNewElement("relation");
	SetRelationNames(*relation, FieldName(*parent, inSubtable.fParentField), VString(kIdFieldName), Formatted("_subtable_%d_", inCounter));
	// A kind of its own keeps this apart from the relation an ordinary field could have under the
	// same numbers.
	relation->SetVUUID("uuid", UUIDOf(Key(kKeySubtableRelation, inSubtable.fParentTable, inSubtable.fParentField, 0)));
	relation->SetLong("state", 1);
	relation->SetString("integrity", VString("delete"));
	VValueBag* source = relation->AddNewElement("related_field");
	source->SetString("kind", VString("source"));
	AddIdFieldRef(*source, inSubtable);
	VValueBag* target = relation->AddNewElement("related_field");
	target->SetString("kind", VString("destination"));
	AddFieldRef(*target, *parent, inSubtable.fParentField);
	AddColor(*relation->AddNewElement("relation_extra")->AddNewElement("editor_relation_info"), { 110, 124, 136 });
}

// Names the subtables that lie inside another subtable, for which no table is made. Field Parts of
// the subtable in [Orders]Lines is listed as [Orders]Lines'Parts.
void VDatabaseConverter2004::ListNestedSubtables(std::vector<VString>& outTexts) const
{
	outTexts.clear();
	for (const Table& sub : fSubtables) {
		const Table* parent = TableOfNumber(sub.fParentTable);
		if (!parent)
			continue;
		for (sLONG f = 1; f <= sub.CountFields(); ++f) {
			if (sub.Field(f).Byte(kFType) != kOldSubtable)
				continue;
			VString text("[");
			text += TableName(*parent);
			text += "]";
			text += FieldName(*parent, sub.fParentField);
			text += "'";
			text += FieldName(sub, f);
			outTexts.push_back(text);
		}
	}
}
