/*
 * Builds streaming, conversion and comparison on a blob's own size, resize, read and write calls,
 * so a storage class supplies just those. Streaming and comparison work through buffers of at most
 * kChunkSize bytes, while conversions gather the whole content in memory. The in-memory class
 * keeps its bytes in a vector and turns allocation exceptions into VE_MEMORY_FULL. Successful
 * writes and resizes there also clear the null flag, so a caller that wants a null blob must set
 * the flag last.
 */
#include "platform/base/VBlob.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueHelpers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace ulmo {

namespace {

constexpr VSize kChunkSize = 65536;

} // namespace

// --- VBlob

VError VBlob::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	VSize size = GetSize();
	ioStream->PutLong8(sLONG8(size));
	// Heap buffers: this may run on a fiber's small stack.
	std::vector<uBYTE> buffer(std::min(size, kChunkSize));
	// PutData's result is not looked at; the stream's last error ends the loop instead. 150000
	// bytes go out as 65536, 65536 and 18928.
	for (VSize done = 0; done < size && ioStream->GetLastError() == VE_OK;) {
		VSize chunk = std::min(size - done, kChunkSize);
		VError err = GetData(buffer.data(), chunk, done);
		if (err != VE_OK)
			return ioStream->SetError(err);
		ioStream->PutData(buffer.data(), chunk);
		done += chunk;
	}
	return ioStream->GetLastError();
}

VError VBlob::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	sLONG8 size = 0;
	VError err = ioStream->GetLong8(size);
	if (err != VE_OK)
		return err;
	sLONG8 available = ioStream->GetAvailableBytes();
	// A negative available count skips the comparison with what the stream holds. The sign of size
	// is tested first, so the later casts to unsigned keep its value.
	if (size < 0 || (available >= 0 && size > available) || uLONG8(size) > std::numeric_limits<VSize>::max() / 2)
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	// Read in chunks so that a stream of unknown length cannot make us allocate a size it
	// does not hold.
	(void)SetSize(0);
	std::vector<uBYTE> buffer(std::min(VSize(size), kChunkSize));
	for (VSize done = 0; done < VSize(size);) {
		VSize chunk = std::min(VSize(size) - done, kChunkSize);
		err = ioStream->GetData(buffer.data(), chunk);
		if (err == VE_OK)
			err = PutData(buffer.data(), chunk, done);
		if (err != VE_OK) {
			(void)SetSize(0);
			// A failed read leaves the blob empty, never holding part of the data; its former
			// bytes were already dropped.
			return ioStream->SetError(err);
		}
		done += chunk;
	}
	// A size of 0 never reaches PutData, so the flag is cleared here for it too.
	fIsNull = false;
	return VE_OK;
}

// The conversions below answer no error: one that cannot read or store the bytes throws it
// on the task's error context.

void VBlob::GetString(VString& outString) const
{
	std::vector<uBYTE> bytes(GetSize());
	if (!bytes.empty()) {
		VError err = GetData(bytes.data(), bytes.size());
		if (err != VE_OK) {
			outString.Clear();
			vThrowError(err);
			return;
		}
	}
	outString.EncodeBase64(bytes.data(), bytes.size());
}

VError VBlob::ReplaceBytes(const std::vector<uBYTE>& inBytes)
{
	// The old bytes go first, so a failed write cannot bring them back: callers that must keep
	// them read their source before calling.
	VError err = SetSize(0);
	if (err == VE_OK && !inBytes.empty())
		err = PutData(inBytes.data(), inBytes.size());
	if (err != VE_OK) {
		(void)SetSize(0);
		return vThrowError(err);
	}
	fIsNull = false;
	return VE_OK;
}

void VBlob::FromString(const VString& inString)
{
	std::vector<uBYTE> bytes;
	// Text that does not decode is treated as no bytes, without throwing an error.
	if (!inString.DecodeBase64(bytes))
		bytes.clear();
	(void)ReplaceBytes(bytes);
}

void VBlob::FromValue(const VValueSingle& inValue)
{
	if (inValue.IsNull()) {
		(void)SetSize(0);
		// Must follow SetSize, which can clear the null flag.
		SetNull(true);
		return;
	}
	if (inValue.GetValueKind() == VK_BLOB) {
		// Copying from itself would hand vector::assign a range inside the same vector, which the
		// standard forbids.
		if (&inValue == this)
			return;
		const VBlob& other = static_cast<const VBlob&>(inValue);
		// Between two plain blobs in memory: one copy, no block between (a class of its own
		// reads and writes through its own calls).
		if (typeid(other) == typeid(VBlobWithPtr) && typeid(*this) == typeid(VBlobWithPtr)) {
			const auto& source = static_cast<const VBlobWithPtr&>(other);
			if (VError err = static_cast<VBlobWithPtr&>(*this).AssignData(source.GetDataPtr(), source.GetSize()); err != VE_OK)
				vThrowError(err); // this blob keeps its bytes
			return;
		}
		std::vector<uBYTE> bytes(other.GetSize());
		if (!bytes.empty()) {
			VError err = other.GetData(bytes.data(), bytes.size());
			if (err != VE_OK) {
				vThrowError(err); // this blob keeps its bytes
				return;
			}
		}
		(void)ReplaceBytes(bytes);
		return;
	}
	// Other kinds pass through their text, taken as base64 and not as raw characters: "TWFu" gives
	// the three bytes of "Man".
	VString text;
	inValue.GetString(text);
	FromString(text);
}

CompareResult VBlob::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	CompareResult result;
	if (CompareNulls(*this, inValue, result))
		return result;
	VBlobWithPtr otherCopy;
	const VBlob* other;
	if (inValue.GetValueKind() == VK_BLOB)
		other = static_cast<const VBlob*>(&inValue);
	else {
		otherCopy.FromValue(inValue);
		other = &otherCopy;
	}
	VSize a = GetSize(), b = other->GetSize();
	// Only the length both blobs share is read, so neither read should run past an end.
	std::vector<uBYTE> bufA(std::min(std::min(a, b), kChunkSize)), bufB(bufA.size());
	for (VSize pos = 0; pos < std::min(a, b);) {
		VSize chunk = std::min(std::min(a, b) - pos, kChunkSize);
		VError err = GetData(bufA.data(), chunk, pos);
		if (err == VE_OK)
			err = other->GetData(bufB.data(), chunk, pos);
		if (err != VE_OK) {
			vThrowError(err);
			return CR_UNRORDERED;
		}
		// memcmp compares unsigned bytes, so 0x80 ranks above 0x7F, and the first difference
		// decides whatever the lengths.
		int c = std::memcmp(bufA.data(), bufB.data(), chunk);
		if (c != 0)
			return c < 0 ? CR_SMALLER : CR_BIGGER;
		pos += chunk;
	}
	return a < b ? CR_SMALLER : (a > b ? CR_BIGGER : CR_EQUAL);
}

// --- VBlobWithPtr

VBlobWithPtr::VBlobWithPtr(const void* inData, VSize inSize)
{
	if (inSize)
		fData.assign(static_cast<const uBYTE*>(inData), static_cast<const uBYTE*>(inData) + inSize);
}

VError VBlobWithPtr::SetSize(VSize inNewSize)
{
	try {
		// A resize that throws leaves the vector as it was, so on VE_MEMORY_FULL the old bytes and
		// null flag remain.
		fData.resize(inNewSize);
	} catch (const std::bad_alloc&) {
		return VE_MEMORY_FULL;
	} catch (const std::length_error&) {
		return VE_MEMORY_FULL;
	}
	fIsNull = false;
	return VE_OK;
}

VError VBlobWithPtr::AssignData(const void* inData, VSize inSize)
{
	// The source must not lie inside fData. With a size of 0 the pointer is not used and may be
	// null.
	try {
		if (inSize)
			fData.assign(static_cast<const uBYTE*>(inData), static_cast<const uBYTE*>(inData) + inSize);
		else
			fData.clear();
	} catch (const std::bad_alloc&) {
		return VE_MEMORY_FULL;
	} catch (const std::length_error&) {
		return VE_MEMORY_FULL;
	}
	fIsNull = false;
	return VE_OK;
}

VError VBlobWithPtr::GetData(void* outBuffer, VSize inCount, VSize inOffset, VSize* outRead) const
{
	// Testing the offset first keeps the unsigned subtraction from wrapping. Asking a 10-byte blob
	// for 5 bytes at offset 8 copies 2 and answers VE_STREAM_EOF.
	VSize n = inOffset < fData.size() ? std::min(inCount, fData.size() - inOffset) : 0;
	if (n)
		std::memcpy(outBuffer, fData.data() + inOffset, n);
	if (outRead)
		*outRead = n;
	return n < inCount ? VE_STREAM_EOF : VE_OK;
}

VError VBlobWithPtr::PutData(const void* inBuffer, VSize inCount, VSize inOffset)
{
	// Without this test, the end could wrap to a small number, skip the growth and let memcpy
	// write outside the vector.
	if (inCount > std::numeric_limits<VSize>::max() - inOffset)
		return VE_INVALID_PARAMETER;
	VSize end = inOffset + inCount;
	// Writing 4 bytes at offset 10 of a 6-byte blob grows it to 14, with bytes 6 to 9 zero. A
	// write inside the blob never shortens it.
	if (end > fData.size()) {
		VError err = SetSize(end);
		if (err != VE_OK)
			return err;
	}
	if (inCount)
		std::memcpy(fData.data() + inOffset, inBuffer, inCount);
	fIsNull = false;
	return VE_OK;
}

} // namespace ulmo
