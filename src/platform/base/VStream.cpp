#include "platform/base/VStream.h"

#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"

#include <cstring>
#include <string>

namespace ulmo {

VError VStream::OpenReading()
{
	if (fIsReading || fIsWriting)
		return SetError(VE_INVALID_PARAMETER);
	fError = VE_OK;
	fPos = 0;
	VError err = DoOpenReading();
	fIsReading = (err == VE_OK);
	return SetError(err);
}

VError VStream::CloseReading()
{
	if (!fIsReading)
		return VE_OK;
	fIsReading = false;
	VError err = DoCloseReading();
	return err != VE_OK ? err : fError;
}

VError VStream::OpenWriting()
{
	if (fIsReading || fIsWriting)
		return SetError(VE_INVALID_PARAMETER);
	fError = VE_OK;
	fPos = 0;
	VError err = DoOpenWriting();
	fIsWriting = (err == VE_OK);
	return SetError(err);
}

VError VStream::CloseWriting(bool inFlush)
{
	if (!fIsWriting)
		return VE_OK;
	fIsWriting = false;
	VError err = DoCloseWriting(inFlush);
	return err != VE_OK ? err : fError;
}

VError VStream::SetError(VError inError)
{
	if (fError == VE_OK)
		fError = inError;
	return fError;
}

VError VStream::PutData(const void* inBuffer, VSize inCount)
{
	if (fError != VE_OK)
		return fError;
	if (!fIsWriting)
		return SetError(VE_STREAM_NOT_OPENED);
	if (inCount == 0)
		return VE_OK;
	VError err = DoPutData(inBuffer, inCount, fPos);
	if (err != VE_OK)
		return SetError(err);
	fPos += sLONG8(inCount);
	return VE_OK;
}

VError VStream::GetDataPartial(void* outBuffer, VSize* ioCount)
{
	if (fError != VE_OK) {
		*ioCount = 0;
		return fError;
	}
	if (!fIsReading) {
		*ioCount = 0;
		return SetError(VE_STREAM_NOT_OPENED);
	}
	if (*ioCount == 0)
		return VE_OK;
	VSize asked = *ioCount;
	if (fReadWindow) {
		const VSize left = VSize(fPos) < fReadWindowSize ? fReadWindowSize - VSize(fPos) : 0;
		*ioCount = asked < left ? asked : left;
		if (*ioCount)
			std::memcpy(outBuffer, fReadWindow + fPos, *ioCount);
		fPos += sLONG8(*ioCount);
		return VE_OK;
	}
	VError err = DoGetData(outBuffer, ioCount, fPos);
	if (*ioCount > asked)
		*ioCount = asked;
	fPos += sLONG8(*ioCount);
	if (err != VE_OK && err != VE_STREAM_EOF)
		return SetError(err);
	return VE_OK;
}

VError VStream::GetDataChecked(void* outBuffer, VSize inCount)
{
	VSize got = inCount;
	VError err = GetDataPartial(outBuffer, &got);
	if (err != VE_OK)
		return err;
	if (got < inCount) {
		// Never hand back uninitialised bytes.
		std::memset(static_cast<char*>(outBuffer) + got, 0, inCount - got);
		return SetError(VE_STREAM_EOF);
	}
	return VE_OK;
}

VError VStream::PutWord(sWORD inValue)
{
	uWORD v = uWORD(inValue);
	if (fNeedSwap)
		v = SwapWord(v);
	return PutData(&v, sizeof(v));
}

VError VStream::PutLong(sLONG inValue)
{
	uLONG v = uLONG(inValue);
	if (fNeedSwap)
		v = SwapLong(v);
	return PutData(&v, sizeof(v));
}

VError VStream::PutLong8(sLONG8 inValue)
{
	uLONG8 v = uLONG8(inValue);
	if (fNeedSwap)
		v = SwapLong8(v);
	return PutData(&v, sizeof(v));
}

VError VStream::PutReal(Real inValue)
{
	uLONG8 v;
	std::memcpy(&v, &inValue, sizeof(v));
	if (fNeedSwap)
		v = SwapLong8(v);
	return PutData(&v, sizeof(v));
}

VError VStream::PutWords(const uWORD* inValues, VSize inCount)
{
	if (!fNeedSwap)
		return PutData(inValues, inCount * sizeof(uWORD));
	for (VSize i = 0; i < inCount && fError == VE_OK; ++i)
		PutWord(sWORD(inValues[i]));
	return fError;
}

VError VStream::PutLongs(const uLONG* inValues, VSize inCount)
{
	if (!fNeedSwap)
		return PutData(inValues, inCount * sizeof(uLONG));
	for (VSize i = 0; i < inCount && fError == VE_OK; ++i)
		PutLong(sLONG(inValues[i]));
	return fError;
}

VError VStream::GetByte(uBYTE& outValue)
{
	outValue = 0;
	return GetData(&outValue, 1);
}

VError VStream::GetLong8(sLONG8& outValue)
{
	uLONG8 v = 0;
	VError err = GetData(&v, sizeof(v));
	outValue = sLONG8(fNeedSwap ? SwapLong8(v) : v);
	return err;
}

VError VStream::GetReal(Real& outValue)
{
	uLONG8 v = 0;
	VError err = GetData(&v, sizeof(v));
	if (fNeedSwap)
		v = SwapLong8(v);
	std::memcpy(&outValue, &v, sizeof(v));
	return err;
}

uBYTE VStream::GetByte()
{
	uBYTE v;
	GetByte(v);
	return v;
}
sWORD VStream::GetWord()
{
	sWORD v;
	GetWord(v);
	return v;
}
sLONG VStream::GetLong()
{
	sLONG v;
	GetLong(v);
	return v;
}
sLONG8 VStream::GetLong8()
{
	sLONG8 v;
	GetLong8(v);
	return v;
}
Real VStream::GetReal()
{
	Real v;
	GetReal(v);
	return v;
}

VError VStream::GetWords(uWORD* outValues, VSize inCount)
{
	VError err = GetData(outValues, inCount * sizeof(uWORD));
	if (fNeedSwap)
		for (VSize i = 0; i < inCount; ++i)
			outValues[i] = SwapWord(outValues[i]);
	return err;
}

VError VStream::GetLongs(uLONG* outValues, VSize inCount)
{
	VError err = GetData(outValues, inCount * sizeof(uLONG));
	if (fNeedSwap)
		for (VSize i = 0; i < inCount; ++i)
			outValues[i] = SwapLong(outValues[i]);
	return err;
}

VError VStream::SetPos(sLONG8 inPos)
{
	if (fError != VE_OK)
		return fError;
	if (inPos < 0)
		return SetError(VE_INVALID_PARAMETER);
	VError err = DoSetPos(inPos);
	if (err != VE_OK)
		return SetError(err);
	fPos = inPos;
	return VE_OK;
}

sLONG8 VStream::GetSize()
{
	return DoGetSize();
}

VError VStream::SetSize(sLONG8 inSize)
{
	if (fError != VE_OK)
		return fError;
	if (inSize < 0)
		return SetError(VE_INVALID_PARAMETER);
	return SetError(DoSetSize(inSize));
}

VError VStream::PutValue(const VValue& inValue, bool inWithKind)
{
	if (inWithKind)
		PutWord(sWORD(inValue.GetValueKind()));
	if (fError != VE_OK)
		return fError;
	VError err = inValue.WriteToStream(this);
	return err != VE_OK ? SetError(err) : fError;
}

VError VStream::GetValue(VValue& ioValue)
{
	if (fError != VE_OK)
		return fError;
	VError err = ioValue.ReadFromStream(this);
	return err != VE_OK ? SetError(err) : fError;
}

VValueSingle* VStream::GetValue()
{
	sWORD kind = 0;
	if (GetWord(kind) != VE_OK)
		return nullptr;
	VValueSingle* value = CreateValueOfKind(ValueKind(uWORD(kind)));
	if (!value) {
		SetError(VE_STREAM_BAD_DATA);
		return nullptr;
	}
	if (GetValue(*value) != VE_OK) {
		delete value;
		return nullptr;
	}
	return value;
}

VError VStream::PutValue(const VValueBag& inBag)
{
	if (fError != VE_OK)
		return fError;
	VError err = inBag.WriteToStream(this);
	return err != VE_OK ? SetError(err) : fError;
}

VError VStream::GetValue(VValueBag& ioBag)
{
	if (fError != VE_OK)
		return fError;
	VError err = ioBag.ReadFromStream(this);
	return err != VE_OK ? SetError(err) : fError;
}

VError VStream::PutText(const VString& inText)
{
	std::string bytes;
	if (!VTextConverters::ConvertFromString(inText.GetCPointer(), inText.GetLength(), fCharSet, bytes))
		return SetError(VE_STRING_CONVERSION_FAILED);
	return PutData(bytes.data(), bytes.size());
}

VError VStream::GetText(VString& outText)
{
	outText.Clear();
	if (fError != VE_OK)
		return fError;
	std::string bytes;
	char chunk[4096];
	for (;;) {
		VSize got = sizeof(chunk);
		VError err = GetDataPartial(chunk, &got);
		if (err != VE_OK)
			return err;
		if (got == 0)
			break;
		bytes.append(chunk, got);
	}
	if (!VTextConverters::ConvertToString(bytes.data(), bytes.size(), fCharSet, outText))
		return SetError(VE_STRING_CONVERSION_FAILED);
	return VE_OK;
}

VError VStream::Flush()
{
	if (fError != VE_OK)
		return fError;
	if (!fIsWriting)
		return VE_OK;
	return SetError(DoFlush());
}

sLONG8 VStream::GetAvailableBytesChecked()
{
	sLONG8 size = DoGetSize();
	if (size < 0)
		return -1;
	return size > fPos ? size - fPos : 0;
}

} // namespace ulmo
