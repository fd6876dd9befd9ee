#pragma once

// Relocatable memory handles as toolkit streams: a stream that reads a handle or writes into
// one it grows, and objects read from and written to handles through it.

#include "platform/base/VPtrStream.h"
#include "platform/base/VStream.h"
#include "runtime/memory/MemHandles.h"

namespace ulmo {

class VMacHandleStream : public VStream {
public:
	VMacHandleStream() = default;
	// The stream owns the handle from then on.
	explicit VMacHandleStream(MemHandle inHandle)
		: fHandle(inHandle)
	{}
	~VMacHandleStream() override;

	MemHandle GetHandle() const { return fHandle; }
	// Hands the handle to the caller and empties the stream.
	MemHandle DetachHandle();

	// A handle made for writing starts with this many bytes.
	static constexpr sLONG8 kInitialCapacity = 256;

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	// With inFlush the handle is cut to the bytes written.
	[[nodiscard]] VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	sLONG8 DoGetSize() override { return fSize; }
	[[nodiscard]] VError DoSetSize(sLONG8 inSize) override;
	[[nodiscard]] VError DoSetPos(sLONG8 inPos) override;

private:
	// Makes room for inEnd bytes (one and a half times that, plus 15, in whole 16s); new bytes
	// are zeros.
	VError Reserve(sLONG8 inEnd);

	MemHandle fHandle = nullptr;
	sLONG8 fSize = 0;
	sLONG8 fCapacity = 0;
};

// Lets the object read itself from the handle's bytes (VE_INVALID_PARAMETER for no handle).
template <class T>
VError ReadObjectFromHandle(T& ioObject, MemHandle inHandle);
// The object's stream form in a new handle of exactly its size (null on error).
template <class T>
VError WriteObjectToNewHandle(const T& inObject, MemHandle* outHandle);

template <class T>
VError ReadObjectFromHandle(T& ioObject, MemHandle inHandle)
{
	if (!inHandle)
		return VE_INVALID_PARAMETER;
	VConstPtrStream stream(*inHandle, VSize(GetMemHandleSize(inHandle)));
	VError error = stream.OpenReading();
	if (error == VE_OK)
		error = ioObject.ReadFromStream(&stream);
	VError closed = stream.CloseReading();
	return error != VE_OK ? error : closed;
}

template <class T>
VError WriteObjectToNewHandle(const T& inObject, MemHandle* outHandle)
{
	*outHandle = nullptr;
	VMacHandleStream stream;
	VError error = stream.OpenWriting();
	if (error == VE_OK)
		error = inObject.WriteToStream(&stream);
	VError closed = stream.CloseWriting(true);
	if (error == VE_OK)
		error = closed;
	if (error == VE_OK)
		*outHandle = stream.DetachHandle();
	return error;
}

} // namespace ulmo
