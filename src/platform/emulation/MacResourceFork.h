#pragma once

// The classic resource-fork layout, read from and written to bytes: a big-endian header (offsets
// and lengths of the data and of the map), the data (each resource a 32-bit length and its
// bytes), and the map (a copy of the header, file attributes, the type list, the reference
// lists and the names). The resource files of the emulation are such files; the reader checks
// every offset, count and length against the size it is given, so a damaged or hostile file is
// refused and never read past its end.

#include "platform/emulation/MacMemory.h"

#include <string>
#include <vector>

using ResType = uint32_t;

constexpr OSErr ioErr = -36;
constexpr OSErr fnfErr = -43; // no such file
constexpr OSErr resNotFound = -192; // no such resource
constexpr OSErr resFNotFound = -193; // no such resource file open
constexpr OSErr addResFailed = -194; // the resource could not be added (or the map cannot hold it)
constexpr OSErr rmvResFailed = -196; // the resource could not be removed
constexpr OSErr resAttrErr = -198; // the resource's attributes forbid the operation
constexpr OSErr mapReadErr = -199; // the file's map is damaged, or the file is no resource file

// Attributes of a resource (one byte in the reference list).
constexpr uint8_t resSysHeap = 64;
constexpr uint8_t resPurgeable = 32;
constexpr uint8_t resLocked = 16;
constexpr uint8_t resProtected = 8;
constexpr uint8_t resPreload = 4;
constexpr uint8_t resChanged = 2;

// Attributes of the map (16 bits of the map header).
constexpr uint16_t mapReadOnly = 128;
constexpr uint16_t mapCompact = 64;
constexpr uint16_t mapChanged = 32;

struct MacResourceRecord {
	ResType fType = 0;
	int16_t fID = 0;
	uint8_t fAttributes = 0;
	bool fNamed = false;
	std::string fName; // the name's bytes (Mac character set), at most 255
	// The bytes: a range of the fork's file image as read (several references may share one
	// range without it being copied for each), or bytes of the record's own once set.
	bool fInImage = false;
	uint32_t fImageOffset = 0;
	uint32_t fImageLength = 0;
	std::vector<uint8_t> fData;

	void SetData(std::vector<uint8_t> inData)
	{
		fData = std::move(inData);
		fInImage = false;
	}
};

struct MacResourceFork {
	uint16_t fMapAttributes = 0;
	// Types in the order of the type list, each type's resources in the order of its
	// reference list. The writer groups records of one type wherever they stand.
	std::vector<MacResourceRecord> fResources;
	// The file's bytes as read; records point into it.
	std::vector<uint8_t> fImage;

	const uint8_t* DataOf(const MacResourceRecord& inRecord, size_t& outSize) const;
};

// The bytes of a resource file. noErr, or mapReadErr with the fork emptied when any part of
// the layout lies outside the bytes given or contradicts itself.
OSErr ReadMacResourceFork(const uint8_t* inBytes, size_t inSize, MacResourceFork& outFork);

// The file bytes of a fork: the data starts after a 256-byte header area; names precede the
// type list in the map so that the 16-bit offsets reach them whatever the number of resources.
// addResFailed when the fork does not fit the layout (data beyond 16 MB, names beyond 64 KB,
// a reference list starting beyond 64 KB of the type list, a name longer than 255 bytes).
OSErr WriteMacResourceFork(const MacResourceFork& inFork, std::vector<uint8_t>& outBytes);

// A whole file: -43 when it is missing, -36 when it cannot be read, else as above.
OSErr ReadMacResourceForkFile(const std::string& inPath, MacResourceFork& outFork);
// Writes to a temporary file beside the destination and renames it into place, so a failed
// write leaves the previous file whole. The file keeps the permissions of the one it replaces.
OSErr WriteMacResourceForkFile(const std::string& inPath, const MacResourceFork& inFork);
