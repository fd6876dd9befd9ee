#pragma once

// The catalog of a structure of the older generation: its table definitions ('PRQz', 'WNQz',
// 'FIQz'), each subtable made a table of its own related to its parent, the unnamed named, and
// every table, field, index and relation given a UUID that a catalog of an earlier conversion
// keeps from one run to the next.

#include "database/conversion/OldResourceContainer.h"

#include "platform/base/VUUID.h"

#include <array>
#include <map>
#include <tuple>
#include <vector>

namespace ulmo {
class VValueBag;
}

class VDatabaseConverter2004 {
public:
	struct RGB {
		uint16_t red = 0, green = 0, blue = 0;
	};

	VDatabaseConverter2004() = default;

	// Reads the old structure; false when its header is missing or shorter than a table list.
	bool Load(const VOldResourceContainer& inContainer);
	// Preloads the UUIDs of a catalog of an earlier conversion; nothing when it can't be read.
	void ReuseCatalogUUIDs(const std::string& inCatalogPath);
	// The catalog (root "base"), retained; null before a load.
	ulmo::VValueBag* BuildCatalog();
	// "[parent table]parent field'field" for every subtable field inside a subtable.
	void ListNestedSubtables(std::vector<ulmo::VString>& outTexts) const;

	ulmo::sLONG GetDialectCode() const { return fDialect; }
	bool GetComparisonFlag() const { return fComparison; }
	// The 256-colour palette colour numbers 256 to 511 select; none (the default) gives no
	// colours.
	void SetColorPalette(std::vector<RGB> inPalette) { fPalette = std::move(inPalette); }
	// The alerts shown while the catalog was built (relations refused).
	const std::vector<ulmo::VString>& GetAlerts() const { return fAlerts; }

	// A table's definition as loaded (a copy: the container may go away).
	struct Table {
		bool fPresent = false;
		int16_t fResourceID = 0;
		std::vector<uint8_t> fBytes;
		ulmo::sLONG fNumber = 0; // t for main table t, n + k for subtable k
		ulmo::sLONG fParentTable = 0; // subtables: the parent's number and subtable field
		ulmo::sLONG fParentField = 0;
		VOldBytes Bytes() const { return VOldBytes(fBytes); }
		ulmo::sLONG CountFields() const;
		VOldBytes Field(ulmo::sLONG inField) const;
	};
	// The main tables (index t - 1) and the subtables (index k - 1) as loaded.
	const std::vector<Table>& GetTables() const { return fTables; }
	const std::vector<Table>& GetSubtables() const { return fSubtables; }
	// The old header as loaded ('PRQz' 0).
	VOldBytes GetHeader() const { return VOldBytes(fHeader); }

private:
	using Key = std::tuple<int, ulmo::sLONG, ulmo::sLONG, ulmo::sLONG>;
	enum KeyKind { kKeyTable = 0, kKeyField = 1, kKeyRelation = 2, kKeySubtableRelation = 4, kKeyIndex = 5, kKeyIdField = 6 };

	const ulmo::VUUID& UUIDOf(const Key& inKey);
	Key FieldKey(const Table& inTable, ulmo::sLONG inField) const;
	Key TableKey(const Table& inTable) const;
	const Table* TableOfNumber(ulmo::sLONG inNumber) const;
	const Table* SubtableOf(const Table& inTable, ulmo::sLONG inField) const;
	ulmo::VString TableName(const Table& inTable) const;
	ulmo::VString FieldName(const Table& inTable, ulmo::sLONG inField) const;
	bool IsTrashed(const Table& inTable) const;
	bool ColorOf(uint16_t inNumber, std::array<uint8_t, 3>& outRGB) const;

	void AddTable(ulmo::VValueBag& ioBase, const Table& inTable);
	void AddField(ulmo::VValueBag& ioTable, const Table& inTable, ulmo::sLONG inField, ulmo::sLONG inID);
	void AddFieldExtra(ulmo::VValueBag& ioField, const Table& inTable, ulmo::sLONG inField);
	void AddCompressionSettings(ulmo::VValueBag& ioExtra, const Table& inTable, ulmo::sLONG inField) const;
	void AddIdField(ulmo::VValueBag& ioTable, const Table& inTable);
	void AddFieldRef(ulmo::VValueBag& ioParent, const Table& inTable, ulmo::sLONG inField);
	void AddIdFieldRef(ulmo::VValueBag& ioParent, const Table& inSubtable);
	void AddIndexes(ulmo::VValueBag& ioBase, const Table& inTable);
	void AddFieldRelations(ulmo::VValueBag& ioBase, const Table& inTable, int& ioCounter);
	void AddFieldRelation(ulmo::VValueBag& ioBase, const Table& inTable, ulmo::sLONG inField, int& ioCounter);
	void AddSubtableRelation(ulmo::VValueBag& ioBase, const Table& inSubtable, int inCounter);
	void AddComment(ulmo::VValueBag& ioExtra, ResType inType, int16_t inID) const;
	VOldBytes SideResource(ResType inType, int16_t inID) const;
	void ReadLanguage(const VOldResourceContainer& inContainer);
	void ReadTrash(const VOldResourceContainer& inContainer);

	std::vector<uint8_t> fHeader;
	std::vector<Table> fTables; // main tables, index t - 1
	std::vector<Table> fSubtables; // subtable k, index k - 1
	std::vector<ulmo::VString> fTableNames;
	std::vector<ulmo::sLONG> fTrash; // table numbers
	std::vector<RGB> fPalette;
	std::map<std::pair<ResType, int16_t>, std::vector<uint8_t>> fSideResources;
	std::map<Key, ulmo::VUUID> fUUIDs;
	std::map<std::array<uint8_t, 16>, ulmo::sLONG> fIdFieldPositions;
	ulmo::VUUID fBaseUUID;
	ulmo::sLONG fDialect = 0;
	bool fComparison = false;
	bool fLoaded = false;
	std::vector<ulmo::VString> fAlerts;
};
