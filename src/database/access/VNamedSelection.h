#pragma once

// Named selections: a copy of a table's selection (or the selection itself, cut from the
// table) with the position of the record that was current, kept by name in the scopes of
// named sets (without the "UserSet" rule). Every engine call takes the named selection's
// lock, every list operation the list's. Operations by name answer 0, -9977 (no named
// selection to use), -9946 (none to clear) or -108 (no selection could be had).

#include "database/access/VNamedSet.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <atomic>
#include <map>
#include <vector>

class CDBQzSelection;
class CDBQzSet;
class VDBBaseContext;
class VDBLanguageContext;
namespace ulmo {
class VStream;
}

class VNamedSelection : public ulmo::IRefCountable {
public:
	// Retains the selection (which must not be null).
	VNamedSelection(ulmo::sWORD inTable, const ulmo::VString& inName, CDBQzSelection* inSelection, ulmo::sLONG inPosition, bool inCut);

	ulmo::sWORD GetTableNumber() const { return fTable; }
	const ulmo::VString& GetName() const { return fName; }
	ulmo::sLONG GetPosition() const { return fPosition; }
	bool IsCut() const { return fCut; }
	ulmo::sLONG GetStamp() const { return fStamp.load(); }
	void SetStamp(ulmo::sLONG inStamp) { fStamp.store(inStamp); }

	ulmo::sLONG CountRecords() const;
	// The record at the 0-based position, -1 outside the selection.
	ulmo::sLONG GetRecordNumberAt(ulmo::sLONG inPosition) const;
	// New engine objects (the caller owns them), null with the error.
	CDBQzSelection* CloneSelection(ulmo::VError* outError) const;
	CDBQzSet* MakeSet(ulmo::VError* outError) const;
	CDBQzSet* MakeSetFromRange(ulmo::sLONG inFirst, ulmo::sLONG inLast, ulmo::VError* outError) const;
	// The selection, whose reference passes to the caller; an empty one replaces it. Null,
	// and nothing changes, when no empty selection can be had.
	CDBQzSelection* TakeSelection();
	// At most inCount record numbers in order into the buffer.
	[[nodiscard]] ulmo::VError GetRecordNumbers(ulmo::sLONG* outBuffer, ulmo::sLONG inCount) const;
	// The count and the record numbers in order, in the stream's byte order.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;

protected:
	~VNamedSelection() override;

private:
	ulmo::sWORD fTable;
	ulmo::VString fName;
	ulmo::VRefPtr<CDBQzSelection> fSelection;
	ulmo::sLONG fPosition;
	std::atomic<ulmo::sLONG> fStamp;
	bool fCut;
	mutable ulmo::VCriticalSection fLock;
};

// Retained, or null when the selection is null or memory fails.
VNamedSelection* NewNamedSelection(ulmo::sWORD inTable, const ulmo::VString& inName, CDBQzSelection* inSelection, ulmo::sLONG inPosition, bool inCut);
VNamedSelection* NewNamedSelectionWithStamp(ulmo::sWORD inTable, const ulmo::VString& inName, CDBQzSelection* inSelection, ulmo::sLONG inPosition, bool inCut, ulmo::sLONG inStamp);

// Named selections by bare name, ordered by the toolkit's string comparison.
class VNamedSelectionList : public ulmo::IRefCountable {
public:
	VNamedSelectionList() = default;
	// Adding the one already there changes nothing.
	void Add(VNamedSelection* inSelection);
	bool Remove(const ulmo::VString& inName);
	// Retained, or null.
	VNamedSelection* Find(const ulmo::VString& inName) const;
	// Appends the names in order.
	void GetNames(std::vector<ulmo::VString>& ioNames) const;
	ulmo::sLONG GetChangeCounter() const;

protected:
	~VNamedSelectionList() override;

private:
	std::map<ulmo::VString, ulmo::VRefPtr<VNamedSelection>, VSetNameOrder> fSelections;
	ulmo::sLONG fChangeCounter = 0;
	mutable ulmo::VCriticalSection fLock;
};

// --- Names: the set rules without "UserSet"
ulmo::sLONG ClassifyNamedSelectionName(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::VString* outBareName);
void MakeNamedSelectionName(ulmo::sLONG inKind, const ulmo::VString& inBareName, ulmo::VString& outName);
bool IsServerNamedSelectionKind(VDBLanguageContext* inContext, ulmo::sLONG inKind);

// --- The lists of the scopes
VNamedSelection* FindNamedSelection(VDBLanguageContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inBareName);
ulmo::sWORD AddNamedSelection(VDBLanguageContext* inContext, ulmo::sLONG inKind, VNamedSelection* inSelection);
bool RemoveNamedSelection(VDBLanguageContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inBareName);

// --- Operations by name
// Retained or null; a server's named selection comes as a copy in no list.
VNamedSelection* GetNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName);
// Stores a copy of the table's current selection with its position.
ulmo::sWORD CopyNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable);
// Stores the table's selection itself; the table is left without one once it is stored
// (it keeps it when the store fails).
ulmo::sWORD CutNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable);
ulmo::sWORD StoreNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName, ulmo::sWORD inTable, CDBQzSelection* inSelection, ulmo::sLONG inPosition, bool inCut);
ulmo::sWORD ClearNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName);
// The named selection becomes its table's current selection (a cut one is handed over and
// its name removed); with inLoadRecord its remembered record, or the first, becomes current.
ulmo::sWORD UseNamedSelection(VDBLanguageContext* inContext, const ulmo::VString& inName, bool inLoadRecord);
