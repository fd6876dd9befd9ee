#pragma once

// Compiled records named from the stored bytes of their chunk, in line in the kinds' readers.

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObject.h"
#include "forms/records/VFormRecordArena.h"

#include <cstdint>
#include <span>

// Stored UTF-8 name bytes (not empty) as the record's name: ASCII bytes, nearly every stored
// name, widened straight into the arena's room (left unused for another name, which takes the
// converter's path).
inline void CopyStoredNameBytesToRecord(std::span<const uint8_t> inBytes, MemHandle inRecord)
{
	const ulmo::VIndex length = ulmo::VIndex(inBytes.size());
	if (ulmo::UniChar* room = NewRecordNameRoom(inRecord, length); room && WidenStoredASCII(inBytes, room))
		SetRecordNameInRoom(inRecord, room, length);
	else
		SetStringFromStoredUTF8(inBytes, *GetRecordHeader(inRecord)->fName);
}

inline MemHandle LayoutObject::NewNamedRecordFromChunk(uint8_t inRecordKind, std::span<const uint8_t> inBytes, const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk)
{
	if (inBytes.empty()) {
		MemHandle h = NewObjectDescriptionRecord(inRecordKind);
		if (h)
			CopyDefaultNameToRecord(inKind, inChunk, h);
		return h;
	}
	// The name's room comes with the record's own request; ASCII bytes widen into it.
	const ulmo::VIndex length = ulmo::VIndex(inBytes.size());
	ulmo::UniChar* room = nullptr;
	MemHandle h = NewObjectDescriptionRecordWithNameRoom(inRecordKind, length, room);
	if (!h)
		return nullptr;
	if (room && WidenStoredASCII(inBytes, room))
		SetRecordNameInRoom(h, room, length);
	else
		SetStringFromStoredUTF8(inBytes, *GetRecordHeader(h)->fName);
	return h;
}
