/*
 * Gathers plain bytes in one buffer and turns each full buffer, or a part-filled one on flush,
 * close or destruction, into a frame on the inner stream. Reading fetches a frame, checks it and
 * serves requests from the same buffer. WriteFrame and ReadFrame hold the frame format, while
 * DoPutData and DoGetData move bytes in and out. Opening makes the buffers through SetMethod and
 * closing frees them, so an empty fPlain means that there are no buffers.
 */
#include "backup/archive/VCompressStream.h"

#include "backup/archive/ArchiveFormat.h"
#include "platform/base/VErrorContext.h"

#include <algorithm>
#include <cstring>

namespace ulmo {

using namespace archive;

std::unique_ptr<ICompressionProvider> MakeCompressionProvider(sLONG inKind)
{
	switch (inKind) {
		case 0: return std::make_unique<VLZ3ACompressor>();
		case 1: return std::make_unique<VARCompressor>();
		default: return nullptr;
	}
}

VCompressStream::VCompressStream(VStream* inInner, sLONG inMethod, bool inChecksums)
	: VArchiveLayer(inInner)
	, fMethod(inMethod)
	, fChecksums(inChecksums)
{}

VCompressStream::VCompressStream(VStream* inInner, bool inSecondNumbering, sLONG inMethod, bool inChecksums)
	: VArchiveLayer(inInner)
	, fMethod(inMethod)
	, fChecksums(inChecksums)
	, fSecondNumbering(inSecondNumbering)
	, fStrict(inSecondNumbering)
{}

VCompressStream::~VCompressStream()
{
	// A pending frame still reaches the inner stream, which its owner closes.
	if (IsWriting() && !fPlain.empty())
		(void)WriteFrame(true);
}

// Without the second numbering, a method other than 1 or 2 is accepted and leaves the provider as
// it is; when there is none, WriteFrame stores the bytes plain.
VError VCompressStream::SetMethod(sLONG inMethod)
{
	if (inMethod != 1 && inMethod != 2) {
		if (fStrict || fSecondNumbering)
			return vThrowError(VE_UNIMPLEMENTED);
	} else if (!fProvider || fProviderMethod != inMethod) {
		fProvider = MakeCompressionProvider(inMethod == 1 ? 0 : 1);
		fProviderMethod = inMethod;
	}
	fMethod = inMethod;
	if (fPlain.empty()) {
		fPlain.resize(size_t(kFrameCapacity));
		// The providers may write past the input's length before they give up.
		fStored.resize(size_t(std::max(kStoredCapacity, CompressionOutputRoom(kFrameCapacity))));
	}
	return VE_OK;
}

void VCompressStream::ReleaseBuffers()
{
	fProvider.reset();
	fProviderMethod = 0;
	// Swapping with an empty vector gives the memory back, which clear() would not.
	std::vector<uint8_t>().swap(fPlain);
	std::vector<uint8_t>().swap(fStored);
	fPlainCount = 0;
	fReadPos = 0;
}

VError VCompressStream::DoOpenWriting()
{
	if (fSecondNumbering && fMethod != 1 && fMethod != 2)
		return VE_INDEX_OUT_OF_RANGE;
	if (VError err = OpenInner(true); err != VE_OK)
		return err;
	fPlainCount = 0;
	return SetMethod(fMethod);
}

VError VCompressStream::DoOpenReading()
{
	if (VError err = OpenInner(false); err != VE_OK)
		return err;
	fPlainCount = 0;
	fReadPos = 0;
	return SetMethod(fMethod);
}

VError VCompressStream::DoCloseWriting(bool inFlush)
{
	// The last short frame must go out while the inner stream is still open. The inner stream is
	// closed even if that fails, and the first error is the one returned.
	VError err = fPlain.empty() ? VE_OK : WriteFrame(true);
	VError closed = fInner ? fInner->CloseWriting(inFlush) : VE_OK;
	ReleaseBuffers();
	return err != VE_OK ? err : closed;
}

VError VCompressStream::DoCloseReading()
{
	ReleaseBuffers();
	return fInner ? fInner->CloseReading() : VE_OK;
}

VError VCompressStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8)
{
	if (!fInner || !fInner->IsWriting())
		return VE_STREAM_NOT_OPENED;
	if (fPlain.empty())
		return VE_STREAM_NO_SOURCE;
	const uint8_t* bytes = static_cast<const uint8_t*>(inBuffer);
	while (inCount > 0) {
		// The room is never 0 here, because WriteFrame empties a full buffer at the end of each
		// pass. Writing 70,000 bytes to an empty buffer makes two frames of 32,768 and leaves
		// 4,464 waiting.
		const VSize room = VSize(kFrameCapacity - fPlainCount);
		const VSize taken = std::min(room, inCount);
		std::memcpy(fPlain.data() + fPlainCount, bytes, taken);
		fPlainCount += int32_t(taken);
		bytes += taken;
		inCount -= taken;
		VError err = WriteFrame(false);
		if (err != VE_OK)
			return err;
	}
	return VE_OK;
}

VError VCompressStream::WriteFrame(bool inForced)
{
	const int32_t n = fPlainCount;
	// Forcing an empty buffer writes nothing, so repeated flushes add no empty frames.
	if ((n < kFrameCapacity && !inForced) || n == 0)
		return VE_OK;
	fPlainCount = 0;
	const int32_t compressed = fProvider ? fProvider->Compress(fPlain.data(), n, fStored.data()) : 0;
	fInner->PutLong(sLONG(kCompressTag));
	// In the second numbering method 2 is written as 0; ReadFrame takes both 0 and 2 for the
	// compact method, so it reads either numbering.
	uint32_t method = uint32_t(fMethod);
	if (fSecondNumbering)
		method = fMethod == 1 ? 1 : 0;
	if (!fChecksums)
		method |= kNoDigestBit;
	fInner->PutLong(sLONG(method));
	// Packed bytes are used only when strictly shorter, because the reader takes equal sizes to
	// mean stored as is: 100 bytes that compress to 100 are written plain.
	const bool packed = compressed > 0 && compressed < n;
	const uint8_t* data = packed ? fStored.data() : fPlain.data();
	const int32_t stored = packed ? compressed : n;
	fInner->PutLong(stored);
	fInner->PutLong(n);
	if (fChecksums) {
		uint8_t plainDigest[kDigestSize];
		uint8_t storedDigest[kDigestSize];
		if (!DigestMD5(fPlain.data(), size_t(n), plainDigest) || !DigestMD5(data, size_t(stored), storedDigest))
			return VE_UNKNOWN_ERROR;
		fInner->PutData(plainDigest, kDigestSize);
		fInner->PutData(storedDigest, kDigestSize);
	}
	return fInner->PutData(data, VSize(stored));
}

VError VCompressStream::DoFlush()
{
	VError err = WriteFrame(true);
	return err != VE_OK ? err : fInner->Flush();
}

VError VCompressStream::ReadFrame()
{
	uint8_t header[kFrameHeaderSize];
	// An end of stream at the header is passed on unchanged; further into the frame it becomes
	// VE_UNEXPECTED_ARCHIVE_DATA.
	VError err = ReadWhole(*fInner, header, sizeof(header));
	if (err != VE_OK)
		return err;
	if (!IsTag(LoadLE32(header), kCompressTag))
		return VE_UNEXPECTED_ARCHIVE_DATA;
	const uint32_t word = LoadLE32(header + 4);
	const int32_t stored = int32_t(LoadLE32(header + 8));
	const int32_t plain = int32_t(LoadLE32(header + 12));
	// The low byte is the method and the digest bit lies above it: 0x101 is method 1 without
	// digests.
	const uint32_t code = word & 0xFF;
	if (code > 2)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	// The frame decides which provider is used, not the method given to the constructor.
	err = SetMethod(code == 1 ? 1 : 2);
	if (err != VE_OK)
		return err;
	// Sizes come from outside: a frame must fit the buffers it was written from.
	if (stored < 0 || stored > kStoredCapacity || plain < 0 || plain > kFrameCapacity || stored > plain)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	const bool digests = (word & kNoDigestBit) == 0;
	uint8_t expected[2 * kDigestSize];
	if (digests && (err = ReadWhole(*fInner, expected, sizeof(expected))) != VE_OK)
		return err == VE_STREAM_EOF ? VE_UNEXPECTED_ARCHIVE_DATA : err;
	if (stored > 0 && (err = ReadWhole(*fInner, fStored.data(), size_t(stored))) != VE_OK)
		return err == VE_STREAM_EOF ? VE_UNEXPECTED_ARCHIVE_DATA : err;
	uint8_t digest[kDigestSize];
	if (stored == plain) {
		std::memcpy(fPlain.data(), fStored.data(), size_t(plain));
	} else {
		// The packed bytes are checked before they are expanded, so the provider is not run on
		// bytes that fail their digest.
		if (digests && (!DigestMD5(fStored.data(), size_t(stored), digest) || std::memcmp(digest, expected + kDigestSize, kDigestSize) != 0))
			return VE_UNEXPECTED_ARCHIVE_DATA;
		if (fProvider->Expand(fStored.data(), stored, fPlain.data(), plain) != plain)
			return VE_UNEXPECTED_ARCHIVE_DATA;
	}
	// A stored frame carries the digest of its bytes too: it is checked as well.
	if (digests && (!DigestMD5(fPlain.data(), size_t(plain), digest) || std::memcmp(digest, expected, kDigestSize) != 0))
		return VE_UNEXPECTED_ARCHIVE_DATA;
	fPlainCount = plain;
	fReadPos = 0;
	return VE_OK;
}

VError VCompressStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8)
{
	if (!fInner || !fInner->IsReading()) {
		*ioCount = 0;
		return VE_STREAM_NOT_OPENED;
	}
	if (fPlain.empty()) {
		*ioCount = 0;
		return VE_STREAM_NO_SOURCE;
	}
	uint8_t* out = static_cast<uint8_t*>(outBuffer);
	const VSize wanted = *ioCount;
	VSize given = 0;
	VError err = VE_OK;
	while (given < wanted) {
		if (fReadPos >= fPlainCount) {
			err = ReadFrame();
			if (err != VE_OK)
				break;
			// Back to the test, since a frame may hold 0 plain bytes and then the next one is
			// needed.
			continue;
		}
		const VSize taken = std::min(wanted - given, VSize(fPlainCount - fReadPos));
		std::memcpy(out + given, fPlain.data() + fReadPos, taken);
		fReadPos += int32_t(taken);
		given += taken;
	}
	*ioCount = given;
	// A short read gives both a count and an error: the bytes copied before the failure are still
	// valid.
	return err;
}

} // namespace ulmo
