#pragma once

// Byte streams with a byte-order flag and a sticky error: once a read or write fails,
// every later operation does nothing and answers the same error until it is reset.

#include "platform/base/VTypes.h"

#include <cstring>

namespace ulmo {
class VString;
class VValue;
class VValueSingle;
class VValueBag;
enum CharSet : sLONG;
}

namespace ulmo {

// Byte order helpers.
inline uWORD SwapWord(uWORD v) { return uWORD((v >> 8) | (v << 8)); }
inline uLONG SwapLong(uLONG v) { return __builtin_bswap32(v); }
inline uLONG8 SwapLong8(uLONG8 v) { return __builtin_bswap64(v); }

class VStream {
public:
	VStream() = default;
	VStream(const VStream&) = delete;
	VStream& operator=(const VStream&) = delete;
	virtual ~VStream() = default;

	// The puts and gets may be chained and their sticky error read once; closing answers it,
	// so open, close, flush and positioning are [[nodiscard]].
	[[nodiscard]] VError OpenReading();
	[[nodiscard]] VError CloseReading();
	[[nodiscard]] VError OpenWriting();
	[[nodiscard]] VError CloseWriting(bool inFlush = true);
	bool IsReading() const { return fIsReading; }
	bool IsWriting() const { return fIsWriting; }

	// When set, multi-byte numbers are byte-swapped as they are put and got.
	void SetNeedSwap(bool inNeedSwap) { fNeedSwap = inNeedSwap; }
	bool NeedSwap() const { return fNeedSwap; }
	// Data written on this machine is little endian; a big-endian reader sets the swap flag.
	void SetLittleEndian() { fNeedSwap = false; }
	void SetBigEndian() { fNeedSwap = true; }

	VError GetLastError() const { return fError; }
	void ResetLastError() { fError = VE_OK; }
	// Sets the sticky error (the first one wins) and answers it.
	VError SetError(VError inError);

	VError PutData(const void* inBuffer, VSize inCount);
	// Reads exactly inCount bytes; fewer is an end-of-stream error.
	VError GetData(void* outBuffer, VSize inCount)
	{
		if (fReadWindow && fError == VE_OK && fIsReading && VSize(fPos) <= fReadWindowSize && inCount <= fReadWindowSize - VSize(fPos)) {
			if (inCount)
				std::memcpy(outBuffer, fReadWindow + fPos, inCount);
			fPos += sLONG8(inCount);
			return VE_OK;
		}
		return GetDataChecked(outBuffer, inCount);
	}
	// The next inCount bytes where they lie, when the stream reads from memory and holds them
	// all: the position moves past them. Null otherwise, with nothing read.
	const void* GetDataInPlace(VSize inCount)
	{
		if (fReadWindow && fError == VE_OK && fIsReading && VSize(fPos) <= fReadWindowSize && inCount <= fReadWindowSize - VSize(fPos)) {
			const void* data = fReadWindow + fPos;
			fPos += sLONG8(inCount);
			return data;
		}
		return nullptr;
	}
	// Reads up to *ioCount bytes; *ioCount receives what was read. End of data is not an error here.
	VError GetDataPartial(void* outBuffer, VSize* ioCount);

	VError PutByte(uBYTE inValue) { return PutData(&inValue, 1); }
	VError PutBoolean(bool inValue) { return PutByte(inValue ? 1 : 0); }
	VError PutWord(sWORD inValue);
	VError PutLong(sLONG inValue);
	VError PutLong8(sLONG8 inValue);
	VError PutReal(Real inValue);
	VError PutWords(const uWORD* inValues, VSize inCount);
	VError PutLongs(const uLONG* inValues, VSize inCount);

	// Value getters answer 0 once the stream is in error.
	uBYTE GetByte();
	uBYTE GetUByte() { return GetByte(); }
	bool GetBoolean() { return GetByte() != 0; }
	sWORD GetWord();
	uWORD GetUWord() { return uWORD(GetWord()); }
	sLONG GetLong();
	uLONG GetULong() { return uLONG(GetLong()); }
	sLONG8 GetLong8();
	Real GetReal();
	VError GetLongSwapped(sLONG& outValue) { return GetLong(outValue); }
	VError GetByte(uBYTE& outValue);
	VError GetWord(sWORD& outValue)
	{
		uWORD v = 0;
		VError err = GetData(&v, sizeof(v));
		outValue = sWORD(fNeedSwap ? SwapWord(v) : v);
		return err;
	}
	VError GetLong(sLONG& outValue)
	{
		uLONG v = 0;
		VError err = GetData(&v, sizeof(v));
		outValue = sLONG(fNeedSwap ? SwapLong(v) : v);
		return err;
	}
	VError GetLong8(sLONG8& outValue);
	VError GetReal(Real& outValue);
	VError GetWords(uWORD* outValues, VSize inCount);
	VError GetLongs(uLONG* outValues, VSize inCount);
	VError GetUniChars(UniChar* outChars, VSize inCount) { return GetWords(reinterpret_cast<uWORD*>(outChars), inCount); }

	// A value's stream form, preceded by its kind (a 16-bit word) when inWithKind.
	VError PutValue(const VValue& inValue, bool inWithKind = true);
	// Reads the stream form of a value written without its kind into an existing value.
	VError GetValue(VValue& ioValue);
	// Reads a value written with its kind: a new value (the caller deletes it), or null when
	// the stream fails or the kind is none the toolkit makes (the stream's error is then set).
	VValueSingle* GetValue();
	// A bag's stream form (bags have no value kind).
	VError PutValue(const VValueBag& inBag);
	VError GetValue(VValueBag& ioBag);

	// Text in the stream's character set (UTF-8 unless set otherwise), without length or terminator.
	void SetCharSet(CharSet inCharSet) { fCharSet = inCharSet; }
	CharSet GetCharSet() const { return fCharSet; }
	VError PutText(const VString& inText);
	// Reads every byte left as text in the stream's character set.
	VError GetText(VString& outText);

	// Writes out what a buffered stream holds.
	[[nodiscard]] VError Flush();

	sLONG8 GetPos() const { return fPos; }
	[[nodiscard]] VError SetPos(sLONG8 inPos);
	[[nodiscard]] VError SetPosByOffset(sLONG8 inOffset) { return SetPos(fPos + inOffset); }
	sLONG8 GetSize();
	[[nodiscard]] VError SetSize(sLONG8 inSize);
	// Bytes left to read from the current position, -1 when the stream cannot tell.
	sLONG8 GetAvailableBytes()
	{
		if (fReadWindow)
			return VSize(fPos) < fReadWindowSize ? sLONG8(fReadWindowSize - VSize(fPos)) : 0;
		return GetAvailableBytesChecked();
	}

protected:
	// A stream whose bytes lie in memory shows them here (null when it has none): reads then
	// copy straight from them, without a call per read. The bytes must stay put until the
	// window is set again; its size is the stream's size.
	void SetReadWindow(const void* inData, VSize inSize)
	{
		fReadWindow = static_cast<const uBYTE*>(inData);
		fReadWindowSize = inData ? inSize : 0;
	}

	[[nodiscard]] virtual VError DoOpenReading() { return VE_OK; }
	[[nodiscard]] virtual VError DoCloseReading() { return VE_OK; }
	[[nodiscard]] virtual VError DoOpenWriting() { return VE_OK; }
	[[nodiscard]] virtual VError DoCloseWriting(bool inFlush) { return VE_OK; }
	// Reads up to *ioCount bytes at inPos; sets *ioCount to what was read.
	[[nodiscard]] virtual VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) = 0;
	[[nodiscard]] virtual VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) = 0;
	// -1 when the size is not known (a pipe, a socket).
	virtual sLONG8 DoGetSize() { return -1; }
	[[nodiscard]] virtual VError DoSetSize(sLONG8 inSize) { return VE_UNIMPLEMENTED; }
	[[nodiscard]] virtual VError DoSetPos(sLONG8 inPos) { return VE_OK; }
	[[nodiscard]] virtual VError DoFlush() { return VE_OK; }

private:
	VError GetDataChecked(void* outBuffer, VSize inCount);
	sLONG8 GetAvailableBytesChecked();

	const uBYTE* fReadWindow = nullptr;
	VSize fReadWindowSize = 0;
	sLONG8 fPos = 0;
	VError fError = VE_OK;
	CharSet fCharSet = CharSet(7); // VTC_UTF_8
	bool fNeedSwap = false;
	bool fIsReading = false;
	bool fIsWriting = false;
};

} // namespace ulmo
