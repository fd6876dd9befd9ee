#pragma once

// The server's side of the set and named-selection requests (codes 21 to 39): each runs for
// one client process, in the lists its twin keeps on the server and on the twin's engine
// context. A name a client sends is always a process name there. Every count and length the
// peer sends is checked against the bytes its request holds.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <vector>

class CDBQzBaseContext;
class CDBQzSelection;
class CDBQzTable;
class VNamedSelectionList;
class VNamedSetList;
namespace ulmo {
class VStream;
}

// Tags of the requests and replies: a set or selection follows, the end.
constexpr ulmo::uBYTE kNamedTagContent = 's';
constexpr ulmo::uBYTE kNamedTagRecord = 'r';
constexpr ulmo::uBYTE kNamedTagPending = 'f';
constexpr ulmo::uBYTE kNamedTagName = 'n';
constexpr ulmo::uBYTE kNamedTagEnd = '.';

// The sets and named selections of one client process on the server, made at its first
// request and released with its twin.
class VServerSetLists final : public ulmo::IRefCountable {
public:
	VServerSetLists();
	// Null when missing and not to be made.
	VNamedSetList* GetSets(bool inCreate);
	VNamedSelectionList* GetSelections(bool inCreate);

private:
	~VServerSetLists() override;
	ulmo::VRefPtr<VNamedSetList> fSets;
	ulmo::VRefPtr<VNamedSelectionList> fSelections;
};

bool IsNamedSetRequest(int32_t inCode);

// Runs the request: reads its fields from ioRequest, acts in the lists and writes the reply's
// fields into ioReply. The answer code: 0, the language's codes of the operation, -108 for
// data that cannot be read, -50 for a code that is not one of these.
int16_t HandleNamedSetRequest(int32_t inCode, ulmo::VStream& ioRequest, ulmo::VStream& ioReply, VServerSetLists& ioLists, CDBQzBaseContext& inEngine);

// A selection as the requests carry it (the count, then the record numbers), of the table;
// null when damaged: a count past the bytes left, a number that is no record's.
CDBQzSelection* ReadRequestSelection(ulmo::VStream& ioStream, CDBQzTable* inTable);
