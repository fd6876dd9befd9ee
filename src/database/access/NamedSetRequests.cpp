/*
 * Serves the requests about named sets and named selections on the side that keeps them.
 * HandleNamedSetRequest picks the handler by code; the handler reads the body field by field,
 * finds or changes an item in the VServerSetLists it is given, and writes the reply. The fields
 * have no labels, so they must be read in exactly the order they were sent. A reply is begun only
 * once the request can no longer fail, so a nonzero code comes with nothing written. Lookups leave
 * a missing list missing, while storing creates it.
 */
#include "database/access/NamedSetRequests.h"

#include "database/access/NamedRequests.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/remote/DBQzEngineRequests.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <new>
#include <vector>

using namespace ulmo;

namespace {

// A body that does not read as its request's.
constexpr int16_t kRefused = kDBQzReplyRefused;
constexpr int16_t kUnknownRequest = -50;

bool ReadName(VStream& ioStream, VString& outName)
{
	return outName.ReadFromStream(&ioStream) == VE_OK;
}

template <class T>
bool Read(VStream& ioStream, T& outValue)
{
	// The size of the target type decides how many bytes are consumed, so a variable's type is
	// part of the request's layout: changing an sWORD to an sLONG would shift all that follows.
	// Types wider than a long do not fit here, as the last branch reads one long.
	if constexpr (sizeof(T) == 1)
		outValue = T(ioStream.GetByte());
	else if constexpr (sizeof(T) == 2)
		outValue = T(ioStream.GetWord());
	else
		outValue = T(ioStream.GetLong());
	// outValue has been assigned even when the read failed, so callers must test the result before
	// using it.
	return ioStream.GetLastError() == VE_OK;
}

// The twin's engine table of the number, null when the base has none.
CDBQzTable* EngineTable(CDBQzBaseContext& inEngine, sLONG inNumber)
{
	CDBQzDatabase* database = inEngine.GetDatabase();
	// Tables are numbered from 1, and the number comes from the request, so 0, negative numbers
	// and those above the count give null here instead of reaching GetTable.
	return database && inNumber >= 1 && inNumber <= database->CountTables() ? database->GetTable(inNumber) : nullptr;
}

// A set of the table read in the engine's form, null when damaged or without a table.
CDBQzSet* ReadSet(VStream& ioStream, CDBQzTable* inTable)
{
	if (!inTable)
		return nullptr;
	VRefPtr<CDBQzSet> set(inTable->NewSet(), false);
	if (!set || set->ReadFromStream(ioStream) != VE_OK)
		return nullptr;
	// Hands the reference to the caller. On the failing paths above, the VRefPtr releases the
	// partly read set instead.
	return set.Forget();
}

// The result carries a reference, which callers adopt with a VRefPtr built with false. Asking for
// a name does not create the list.
VNamedSet* FindSet(VServerSetLists& ioLists, const VString& inName)
{
	VNamedSetList* list = ioLists.GetSets(false);
	return list ? list->Find(inName) : nullptr;
}

VNamedSelection* FindSelection(VServerSetLists& ioLists, const VString& inName)
{
	VNamedSelectionList* list = ioLists.GetSelections(false);
	return list ? list->Find(inName) : nullptr;
}

// The caller keeps its own reference to inSet and releases it itself. The list is made on first
// use, so a null one here means that it could not be allocated.
int16_t AddSet(VServerSetLists& ioLists, VNamedSet* inSet)
{
	VNamedSetList* list = ioLists.GetSets(true);
	if (!list)
		return kErrorMemoryFull;
	list->Add(inSet);
	return 0;
}

VError WriteNumbers(VStream& ioStream, const std::vector<sLONG>& inNumbers)
{
	// The layout ReadRequestSelection expects: the records 7, 9 and 12 go out as the longs 3, 7,
	// 9, 12.
	ioStream.PutLong(sLONG(inNumbers.size()));
	for (sLONG number : inNumbers)
		ioStream.PutLong(number);
	return ioStream.GetLastError();
}

// The reply of 21 and 36: the table, the position, the selection between its tags.
void WriteUsedSelection(VStream& ioReply, sWORD inTable, sLONG inPosition, const CDBQzSelection& inSelection)
{
	// For a selection of two records this makes 2 + 4 + 1 + 12 + 1 = 20 bytes: table, position,
	// tag, the count with two numbers, end tag.
	ioReply.PutWord(inTable);
	ioReply.PutLong(inPosition);
	ioReply.PutByte(kNamedTagContent);
	(void)WriteNumbers(ioReply, inSelection.GetRecordNumbers());
	ioReply.PutByte(kNamedTagEnd);
}

// The names of a list, then an empty text, after its change counter.
template <class List>
void WriteNames(VStream& ioReply, List* inList)
{
	std::vector<VString> names;
	if (inList)
		inList->GetNames(names);
	// No count of names is sent, so the empty text is what tells the reader to stop. A missing
	// list gives a counter of 0 and that empty text at once.
	ioReply.PutLong(inList ? inList->GetChangeCounter() : 0);
	for (const VString& name : names)
		(void)name.WriteToStream(&ioReply);
	(void)VString().WriteToStream(&ioReply);
}

int16_t UseNamedSelection(VStream& ioRequest, VStream& ioReply, VServerSetLists& ioLists)
{
	VString name;
	uBYTE load = 0;
	if (!ReadName(ioRequest, name) || !Read(ioRequest, load))
		return kRefused;
	VRefPtr<VNamedSelection> named(FindSelection(ioLists, name), false);
	if (!named)
		return kErrorNoNamedSelection;
	VRefPtr<CDBQzSelection> selection;
	// A cut selection is moved out and can be used once; a second request for the name finds
	// nothing. Otherwise a clone is sent and the stored selection stays as it was.
	if (named->IsCut()) {
		// Handed over: the name ends with it.
		selection = VRefPtr<CDBQzSelection>(named->TakeSelection(), false);
		// The name goes only if the selection was really taken. The variable named still holds a
		// reference, so its position and table number can be read below after the list has let go
		// of it.
		if (selection)
			ioLists.GetSelections(false)->Remove(name);
	} else {
		selection = VRefPtr<CDBQzSelection>(named->CloneSelection(nullptr), false);
	}
	if (!selection)
		return kErrorMemoryFull;
	// A negative position becomes 0, and one past the end becomes -1. With 5 records, -1 gives 0,
	// 4 stays 4 and 5 gives -1; an empty selection always gives -1.
	sLONG position = std::max<sLONG>(named->GetPosition(), 0);
	if (selection->GetCount() <= position)
		position = -1;
	WriteUsedSelection(ioReply, named->GetTableNumber(), position, *selection);
	return 0;
}

int16_t StoreNamedSelection(VStream& ioRequest, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	VString name;
	uBYTE flags = 0, tag = 0;
	sWORD tableNumber = 0;
	sLONG position = 0;
	// The || chain reads from left to right and stops at the first failure, so its order is the
	// order of the body: name, flags, table, position, tag. It cannot be rearranged.
	if (!ReadName(ioRequest, name) || !Read(ioRequest, flags) || !Read(ioRequest, tableNumber) || !Read(ioRequest, position) || !Read(ioRequest, tag))
		return kRefused;
	CDBQzTable* table = EngineTable(inEngine, tableNumber);
	VRefPtr<CDBQzSelection> selection;
	if (tag == kNamedTagContent) {
		selection = VRefPtr<CDBQzSelection>(ReadRequestSelection(ioRequest, table), false);
		if (!selection && table)
			return kRefused;
		if (!Read(ioRequest, tag))
			return kRefused;
	}
	// This engine keeps no pending state to hand over ("f"): a request carrying one is not ours.
	if (tag != kNamedTagEnd)
		return kRefused;
	// A complete request for a table the base does not have is answered with 0 although nothing is
	// stored, so success does not prove that the name exists.
	if (!table)
		return 0;
	// A request without content stores a new, empty selection under the name. With content, bit 0
	// of the flags asks for a clone of what was read; a failed clone becomes null and ends as
	// kErrorMemoryFull below.
	if (!selection)
		selection = VRefPtr<CDBQzSelection>(table->NewSelection(), false);
	else if (flags & 1)
		selection = selection->Clone().ValueOr(nullptr);
	VRefPtr<VNamedSelection> named(selection ? NewNamedSelection(tableNumber, name, selection.Get(), position, (flags & 2) != 0) : nullptr, false);
	// The list is asked for only once there is something to add, so a failure before this does not
	// leave an empty list behind.
	VNamedSelectionList* list = named ? ioLists.GetSelections(true) : nullptr;
	if (!list)
		return kErrorMemoryFull;
	list->Add(named.Get());
	return 0;
}

int16_t GetNamedSelection(VStream& ioRequest, VStream& ioReply, VServerSetLists& ioLists)
{
	VString name;
	if (!ReadName(ioRequest, name))
		return kRefused;
	VRefPtr<VNamedSelection> named(FindSelection(ioLists, name), false);
	if (!named)
		return kErrorNoNamedSelection;
	// Only a look at the item: a cut selection is reported by its flag but neither taken nor
	// removed, and the position goes out as stored, without the limits UseNamedSelection applies.
	ioReply.PutWord(named->GetTableNumber());
	ioReply.PutLong(named->GetPosition());
	ioReply.PutByte(named->IsCut() ? 1 : 0);
	ioReply.PutLong(named->GetStamp());
	(void)named->WriteToStream(ioReply);
	return 0;
}

// The set of the name for an operation on a table's records: 39 or 35 when it cannot be had.
int16_t FindSetOfTable(VServerSetLists& ioLists, const VString& inName, sWORD inTable, VRefPtr<VNamedSet>& outSet)
{
	// Record numbers mean something only within their table, hence the comparison. When the tables
	// differ outSet is filled all the same, so callers must go by the code and not by the pointer.
	outSet = VRefPtr<VNamedSet>(FindSet(ioLists, inName), false);
	if (!outSet)
		return kErrorNoSuchSet;
	return outSet->GetTableNumber() == inTable ? 0 : kErrorSetOfAnotherTable;
}

int16_t StoreSet(VStream& ioRequest, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	VString name;
	sWORD tableNumber = 0;
	sLONG current = 0, hint = 0;
	uBYTE source = 0;
	if (!ReadName(ioRequest, name) || !Read(ioRequest, tableNumber) || !Read(ioRequest, current) || !Read(ioRequest, hint) || !Read(ioRequest, source))
		return kRefused;
	CDBQzTable* table = EngineTable(inEngine, tableNumber);
	VRefPtr<CDBQzSet> set;
	// Source 1 carries record numbers, from which a set is made; source 0 carries a set in the
	// engine's own form. An unknown table, content that does not read or another source value
	// leaves set null and is answered with kErrorMemoryFull below.
	if (source == 1) {
		VRefPtr<CDBQzSelection> selection(table ? ReadRequestSelection(ioRequest, table) : nullptr, false);
		if (selection)
			set = VRefPtr<CDBQzSet>(selection->MakeSet(nullptr), false);
	} else if (source == 0) {
		set = VRefPtr<CDBQzSet>(ReadSet(ioRequest, table), false);
	}
	VRefPtr<VNamedSet> named(set ? NewNamedSet(tableNumber, name, set.Get(), current, hint) : nullptr, false);
	return named ? AddSet(ioLists, named.Get()) : kErrorMemoryFull;
}

int16_t AddSelectionRange(VStream& ioRequest, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	VString name;
	sWORD tableNumber = 0;
	sLONG first = 0, last = 0;
	uBYTE source = 0;
	if (!ReadName(ioRequest, name) || !Read(ioRequest, tableNumber) || !Read(ioRequest, first) || !Read(ioRequest, last) || !Read(ioRequest, source))
		return kRefused;
	VRefPtr<CDBQzSelection> selection;
	if (source == 1) {
		CDBQzTable* table = EngineTable(inEngine, tableNumber);
		selection = VRefPtr<CDBQzSelection>(table ? ReadRequestSelection(ioRequest, table) : nullptr, false);
		// The content is read before the set is looked up, so a damaged body is refused even when
		// the name does not exist either. An unknown table passes here and is left to the
		// comparison in FindSetOfTable.
		if (!selection && table)
			return kRefused;
	}
	VRefPtr<VNamedSet> set;
	if (int16_t code = FindSetOfTable(ioLists, name, tableNumber, set); code != 0)
		return code;
	// The twin keeps no current selection of its own: the range comes with the request.
	if (!selection)
		return kErrorMemoryFull;
	set->AddSelectionRange(nullptr, selection.Get(), first, last);
	return 0;
}

int16_t ReplaceSetContent(VStream& ioRequest, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	VString name;
	if (!ReadName(ioRequest, name))
		return kRefused;
	// The name must be resolved before the content is read, because the request sends no table:
	// the set found tells which table the content belongs to.
	VRefPtr<VNamedSet> set(FindSet(ioLists, name), false);
	if (!set)
		return kErrorNoSuchSet;
	VRefPtr<CDBQzSet> content(ReadSet(ioRequest, EngineTable(inEngine, set->GetTableNumber())), false);
	VRefPtr<CDBQzSet> clone(content ? content->Clone(nullptr) : nullptr, false);
	if (!clone)
		return kErrorMemoryFull;
	// Reached only with a complete clone, so a failed read or clone leaves the set with its old
	// content.
	set->ReplaceEngineSet(clone.Get());
	return 0;
}

int16_t UseSet(VStream& ioRequest, VStream& ioReply, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	VString name;
	uBYTE load = 0;
	if (!ReadName(ioRequest, name) || !Read(ioRequest, load))
		return kRefused;
	VRefPtr<VNamedSet> set(FindSet(ioLists, name), false);
	if (!set)
		return kErrorNoSuchSet;
	sLONG position = -1;
	VRefPtr<CDBQzSelection> selection(set->MakeSelection(&inEngine, &position), false);
	if (!selection)
		return kErrorMemoryFull;
	// MakeSelection may leave the position at -1. If the client wants a record loaded, the first
	// one is chosen: 3 records with load 1 give 0, with load 0 the position stays -1, and an empty
	// selection keeps -1 in both cases.
	if (load && position == -1 && selection->GetCount() > 0)
		position = 0;
	WriteUsedSelection(ioReply, set->GetTableNumber(), position, *selection);
	return 0;
}

// An operand of 37: a name of the list (retained), or a set sent with its table, held by a
// nameless named set; null when neither can be had. False for a body that does not read.
bool ReadOperand(VStream& ioRequest, VServerSetLists& ioLists, CDBQzBaseContext& inEngine, VRefPtr<VNamedSet>& outSet)
{
	uBYTE tag = 0;
	if (!Read(ioRequest, tag))
		return false;
	if (tag == kNamedTagName) {
		VString name;
		if (!ReadName(ioRequest, name))
			return false;
		// An unknown name still counts as read: outSet is null, the result is true, and the
		// combining decides what a missing operand means.
		outSet = VRefPtr<VNamedSet>(FindSet(ioLists, name), false);
		return true;
	}
	sWORD tableNumber = 0;
	if (tag != kNamedTagContent || !Read(ioRequest, tableNumber))
		return false;
	CDBQzTable* table = EngineTable(inEngine, tableNumber);
	// Without its table the set cannot be read, and then the start of the next operand is unknown
	// too. So this refuses the whole request, unlike an unknown name.
	if (!table)
		return false;
	VRefPtr<CDBQzSet> set(ReadSet(ioRequest, table), false);
	if (!set)
		return false;
	// The empty name is never looked up or listed; the wrapper lives only as long as the caller's
	// VRefPtr.
	outSet = VRefPtr<VNamedSet>(NewNamedSet(tableNumber, VString(), set.Get(), -1, -1), false);
	return true;
}

int16_t CombineSets(VStream& ioRequest, VStream& ioReply, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	sWORD operation = 0;
	VRefPtr<VNamedSet> first, second, result;
	uBYTE tag = 0;
	if (!Read(ioRequest, operation) || operation < 1 || operation > 3)
		return kRefused;
	// The body holds the operation, two operands, then a tag saying where the result goes: a name
	// to store it under, or content to send it back.
	if (!ReadOperand(ioRequest, ioLists, inEngine, first) || !ReadOperand(ioRequest, ioLists, inEngine, second) || !Read(ioRequest, tag))
		return kRefused;
	VString resultName;
	const bool named = tag == kNamedTagName;
	if (named) {
		if (!ReadName(ioRequest, resultName))
			return kRefused;
		// A set already stored under the result's name is passed in through result, which the
		// combining may use or replace; result is null when the name is new.
		result = VRefPtr<VNamedSet>(FindSet(ioLists, resultName), false);
	} else if (tag != kNamedTagContent) {
		return kRefused;
	}
	// The :: selects the global function that does the combining, not this handler. The code below
	// relies on result being set whenever it returns 0.
	if (int16_t code = ::CombineSets(operation, first.Get(), second.Get(), resultName, result); code != 0)
		return code;
	// A named result is stored and the reply stays empty. An unnamed one is sent back with its
	// table and ends with this call.
	if (named)
		return AddSet(ioLists, result.Get());
	ioReply.PutWord(result->GetTableNumber());
	(void)result->WriteToStream(ioReply);
	return 0;
}

} // namespace

VServerSetLists::VServerSetLists() = default;
// The VRefPtr members release their lists here, so a pointer from GetSets or GetSelections must
// not be used after this object is gone.
VServerSetLists::~VServerSetLists() = default;

// The pointer is borrowed; fSets keeps the reference. Null means that no list exists yet, or with
// inCreate that the allocation failed, in which case the next creating call tries again.
VNamedSetList* VServerSetLists::GetSets(bool inCreate)
{
	if (!fSets && inCreate)
		fSets = VRefPtr<VNamedSetList>(new (std::nothrow) VNamedSetList(false), false);
	return fSets.Get();
}

VNamedSelectionList* VServerSetLists::GetSelections(bool inCreate)
{
	if (!fSelections && inCreate)
		fSelections = VRefPtr<VNamedSelectionList>(new (std::nothrow) VNamedSelectionList, false);
	return fSelections.Get();
}

bool IsNamedSetRequest(int32_t inCode)
{
	// Relies on the codes from 21 to 39 being contiguous: 20 and 40 are rejected. A code added
	// outside these two ends needs a change here as well as a case in HandleNamedSetRequest.
	return inCode >= kRequestUseNamedSelection && inCode <= kRequestListSets;
}

CDBQzSelection* ReadRequestSelection(VStream& ioStream, CDBQzTable* inTable)
{
	sLONG count = ioStream.GetLong();
	sLONG8 available = ioStream.GetAvailableBytes();
	// The count is compared with the bytes left before anything is allocated: 1000000 records with
	// 400 bytes remaining are refused without building the vector. The product is taken in 8 bytes
	// because 600000000 * 4 = 2400000000 would overflow a 32-bit long. A count of 0 passes and
	// gives an empty selection, not null.
	if (!inTable || ioStream.GetLastError() != VE_OK || count < 0 || available < 0 || sLONG8(count) * 4 > available)
		return nullptr;
	std::vector<sLONG> numbers(size_t(count), 0);
	for (sLONG& number : numbers) {
		number = ioStream.GetLong();
		// Record numbers start at 0, so 0 is valid and only negative numbers and those above the
		// maximum refuse the whole selection.
		if (number < 0 || number > kDBQzMaxRecordNumber)
			return nullptr;
	}
	// The loop does not test the stream after each number; a read that failed on the way is caught
	// here, before a selection is made.
	if (ioStream.GetLastError() != VE_OK)
		return nullptr;
	VRefPtr<CDBQzSelection> selection(inTable->NewSelection(), false);
	if (!selection)
		return nullptr;
	selection->SetRecordNumbers(std::move(numbers));
	return selection.Forget();
}

int16_t HandleNamedSetRequest(int32_t inCode, VStream& ioRequest, VStream& ioReply, VServerSetLists& ioLists, CDBQzBaseContext& inEngine)
{
	VString name;
	// Cases that declare variables need their braces, since C++ does not allow a jump to a later
	// label past an initialised variable.
	switch (inCode) {
		case kRequestUseNamedSelection:
			return UseNamedSelection(ioRequest, ioReply, ioLists);
		case kRequestClearNamedSelection: {
			if (!ReadName(ioRequest, name))
				return kRefused;
			VNamedSelectionList* list = ioLists.GetSelections(false);
			// A list never made and a name not in it are the same to the client, so both give one
			// code.
			return list && list->Remove(name) ? 0 : kErrorNoNamedSelectionToClear;
		}
		case kRequestStoreNamedSelection:
			return StoreNamedSelection(ioRequest, ioLists, inEngine);
		case kRequestGetNamedSelection:
			return GetNamedSelection(ioRequest, ioReply, ioLists);
		case kRequestListNamedSelections:
			// The list may be null here: listing does not create it, and WriteNames answers for a
			// missing one.
			WriteNames(ioReply, ioLists.GetSelections(false));
			return 0;
		case kRequestIsCurrentRecordInSet: {
			sWORD table = 0;
			sLONG record = 0;
			if (!ReadName(ioRequest, name) || !Read(ioRequest, table) || !Read(ioRequest, record))
				return kRefused;
			VRefPtr<VNamedSet> set(FindSet(ioLists, name), false);
			if (!set)
				return kErrorNoSuchSet;
			// Another table's set: its table goes back for the client to ask again.
			bool in = record >= 0 && table == set->GetTableNumber() && set->Contains(record);
			// A negative record, or one of another table, is an ordinary "no" and not an error:
			// record -1 gets the set's table and a 0. Contains is asked only when the tables
			// agree.
			ioReply.PutWord(set->GetTableNumber());
			ioReply.PutByte(in ? 1 : 0);
			return 0;
		}
		case kRequestCountSet: {
			if (!ReadName(ioRequest, name))
				return kRefused;
			VRefPtr<VNamedSet> set(FindSet(ioLists, name), false);
			if (!set)
				return kErrorNoSuchSet;
			ioReply.PutLong(set->CountRecords());
			return 0;
		}
		case kRequestStoreSet:
			return StoreSet(ioRequest, ioLists, inEngine);
		case kRequestCreateEmptySet: {
			sWORD tableNumber = 0;
			if (!ReadName(ioRequest, name) || !Read(ioRequest, tableNumber))
				return kRefused;
			CDBQzTable* table = EngineTable(inEngine, tableNumber);
			VRefPtr<CDBQzSet> set(table ? table->NewSet() : nullptr, false);
			// The two -1 stand where StoreSet passes the current record and the hint sent by the
			// client; an empty set starts with neither.
			VRefPtr<VNamedSet> named(set ? NewNamedSet(tableNumber, name, set.Get(), -1, -1) : nullptr, false);
			return named ? AddSet(ioLists, named.Get()) : kErrorMemoryFull;
		}
		case kRequestAddOrRemoveRecord: {
			sWORD table = 0;
			sLONG record = 0;
			uBYTE add = 0;
			if (!ReadName(ioRequest, name) || !Read(ioRequest, table) || !Read(ioRequest, record) || !Read(ioRequest, add) || record > kDBQzMaxRecordNumber)
				return kRefused;
			VRefPtr<VNamedSet> set;
			// A missing set or one of another table ends the request before any record is changed.
			if (int16_t code = FindSetOfTable(ioLists, name, table, set); code != 0)
				return code;
			if (add)
				set->AddRecord(record);
			else
				set->RemoveRecord(record);
			return 0;
		}
		case kRequestAddSelectionRange:
			return AddSelectionRange(ioRequest, ioLists, inEngine);
		case kRequestClearSetRecords: {
			sWORD table = 0;
			if (!ReadName(ioRequest, name) || !Read(ioRequest, table))
				return kRefused;
			VRefPtr<VNamedSet> set;
			if (int16_t code = FindSetOfTable(ioLists, name, table, set); code != 0)
				return code;
			set->ClearRecords();
			return 0;
		}
		case kRequestReplaceSetContent:
			return ReplaceSetContent(ioRequest, ioLists, inEngine);
		case kRequestGetSet: {
			if (!ReadName(ioRequest, name))
				return kRefused;
			VRefPtr<VNamedSet> set(FindSet(ioLists, name), false);
			if (!set)
				return kErrorNoSuchSet;
			// The table and three longs take 14 bytes ahead of the set itself, and a reader must
			// consume them in this order to reach it.
			ioReply.PutWord(set->GetTableNumber());
			ioReply.PutLong(set->GetCurrentRecord());
			ioReply.PutLong(set->GetHint());
			ioReply.PutLong(set->GetStamp());
			(void)set->WriteToStream(ioReply);
			return 0;
		}
		case kRequestClearSet: {
			if (!ReadName(ioRequest, name))
				return kRefused;
			VNamedSetList* list = ioLists.GetSets(false);
			return list && list->Remove(name) ? 0 : kErrorNoSuchSet;
		}
		case kRequestUseSet:
			return UseSet(ioRequest, ioReply, ioLists, inEngine);
		case kRequestCombineSets:
			return CombineSets(ioRequest, ioReply, ioLists, inEngine);
		case kRequestCopySet: {
			VString target;
			// The source's name comes first, then the target's; swapping the two reads would copy
			// in the wrong direction.
			if (!ReadName(ioRequest, name) || !ReadName(ioRequest, target))
				return kRefused;
			VRefPtr<VNamedSet> source(FindSet(ioLists, name), false);
			if (!source)
				return kErrorNoSuchSet;
			VRefPtr<VNamedSet> copy(source->CloneWithName(target), false);
			return copy ? AddSet(ioLists, copy.Get()) : kErrorMemoryFull;
		}
		case kRequestListSets:
			WriteNames(ioReply, ioLists.GetSets(false));
			return 0;
		default:
			// Told apart from kRefused, which means that the code was known but its body did not
			// read.
			return kUnknownRequest;
	}
}
