#pragma once

// A stream over another that cuts its bytes into blocks of 2,024 data bytes, each with an MD5
// digest, and follows every N blocks with their XOR as a parity block. A reader checks each
// group and rebuilds one damaged block from the others; two damaged blocks fail the read.

#include "backup/archive/VArchiveLayer.h"

#include <cstdint>
#include <vector>

namespace ulmo {

// One data block: tag, fill count, data area, digest (2,048 bytes in all).
class VSecuredBlock {
public:
	static constexpr int32_t kBlockSize = 2048;
	static constexpr int32_t kDataSize = kBlockSize - 24;
	static constexpr int32_t kDataOffset = 8;
	static constexpr int32_t kDigestOffset = kDataOffset + kDataSize;

	VSecuredBlock();

	// Appends up to the room left from the source bytes; answers how many were taken. A block
	// whose fill count is 0 starts afresh.
	int32_t Fill(const uint8_t* inBytes, int32_t inCount);
	void SetFillCount(int32_t inFill) { fFill = inFill; }
	int32_t GetFillCount() const { return fFill; }
	const uint8_t* GetData() const { return fData.data(); }
	// The block as written: tag, fill, data, digest. The fill count then returns to 0.
	[[nodiscard]] VError Write(VStream& ioStream);
	// The digest of a block held as stored bytes (either form: the data area then the four
	// bytes after the tag).
	static bool ComputeDigest(const uint8_t* inBlock, uint8_t outDigest[16]);

private:
	std::vector<uint8_t> fData;
	int32_t fFill = 0;
	uint16_t fBlockNumber = 0;
};

// The XOR of the blocks added since the last reset.
class VSecuredChecksumBlock {
public:
	VSecuredChecksumBlock();
	void Add(const VSecuredBlock& inBlock);
	int32_t GetCount() const { return fCount; }
	[[nodiscard]] VError Write(VStream& ioStream);
	void Reset();

private:
	std::vector<uint8_t> fData;
	int32_t fCount = 0;
	uint32_t fFill = 0;
};

class VRedundancyStream : public VArchiveLayer {
public:
	VRedundancyStream(VStream* inInner, sLONG inBlocksPerGroup);

	int32_t GetGroupSize() const { return 4 + (fBlocksPerGroup + 1) * VSecuredBlock::kBlockSize; }
	// Checks a group as stored and repairs one damaged data block in place; then appends its
	// bytes to outDecoded. VE_UNEXPECTED_ARCHIVE_DATA for two damaged blocks.
	[[nodiscard]] static VError DecodeGroup(uint8_t* ioGroup, int32_t inBlocksPerGroup, std::vector<uint8_t>& outDecoded);

protected:
	[[nodiscard]] VError DoOpenReading() override;
	[[nodiscard]] VError DoOpenWriting() override;
	[[nodiscard]] VError DoCloseReading() override;
	[[nodiscard]] VError DoCloseWriting(bool inFlush) override;
	[[nodiscard]] VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override;
	[[nodiscard]] VError DoFlush() override;

private:
	[[nodiscard]] VError WriteBlock(int32_t inFill);
	[[nodiscard]] VError CompleteGroup();

	int32_t fBlocksPerGroup;
	std::vector<uint8_t> fStaging;
	int32_t fStaged = 0;
	std::vector<uint8_t> fGroup;
	std::vector<uint8_t> fDecoded;
	size_t fReadPos = 0;
	VError fLastError = VE_OK;
	VSecuredBlock fBlock;
	VSecuredChecksumBlock fParity;
};

} // namespace ulmo
