#include "oldtoolkit/base/VObject.h"

#include "oldtoolkit/base/VByteStream.h"

namespace oldulmo {

VError16 VObject::ReadFromStream(VStream&, int32_t) { return kNotSupported; }
VError16 VObject::WriteToStream(VStream&, int32_t) const { return kNotSupported; }

VError16 VObject::LoadFromHandle(VHandle inHandle, int32_t inParameter)
{
	VHandle handle = inHandle;
	if (!handle)
		return kStreamNoHandle;
	VHandleStream stream(&handle);
	VError16 error = stream.OpenReading();
	if (!error)
		error = ReadFromStream(stream, inParameter);
	const VError16 closing = stream.CloseReading();
	return error ? error : closing;
}

VError16 VObject::SaveToHandle(VHandle inHandle, int32_t inParameter) const
{
	VHandle handle = inHandle;
	if (!handle)
		return kStreamNoHandle;
	VHandleStream stream(&handle);
	VError16 error = stream.OpenWriting();
	if (!error)
		error = WriteToStream(stream, inParameter);
	const VError16 closing = stream.CloseWriting(true);
	return error ? error : closing;
}

VError16 VObject::LoadFromPtr(const void* inData, int32_t inSize, int32_t inParameter)
{
	VPtrStream stream(inData, inSize);
	VError16 error = stream.OpenReading();
	if (!error)
		error = ReadFromStream(stream, inParameter);
	const VError16 closing = stream.CloseReading();
	return error ? error : closing;
}

int32_t VObject::GetExtraInfo(int32_t& outValue) const
{
	outValue = 0;
	return 1;
}

} // namespace oldulmo
