#pragma once

// BLOB parameters of the command bodies: a link that gives a BLOB parameter's bytes to change
// in place (a whole variable is changed where it is kept; any other parameter through a copy
// written back), and the offset rules the byte writers and readers share.

#include "language/commands/CommandBodies.h"

#include "language/datasources/VDataSource_blob.h"

class VDataSource_blob_link {
public:
	VDataSource_blob_link(CommandCallBlock& ioBlock, int32_t inNumber);
	~VDataSource_blob_link();
	VDataSource_blob_link(const VDataSource_blob_link&) = delete;
	VDataSource_blob_link& operator=(const VDataSource_blob_link&) = delete;

	// The BLOB's data source; null when the parameter is absent.
	VDataSource_blob* Get() { return fSource; }
	uBYTE GetKind() const;
	// The BLOB's handle (null for an empty BLOB); null with error 54 for another kind.
	MemHandle GetBlobChecked();
	// Writes a copy back to its parameter when it changed; false after reporting a failure.
	bool Commit();
	// Reads the parameter again (after it was written through its own data source).
	void Reload();
	CommandCallBlock& GetBlock() { return fBlock; }
	int32_t GetNumber() const { return fNumber; }

private:
	void Resolve();
	void ReleaseSource();

	CommandCallBlock& fBlock;
	int32_t fNumber;
	LanguageValue* fTarget = nullptr;
	LanguageValue fCopy;
	bool fCopied = false;
	bool fLiteral = false;
	VDataSource_blob* fSource = nullptr;
};

// True when the linked value is a BLOB. For reading another kind raises 54; for writing it is
// replaced by an empty BLOB first.
bool CheckBlobParam(VDataSource_blob_link& ioLink, bool inForWriting);
// Reports a data-source result of a BLOB operation (a memory failure with message 105).
bool ReportBlobResult(CommandCallBlock& ioBlock, int32_t inResult);
// The bytes into the BLOB at parameter 2: appended when parameter 3 or 4 is the star, at the
// offset of variable 4 (advanced past them; a negative one raises 53 and writes at 0), else
// in place of the BLOB's bytes. Sets the success flag; true when written.
bool WriteBytesToBlobParam(CommandCallBlock& ioBlock, const void* inBytes, int32_t inCount);
// Bytes of the BLOB at parameter 1 from the offset of variable 3 (0 when absent), which then
// passes them; 53 for a negative offset or a BLOB too short. Sets the success flag.
bool ReadBlobBytesAtOffset(CommandCallBlock& ioBlock, void* outBytes, int32_t inCount);
// The handle replaces the linked BLOB (taken over); a failure is reported. True when done.
bool SetBlobHandleChecked(VDataSource_blob_link& ioLink, MemHandle inHandle);
// True for more than 2 bytes starting 1F 8B 08.
bool IsGzipHandle(MemHandle inHandle);
// For a Unicode set (UTF-8, UTF-16 of either order, UTF-32) and bytes that begin with a
// byte-order mark: the set of the mark replaces ioCharSet. Other sets are left alone. The
// mark's size, 0 when none was taken.
ulmo::VSize DetectBOMCharSet(ulmo::CharSet& ioCharSet, const void* inBytes, ulmo::VSize inLength);
// Kind -1 (extra flags 2), -2 (extra flags 4) or 0, the size in the last 4 bytes (little-endian;
// only a claim of the stream, never a size to allocate) and the handle's size; all 0
// without gzip data.
void GetGzipInfo(MemHandle inHandle, int32_t& outKind, int32_t& outExpandedSize, int32_t& outCurrentSize);
// True when parameter N was passed (a star included).
bool IsParamGiven(const CommandCallBlock& inBlock, int32_t inNumber);
