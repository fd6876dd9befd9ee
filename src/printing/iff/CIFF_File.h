#pragma once

// An IFF chunk stream over a toolkit stream, keeping the innermost open context so that its
// operations take none. Positions count from the start position; the stream is opened and
// closed by the caller. The groups found by NextChunkDispatch go to the virtual handlers.

#include "printing/iff/IFFChunkStream.h"

namespace ulmo {
class VStream;
class VString;
}

class CIFF_File {
public:
	explicit CIFF_File(ulmo::VStream* inStream);
	CIFF_File(const CIFF_File&) = delete;
	CIFF_File& operator=(const CIFF_File&) = delete;
	virtual ~CIFF_File() = default;

	// Each takes the context of the group just found: 0 skips it, anything else stops.
	virtual int32_t HandleForm(IFFContext& ioContext);
	virtual int32_t HandleCat(IFFContext& ioContext);
	virtual int32_t HandleList(IFFContext& ioContext);
	virtual int32_t HandleProp(IFFContext& ioContext);

	void SetStartPos(int32_t inPosition) { fStartPos = inPosition; }
	bool IsOpen() const { return fOpen; }
	IFFContext* GetCurrentContext() const { return fCurrent; }

	// --- Reading
	// The root over the stream from the start position: -3 for an empty stream, -4 below 8 bytes.
	[[nodiscard]] int32_t OpenRead(IFFContext& outRoot);
	[[nodiscard]] int32_t OpenReadGroup(IFFContext& outChild);
	// Back to the parent; closing the root ends the reading.
	void CloseReadGroup();
	[[nodiscard]] int32_t NextChunk();
	[[nodiscard]] int32_t NextChunkDispatch();
	[[nodiscard]] int32_t ReadBytes(void* outBuffer, int32_t inCount);
	[[nodiscard]] int32_t ReadLongs(void* outBuffer, int32_t inCount);
	[[nodiscard]] int32_t ReadWords(void* outBuffer, int32_t inCount);
	// A byte count and an encoding code, then the text: UTF-16 units for code 2; the bytes of
	// any other code are skipped and the string left empty.
	[[nodiscard]] int32_t ReadString(ulmo::VString& outString);
	// The top chunk handed to its handler; anything but a group is -4.
	[[nodiscard]] int32_t ReadFile();

	// --- Writing
	[[nodiscard]] int32_t OpenWrite(IFFContext& outRoot, int32_t inLimit = IFFSizeUnknown);
	[[nodiscard]] int32_t BeginChunk(int32_t inID, int32_t inSize);
	[[nodiscard]] int32_t WriteBytes(const void* inData, int32_t inCount);
	[[nodiscard]] int32_t WriteByte(int32_t inValue);
	[[nodiscard]] int32_t WriteShort(int32_t inValue);
	[[nodiscard]] int32_t WriteLong(int32_t inValue);
	[[nodiscard]] int32_t WriteString(const ulmo::VString& inString);
	[[nodiscard]] int32_t EndChunk();
	[[nodiscard]] int32_t PutChunk(int32_t inID, int32_t inSize, const void* inData);
	[[nodiscard]] int32_t OpenWriteGroup(IFFContext& outChild);
	[[nodiscard]] int32_t StartGroup(int32_t inID, int32_t inSize, int32_t inType, IFFContext& outChild);
	// Closes the current context; at the root the stream is cut where the writing ended.
	[[nodiscard]] int32_t CloseWriteGroup();
	// Closes the current group and ends its chunk in the parent.
	[[nodiscard]] int32_t EndGroup();

private:
	int32_t Current(IFFContext*& outContext) const;

	ulmo::VStream* fStream;
	bool fOpen = false;
	IFFContext* fCurrent = nullptr;
	int32_t fStartPos = 0;
	// The stream as the chunk functions see it, and the handlers that call the virtual ones.
	IFFFileRef fFile;
	IFFHandlers fHandlers;
};
