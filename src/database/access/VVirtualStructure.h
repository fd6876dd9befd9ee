#pragma once

// The names, order and hiding of tables and fields shown to users. The host database
// keeps two: kind 0 for dialogs and lists, kind 1 for code. Virtual tables are never
// changed in place: a change builds new ones and swaps the list, so a reader holding a
// retained virtual table keeps a consistent view.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

class VDBQzTableProxy;

struct StVirtualField {
	ulmo::VString fName;
	ulmo::sWORD fFieldNumber = 0;
};

// A table's field titles in the order they are shown; may be shared by both kinds.
class VectorOfStVirtualField : public ulmo::IRefCountable {
public:
	VectorOfStVirtualField() = default;
	explicit VectorOfStVirtualField(std::vector<StVirtualField> inFields)
		: fFields(std::move(inFields))
	{}
	const std::vector<StVirtualField>& GetFields() const { return fFields; }

private:
	std::vector<StVirtualField> fFields;
};

class VVirtualTable : public ulmo::IRefCountable {
public:
	// Without titles, the table's existing field numbers are taken now.
	VVirtualTable(VDBQzTableProxy* inProxy, const ulmo::VString& inName, VectorOfStVirtualField* inTitles);

	VDBQzTableProxy* GetProxy() const { return fProxy; }
	const ulmo::VString& GetShownName() const { return fName; }
	VectorOfStVirtualField* GetTitles() const { return fTitles.Get(); }
	const std::vector<ulmo::sWORD>& GetFieldNumbers() const { return fFieldNumbers; }

	// The shown name, or the table's own name when none was given.
	void GetName(ulmo::VString& outName) const;
	// Without titles the field's own name; with titles the first title of that number.
	void GetFieldName(ulmo::sWORD inField, ulmo::VString& outName) const;
	// With titles the title at a 1-based position; without, the own name of that number.
	void GetFieldNameAt(ulmo::sWORD inPosition, ulmo::VString& outName) const;
	ulmo::sWORD FindFieldNumber(const ulmo::VString& inName) const;
	bool IsFieldListed(ulmo::sWORD inField) const;

private:
	VDBQzTableProxy* fProxy;
	ulmo::VString fName;
	ulmo::VRefPtr<VectorOfStVirtualField> fTitles;
	std::vector<ulmo::sWORD> fFieldNumbers;
};

struct StVirtualTableTitle {
	ulmo::VString fName;
	VDBQzTableProxy* fProxy = nullptr;
};

class VVirtualStructure {
public:
	VVirtualStructure() = default;
	VVirtualStructure(const VVirtualStructure&) = delete;
	VVirtualStructure& operator=(const VVirtualStructure&) = delete;

	void GetTableName(const VDBQzTableProxy* inProxy, ulmo::VString& outName) const;
	void GetFieldName(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outName) const;
	ulmo::sWORD FindFieldNumber(const VDBQzTableProxy* inProxy, const ulmo::VString& inName) const;
	ulmo::sWORD FindTableNumber(const ulmo::VString& inName) const;
	bool IsActive() const;
	bool IsHidingUnlisted() const { return fHideUnlisted; }
	bool IsFieldListed(const VDBQzTableProxy* inProxy, ulmo::sWORD inField) const;
	// Checking fields: one of the fields as this structure shows them must be visible.
	bool IsTableShown(const VDBQzTableProxy* inProxy, bool inCheckFields) const;
	// Retained, or null.
	VVirtualTable* FindTable(const VDBQzTableProxy* inProxy) const;
	VVirtualTable* GetTableAt(ulmo::sWORD inPosition) const;
	ulmo::sWORD CountTables() const { return ulmo::sWORD(fTables.size()); }

	// Replaces one table's field titles; the others keep theirs.
	bool SetFieldTitles(VDBQzTableProxy* inProxy, VectorOfStVirtualField* inTitles);
	// Replaces the table list and hides the tables it does not name.
	bool SetTableTitles(const std::vector<StVirtualTableTitle>& inTitles);
	void Reset();

private:
	std::vector<ulmo::VRefPtr<VVirtualTable>> fTables;
	bool fHideUnlisted = false;
};

// Walks a table's fields as a virtual structure shows them (all existing fields without
// a structure).
class VVirtualFieldIterator {
public:
	VVirtualFieldIterator(VDBQzTableProxy* inProxy, const VVirtualStructure* inStructure);

	// 0 at the end.
	ulmo::sWORD GetFieldNumber() const { return fFieldNumber; }
	bool Next();

private:
	VDBQzTableProxy* fProxy;
	ulmo::VRefPtr<VVirtualTable> fTable;
	ulmo::sWORD fPosition = 0; // 1-based in the title list
	ulmo::sWORD fFieldNumber = 0;
	std::vector<ulmo::sWORD> fNumbers;
	size_t fCursor = 0;
	bool fUsesTitles = false;
};

// Walks the tables as a virtual structure shows them: listed tables in their order, or
// every existing table in number order when it lists none and does not hide.
class VVirtualTableIterator {
public:
	explicit VVirtualTableIterator(const VVirtualStructure* inStructure);

	VDBQzTableProxy* GetTableProxy() const { return fProxy; }
	bool Next();

private:
	void Settle();

	const VVirtualStructure* fStructure;
	bool fListed = false;
	ulmo::sWORD fPosition = 0; // in the list, or a table number
	VDBQzTableProxy* fProxy = nullptr;
};

// --- The host database's structures (kind 0 dialogs, kind 1 code)
void GetVirtualTableName(const VDBQzTableProxy* inProxy, ulmo::VString& outName, ulmo::sLONG inKind);
void GetVirtualFieldName(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outName, ulmo::sLONG inKind);
ulmo::sWORD FindVirtualTableNumber(const ulmo::VString& inName, ulmo::sLONG inKind);
ulmo::sWORD FindVirtualFieldNumber(const VDBQzTableProxy* inProxy, const ulmo::VString& inName, ulmo::sLONG inKind);
void GetVirtualTableReferenceText(const VDBQzTableProxy* inProxy, ulmo::VString& outText, ulmo::sLONG inKind);
void GetVirtualFieldReferenceText(const VDBQzTableProxy* inProxy, ulmo::sWORD inField, ulmo::VString& outText, ulmo::sLONG inKind);
bool IsVirtualFieldListed(const VDBQzTableProxy* inProxy, ulmo::sWORD inField);
bool IsVirtualTableShown(const VDBQzTableProxy* inProxy, bool inCheckFields);
// The fields or tables as kind 0 shows them (with titles) or all of them. Outside the
// design process, invisible fields and invisible or trashed tables are left out.
void GetVirtualFieldNumbers(VDBQzTableProxy* inProxy, std::vector<ulmo::sWORD>& outNumbers, bool inUseTitles);
void GetVirtualTableNumbers(std::vector<ulmo::sWORD>& outNumbers, bool inUseTitles);
void GetVirtualTableProxies(std::vector<VDBQzTableProxy*>& outProxies, bool inUseTitles);
