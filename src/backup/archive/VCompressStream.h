#pragma once

// A stream over another that writes its bytes as frames of at most 32,768 plain bytes, each
// compressed by a provider when that makes it smaller, else stored, with MD5 digests of the
// plain and the stored bytes when checksums are on. Reading gives the plain bytes back.

#include "backup/archive/ICompressionProvider.h"
#include "backup/archive/VArchiveLayer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ulmo {

class VCompressStream : public VArchiveLayer {
public:
	static constexpr int32_t kFrameCapacity = 32768;
	static constexpr int32_t kStoredCapacity = 65536;
	static constexpr int32_t kFrameHeaderSize = 16;
	// The method word's bit for a frame without digests.
	static constexpr uint32_t kNoDigestBit = 0x100;

	// Method 1 (fast, LZ3A) or 2 (compact, AR); the archive stack turns checksums on.
	VCompressStream(VStream* inInner, sLONG inMethod, bool inChecksums);
	// The folder streaming's form: frames number the methods 1 (fast) and 0 (compact), and a
	// method other than 1 or 2 is refused.
	VCompressStream(VStream* inInner, bool inSecondNumbering, sLONG inMethod, bool inChecksums);
	~VCompressStream() override;

	// Replaces the provider when the method changes and makes the buffers when missing.
	[[nodiscard]] VError SetMethod(sLONG inMethod);
	sLONG GetMethod() const { return fMethod; }

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	[[nodiscard]] VError DoCloseReading() override;
	[[nodiscard]] VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoFlush() override;

private:
	[[nodiscard]] VError WriteFrame(bool inForced);
	[[nodiscard]] VError ReadFrame();
	void ReleaseBuffers();

	sLONG fMethod;
	bool fChecksums;
	bool fSecondNumbering = false;
	bool fStrict = false;
	std::unique_ptr<ICompressionProvider> fProvider;
	sLONG fProviderMethod = 0;
	std::vector<uint8_t> fStored;
	std::vector<uint8_t> fPlain;
	// Writing: the plain bytes gathered. Reading: the frame's plain size and the bytes of it
	// handed out.
	int32_t fPlainCount = 0;
	int32_t fReadPos = 0;
};

// A new provider for kind 0 (fast) or 1 (compact); none for other kinds.
std::unique_ptr<ICompressionProvider> MakeCompressionProvider(sLONG inKind);

} // namespace ulmo
