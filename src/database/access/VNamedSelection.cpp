#include "database/access/VNamedSelection.h"

#include "database/access/NamedRequests.h"
#include "database/access/NamedSetRequests.h"
#include "database/access/NamedSets.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/DatabaseLanguage.h"
#include "platform/base/VStream.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzFaults.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <new>

using namespace ulmo;

namespace {

std::atomic<uLONG> sSelectionStamps{ 0 };

VDBTableContext_dbqz_Table* SelectionTableOf(VDBLanguageContext* inContext, sWORD inTable)
{
	VDBBaseContext* base = inContext ? GetDatabaseLanguage().GetBaseContext(inContext) : nullptr;
	return dynamic_cast<VDBTableContext_dbqz_Table*>(base ? base->GetTableContextByNumber(inTable, true) : nullptr);
}

CDBQzSelection* NewEmptySelection(sWORD inTable)
{
	CDBQzTable* table = GetProxyEngineTable(GetTableProxy(inTable));
	if (!table || DBQzFaults::MemoryFails())
		return nullptr;
	return table->NewSelection();
}

// The table's selection and position as request 23 sends them.
VError PutTableSelection(VStream& ioStream, const VString& inBareName, uBYTE inFlags, sWORD inTable, sLONG inPosition, const CDBQzSelection* inSelection)
{
	PutRequestName(ioStream, inBareName);
	ioStream.PutByte(inFlags);
	ioStream.PutWord(inTable);
	ioStream.PutLong(inPosition);
	if (inSelection) {
		ioStream.PutByte(kNamedTagContent);
		PutSelectionNumbers(ioStream, *inSelection);
	}
	return ioStream.PutByte(kNamedTagEnd);
}

} // namespace

// --- Named selections

VNamedSelection::VNamedSelection(sWORD inTable, const VString& inName, CDBQzSelection* inSelection, sLONG inPosition, bool inCut)
	: fTable(inTable)
	, fName(inName)
	, fSelection(inSelection)
	, fPosition(inPosition)
	, fStamp(sLONG((sSelectionStamps.fetch_add(1) + 1) << 16))
	, fCut(inCut)
{
}

VNamedSelection::~VNamedSelection() = default;

sLONG VNamedSelection::CountRecords() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fSelection ? fSelection->GetCount() : 0;
}

sLONG VNamedSelection::GetRecordNumberAt(sLONG inPosition) const
{
	StLocker<VCriticalSection> lock(fLock);
	return fSelection ? fSelection->GetRecordNumber(inPosition) : -1;
}

CDBQzSelection* VNamedSelection::CloneSelection(VError* outError) const
{
	StLocker<VCriticalSection> lock(fLock);
	ErrorOr<VRefPtr<CDBQzSelection>> copy = fSelection->Clone();
	if (outError)
		*outError = copy.GetError();
	return copy.IsError() ? nullptr : copy.ReleaseValue().Forget();
}

CDBQzSet* VNamedSelection::MakeSet(VError* outError) const
{
	StLocker<VCriticalSection> lock(fLock);
	return fSelection->MakeSet(outError);
}

CDBQzSet* VNamedSelection::MakeSetFromRange(sLONG inFirst, sLONG inLast, VError* outError) const
{
	StLocker<VCriticalSection> lock(fLock);
	ErrorOr<VRefPtr<CDBQzSet>> set = fSelection->MakeSetFromRange(inFirst, inLast);
	if (outError)
		*outError = set.GetError();
	return set.IsError() ? nullptr : set.ReleaseValue().Forget();
}

CDBQzSelection* VNamedSelection::TakeSelection()
{
	StLocker<VCriticalSection> lock(fLock);
	// An empty selection of the selection's own engine table, which a server's twin reaches
	// without the host's proxies.
	CDBQzTable* table = fSelection->GetTable();
	VRefPtr<CDBQzSelection> empty(table && !DBQzFaults::MemoryFails() ? table->NewSelection() : nullptr, false);
	if (!empty)
		return nullptr;
	std::swap(fSelection, empty);
	++fStamp;
	return empty.Forget();
}

VError VNamedSelection::GetRecordNumbers(sLONG* outBuffer, sLONG inCount) const
{
	if (inCount < 0 || (inCount > 0 && !outBuffer))
		return VE_DBQZ_INVALID_ARGUMENT;
	StLocker<VCriticalSection> lock(fLock);
	const std::vector<sLONG>& numbers = fSelection->GetRecordNumbers();
	std::copy_n(numbers.begin(), std::min<size_t>(numbers.size(), size_t(inCount)), outBuffer);
	return VE_OK;
}

VError VNamedSelection::WriteToStream(VStream& ioStream) const
{
	StLocker<VCriticalSection> lock(fLock);
	return PutSelectionNumbers(ioStream, *fSelection);
}

VNamedSelection* NewNamedSelection(sWORD inTable, const VString& inName, CDBQzSelection* inSelection, sLONG inPosition, bool inCut)
{
	if (!inSelection || DBQzFaults::MemoryFails())
		return nullptr;
	return new (std::nothrow) VNamedSelection(inTable, inName, inSelection, inPosition, inCut);
}

VNamedSelection* NewNamedSelectionWithStamp(sWORD inTable, const VString& inName, CDBQzSelection* inSelection, sLONG inPosition, bool inCut, sLONG inStamp)
{
	VNamedSelection* selection = NewNamedSelection(inTable, inName, inSelection, inPosition, inCut);
	if (selection)
		selection->SetStamp(inStamp);
	return selection;
}

// --- Lists

VNamedSelectionList::~VNamedSelectionList() = default;

void VNamedSelectionList::Add(VNamedSelection* inSelection)
{
	if (!inSelection)
		return;
	VRefPtr<VNamedSelection> replaced; // released once the lock is given back
	StLocker<VCriticalSection> lock(fLock);
	VRefPtr<VNamedSelection>& entry = fSelections[inSelection->GetName()];
	if (entry.Get() == inSelection)
		return;
	replaced = std::move(entry);
	entry = VRefPtr<VNamedSelection>(inSelection);
	++fChangeCounter;
}

bool VNamedSelectionList::Remove(const VString& inName)
{
	VRefPtr<VNamedSelection> removed;
	StLocker<VCriticalSection> lock(fLock);
	auto found = fSelections.find(inName);
	if (found == fSelections.end())
		return false;
	removed = std::move(found->second);
	fSelections.erase(found);
	++fChangeCounter;
	return true;
}

VNamedSelection* VNamedSelectionList::Find(const VString& inName) const
{
	StLocker<VCriticalSection> lock(fLock);
	return RetainEntry(fSelections, inName);
}

void VNamedSelectionList::GetNames(std::vector<VString>& ioNames) const
{
	StLocker<VCriticalSection> lock(fLock);
	for (const auto& entry : fSelections)
		ioNames.push_back(entry.first);
}

sLONG VNamedSelectionList::GetChangeCounter() const
{
	StLocker<VCriticalSection> lock(fLock);
	return fChangeCounter;
}

// --- Names

sLONG ClassifyNamedSelectionName(VDBLanguageContext* inContext, const VString& inName, VString* outBareName)
{
	// The set rules, except that "UserSet" is an ordinary process name here.
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (kind == kScopeLocal && inName.GetUniChar(1) != '$') {
		kind = kScopeProcess;
		bare = inName;
	}
	if (outBareName)
		*outBareName = bare;
	return kind;
}

void MakeNamedSelectionName(sLONG inKind, const VString& inBareName, VString& outName)
{
	if (inKind == kScopeLocal) {
		outName = inBareName;
		outName.Insert(UniChar('$'), 1);
	} else {
		MakeSetName(inKind, inBareName, outName);
	}
}

bool IsServerNamedSelectionKind(VDBLanguageContext* inContext, sLONG inKind)
{
	return inKind == kScopeProcess && IsRemoteProcess(inContext);
}

// --- Lists of the scopes

VNamedSelection* FindNamedSelection(VDBLanguageContext* inContext, sLONG inKind, const VString& inBareName)
{
	return FindInScope<VNamedSelectionList>(inContext, inKind, inBareName);
}

sWORD AddNamedSelection(VDBLanguageContext* inContext, sLONG inKind, VNamedSelection* inSelection)
{
	return AddToScope<VNamedSelectionList>(inContext, inKind, inSelection) ? 0 : kErrorMemoryFull;
}

bool RemoveNamedSelection(VDBLanguageContext* inContext, sLONG inKind, const VString& inBareName)
{
	return RemoveFromScope<VNamedSelectionList>(inContext, inKind, inBareName);
}

// --- Operations by name

VNamedSelection* GetNamedSelection(VDBLanguageContext* inContext, const VString& inName)
{
	VString bare;
	sLONG kind = ClassifyNamedSelectionName(inContext, inName, &bare);
	if (!IsServerNamedSelectionKind(inContext, kind))
		return FindNamedSelection(inContext, kind, bare);
	VRefPtr<VNamedSelection> copy;
	SendNamedRequest(
		inContext, kRequestGetNamedSelection, [&](VStream& ioStream) { return PutRequestName(ioStream, bare); }, [&](VStream& ioReply) -> int16_t {
		sWORD table = ioReply.GetWord();
		sLONG position = ioReply.GetLong();
		(void)ioReply.GetByte();	// the server's cut flag: a copy is never cut
		sLONG stamp = ioReply.GetLong();
		VRefPtr<CDBQzSelection> selection(ReadRequestSelection(ioReply, GetProxyEngineTable(GetTableProxy(table))), false);
		if (!selection)
			return kErrorUnavailable;
		copy = VRefPtr<VNamedSelection>(NewNamedSelectionWithStamp(table, bare, selection.Get(), position, false, stamp), false);
		return copy ? 0 : kErrorMemoryFull; });
	return copy.Forget();
}

namespace {

sWORD StoreTableSelection(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, bool inCut)
{
	VDBTableContext_dbqz_Table* table = SelectionTableOf(inContext, inTable);
	if (!table)
		return 0;
	CDBQzSelection* current = table->GetCurrentSelection();
	sLONG position = table->GetPositionInSelection();
	VString bare;
	sLONG kind = ClassifyNamedSelectionName(inContext, inName, &bare);
	sWORD code = 0;
	if (IsServerNamedSelectionKind(inContext, kind)) {
		code = SendNamedRequest(inContext, kRequestStoreNamedSelection, [&](VStream& ioStream) { return PutTableSelection(ioStream, bare, inCut ? 2 : 1, inTable, position, current); });
	} else {
		VRefPtr<CDBQzSelection> stored;
		if (!current)
			stored = VRefPtr<CDBQzSelection>(NewEmptySelection(inTable), false);
		else if (inCut)
			stored = VRefPtr<CDBQzSelection>(current);
		else
			stored = current->Clone().ValueOr(nullptr);
		VRefPtr<VNamedSelection> named(stored ? NewNamedSelection(inTable, bare, stored.Get(), position, inCut) : nullptr, false);
		code = named ? AddNamedSelection(inContext, kind, named.Get()) : kErrorMemoryFull;
	}
	// A cut selection leaves the table only once it is kept elsewhere.
	if (inCut && code == 0)
		table->SetCurrentSelection(nullptr);
	return code;
}

} // namespace

sWORD CopyNamedSelection(VDBLanguageContext* inContext, const VString& inName, sWORD inTable)
{
	return StoreTableSelection(inContext, inName, inTable, false);
}

sWORD CutNamedSelection(VDBLanguageContext* inContext, const VString& inName, sWORD inTable)
{
	return StoreTableSelection(inContext, inName, inTable, true);
}

sWORD StoreNamedSelection(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, CDBQzSelection* inSelection, sLONG inPosition, bool inCut)
{
	if (!inSelection)
		return kErrorMemoryFull;
	VString bare;
	sLONG kind = ClassifyNamedSelectionName(inContext, inName, &bare);
	if (IsServerNamedSelectionKind(inContext, kind))
		return SendNamedRequest(inContext, kRequestStoreNamedSelection, [&](VStream& ioStream) { return PutTableSelection(ioStream, bare, inCut ? 2 : 0, inTable, inPosition, inSelection); });
	VRefPtr<VNamedSelection> named(NewNamedSelection(inTable, bare, inSelection, inPosition, inCut), false);
	return named ? AddNamedSelection(inContext, kind, named.Get()) : kErrorMemoryFull;
}

sWORD ClearNamedSelection(VDBLanguageContext* inContext, const VString& inName)
{
	VString bare;
	sLONG kind = ClassifyNamedSelectionName(inContext, inName, &bare);
	if (IsServerNamedSelectionKind(inContext, kind))
		return SendNamedRequest(inContext, kRequestClearNamedSelection, [&](VStream& ioStream) { return PutRequestName(ioStream, bare); });
	return RemoveNamedSelection(inContext, kind, bare) ? 0 : kErrorNoNamedSelectionToClear;
}

sWORD UseNamedSelection(VDBLanguageContext* inContext, const VString& inName, bool inLoadRecord)
{
	VString bare;
	sLONG kind = ClassifyNamedSelectionName(inContext, inName, &bare);
	if (IsServerNamedSelectionKind(inContext, kind)) {
		return SendNamedRequest(
			inContext, kRequestUseNamedSelection, [&](VStream& ioStream) {
			PutRequestName(ioStream, bare);
			return ioStream.PutByte(inLoadRecord ? 1 : 0); }, [&](VStream& ioReply) -> int16_t {
			sWORD table = 0;
			sLONG position = -1;
			return ReadUsedSelectionReply(inContext, ioReply, inLoadRecord, table, position); });
	}
	VRefPtr<VNamedSelection> named(FindNamedSelection(inContext, kind, bare), false);
	if (!named)
		return kErrorNoNamedSelection;
	VDBTableContext_dbqz_Table* table = SelectionTableOf(inContext, named->GetTableNumber());
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> selection;
	if (named->IsCut()) {
		selection = VRefPtr<CDBQzSelection>(named->TakeSelection(), false);
		if (selection)
			RemoveNamedSelection(inContext, kind, bare);
	} else {
		selection = VRefPtr<CDBQzSelection>(named->CloneSelection(&err), false);
	}
	if (!selection || !table)
		return kErrorMemoryFull;
	table->SetCurrentSelection(selection.Get());
	if (inLoadRecord) {
		if (named->GetPosition() > 0)
			table->GoToSelectedRecord(named->GetPosition(), 0);
		else
			table->FirstRecord(0);
	}
	return 0;
}
