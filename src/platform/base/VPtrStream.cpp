#include "platform/base/VPtrStream.h"

#include <cstring>

namespace ulmo {

VPtrStream::VPtrStream(const void* inData, VSize inSize)
{
	SetData(inData, inSize);
}

bool VPtrStream::SetData(const void* inData, VSize inSize)
{
	VMemoryBuffer<> copy;
	if (inSize && !copy.PutData(0, inData, inSize))
		return false;
	fBuffer.Swap(copy);
	NoteBlock(IsReading());
	return true;
}

void* VPtrStream::StealData(VSize* outSize)
{
	if (outSize)
		*outSize = fBuffer.GetDataSize();
	void* data = fBuffer.ForgetData();
	NoteBlock(IsReading());
	return data;
}

void VPtrStream::NoteBlock(bool inReading)
{
	if (inReading)
		SetReadWindow(fBuffer.GetDataPtr(), fBuffer.GetDataSize());
	else
		SetReadWindow(nullptr, 0);
}

VError VPtrStream::DoOpenReading()
{
	NoteBlock(true);
	return VE_OK;
}

VError VPtrStream::DoCloseReading()
{
	NoteBlock(false);
	return VE_OK;
}

VError VPtrStream::DoOpenWriting()
{
	// Writing starts a new content.
	fBuffer.SetDataSize(0);
	return VE_OK;
}

VError VPtrStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos)
{
	*ioCount = fBuffer.GetData(VSize(inPos), outBuffer, *ioCount);
	return *ioCount ? VE_OK : VE_STREAM_EOF;
}

VError VPtrStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos)
{
	if (VSize(inPos) == fBuffer.GetDataSize())
		return fBuffer.AddData(inBuffer, inCount) ? VE_OK : VE_MEMORY_FULL;
	if (VSize(inPos) < fBuffer.GetDataSize() && !fBuffer.Reserve(VSize(inPos) + inCount))
		return VE_MEMORY_FULL;
	return fBuffer.PutData(VSize(inPos), inBuffer, inCount) ? VE_OK : VE_MEMORY_FULL;
}

VError VPtrStream::DoSetSize(sLONG8 inSize)
{
	const bool done = fBuffer.SetDataSize(VSize(inSize));
	NoteBlock(IsReading());
	return done ? VE_OK : VE_MEMORY_FULL;
}

VError VConstPtrStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos)
{
	if (VSize(inPos) >= fSize) {
		*ioCount = 0;
		return VE_STREAM_EOF;
	}
	VSize count = fSize - VSize(inPos) < *ioCount ? fSize - VSize(inPos) : *ioCount;
	std::memcpy(outBuffer, fData + inPos, count);
	*ioCount = count;
	return VE_OK;
}

} // namespace ulmo
