/*
 * Keeps one process's table contexts in a map and runs triggers, read-only state and resets over
 * them. GetTableContext is where a context enters the map; the lookup by number,
 * RetainTableContext and SetAllTablesReadOnly go through it. Read-only state is read from the
 * contexts and leaves in two forms: a byte per table for the engine, a bit per table for a stream.
 * A set received from a stream is kept apart in fReceivedReadOnly and changes no table context.
 * Reset keeps the contexts in the map, while ReleaseDependencies empties it.
 */
#include "database/access/VDBBaseContext.h"

#include "database/access/ArrayTransfers.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VQuerySettings.h"
#include "database/access/VTableIterator.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VQzDatabase.h"
#include "values/LanguageConversions.h"
#include "platform/base/VStream.h"
#include "platform/base/VValueBag.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <new>

using namespace ulmo;

namespace {

// The message of the database-error list that names a trigger which changed the record.
constexpr sLONG kTriggerChangedRecordMessage = 118;

// Reads and drops inCount bytes of the stream; false when it ends first.
bool SkipBytes(VStream& ioStream, sLONG8 inCount)
{
	uBYTE scratch[512];
	// Takes the count in pieces of at most 512 bytes: 1300 goes as 512, 512 and 276. A count of 0
	// or less reads nothing and answers true.
	while (inCount > 0) {
		VSize chunk = VSize(std::min<sLONG8>(inCount, sizeof(scratch)));
		if (ioStream.GetData(scratch, chunk) != VE_OK)
			return false;
		inCount -= sLONG8(chunk);
	}
	return true;
}

} // namespace

VDBBaseContext::VDBBaseContext(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
	, fArrayToSelection(std::make_unique<VArrayToSelectionSettings>())
	, fSelectionToArray(std::make_unique<VSelectionToArraySettings>())
	, fQuerySettings(std::make_unique<VQuerySettings>())
{
}

VDBBaseContext::~VDBBaseContext()
{
	// From a destructor this virtual call reaches no override of a derived class, so a derived
	// class that needs its own members during the release must call it from its own destructor. A
	// second run finds the map empty and does no harm.
	ReleaseDependencies();
}

void VDBBaseContext::ReleaseDependencies()
{
	fArrayToSelection->Clear();
	fSelectionToArray->Clear();
	// The first entry is looked up anew on each turn and erased before its context is touched. A
	// context that comes back to this map while it lets go can therefore neither break an iterator
	// in use nor be handed out again.
	while (!fTableContexts.empty()) {
		auto entry = fTableContexts.begin();
		VDBTableContext* context = entry->second;
		fTableContexts.erase(entry);
		context->ReleaseDependencies();
		context->Release();
	}
}

void VDBBaseContext::ReleaseAllSavedEngineRecords()
{
	for (auto& [proxy, context] : fTableContexts)
		context->ReleaseStashedEngineRecords();
}

void VDBBaseContext::SetAutomaticRelations(bool inOne, bool inMany)
{
	fAutomaticOne = inOne;
	fAutomaticMany = inMany;
}

// --- Table contexts

VDBTableContext* VDBBaseContext::GetTableContext(VDBQzTableProxy* inTable, bool inCreate)
{
	if (!inTable)
		return nullptr;
	auto found = fTableContexts.find(inTable);
	if (found != fTableContexts.end())
		return found->second;
	if (!inCreate)
		return nullptr;
	VDBTableContext* context = nullptr;
	// A subtable's context is made by its parent's, so the parent's is made first, by recursion up
	// to the table that has no parent. That call may add to the map, which is why the iterator
	// found above is not used after it.
	if (VDBQzTableProxy* parent = inTable->GetParent()) {
		if (VDBTableContext* parentContext = GetTableContext(parent, true))
			context = parentContext->CreateSubTableContext(inTable, parent->FindSubtableFieldIndex(inTable));
	} else {
		context = CreateTableContext(inTable);
	}
	// Also reached when a parent context could not make the subtable's context, so a caller that
	// asked for creation gets null only for a null proxy or when memory runs out.
	if (!context)
		context = new (std::nothrow) VDBTableContext_void(this, inTable);
	if (!context)
		return nullptr;
	fTableContexts.emplace(inTable, context); // the creation reference becomes the map's
	// WriteReadOnlyTables sizes its bit set by this number, so it must cover every table whose
	// context is in the map.
	fHighestTableNumber = std::max<sLONG>(fHighestTableNumber, inTable->GetNumber());
	return context;
}

VDBTableContext* VDBBaseContext::GetTableContextByNumber(sWORD inTableNumber, bool inCreate)
{
	VDBQzTableProxy* proxy = fDatabase ? GetTableProxyOfDatabase(fDatabase, inTableNumber) : GetTableProxy(inTableNumber);
	return GetTableContext(proxy, inCreate);
}

VDBTableContext* VDBBaseContext::RetainTableContext(VDBQzTableProxy* inTable)
{
	return RetainRefCountable(GetTableContext(inTable, true));
}

// --- Triggers

sWORD VDBBaseContext::CallTrigger(VDBLanguageContext* inContext, VDBRecord* inRecord, uBYTE inEvent)
{
	VDBTableContext* table = inRecord ? inRecord->GetTableContext() : nullptr;
	VDBQzTableProxy* proxy = table ? table->GetTableProxy() : nullptr;
	// Without an enabled trigger for the event the answer is 0, the same as a trigger that
	// accepts, and the table context is not touched.
	if (!proxy || !fDatabase || !fDatabase->AreTriggersEnabled() || !fDatabase->TableHasTrigger(proxy, inEvent))
		return 0;
	fTriggerCalls.push_back({ inRecord->GetRecordNumber(), inEvent, table->GetTableNumber() });
	// PushRecord and PopRecord must stay paired around the run, as must the push and pop on
	// fTriggerCalls; there is no early return between them.
	table->PushRecord();
	table->TakeRecord(inRecord);
	// Read after TakeRecord, so that making the record current is not taken for a change by the
	// trigger.
	sWORD stamp = table->GetRecordStamp();

	sWORD verdict = 0;
	{
		// The block ends the result's life before the record is popped.
		StLanguageValue result;
		// A run that failed refuses the operation with its error.
		if (sWORD code = fDatabase->ExecuteTrigger(inContext, proxy, inEvent, *result); code != 0) {
			verdict = code;
		} else {
			int16_t number = 0;
			LanguageValueToInteger(*result, &number, false);
			verdict = number;
		}
	}
	// A refusal or failed run already has its own code, so a changed record is reported only when
	// the trigger accepted.
	if (table->GetRecordStamp() != stamp && verdict == 0)
		RaiseDatabaseError(GetDatabaseLanguage().GetEffectiveContext(inContext), kTriggerChangedRecordMessage, kErrorTriggerChangedRecord, table->GetTableNumber(), inRecord->GetRecordNumber());
	table->PopRecord();
	fTriggerCalls.pop_back();
	return verdict;
}

uBYTE VDBBaseContext::GetCurrentTriggerEvent() const
{
	return fTriggerCalls.empty() ? 0 : fTriggerCalls.back().fEvent;
}

bool VDBBaseContext::GetTriggerCallInfo(sLONG inLevel, sWORD* outTableNumber, uBYTE* outEvent, sLONG* outRecordNumber) const
{
	if (inLevel < 1 || inLevel > sLONG(fTriggerCalls.size()))
		return false;
	// With three calls in progress level 3 is index 2, the same call GetCurrentTriggerEvent
	// answers for.
	const TriggerCall& call = fTriggerCalls[size_t(inLevel - 1)];
	*outTableNumber = call.fTableNumber;
	*outEvent = call.fEvent;
	*outRecordNumber = call.fRecordNumber;
	return true;
}

// --- Read-only tables

VError VDBBaseContext::GetTableAccessModes(std::vector<uBYTE>& outModes) const
{
	if (IsReadOnlyContext()) {
		outModes.clear();
		return VE_OK;
	}
	sWORD tables = fDatabase ? CountTablesOfDatabase(fDatabase) : CountTables();
	try {
		// Every table starts as read-write, so one without a context stays 1. The clamp keeps a
		// negative count from turning into a huge size.
		outModes.assign(size_t(std::max<sWORD>(tables, 0)), 1);
	} catch (const std::bad_alloc&) {
		return VE_MEMORY_FULL;
	}
	for (auto& [proxy, context] : fTableContexts) {
		sWORD number = context->GetTableNumber();
		// Subtables have no byte of their own, and a number outside the count would write past the
		// vector.
		if (context->IsSubTable() || number < 1 || size_t(number) > outModes.size())
			continue;
		// Tested before the read-only state: a read-only table in a relation walk gives 255, not
		// 0.
		if (context->IsInRelationWalk())
			outModes[size_t(number - 1)] = 255;
		else if (context->IsReadOnly())
			outModes[size_t(number - 1)] = 0;
	}
	return VE_OK;
}

void VDBBaseContext::SetAllTablesReadOnly(bool inOn)
{
	// Turning it off needs only the contexts that exist. Turning it on must make the missing ones,
	// since the state is held by the table context.
	if (!inOn) {
		for (auto& [proxy, context] : fTableContexts)
			context->SetReadOnly(false);
		return;
	}
	for (VTableIterator it(fDatabase); !it.IsAtEnd(); it.Next()) {
		if (VDBTableContext* context = GetTableContext(it.GetTableProxy(), true))
			context->SetReadOnly(true);
	}
}

void VDBBaseContext::WriteReadOnlyTables(VStream& ioStream) const
{
	// Rounded up to whole bytes: with 10 as the highest number the set has 2 bytes, and table 10
	// is bit 1 of byte 1. IsTableInReadOnlySet must use the same layout.
	std::vector<uBYTE> set(size_t((fHighestTableNumber + 7) / 8), 0);
	for (auto& [proxy, context] : fTableContexts) {
		sLONG number = context->GetTableNumber();
		if (context->IsSubTable() || number < 1 || !context->IsReadOnly())
			continue;
		set[size_t((number - 1) / 8)] |= uBYTE(1u << ((number - 1) % 8));
	}
	ioStream.PutLong(sLONG(set.size()));
	if (!set.empty())
		ioStream.PutData(set.data(), set.size());
}

bool VDBBaseContext::WriteReadOnlyTablesIfChanged(VStream& ioStream)
{
	// NoteReadOnlyChange moves the stamp, and only this method records it as sent; a direct
	// WriteReadOnlyTables does not count as a send.
	if (fReadOnlyStamp == fReadOnlyStampSent) {
		ioStream.PutLong(0);
		return false;
	}
	WriteReadOnlyTables(ioStream);
	fReadOnlyStampSent = fReadOnlyStamp;
	return true;
}

VError VDBBaseContext::ReadReadOnlyTables(VStream& ioStream)
{
	sLONG length = 0;
	VError err = ioStream.GetLong(length);
	if (err != VE_OK || length == 0)
		return err; // 0: the client's set has not changed
	sLONG8 available = ioStream.GetAvailableBytes();
	// A negative available count skips the comparison, leaving the table limit below to bound the
	// length.
	if (length < 0 || (available >= 0 && length > available)) {
		// More than the request holds: it is broken, and nothing of it is left to read.
		if (available > 0)
			(void)SkipBytes(ioStream, available);
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	}
	sWORD tables = fDatabase ? CountTablesOfDatabase(fDatabase) : CountTables();
	// For 9 tables the limit is 2 bytes, so a length of 3 is refused.
	bool refused = length > (sLONG(tables) + 7) / 8;
	VMemoryBuffer<> set;
	if (refused || !set.SetSizeAndLength(VSize(length))) {
		// The set stays as it was; the bytes that follow belong to the request.
		if (!SkipBytes(ioStream, length))
			return ioStream.GetLastError();
		return refused ? VE_STREAM_BAD_DATA : VE_MEMORY_FULL;
	}
	// Read into a local buffer and swapped in only when complete, so a failed read leaves the
	// earlier set in force.
	if ((err = ioStream.GetData(set.GetDataPtr(), VSize(length))) != VE_OK)
		return err;
	fReceivedReadOnly.Swap(set);
	return VE_OK;
}

bool VDBBaseContext::IsTableInReadOnlySet(sWORD inTableNumber) const
{
	// A table beyond the received bytes counts as not in the set: table 9 needs 2 bytes, so a set
	// of 1 byte answers false.
	if (inTableNumber < 1 || fReceivedReadOnly.GetDataSize() < VSize((inTableNumber + 7) / 8))
		return false;
	const uBYTE* bytes = static_cast<const uBYTE*>(fReceivedReadOnly.GetDataPtr());
	return (bytes[(inTableNumber - 1) / 8] >> ((inTableNumber - 1) % 8)) & 1;
}

// --- Settings

bool VDBBaseContext::ReadServerSetting(const char* inName) const
{
	const VValueBag* settings = fDatabase ? fDatabase->GetSettings() : nullptr;
	const VValueBag* misc = settings ? settings->GetUniqueElementByPath(VString("com.qz/server/misc")) : nullptr;
	return misc && misc->GetBoolOrDefault(inName, false);
}

bool VDBBaseContext::UsesJoinsForQueryByFormula() const
{
	// A nonzero mode overrides the database setting, and only 2 means yes.
	if (fJoinsMode != 0)
		return fJoinsMode == 2;
	return ReadServerSetting("query_by_formula_uses_joins");
}

// --- Resets

void VDBBaseContext::Reset()
{
	// The read-only stamps, the received set, the trigger stack and the reset counters are left
	// alone.
	fAutomaticOne = false;
	fAutomaticMany = false;
	fJoinsMode = 0;
	fReadOnlyContext = 0;
	fArrayToSelection->Clear();
	fSelectionToArray->Clear();
	fQuerySettings->Reset();
	// Contexts are reset in place, so pointers borrowed from GetTableContext stay valid.
	for (auto& [proxy, context] : fTableContexts)
		context->Reset();
}

void VDBBaseContext::ResetTableContexts()
{
	++fTableContextResets;
	Reset();
}

void VDBBaseContext::ResetProcessSelections()
{
	++fSelectionResets;
	// Only the selections are reduced; switches, settings and pending array pairs stay, unlike in
	// Reset.
	for (auto& [proxy, context] : fTableContexts)
		context->ReduceSelection(0);
}

// --- Errors

void RaiseDatabaseError(VDBLanguageContext* inContext, sLONG inMessage, sLONG inNumber, sWORD inTableNumber, sLONG inRecordNumber)
{
	VString name;
	GetTableName(GetTableProxy(inTableNumber), name);
	ThrowLanguageErrorWithName(inContext, inMessage, inNumber, name, inRecordNumber);
}
