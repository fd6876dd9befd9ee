#pragma once

// A toolkit blob whose bytes are a relocatable memory handle, for code that hands a handle's
// bytes (a resource's, an older buffer's) to readers that take a blob.

#include "platform/base/VBlob.h"
#include "runtime/memory/MemHandles.h"

namespace ulmo {

class VBlobWithMacHandle : public VBlob {
public:
	VBlobWithMacHandle() = default;
	// A duplicate of the other's handle (none when that fails) and its null state.
	VBlobWithMacHandle(const VBlobWithMacHandle& inOther);
	VBlobWithMacHandle& operator=(const VBlobWithMacHandle&) = delete;
	// A new handle holding a copy of the bytes; empty when it cannot be made.
	VBlobWithMacHandle(const void* inData, VSize inCount);
	// Takes the handle over; a null one gives an empty blob in the default state.
	explicit VBlobWithMacHandle(MemHandle inHandle);
	~VBlobWithMacHandle() override;

	// The handle (still the blob's), null when it has none.
	MemHandle GetHandle() const { return fHandle; }

	VSize GetSize() const override;
	// Resizes the handle, new bytes zero; VE_MEMORY_FULL leaves the blob as it was.
	[[nodiscard]] VError SetSize(VSize inNewSize) override;
	[[nodiscard]] VError GetData(void* outBuffer, VSize inCount, VSize inOffset = 0, VSize* outRead = nullptr) const override;
	// Grows the handle to the end written (zeros up to inOffset).
	[[nodiscard]] VError PutData(const void* inBuffer, VSize inCount, VSize inOffset = 0) override;

	VValue* Clone() const override { return new VBlobWithMacHandle(*this); }

private:
	MemHandle fHandle = nullptr;
};

} // namespace ulmo
