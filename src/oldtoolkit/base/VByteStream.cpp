#include "oldtoolkit/base/VByteStream.h"

#include <cstring>

namespace oldulmo {

namespace {

int16_t NormalOrder(int16_t inOrder, int16_t inCurrent)
{
	switch (inOrder) {
	case -1:
	case kByteOrderLittle: return kByteOrderLittle;
	case -2:
	case kByteOrderBig: return kByteOrderBig;
	default: return inCurrent;
	}
}

uint16_t Swap16(uint16_t inValue) { return uint16_t((inValue >> 8) | (inValue << 8)); }
uint32_t Swap32(uint32_t inValue) { return __builtin_bswap32(inValue); }

} // namespace

// --- VStream

void VStream::SetByteOrder(int16_t inDataOrder, int16_t inStreamOrder)
{
	fDataOrder = NormalOrder(inDataOrder, fDataOrder);
	fStreamOrder = NormalOrder(inStreamOrder, fStreamOrder);
}

VError16 VStream::OpenReading()
{
	if (fMode != Mode::kClosed)
		return kStreamAlreadyOpen;
	fMode = Mode::kReading;
	fPos = 0;
	fError = 0;
	return 0;
}

VError16 VStream::OpenWriting()
{
	if (fMode != Mode::kClosed)
		return kStreamAlreadyOpen;
	if (!IsWritable())
		return kStreamNotSupported;
	const VError16 error = DoOpenWriting();
	if (error)
		return error;
	fMode = Mode::kWriting;
	fPos = 0;
	fWritten = 0;
	fError = 0;
	return 0;
}

VError16 VStream::CloseReading()
{
	if (fMode != Mode::kReading)
		return kStreamClosed;
	fMode = Mode::kClosed;
	return fError;
}

VError16 VStream::CloseWriting(bool inShrinkToWritten)
{
	if (fMode != Mode::kWriting)
		return kStreamClosed;
	DoCloseWriting(inShrinkToWritten);
	fMode = Mode::kClosed;
	return fError;
}

int32_t VStream::GetBytes(void* outData, int32_t inCount)
{
	if (fMode != Mode::kReading) {
		SetError(kStreamClosed);
		return 0;
	}
	if (fError || inCount <= 0)
		return 0;
	const int32_t available = DoGetSize() - fPos;
	const int32_t count = inCount <= available ? inCount : available;
	if (count > 0)
		std::memcpy(outData, DoGetData() + fPos, size_t(count));
	fPos += count;
	if (count < inCount)
		SetError(kStreamEndOfData);
	return count;
}

uint8_t VStream::GetByte()
{
	uint8_t value = 0;
	return GetBytes(&value, 1) == 1 ? value : 0;
}

uint16_t VStream::GetWord()
{
	uint16_t value = 0;
	if (GetBytes(&value, 2) != 2)
		return 0;
	return SwapsStream() ? Swap16(value) : value;
}

uint32_t VStream::GetLong()
{
	uint32_t value = 0;
	if (GetBytes(&value, 4) != 4)
		return 0;
	return SwapsStream() ? Swap32(value) : value;
}

VError16 VStream::Write(const void* inData, int32_t inCount)
{
	if (fMode != Mode::kWriting) {
		SetError(IsWritable() ? kStreamClosed : kStreamNotSupported);
		return fError;
	}
	if (fError || inCount <= 0)
		return fError;
	if (fPos > INT32_MAX - inCount || !DoReserve(fPos + inCount)) {
		SetError(kStreamNoRoom);
		return fError;
	}
	std::memcpy(DoGetWritableData() + fPos, inData, size_t(inCount));
	fPos += inCount;
	if (fPos > fWritten)
		fWritten = fPos;
	return 0;
}

VError16 VStream::PutByte(uint8_t inValue) { return Write(&inValue, 1); }

VError16 VStream::PutWord(uint16_t inValue)
{
	const uint16_t value = SwapsStream() ? Swap16(inValue) : inValue;
	return Write(&value, 2);
}

VError16 VStream::PutLong(uint32_t inValue)
{
	const uint32_t value = SwapsStream() ? Swap32(inValue) : inValue;
	return Write(&value, 4);
}

VError16 VStream::PutBytes(const void* inData, int32_t inCount) { return Write(inData, inCount); }

VError16 VStream::PutWords(const void* inData, int32_t inCount)
{
	const auto* words = static_cast<const uint8_t*>(inData);
	for (int32_t i = 0; i < inCount && !fError; ++i) {
		uint16_t value;
		std::memcpy(&value, words + size_t(i) * 2, 2);
		if (fDataOrder != fStreamOrder)
			value = Swap16(value);
		Write(&value, 2);
	}
	return fError;
}

VError16 VStream::PutHex(const void* inData, int32_t inCount)
{
	if (fError)
		return fError;
	if (inCount <= 0)
		return 0;
	if (fMode == Mode::kWriting && (inCount > (INT32_MAX - fPos) / 2 || !DoReserve(fPos + inCount * 2))) {
		SetError(kStreamNoRoom);
		return fError;
	}
	static const char kDigits[] = "0123456789ABCDEF";
	const auto* bytes = static_cast<const uint8_t*>(inData);
	for (int32_t i = 0; i < inCount && !fError; ++i) {
		const char pair[2] = { kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15] };
		Write(pair, 2);
	}
	return fError;
}

VError16 VStream::SetPos(int32_t inPos)
{
	if (fMode == Mode::kClosed)
		return kStreamClosed;
	const int32_t end = fMode == Mode::kReading ? DoGetSize() : fWritten;
	if (inPos < 0 || inPos > end) {
		SetError(kStreamEndOfData);
		return fError;
	}
	fPos = inPos;
	return 0;
}

// --- VHandleStream

VHandleStream::VHandleStream(VHandle* ioHandle)
	: fHandle(ioHandle)
{
	if (fHandle && !*fHandle)
		*fHandle = gMemoryMgr.NewEmptyHandle();
}

int32_t VHandleStream::DoGetSize() const { return fHandle ? gMemoryMgr.GetHandleSize(*fHandle) : 0; }

const uint8_t* VHandleStream::DoGetData() const { return fHandle && *fHandle ? reinterpret_cast<const uint8_t*>(**fHandle) : nullptr; }

bool VHandleStream::DoReserve(int32_t inSize)
{
	if (!fHandle || !*fHandle)
		return false;
	if (inSize > fWrittenEnd)
		fWrittenEnd = inSize;
	if (gMemoryMgr.GetHandleSize(*fHandle) >= inSize)
		return true;
	// Grows by half again, so that many small writes copy little.
	const int32_t grown = inSize < INT32_MAX / 3 * 2 ? inSize + inSize / 2 : inSize;
	return gMemoryMgr.SetHandleSize(*fHandle, grown) || gMemoryMgr.SetHandleSize(*fHandle, inSize);
}

uint8_t* VHandleStream::DoGetWritableData() { return reinterpret_cast<uint8_t*>(**fHandle); }

VError16 VHandleStream::DoOpenWriting()
{
	if (!fHandle || !*fHandle)
		return kStreamNoHandle;
	fWrittenEnd = 0;
	return 0;
}

void VHandleStream::DoCloseWriting(bool inShrink)
{
	if (inShrink && fHandle && *fHandle && gMemoryMgr.GetHandleSize(*fHandle) > fWrittenEnd)
		gMemoryMgr.SetHandleSize(*fHandle, fWrittenEnd);
}

} // namespace oldulmo
