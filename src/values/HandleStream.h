#pragma once

// Bytes appended to, or read from, one memory handle with a byte-order flag and a sticky
// error: after the first failure nothing more is written or read and every operation
// answers that error, so callers may check once at the end. Reads never go past the data:
// a count that asks for more bytes than remain fails with -1 and consumes nothing.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VStream.h"
#include "platform/base/VString.h"

using ulmo::uBYTE;

constexpr int16_t kHandleStreamEndOfData = -1;
constexpr int32_t kHandleStreamChunk = 4096;

struct HandleStream {
	MemHandle fHandle = nullptr;
	int32_t fCapacity = 0;
	int32_t fLength = 0; // write position of an output stream, end of data of an input stream
	int32_t fPosition = 0; // read position of an input stream
	uBYTE fSwap = 0; // multi-byte numbers are byte-reversed in and out
	uBYTE fHeap = 1;
	int16_t fError = 0;
};

// --- Setting up and ending
void InitOutputHandleStream(HandleStream& outStream, bool inSwap, bool inHeap);
void InitInputHandleStream(HandleStream& outStream, bool inSwap, MemHandle inHandle);
void InitInputHandleStreamAt(HandleStream& outStream, bool inSwap, MemHandle inHandle, int32_t inPosition);
void InitInputHandleStreamWithLength(HandleStream& outStream, bool inSwap, MemHandle inHandle, int32_t inLength);
void DisposeHandleStream(HandleStream& ioStream);
MemHandle TrimHandleStream(HandleStream& ioStream);
// Trims and hands the handle over: the caller owns it, the stream forgets it.
MemHandle DetachHandleStream(HandleStream& ioStream);
uBYTE* LockHandleStreamData(HandleStream& ioStream);
void UnlockHandleStreamData(HandleStream& ioStream);
inline int32_t GetHandleStreamLength(const HandleStream& inStream) { return inStream.fLength; }

// --- Writing (each answers the stream's error)
int16_t AppendHandleStreamBytes(HandleStream& ioStream, const void* inData, int32_t inCount);
bool ReserveHandleStream(HandleStream& ioStream, int32_t inCount);
int16_t AppendHandleStreamByte(HandleStream& ioStream, uBYTE inValue);
int16_t AppendHandleStreamShort(HandleStream& ioStream, int16_t inValue);
int16_t AppendHandleStreamLong(HandleStream& ioStream, int32_t inValue);
int16_t AppendHandleStreamLong8(HandleStream& ioStream, uint32_t inLow, uint32_t inHigh);
int16_t AppendHandleStreamPString(HandleStream& ioStream, const uBYTE* inPascal);
int16_t AppendHandleStreamCString(HandleStream& ioStream, const char* inString);
int16_t AppendHandleStreamUnicodeString(HandleStream& ioStream, int32_t inCount, const ulmo::UniChar* inChars);
struct LanguageValue;
int16_t AppendHandleStreamCellBlock16(HandleStream& ioStream, const LanguageValue& inCell);
int16_t AppendHandleStreamUTF8(HandleStream& ioStream, const ulmo::VString& inString);

// --- Reading
int16_t ReadHandleStreamBytes(HandleStream& ioStream, void* outData, int32_t inCount);
uBYTE ReadHandleStreamByte(HandleStream& ioStream);
int16_t ReadHandleStreamShort(HandleStream& ioStream);
int32_t ReadHandleStreamLong(HandleStream& ioStream);
int64_t ReadHandleStreamLong8(HandleStream& ioStream);
// The length byte, then that many bytes, into a buffer of 256 bytes.
int16_t ReadHandleStreamPString(HandleStream& ioStream, uBYTE* outPascal);
// A 32-bit count, then that many UTF-16 units, into an inline string record (its old
// buffer released). A negative count or one beyond the data is refused.
int16_t ReadHandleStreamUnicodeString(HandleStream& ioStream, void* ioRecord);
int16_t ReadHandleStreamCellBlock16(HandleStream& ioStream, LanguageValue& outCell);

// An output handle stream as an object; the destructor disposes the handle.
class CBufferTemp {
public:
	explicit CBufferTemp(bool inSwap = false, bool inHeap = true) { InitOutputHandleStream(fStream, inSwap, inHeap); }
	~CBufferTemp() { DisposeHandleStream(fStream); }
	CBufferTemp(const CBufferTemp&) = delete;
	CBufferTemp& operator=(const CBufferTemp&) = delete;
	MemHandle DetachHandle() { return DetachHandleStream(fStream); }
	HandleStream& Stream() { return fStream; }

private:
	HandleStream fStream;
};

// An input handle stream over a handle it does not own.
class CReadBufferHandle {
public:
	explicit CReadBufferHandle(MemHandle inHandle, bool inSwap = false) { InitInputHandleStream(fStream, inSwap, inHandle); }
	~CReadBufferHandle() = default;
	CReadBufferHandle(const CReadBufferHandle&) = delete;
	CReadBufferHandle& operator=(const CReadBufferHandle&) = delete;
	void SetSwap(bool inSwap) { fStream.fSwap = inSwap ? 1 : 0; }
	int16_t Skip(int32_t inCount);
	int32_t ReadBytes(void* outData, int32_t inCount) { return ReadHandleStreamBytes(fStream, outData, inCount) == 0 ? inCount : 0; }
	int32_t ReadLong() { return ReadHandleStreamLong(fStream); }
	int16_t ReadShort() { return ReadHandleStreamShort(fStream); }
	HandleStream& Stream() { return fStream; }

private:
	HandleStream fStream;
};

// Lets code that writes to a VStream write into a handle stream.
class BufferTempOutputStream : public ulmo::VStream {
public:
	// Opening and closing cannot fail here; the handle stream keeps the errors of the writes.
	explicit BufferTempOutputStream(HandleStream& ioStream)
		: fStream(ioStream)
	{
		(void)OpenWriting();
	}
	~BufferTempOutputStream() override { (void)CloseWriting(); }

protected:
	[[nodiscard]] ulmo::VError DoGetData(void* outBuffer, ulmo::VSize* ioCount, ulmo::sLONG8 inPos) override;
	[[nodiscard]] ulmo::VError DoPutData(const void* inBuffer, ulmo::VSize inCount, ulmo::sLONG8 inPos) override;
	ulmo::sLONG8 DoGetSize() override;
	[[nodiscard]] ulmo::VError DoSetSize(ulmo::sLONG8 inSize) override { return ulmo::VE_OK; }

private:
	HandleStream& fStream;
};

// Lets code that reads from a VStream read from a handle stream.
class BufferTempInputStream : public ulmo::VStream {
public:
	BufferTempInputStream(HandleStream& ioStream, const ulmo::VString& inCharSetName = ulmo::VString());
	~BufferTempInputStream() override { (void)CloseReading(); } // a destructor cannot report
	const ulmo::VString& GetCharSetName() const { return fCharSetName; }

protected:
	[[nodiscard]] ulmo::VError DoGetData(void* outBuffer, ulmo::VSize* ioCount, ulmo::sLONG8 inPos) override;
	[[nodiscard]] ulmo::VError DoPutData(const void* inBuffer, ulmo::VSize inCount, ulmo::sLONG8 inPos) override { return ulmo::VE_OK; }
	ulmo::sLONG8 DoGetSize() override { return fStream.fCapacity; }
	[[nodiscard]] ulmo::VError DoSetSize(ulmo::sLONG8 inSize) override { return ulmo::VE_OK; }
	[[nodiscard]] ulmo::VError DoSetPos(ulmo::sLONG8 inPos) override;

private:
	HandleStream& fStream;
	ulmo::VString fCharSetName;
};

// A byte as a Pascal string of two upper-case hexadecimal digits.
void ByteToHexPString(uBYTE inByte, uBYTE outPascal[3]);
// Two hexadecimal characters (either case) as a byte; false when either is not a digit.
bool HexPairToByte(const char* inPair, uBYTE* outByte);
