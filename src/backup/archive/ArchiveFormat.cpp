/*
 * Wraps the platform's checksum and stream calls so that callers get a plain yes or a distinct
 * error for short results.
 */
#include "backup/archive/ArchiveFormat.h"

#include "platform/base/VChecksum.h"

namespace ulmo::archive {

bool DigestMD5(const void* inBytes, size_t inLength, uint8_t outDigest[kDigestSize])
{
	unsigned char value[64];
	// A length other than 16 counts as failure too, and outDigest is then left untouched.
	if (GetChecksumBytes(eChecksumMD5, inBytes, inLength, value) != kDigestSize)
		return false;
	std::memcpy(outDigest, value, kDigestSize);
	return true;
}

VError ReadWhole(VStream& inStream, void* outBuffer, size_t inCount)
{
	VSize got = inCount;
	VError err = inStream.GetDataPartial(outBuffer, &got);
	if (err != VE_OK)
		return err;
	if (got == inCount)
		return VE_OK;
	return got == 0 ? VE_STREAM_EOF : VE_UNEXPECTED_ARCHIVE_DATA;
}

} // namespace ulmo::archive
