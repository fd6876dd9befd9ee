#pragma once

// What the set and named-selection operations send to a server for the names it keeps: the
// request codes and one way of sending. Shared by the sources of the two families only.

#include "platform/base/VString.h"

#include <cstdint>
#include <functional>

class CDBQzSelection;
class VDBLanguageContext;
class VNamedSelection;
class VNamedSelectionList;
class VNamedSetList;
namespace ulmo {
class VStream;
}

enum : int32_t {
	kRequestUseNamedSelection = 21,
	kRequestClearNamedSelection = 22,
	kRequestStoreNamedSelection = 23,
	kRequestGetNamedSelection = 24,
	kRequestListNamedSelections = 25,
	kRequestIsCurrentRecordInSet = 26,
	kRequestCountSet = 27,
	kRequestStoreSet = 28,
	kRequestCreateEmptySet = 29,
	kRequestAddOrRemoveRecord = 30,
	kRequestAddSelectionRange = 31,
	kRequestClearSetRecords = 32,
	kRequestReplaceSetContent = 33,
	kRequestGetSet = 34,
	kRequestClearSet = 35,
	kRequestUseSet = 36,
	kRequestCombineSets = 37,
	kRequestCopySet = 38,
	kRequestListSets = 39
};

// The process's application was opened from a server.
bool IsRemoteProcess(VDBLanguageContext* inContext);
// Sends the request with what inWrite puts and, when it succeeded, lets inRead (when given)
// read the reply. The request's code; kErrorUnavailable when the process has no connection,
// and nothing is sent when the request could not be written whole.
int16_t SendNamedRequest(VDBLanguageContext* inContext, int32_t inCode, const std::function<ulmo::VError(ulmo::VStream&)>& inWrite, const std::function<int16_t(ulmo::VStream&)>& inRead = nullptr);
// A name as requests carry it.
ulmo::VError PutRequestName(ulmo::VStream& ioStream, const ulmo::VString& inName);
// The record numbers of a selection: the count, then the numbers in order.
ulmo::VError PutSelectionNumbers(ulmo::VStream& ioStream, const CDBQzSelection& inSelection);
ulmo::VError PutSelectionNumbers(ulmo::VStream& ioStream, const VNamedSelection& inSelection);
// The reply of a use (21, 36): the table and the position, then the rest, which the table's
// context in the process reads (ReadSelectionFromStream). kErrorUnavailable when damaged.
int16_t ReadUsedSelectionReply(VDBLanguageContext* inContext, ulmo::VStream& ioReply, bool inLoadRecord, ulmo::sWORD& outTable, ulmo::sLONG& outPosition);

// The list of a scope kind: the database's interprocess list for kind 2, the process's
// otherwise; null when missing and not to be made. Made for VNamedSetList and
// VNamedSelectionList.
template <class List>
List* ScopeList(VDBLanguageContext* inContext, ulmo::sLONG inKind, bool inCreate);
template <>
VNamedSetList* ScopeList<VNamedSetList>(VDBLanguageContext* inContext, ulmo::sLONG inKind, bool inCreate);
template <>
VNamedSelectionList* ScopeList<VNamedSelectionList>(VDBLanguageContext* inContext, ulmo::sLONG inKind, bool inCreate);

// Retained or null; a missing list is not made.
template <class List>
auto FindInScope(VDBLanguageContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inBareName)
{
	List* list = ScopeList<List>(inContext, inKind, false);
	return list ? list->Find(inBareName) : nullptr;
}

// False when the list cannot be had.
template <class List, class Item>
bool AddToScope(VDBLanguageContext* inContext, ulmo::sLONG inKind, Item* inItem)
{
	List* list = ScopeList<List>(inContext, inKind, true);
	if (list)
		list->Add(inItem);
	return list != nullptr;
}

template <class List>
bool RemoveFromScope(VDBLanguageContext* inContext, ulmo::sLONG inKind, const ulmo::VString& inBareName)
{
	List* list = ScopeList<List>(inContext, inKind, false);
	return list && list->Remove(inBareName);
}
