/*
 * Creates, reads, combines and clears sets of records that go by a name, for the process of a
 * language context. An operation first splits the typed name with ClassifySetName into a scope and
 * a bare name. If the process is remote and the scope is process, the set lives on the server and
 * the work goes through SendNamedRequest; otherwise the set is found in, or added to, a list held
 * on this side. Lists and requests carry bare names, so a name must be classified before either is
 * used. The fields of a request or reply have no labels, so both ends depend on their order.
 */
#include "database/access/NamedSets.h"

#include "database/access/NamedRequests.h"
#include "database/access/NamedSetRequests.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "database/application/DatabaseLanguage.h"
#include "database/application/VQzDatabase.h"
#include "database/application/ServerRequests.h"
#include "platform/base/VStream.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr sWORD kNoSuchSet = kErrorNoSuchSet;
constexpr sWORD kOtherTable = kErrorSetOfAnotherTable;
// The one-character prefix of an interprocess name; ClassifySetName takes it as equal to the two
// characters "<>".
constexpr UniChar kDiamond = 0x25CA;

VDBTableContext* TableContextOf(VDBLanguageContext* inContext, sWORD inTable)
{
	VDBBaseContext* base = inContext ? GetDatabaseLanguage().GetBaseContext(inContext) : nullptr;
	return base ? base->GetTableContextByNumber(inTable, true) : nullptr;
}

CDBQzSet* NewTableSet(sWORD inTable)
{
	// The new set belongs to the caller, which takes it over in a VRefPtr built with false, so
	// that no second reference is added. Null when the table is not known.
	CDBQzTable* table = GetProxyEngineTable(GetTableProxy(inTable));
	return table ? table->NewSet() : nullptr;
}

// A request carrying a bare name and a table.
sWORD SendNameAndTable(VDBLanguageContext* inContext, int32_t inCode, const VString& inBareName, sWORD inTable)
{
	return SendNamedRequest(inContext, inCode, [&](VStream& ioStream) {
		PutRequestName(ioStream, inBareName);
		return ioStream.PutWord(inTable);
	});
}

// A set's table, current record, hint, a source byte and its content, as request 28 sends them.
VError PutStoredSet(VStream& ioStream, const VString& inName, sWORD inTable, sLONG inCurrentRecord, sLONG inHint, uBYTE inSource)
{
	// Only the head of the request: the caller must write the content straight after it. The
	// source byte tells the server how to read that content: 0 for a set's own stream, 1 for the
	// record numbers of a selection.
	PutRequestName(ioStream, inName);
	ioStream.PutWord(inTable);
	ioStream.PutLong(inCurrentRecord);
	ioStream.PutLong(inHint);
	return ioStream.PutByte(inSource);
}

} // namespace

// --- Requests

bool IsRemoteProcess(VDBLanguageContext* inContext)
{
	// A process without a context counts as not remote, so its names are looked up on this side.
	return inContext && GetDatabaseLanguage().IsRemote(inContext);
}

VError PutRequestName(VStream& ioStream, const VString& inName)
{
	return inName.WriteToStream(&ioStream);
}

VError PutSelectionNumbers(VStream& ioStream, const CDBQzSelection& inSelection)
{
	// The count goes first so that the reader knows where the numbers end: records 4 and 9 go out
	// as 2, 4, 9.
	ioStream.PutLong(inSelection.GetCount());
	for (sLONG number : inSelection.GetRecordNumbers())
		ioStream.PutLong(number);
	return ioStream.GetLastError();
}

VError PutSelectionNumbers(VStream& ioStream, const VNamedSelection& inSelection)
{
	// Must give the same layout as the overload above: CreateNamedSetFromSource sends either kind
	// under the same source byte, and the server cannot tell them apart.
	return inSelection.WriteToStream(ioStream);
}

// One round trip to the server: inWrite fills the request, then inRead, if given, takes the
// reply's fields. The result is the server's code when that is not 0, otherwise the code inRead
// returns. Writers may ignore the result of single puts, since the stream's last error is looked
// at once they are done.
int16_t SendNamedRequest(VDBLanguageContext* inContext, int32_t inCode, const std::function<VError(VStream&)>& inWrite, const std::function<int16_t(VStream&)>& inRead)
{
	VRefPtr<VQzRequest> request(MakeProcessServerRequest(inContext, inCode), false);
	if (!request)
		return kErrorUnavailable;
	VStream* output = request->GetOutputStream();
	VError err = inWrite(*output);
	if (err == VE_OK && output)
		err = output->GetLastError();
	// A request that could not be written whole is not sent, so the server does not act on half of
	// its fields.
	if (err != VE_OK)
		return err == VE_MEMORY_FULL ? kErrorMemoryFull : kErrorOtherFailure;
	request->Send();
	int16_t code = request->GetErrorCode();
	// The reader runs only after a 0 answer. Variables that a caller's reader fills therefore keep
	// their starting values when the server refuses, and callers rely on this for their defaults.
	if (code == 0 && inRead) {
		VStream* reply = request->GetReplyStream();
		code = reply ? inRead(*reply) : kErrorUnavailable;
	}
	return code;
}

// --- Names

void InsertVariablePrefix(VString& ioText, const VQzDatabase* inDatabase)
{
	// Without a database of its own the caller gets the host's setting. Any missing step on the
	// way to the setting ends in the "<>" form.
	if (!inDatabase)
		inDatabase = VQzDatabase::GetHostDatabase();
	const VValueBag* settings = inDatabase ? inDatabase->GetSettings() : nullptr;
	const VValueBag* misc = settings ? settings->GetUniqueElementByPath(VString("com.qz/database/misc")) : nullptr;
	VString prefix;
	// Only a setting of exactly one lozenge selects the short prefix; an empty, longer or
	// different value gives "<>". Positions in a VString start at 1, so the prefix lands before
	// the first character: "abc" becomes "<>abc".
	if (misc && misc->GetString("interprocess_prefix", prefix) && prefix.GetLength() == 1 && prefix.GetUniChar(1) == kDiamond)
		ioText.Insert(kDiamond, 1);
	else
		ioText.Insert(VString("<>"), 1);
}

// Splits a typed name into its scope and the bare name that lists and requests use. In a remote
// process "$abc" is local "abc"; "<>abc" is interprocess "abc"; plain "abc" is process "abc". The
// order of the tests matters, as the first match decides.
sLONG ClassifySetName(VDBLanguageContext* inContext, const VString& inName, VString* outBareName)
{
	VString bare;
	sLONG kind = kScopeProcess;
	VIndex length = inName.GetLength();
	// An empty name stops here, before the tests below read its first character. It counts as a
	// process name with an empty bare name.
	if (length == 0) {
		kind = kScopeProcess;
	} else if (inName.GetUniChar(1) == '$' && IsRemoteProcess(inContext)) {
		// The "$" has a meaning only in a remote process. Elsewhere "$abc" falls through to the
		// last branch and stays a process name with the "$" as part of its bare name.
		kind = kScopeLocal;
		bare = inName.GetSubString(2, length - 1);
	} else if (length >= 2 && inName.GetUniChar(1) == '<' && inName.GetUniChar(2) == '>') {
		// GetSubString takes a start and a count: "<>abc" has length 5, so 3 characters are taken
		// from position 3. The length test keeps a lone "<" from being read past its end.
		kind = kScopeInterprocess;
		bare = inName.GetSubString(3, length - 2);
	} else if (inName.GetUniChar(1) == kDiamond) {
		// Gives the same bare name as the "<>" spelling, so a set stored under one prefix is found
		// under the other.
		kind = kScopeInterprocess;
		bare = inName.GetSubString(2, length - 1);
	} else if (inName.EqualToStringRaw(kUserSetName)) {
		// This name carries no prefix yet is local, which keeps it on this side even in a remote
		// process. The bare name stays whole, and MakeSetName counts on that.
		kind = kScopeLocal;
		bare = inName;
	} else {
		bare = inName;
	}
	if (outBareName)
		*outBareName = bare;
	return kind;
}

// The reverse of ClassifySetName: builds the typed name from a scope and a bare name. A local name
// reads back as local only in a remote process, because elsewhere "$" is an ordinary character.
void MakeSetName(sLONG inKind, const VString& inBareName, VString& outName, const VQzDatabase* inDatabase)
{
	switch (inKind) {
		case kScopeProcess:
			outName = inBareName;
			break;
		case kScopeInterprocess:
			outName = inBareName;
			InsertVariablePrefix(outName, inDatabase);
			break;
		case kScopeLocal:
			outName = inBareName;
			// The user set's name was never stripped of a "$", so adding one here would make a
			// different name.
			if (!inBareName.EqualToStringRaw(kUserSetName))
				outName.Insert(UniChar('$'), 1);
			break;
		// An unknown scope leaves outName as the caller passed it.
		default:
			break;
	}
}

// Decides between a request and a list on this side. Interprocess and local names stay here even
// when the process is remote.
bool IsServerSetKind(VDBLanguageContext* inContext, sLONG inKind)
{
	return inKind == kScopeProcess && IsRemoteProcess(inContext);
}

// --- Lists

template <>
VNamedSetList* ScopeList<VNamedSetList>(VDBLanguageContext* inContext, sLONG inKind, bool inCreate)
{
	// Process and local scopes share one list; only interprocess has its own. "x" and "$x" do not
	// clash in it: in a remote process "x" goes to the server, and in any other the "$" stays in
	// the bare name.
	return inContext ? GetDatabaseLanguage().GetNamedSetList(inContext, inKind == kScopeInterprocess, inCreate) : nullptr;
}

template <>
VNamedSelectionList* ScopeList<VNamedSelectionList>(VDBLanguageContext* inContext, sLONG inKind, bool inCreate)
{
	return inContext ? GetDatabaseLanguage().GetNamedSelectionList(inContext, inKind == kScopeInterprocess, inCreate) : nullptr;
}

// Takes a bare name, not a typed one. The caller owns the returned reference and must release it;
// null when there is no such set.
VNamedSet* FindNamedSet(VDBLanguageContext* inContext, sLONG inKind, const VString& inBareName)
{
	return FindInScope<VNamedSetList>(inContext, inKind, inBareName);
}

sWORD AddNamedSet(VDBLanguageContext* inContext, sLONG inKind, VNamedSet* inSet)
{
	// Callers here keep their own reference and release it after the call. Whatever made the list
	// refuse the set is reported as a lack of memory.
	return AddToScope<VNamedSetList>(inContext, inKind, inSet) ? 0 : kErrorMemoryFull;
}

sWORD RemoveNamedSet(VDBLanguageContext* inContext, sLONG inKind, const VString& inBareName)
{
	return RemoveFromScope<VNamedSetList>(inContext, inKind, inBareName) ? 0 : kNoSuchSet;
}

// --- Operations by name

VNamedSet* GetNamedSet(VDBLanguageContext* inContext, const VString& inName)
{
	// A set kept on this side is returned as the list's own object, so changes to it show under
	// the name. A set kept by the server comes back as a fresh copy, and changes to that copy do
	// not reach the server.
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (!IsServerSetKind(inContext, kind))
		return FindNamedSet(inContext, kind, bare);
	VRefPtr<VNamedSet> copy;
	SendNamedRequest(
		inContext, kRequestGetSet, [&](VStream& ioStream) { return PutRequestName(ioStream, bare); }, [&](VStream& ioReply) -> int16_t {
		// The table has to come first, since the content can only be read into a set made for that
		// table.
		sWORD table = ioReply.GetWord();
		sLONG current = ioReply.GetLong();
		sLONG hint = ioReply.GetLong();
		sLONG stamp = ioReply.GetLong();
		VRefPtr<CDBQzSet> set(NewTableSet(table), false);
		// The stream's error covers the four fields read above, and is tested before the content
		// so that a short reply does not fill a set with rubbish.
		if (!set || ioReply.GetLastError() != VE_OK || set->ReadFromStream(ioReply) != VE_OK)
			return kErrorUnavailable;
		copy = VRefPtr<VNamedSet>(NewNamedSetWithStamp(table, bare, set.Get(), current, hint, stamp), false);
		return copy ? 0 : kErrorMemoryFull; });
	// Passes the reference to the caller. The request's code is dropped: a refusal, a damaged
	// reply and a lack of memory all give null, which callers such as CopyNamedSet report as no
	// such set.
	return copy.Forget();
}

sWORD CreateEmptyNamedSet(VDBLanguageContext* inContext, const VString& inName, sWORD inTable)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (IsServerSetKind(inContext, kind))
		return SendNameAndTable(inContext, kRequestCreateEmptySet, bare, inTable);
	VRefPtr<VNamedSet> set(NewEmptyNamedSet(inTable, bare), false);
	if (set)
		AddNamedSet(inContext, kind, set.Get());
	return 0;
}

sWORD StoreNamedSet(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, CDBQzSet* inSet, sLONG inCurrentRecord, sLONG inHint)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	// Built without false, so it adds a reference of its own; the caller's inSet stays the
	// caller's.
	VRefPtr<CDBQzSet> set(inSet);
	// A null set is a request to store an empty set of the table, not an error.
	if (!set)
		set = VRefPtr<CDBQzSet>(NewTableSet(inTable), false);
	if (!set) {
		RemoveNamedSet(inContext, kind, bare);
		return 0;
	}
	if (IsServerSetKind(inContext, kind)) {
		return SendNamedRequest(inContext, kRequestStoreSet, [&](VStream& ioStream) {
			PutStoredSet(ioStream, bare, inTable, inCurrentRecord, inHint, 0);
			return set->WriteToStream(ioStream);
		});
	}
	VRefPtr<VNamedSet> named(NewNamedSet(inTable, bare, set.Get(), inCurrentRecord, inHint), false);
	if (!named)
		return kErrorMemoryFull;
	return AddNamedSet(inContext, kind, named.Get());
}

namespace {

// Stores the set made by inMake under the name; a failure removes the name.
template <class Make>
sWORD StoreMadeSet(VDBLanguageContext* inContext, sLONG inKind, const VString& inBareName, sWORD inTable, sLONG inCurrentRecord, sLONG inHint, Make inMake)
{
	VError err = VE_OK;
	// The pointer and the error are both tested below, so a set returned together with an error is
	// not stored.
	VRefPtr<CDBQzSet> set(inMake(&err), false);
	VRefPtr<VNamedSet> named;
	if (set && err == VE_OK)
		named = VRefPtr<VNamedSet>(NewNamedSet(inTable, inBareName, set.Get(), inCurrentRecord, inHint), false);
	// An older set left under the name would pass for the result of this call.
	if (!named) {
		RemoveNamedSet(inContext, inKind, inBareName);
		return kErrorMemoryFull;
	}
	return AddNamedSet(inContext, inKind, named.Get());
}

} // namespace

namespace {

// A set of the records of a selection or a named selection stored under the name; a server
// that keeps the name receives the records instead.
template <class Source>
sWORD CreateNamedSetFromSource(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, const Source* inSource, sLONG inCurrentRecord, sLONG inHint)
{
	// No selection means no records: the name gets an empty set through the null case of
	// StoreNamedSet.
	if (!inSource)
		return StoreNamedSet(inContext, inName, inTable, nullptr, inCurrentRecord, inHint);
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (IsServerSetKind(inContext, kind)) {
		// Source byte 1 with plain record numbers lets the server build the set itself, so MakeSet
		// is not run on this side.
		return SendNamedRequest(inContext, kRequestStoreSet, [&](VStream& ioStream) {
			PutStoredSet(ioStream, bare, inTable, inCurrentRecord, inHint, 1);
			return PutSelectionNumbers(ioStream, *inSource);
		});
	}
	// Source needs a MakeSet that takes an error pointer and a PutSelectionNumbers overload; a
	// further source type must have both.
	return StoreMadeSet(inContext, kind, bare, inTable, inCurrentRecord, inHint, [&](VError* outError) { return inSource->MakeSet(outError); });
}

} // namespace

sWORD CreateNamedSetFromSelection(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, const CDBQzSelection* inSelection, sLONG inCurrentRecord, sLONG inHint)
{
	return CreateNamedSetFromSource(inContext, inName, inTable, inSelection, inCurrentRecord, inHint);
}

sWORD CreateNamedSetFromNamedSelection(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, VNamedSelection* inSelection, sLONG inCurrentRecord, sLONG inHint)
{
	return CreateNamedSetFromSource(inContext, inName, inTable, inSelection, inCurrentRecord, inHint);
}

sWORD CopyNamedSetToName(VDBLanguageContext* inContext, const VNamedSet* inSet, const VString& inTargetName)
{
	// A null set is answered as a missing one, so a caller can pass on the result of a failed
	// search.
	if (!inSet)
		return kNoSuchSet;
	VString bare;
	sLONG kind = ClassifySetName(inContext, inTargetName, &bare);
	if (IsServerSetKind(inContext, kind)) {
		return SendNamedRequest(inContext, kRequestStoreSet, [&](VStream& ioStream) {
			// The set's own current record and hint travel with the content, so the server's copy
			// starts with the same values as the source.
			PutStoredSet(ioStream, bare, inSet->GetTableNumber(), inSet->GetCurrentRecord(), inSet->GetHint(), 0);
			return inSet->WriteToStream(ioStream);
		});
	}
	// The clone already carries the target's bare name, under which the list will find it; the
	// source keeps its own name.
	VRefPtr<VNamedSet> copy(inSet->CloneWithName(bare), false);
	if (!copy)
		return kErrorMemoryFull;
	return AddNamedSet(inContext, kind, copy.Get());
}

sWORD CopyNamedSet(VDBLanguageContext* inContext, const VString& inSourceName, const VString& inTargetName)
{
	VString sourceBare, targetBare;
	sLONG sourceKind = ClassifySetName(inContext, inSourceName, &sourceBare);
	sLONG targetKind = ClassifySetName(inContext, inTargetName, &targetBare);
	// With both names on the server, only the names are sent and the content does not cross the
	// network.
	if (IsServerSetKind(inContext, sourceKind) && IsServerSetKind(inContext, targetKind)) {
		return SendNamedRequest(inContext, kRequestCopySet, [&](VStream& ioStream) {
			PutRequestName(ioStream, sourceBare);
			return PutRequestName(ioStream, targetBare);
		});
	}
	// Any other mix goes through an object on this side. In a remote process, copying "a" to "<>b"
	// fetches "a" from the server and adds the clone to the interprocess list; copying "<>b" to
	// "a" finds the set here and sends its content.
	VRefPtr<VNamedSet> source(GetNamedSet(inContext, inSourceName), false);
	return source ? CopyNamedSetToName(inContext, source.Get(), inTargetName) : kNoSuchSet;
}

sWORD ClearNamedSet(VDBLanguageContext* inContext, const VString& inName)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (IsServerSetKind(inContext, kind))
		return SendNamedRequest(inContext, kRequestClearSet, [&](VStream& ioStream) { return PutRequestName(ioStream, bare); });
	return RemoveNamedSet(inContext, kind, bare);
}

namespace {

// The local set of the name for an operation on a table's records: 39 or 35 when it cannot
// be had.
sWORD FindSetOfTable(VDBLanguageContext* inContext, sLONG inKind, const VString& inBareName, sWORD inTable, VRefPtr<VNamedSet>& outSet)
{
	outSet = VRefPtr<VNamedSet>(FindNamedSet(inContext, inKind, inBareName), false);
	if (!outSet)
		return kNoSuchSet;
	// A record number means something only within its own table, so a set of another table is
	// refused. outSet is filled even then: callers must test the code, not the pointer.
	return outSet->GetTableNumber() == inTable ? 0 : kOtherTable;
}

} // namespace

sWORD AddOrRemoveRecordInNamedSet(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, sLONG inRecordNumber, bool inAdd)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (IsServerSetKind(inContext, kind)) {
		return SendNamedRequest(inContext, kRequestAddOrRemoveRecord, [&](VStream& ioStream) {
			PutRequestName(ioStream, bare);
			ioStream.PutWord(inTable);
			ioStream.PutLong(inRecordNumber);
			return ioStream.PutByte(inAdd ? 1 : 0);
		});
	}
	VRefPtr<VNamedSet> set;
	sWORD code = FindSetOfTable(inContext, kind, bare, inTable, set);
	if (code != 0)
		return code;
	if (inAdd)
		set->AddRecord(inRecordNumber);
	else
		set->RemoveRecord(inRecordNumber);
	return 0;
}

sWORD CountRecordsInNamedSet(VDBLanguageContext* inContext, const VString& inName, sLONG* outCount)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	// Stays 0 on failure, and outCount is written on that path too.
	sLONG count = 0;
	sWORD code = 0;
	if (IsServerSetKind(inContext, kind)) {
		code = SendNamedRequest(
			inContext, kRequestCountSet, [&](VStream& ioStream) { return PutRequestName(ioStream, bare); }, [&](VStream& ioReply) -> int16_t {
			count = ioReply.GetLong();
			return ioReply.GetLastError() == VE_OK ? 0 : kErrorUnavailable; });
		// The reader may have stored a number before the stream reported its error, so the count
		// is cleared again.
		if (code != 0)
			count = 0;
	} else {
		VRefPtr<VNamedSet> set(FindNamedSet(inContext, kind, bare), false);
		if (set)
			count = set->CountRecords();
		else
			code = kNoSuchSet;
	}
	if (outCount)
		*outCount = count;
	return code;
}

sWORD IsCurrentRecordInNamedSet(VDBLanguageContext* inContext, const VString& inName, bool* outFlag)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	bool in = false;
	sWORD code = 0;
	if (IsServerSetKind(inContext, kind)) {
		// The process list caches the table of a set the server keeps, so that the second
		// request is needed only the first time or when the set changed tables.
		VNamedSetList* cache = GetDatabaseLanguage().GetNamedSetList(inContext, false, true);
		if (!cache)
			return kErrorMemoryFull;
		sWORD table = cache->GetCachedTable(bare);
		// The server knows the set's table, while this side knows the current record, so the
		// question may take two rounds. With table 3 cached and a set now of table 5, the first
		// request sends 3 and its record, and the reply names 5. The second sends 5 with the
		// current record of table 5, and the tables agree.
		for (int attempt = 0; attempt < 2; ++attempt) {
			sWORD replied = table;
			// Worked out again in each round, because the current record belongs to the table
			// being asked about; -1 when that table has no context.
			sLONG record = CurrentRecordNumberOf(TableContextOf(inContext, table));
			code = SendNamedRequest(
				inContext, kRequestIsCurrentRecordInSet, [&](VStream& ioStream) {
				PutRequestName(ioStream, bare);
				ioStream.PutWord(table);
				return ioStream.PutLong(record); }, [&](VStream& ioReply) -> int16_t {
				replied = ioReply.GetWord();
				in = ioReply.GetByte() != 0;
				return ioReply.GetLastError() == VE_OK ? 0 : kErrorUnavailable; });
			// The flag answers for the record that was sent, so it counts once the server names
			// the same table.
			if (code != 0 || replied == table)
				break;
			table = replied;
			// Remembered so that the next call for this name starts with the right table and needs
			// one request.
			cache->SetCachedTable(bare, table);
		}
		if (code != 0)
			in = false;
	} else {
		VRefPtr<VNamedSet> set(FindNamedSet(inContext, kind, bare), false);
		if (!set) {
			code = kNoSuchSet;
		} else {
			// CurrentRecordNumberOf gives a negative number when there is no record to look up,
			// and that is answered as not in the set.
			sLONG record = CurrentRecordNumberOf(TableContextOf(inContext, set->GetTableNumber()));
			in = record >= 0 && set->Contains(record);
		}
	}
	if (outFlag)
		*outFlag = in;
	return code;
}

sWORD ClearNamedSetRecords(VDBLanguageContext* inContext, const VString& inName, sWORD inTable)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (IsServerSetKind(inContext, kind))
		return SendNameAndTable(inContext, kRequestClearSetRecords, bare, inTable);
	VRefPtr<VNamedSet> set;
	sWORD code = FindSetOfTable(inContext, kind, bare, inTable, set);
	// Empties the set but keeps it in its list under the name, unlike ClearNamedSet, which removes
	// the name.
	if (code == 0)
		set->ClearRecords();
	return code;
}

sWORD AddSelectionRangeToNamedSet(VDBLanguageContext* inContext, const VString& inName, sWORD inTable, VNamedSelection* inSelection, sLONG inFirst, sLONG inLast)
{
	// Nothing to add counts as success, and this is settled before the name is looked up: a
	// missing set is not reported here.
	if (!inSelection)
		return 0;
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	if (IsServerSetKind(inContext, kind)) {
		// The bounds go out with the whole selection, so the server is the one that cuts the
		// range.
		return SendNamedRequest(inContext, kRequestAddSelectionRange, [&](VStream& ioStream) {
			PutRequestName(ioStream, bare);
			ioStream.PutWord(inTable);
			ioStream.PutLong(inFirst);
			ioStream.PutLong(inLast);
			ioStream.PutByte(1);
			return inSelection->WriteToStream(ioStream);
		});
	}
	VRefPtr<VNamedSet> set;
	sWORD code = FindSetOfTable(inContext, kind, bare, inTable, set);
	if (code != 0)
		return code;
	VError err = VE_OK;
	// The range becomes an engine set first and is then joined by a union, so records already in
	// the named set are not doubled.
	VRefPtr<CDBQzSet> range(inSelection->MakeSetFromRange(inFirst, inLast, &err), false);
	if (range && err == VE_OK)
		err = set->UnionWithEngineSet(range.Get());
	// The records were not added: the caller must not believe they were.
	return range && err == VE_OK ? 0 : kErrorMemoryFull;
}

sWORD UseNamedSet(VDBLanguageContext* inContext, const VString& inName, bool inLoadRecord, sWORD* outTable, sLONG* outPosition)
{
	VString bare;
	sLONG kind = ClassifySetName(inContext, inName, &bare);
	sWORD table = 0;
	sLONG position = 0;
	sWORD code = 0;
	if (IsServerSetKind(inContext, kind)) {
		// The reply carries the selection itself, which ReadUsedSelectionReply places in this
		// process's table context.
		code = SendNamedRequest(
			inContext, kRequestUseSet, [&](VStream& ioStream) {
			PutRequestName(ioStream, bare);
			return ioStream.PutByte(inLoadRecord ? 1 : 0); }, [&](VStream& ioReply) -> int16_t {
			return ReadUsedSelectionReply(inContext, ioReply, inLoadRecord, table, position); });
		// The reader fills both values before it can find the selection damaged, so they are reset
		// to keep a failed call from naming a table.
		if (code != 0) {
			table = 0;
			position = 0;
		}
	} else {
		VRefPtr<VNamedSet> set(FindNamedSet(inContext, kind, bare), false);
		VDBBaseContext* base = inContext ? GetDatabaseLanguage().GetBaseContext(inContext) : nullptr;
		if (!set) {
			code = kNoSuchSet;
		} else {
			VRefPtr<CDBQzSelection> selection(set->MakeSelection(base ? base->GetEngineContext() : nullptr, &position), false);
			// The cast gives null both for a missing context and for one of another kind; either
			// way the current selection is left as it was.
			auto* context = dynamic_cast<VDBTableContext_dbqz_Table*>(TableContextOf(inContext, set->GetTableNumber()));
			if (!selection || !context) {
				code = kErrorMemoryFull;
				position = 0;
			} else {
				table = set->GetTableNumber();
				// Must come before the moves below, since position counts within the new
				// selection.
				context->SetCurrentSelection(selection.Get());
				if (inLoadRecord) {
					// Positions start at 1; 0 or less means there is no current record to go to,
					// and the first one is loaded instead.
					if (position > 0)
						context->GoToSelectedRecord(position, 0);
					else
						context->FirstRecord(0);
				}
			}
		}
	}
	if (outTable)
		*outTable = table;
	if (outPosition)
		*outPosition = position;
	return code;
}

sWORD CombineNamedSets(VDBLanguageContext* inContext, sLONG inOperation, const VString& inFirst, const VString& inSecond, const VString& inResult)
{
	VString firstBare, secondBare, resultBare;
	sLONG firstKind = ClassifySetName(inContext, inFirst, &firstBare);
	sLONG secondKind = ClassifySetName(inContext, inSecond, &secondBare);
	sLONG resultKind = ClassifySetName(inContext, inResult, &resultBare);
	bool firstRemote = IsServerSetKind(inContext, firstKind);
	bool secondRemote = IsServerSetKind(inContext, secondKind);
	bool resultRemote = IsServerSetKind(inContext, resultKind);
	// The sets are combined here when no operand is on the server, or when just one is and the
	// result stays here. In a remote process, "a" and "$b" into "$c" fetches "a" and works on this
	// side; the same two into "c" sends "$b" to the server, which keeps the result.
	if ((!firstRemote && !secondRemote) || (!resultRemote && firstRemote != secondRemote)) {
		VRefPtr<VNamedSet> first(GetNamedSet(inContext, inFirst), false);
		VRefPtr<VNamedSet> second(GetNamedSet(inContext, inSecond), false);
		VRefPtr<VNamedSet> result;
		// A set already under the result's name is handed to CombineSets, which may leave another
		// in its place; the code below uses whatever result then holds.
		if (!resultRemote)
			result = VRefPtr<VNamedSet>(FindNamedSet(inContext, resultKind, resultBare), false);
		sWORD code = CombineSets(inOperation, first.Get(), second.Get(), resultBare, result);
		if (code != 0 || !result)
			return code;
		if (resultRemote) {
			return SendNamedRequest(inContext, kRequestStoreSet, [&](VStream& ioStream) {
				// -1 for both current record and hint: neither operand's values are carried over
				// to the combined set.
				PutStoredSet(ioStream, resultBare, result->GetTableNumber(), -1, -1, 0);
				return result->WriteToStream(ioStream);
			});
		}
		return AddNamedSet(inContext, resultKind, result.Get());
	}
	// A server keeps an operand and the result, or both operands: it combines them.
	VRefPtr<VNamedSet> firstLocal, secondLocal;
	// Operands on this side are found before anything is sent, so a missing one ends the call
	// without a request.
	if (!firstRemote && !(firstLocal = VRefPtr<VNamedSet>(FindNamedSet(inContext, firstKind, firstBare), false)))
		return kNoSuchSet;
	if (!secondRemote && !(secondLocal = VRefPtr<VNamedSet>(FindNamedSet(inContext, secondKind, secondBare), false)))
		return kNoSuchSet;
	// Writes an operand in one of two forms: "n" and the name of a set the server keeps, or "s",
	// the table and the content of a local one. inLocal is null in the first form and is not
	// touched there.
	auto putOperand = [](VStream& ioStream, bool inRemote, const VString& inBare, const VNamedSet* inLocal) {
		if (inRemote) {
			ioStream.PutByte('n');
			return PutRequestName(ioStream, inBare);
		}
		ioStream.PutByte('s');
		ioStream.PutWord(inLocal->GetTableNumber());
		return inLocal->WriteToStream(ioStream);
	};
	return SendNamedRequest(
		inContext, kRequestCombineSets, [&](VStream& ioStream) {
		ioStream.PutWord(sWORD(inOperation));
		putOperand(ioStream, firstRemote, firstBare, firstLocal.Get());
		putOperand(ioStream, secondRemote, secondBare, secondLocal.Get());
		// The result's tag tells the server what to do with it: "n" and a name to keep it, a lone
		// "s" to send it back in the reply.
		if (resultRemote) {
			ioStream.PutByte('n');
			return PutRequestName(ioStream, resultBare);
		}
		return ioStream.PutByte('s'); }, [&](VStream& ioReply) -> int16_t {
		// The server has kept the result, so there is no content to read.
		if (resultRemote)
			return 0;
		// Reached only with both operands on the server and a local result: the reply gives the
		// table, then the content, which is stored here under the result's bare name.
		sWORD table = ioReply.GetWord();
		VRefPtr<CDBQzSet> set(NewTableSet(table), false);
		if (!set || ioReply.GetLastError() != VE_OK || set->ReadFromStream(ioReply) != VE_OK)
			return kErrorUnavailable;
		VRefPtr<VNamedSet> result(NewNamedSet(table, resultBare, set.Get(), -1, -1), false);
		if (!result)
			return kErrorMemoryFull;
		return AddNamedSet(inContext, resultKind, result.Get()); });
}

// Takes a reply of table, position and selection, and puts the selection into this process's
// context for that table. The out values are set before the rest is checked, so a caller must not
// use them when the code is not 0.
int16_t ReadUsedSelectionReply(VDBLanguageContext* inContext, VStream& ioReply, bool inLoadRecord, sWORD& outTable, sLONG& outPosition)
{
	outTable = ioReply.GetWord();
	outPosition = ioReply.GetLong();
	// Tested before outTable picks a context, so that a cut-off reply does not change the
	// selection of some other table.
	if (ioReply.GetLastError() != VE_OK)
		return kErrorUnavailable;
	VDBTableContext* context = TableContextOf(inContext, outTable);
	return context && context->ReadSelectionFromStream(ioReply, inLoadRecord, outPosition) == VE_OK ? 0 : kErrorUnavailable;
}

sLONG CurrentRecordNumberOf(VDBTableContext* inTable)
{
	if (!inTable)
		return -1;
	sLONG number = inTable->GetCurrentRecordNumber();
	// For these two values the record at the current position in the selection is used instead.
	// That search can also give a negative number, so callers have to test the result before
	// taking it for a record.
	if (number == -1 || number == -3)
		number = inTable->GetRecordNumberAt(inTable->GetPositionInSelection());
	return number;
}
