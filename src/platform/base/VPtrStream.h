#pragma once

// Streams over memory: VPtrStream writes into (and reads back) a block that it owns and
// grows; VConstPtrStream reads a caller's bytes without copying them.

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VStream.h"

namespace ulmo {

class VPtrStream : public VStream {
public:
	VPtrStream() = default;
	// Starts with a copy of the bytes, to be read or rewritten.
	VPtrStream(const void* inData, VSize inSize);

	const void* GetDataPtr() const { return fBuffer.GetDataPtr(); }
	VSize GetDataSize() const { return fBuffer.GetDataSize(); }
	// Replaces the content with a copy of the bytes; false when memory fails.
	bool SetData(const void* inData, VSize inSize);
	// Hands the block over (free it with std::free) and empties the stream.
	void* StealData(VSize* outSize);

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoCloseReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	sLONG8 DoGetSize() override { return sLONG8(fBuffer.GetDataSize()); }
	[[nodiscard]] VError DoSetSize(sLONG8 inSize) override;

private:
	// While reading, the block is the read window; every change of the block shows it again.
	void NoteBlock(bool inReading);

	VMemoryBuffer<> fBuffer;
};

class VConstPtrStream : public VStream {
public:
	// The bytes must outlive the stream.
	VConstPtrStream(const void* inData, VSize inSize)
		: fData(static_cast<const uBYTE*>(inData))
		, fSize(inData ? inSize : 0)
	{
		SetReadWindow(fData, fSize);
	}

	const void* GetDataPtr() const { return fData; }
	VSize GetDataSize() const { return fSize; }

protected:
	[[nodiscard]] VError DoOpenWriting() override { return VE_STREAM_CANNOT_WRITE; }
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override { return VE_STREAM_CANNOT_WRITE; }
	sLONG8 DoGetSize() override { return sLONG8(fSize); }

private:
	const uBYTE* fData;
	VSize fSize;
};

} // namespace ulmo
