#pragma once

// The older toolkit's byte streams (oldulmo::VStream and its kinds): values converted between
// the machine's byte order and the stream's, and an error code that stays once set (reads then
// yield 0, writes do nothing). A handle stream writes into (or reads from) a memory-manager
// handle; a pointer stream reads a block given by address and size.

#include "oldtoolkit/base/VObject.h"

#include <cstdint>

namespace oldulmo {

enum : VError16 {
	kStreamEndOfData = 200,
	kStreamClosed = 201,
	kStreamAlreadyOpen = 202,
	kStreamNotSupported = 205,
	kStreamNoHandle = 208,
	kStreamNoRoom = 218,
	kStreamNoMemory = 100,
};

// Byte orders: -1 or 2 least significant byte first, -2 or 1 most significant first, -3 unchanged.
enum : int16_t { kByteOrderBig = 1, kByteOrderLittle = 2, kByteOrderUnchanged = -3 };

class VStream : public VObject {
public:
	~VStream() override = default;

	void SetByteOrder(int16_t inDataOrder, int16_t inStreamOrder);
	int16_t GetStreamByteOrder() const { return fStreamOrder; }
	VError16 OpenReading();
	VError16 OpenWriting();
	// Ends reading or writing; the pending error code.
	VError16 CloseReading();
	VError16 CloseWriting(bool inShrinkToWritten = true);
	bool IsOpen() const { return fMode != Mode::kClosed; }

	VError16 GetError() const { return fError; }
	void SetError(VError16 inError)
	{
		if (!fError)
			fError = inError;
	}

	uint8_t GetByte();
	uint16_t GetWord();
	uint32_t GetLong();
	// The count read; short reads set 200.
	int32_t GetBytes(void* outData, int32_t inCount);
	VError16 PutByte(uint8_t inValue);
	VError16 PutWord(uint16_t inValue);
	VError16 PutLong(uint32_t inValue);
	VError16 PutBytes(const void* inData, int32_t inCount);
	// 16-bit values, each swapped when the data's order differs from the stream's.
	VError16 PutWords(const void* inData, int32_t inCount);
	// Two upper-case hexadecimal digits a byte, high nibble first.
	VError16 PutHex(const void* inData, int32_t inCount);

	int32_t GetSize() const { return DoGetSize(); }
	// -1 when not open or after an error.
	int32_t GetPos() const { return fMode == Mode::kClosed || fError ? -1 : fPos; }
	VError16 SetPos(int32_t inPos);
	VError16 MovePos(int32_t inOffset) { return SetPos(fPos + inOffset); }
	// Bytes left to read.
	int32_t GetAvailable() const { return fMode == Mode::kReading && !fError ? DoGetSize() - fPos : 0; }
	// The bytes left to read, in place (GetAvailable of them); null when none.
	const uint8_t* GetReadData() const { return GetAvailable() > 0 ? DoGetData() + fPos : nullptr; }

protected:
	VStream() = default;
	virtual int32_t DoGetSize() const = 0;
	virtual const uint8_t* DoGetData() const = 0;
	// Room for inSize bytes in all; false when there is none.
	virtual bool DoReserve(int32_t inSize) = 0;
	virtual uint8_t* DoGetWritableData() = 0;
	virtual bool IsWritable() const { return true; }
	virtual VError16 DoOpenWriting() { return 0; }
	virtual void DoCloseWriting(bool) {}

private:
	enum class Mode { kClosed, kReading, kWriting };
	bool SwapsStream() const { return fStreamOrder == kByteOrderBig; }
	VError16 Write(const void* inData, int32_t inCount);

	Mode fMode = Mode::kClosed;
	VError16 fError = 0;
	int32_t fPos = 0;
	int32_t fWritten = 0;
	int16_t fDataOrder = kByteOrderLittle; // the machine's
	int16_t fStreamOrder = kByteOrderLittle;
};

class VHandleStream : public VStream {
public:
	// With *ioHandle null, a new empty handle is made and stored there: the caller keeps it.
	explicit VHandleStream(VHandle* ioHandle);

protected:
	int32_t DoGetSize() const override;
	const uint8_t* DoGetData() const override;
	bool DoReserve(int32_t inSize) override;
	uint8_t* DoGetWritableData() override;
	VError16 DoOpenWriting() override;
	void DoCloseWriting(bool inShrink) override;

private:
	VHandle* fHandle;
	int32_t fWrittenEnd = 0;
};

class VPtrStream : public VStream {
public:
	VPtrStream(const void* inData, int32_t inSize)
		: fData(static_cast<const uint8_t*>(inData))
		, fSize(inData ? inSize : 0)
	{}

protected:
	int32_t DoGetSize() const override { return fSize; }
	const uint8_t* DoGetData() const override { return fData; }
	bool DoReserve(int32_t) override { return false; }
	uint8_t* DoGetWritableData() override { return nullptr; }
	bool IsWritable() const override { return false; }

private:
	const uint8_t* fData;
	int32_t fSize;
};

} // namespace oldulmo
