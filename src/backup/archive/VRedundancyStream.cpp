/*
 * Stages written bytes until a block is full, writes the block and adds it to a running XOR, whose
 * count tells how far the group has come. A flush, or a close that asks for one, completes the
 * group with empty blocks, because the reader fetches groups of one fixed size. Reading checks a
 * group in DecodeGroup, repairs it if need be, and serves its bytes from fDecoded. Both sides need
 * the same number of blocks per group.
 */
#include "backup/archive/VRedundancyStream.h"

#include "backup/archive/ArchiveFormat.h"

#include <algorithm>
#include <cstring>

namespace ulmo {

using namespace archive;

namespace {

constexpr int32_t kBlock = VSecuredBlock::kBlockSize;
constexpr int32_t kData = VSecuredBlock::kDataSize;

// The fill count a stored block gives, or -1 when its tag or count cannot be honoured.
int32_t StoredFill(const uint8_t* inBlock)
{
	const uint32_t tag = LoadLE32(inBlock);
	// A tag in the other byte order means the count is in that order too. The comparison below is
	// unsigned, so a huge count is refused rather than taken as negative.
	if (tag == kBlockTag || tag == SwapLong(kBlockTag)) {
		uint32_t fill = LoadLE32(inBlock + 4);
		if (tag != kBlockTag)
			fill = SwapLong(fill);
		return fill <= uint32_t(kData) ? int32_t(fill) : -1;
	}
	if (tag == kOldBlockTag || tag == SwapLong(kOldBlockTag)) {
		// The old form has a signed 16-bit count in the last two bytes of the field, so 0xFFFF
		// reads as -1 and is refused.
		uint16_t fill;
		std::memcpy(&fill, inBlock + 6, sizeof(fill));
		if (tag != kOldBlockTag)
			fill = SwapWord(fill);
		const int32_t value = int16_t(fill);
		return value >= 0 && value <= kData ? value : -1;
	}
	return -1;
}

// A block is sound when its tag and fill count are honoured and its digest matches. The
// parity's fill field is an XOR of counts, of any value.
bool IsSoundBlock(const uint8_t* inBlock, bool inParity = false)
{
	// Counts of 2,024 and 23 XOR to 2,047, more than a block can hold, so a parity block is judged
	// by its tag and digest alone.
	if (inParity ? !IsTag(LoadLE32(inBlock), kBlockTag) : StoredFill(inBlock) < 0)
		return false;
	uint8_t digest[kDigestSize];
	return VSecuredBlock::ComputeDigest(inBlock, digest) && std::memcmp(digest, inBlock + VSecuredBlock::kDigestOffset, kDigestSize) == 0;
}

} // namespace

VSecuredBlock::VSecuredBlock()
	: fData(size_t(kDataSize), 0)
{}

int32_t VSecuredBlock::Fill(const uint8_t* inBytes, int32_t inCount)
{
	if (fFill == 0) {
		++fBlockNumber;
		// Zeros fill the rest of a short block, and the digest and the parity cover them as well.
		std::fill(fData.begin(), fData.end(), 0);
	}
	const int32_t taken = std::min(kDataSize - fFill, inCount);
	if (taken > 0)
		std::memcpy(fData.data() + fFill, inBytes, size_t(taken));
	fFill += std::max(taken, 0);
	return std::max(taken, 0);
}

bool VSecuredBlock::ComputeDigest(const uint8_t* inBlock, uint8_t outDigest[16])
{
	// The tag is outside the digest, so callers check or set it themselves.
	uint8_t bytes[kDataSize + 4];
	std::memcpy(bytes, inBlock + kDataOffset, size_t(kDataSize));
	std::memcpy(bytes + kDataSize, inBlock + 4, 4);
	return DigestMD5(bytes, sizeof(bytes), outDigest);
}

VError VSecuredBlock::Write(VStream& ioStream)
{
	uint8_t block[kBlockSize];
	StoreLE32(block, kBlockTag);
	StoreLE32(block + 4, uint32_t(fFill));
	std::memcpy(block + kDataOffset, fData.data(), size_t(kDataSize));
	if (!ComputeDigest(block, block + kDigestOffset))
		return VE_UNKNOWN_ERROR;
	// This clears the count that VSecuredChecksumBlock::Add reads, so a block must be added to the
	// parity before it is written.
	fFill = 0;
	return ioStream.PutData(block, sizeof(block));
}

VSecuredChecksumBlock::VSecuredChecksumBlock()
	: fData(size_t(kData), 0)
{}

void VSecuredChecksumBlock::Add(const VSecuredBlock& inBlock)
{
	++fCount;
	// XORing the counts as well lets a rebuilt block recover its length, not only its data.
	fFill ^= uint32_t(inBlock.GetFillCount());
	const uint8_t* data = inBlock.GetData();
	for (int32_t i = 0; i < kData; ++i)
		fData[size_t(i)] ^= data[i];
}

VError VSecuredChecksumBlock::Write(VStream& ioStream)
{
	uint8_t block[kBlock];
	StoreLE32(block, kBlockTag);
	StoreLE32(block + 4, fFill);
	std::memcpy(block + VSecuredBlock::kDataOffset, fData.data(), size_t(kData));
	if (!VSecuredBlock::ComputeDigest(block, block + VSecuredBlock::kDigestOffset))
		return VE_UNKNOWN_ERROR;
	return ioStream.PutData(block, sizeof(block));
}

void VSecuredChecksumBlock::Reset()
{
	fCount = 0;
	fFill = 0;
	std::fill(fData.begin(), fData.end(), 0);
}

VRedundancyStream::VRedundancyStream(VStream* inInner, sLONG inBlocksPerGroup)
	: VArchiveLayer(inInner)
	, fBlocksPerGroup(std::max<sLONG>(inBlocksPerGroup, 1))
{}

VError VRedundancyStream::DoOpenWriting()
{
	if (VError err = OpenInner(true); err != VE_OK)
		return err;
	fStaging.assign(size_t(kData), 0);
	fStaged = 0;
	fParity.Reset();
	fLastError = VE_OK;
	return VE_OK;
}

VError VRedundancyStream::DoOpenReading()
{
	if (VError err = OpenInner(false); err != VE_OK)
		return err;
	fGroup.assign(size_t(GetGroupSize()), 0);
	fDecoded.clear();
	fDecoded.reserve(size_t(fBlocksPerGroup) * size_t(kData));
	fReadPos = 0;
	fLastError = VE_OK;
	return VE_OK;
}

VError VRedundancyStream::DoCloseWriting(bool inFlush)
{
	VError err = inFlush ? DoFlush() : VE_OK;
	VError closed = fInner ? fInner->CloseWriting(inFlush) : VE_OK;
	std::vector<uint8_t>().swap(fStaging);
	return err != VE_OK ? err : closed;
}

VError VRedundancyStream::DoCloseReading()
{
	std::vector<uint8_t>().swap(fGroup);
	std::vector<uint8_t>().swap(fDecoded);
	return fInner ? fInner->CloseReading() : VE_OK;
}

VError VRedundancyStream::WriteBlock(int32_t inFill)
{
	if (fParity.GetCount() == 0)
		fInner->PutLong(sLONG(kGroupTag));
	// Fill starts a fresh block only at count 0, and a write that failed may have left another
	// count.
	fBlock.SetFillCount(0);
	fBlock.Fill(fStaging.data(), inFill);
	fParity.Add(fBlock);
	VError err = fBlock.Write(*fInner);
	fStaged = 0;
	if (err == VE_OK && fParity.GetCount() == fBlocksPerGroup) {
		err = fParity.Write(*fInner);
		fParity.Reset();
	}
	return err;
}

VError VRedundancyStream::DoPutData(const void* inBuffer, VSize inCount, sLONG8)
{
	if (fLastError != VE_OK)
		return fLastError;
	const uint8_t* bytes = static_cast<const uint8_t*>(inBuffer);
	while (inCount > 0) {
		const VSize taken = std::min(inCount, VSize(kData - fStaged));
		std::memcpy(fStaging.data() + fStaged, bytes, taken);
		fStaged += int32_t(taken);
		bytes += taken;
		inCount -= taken;
		if (fStaged == kData && (fLastError = WriteBlock(kData)) != VE_OK)
			return fLastError;
	}
	return VE_OK;
}

VError VRedundancyStream::CompleteGroup()
{
	if (fStaged == 0 && fParity.GetCount() == 0)
		return VE_OK;
	// With 4 blocks per group, 5,000 bytes leave two full blocks written and 952 bytes staged: the
	// flush writes those, one empty block and the parity, which makes 10,244 bytes for the group.
	VError err = fStaged > 0 ? WriteBlock(fStaged) : VE_OK;
	// Empty blocks complete the group before its parity (WriteBlock writes the parity once
	// the group is full, and may have done so already).
	while (err == VE_OK && fParity.GetCount() > 0)
		err = WriteBlock(0);
	return err;
}

VError VRedundancyStream::DoFlush()
{
	if (fLastError != VE_OK)
		return fLastError;
	fLastError = CompleteGroup();
	return fLastError != VE_OK ? fLastError : fInner->Flush();
}

VError VRedundancyStream::DecodeGroup(uint8_t* ioGroup, int32_t inBlocksPerGroup, std::vector<uint8_t>& outDecoded)
{
	// The group tag carries nothing the blocks do not: a damaged one is checked all the same.
	uint8_t* blocks = ioGroup + 4;
	// The index of the one damaged block, or -1. The parity can stand in for a single missing
	// block, so a second one ends the decoding.
	int32_t damaged = -1;
	for (int32_t i = 0; i < inBlocksPerGroup; ++i) {
		if (IsSoundBlock(blocks + size_t(i) * kBlock))
			continue;
		if (damaged >= 0)
			return VE_UNEXPECTED_ARCHIVE_DATA;
		damaged = i;
	}
	if (damaged >= 0) {
		// The parity rebuilds it only when it is itself sound.
		const uint8_t* parity = blocks + size_t(inBlocksPerGroup) * kBlock;
		if (!IsSoundBlock(parity, true))
			return VE_UNEXPECTED_ARCHIVE_DATA;
		uint8_t* target = blocks + size_t(damaged) * kBlock;
		// Starts from the parity's count and data, leaving out tag and digest. As P = A ^ B ^ C,
		// taking A and C out again by XOR leaves B.
		std::memcpy(target + 4, parity + 4, size_t(kBlock - 4 - kDigestSize));
		for (int32_t i = 0; i < inBlocksPerGroup; ++i) {
			if (i == damaged)
				continue;
			const uint8_t* other = blocks + size_t(i) * kBlock;
			for (int32_t b = 4; b < kBlock - int32_t(kDigestSize); ++b)
				target[b] ^= other[b];
		}
		// Its own digest may be what was damaged: the rebuilt bytes are taken as they are.
		StoreLE32(target, kBlockTag);
	}
	for (int32_t i = 0; i < inBlocksPerGroup; ++i) {
		const uint8_t* block = blocks + size_t(i) * kBlock;
		// Checked again because a rebuilt block has not been through IsSoundBlock.
		const int32_t fill = StoredFill(block);
		if (fill < 0)
			return VE_UNEXPECTED_ARCHIVE_DATA;
		// Only the counted bytes are kept, so padding and empty blocks vanish from the plain
		// stream.
		outDecoded.insert(outDecoded.end(), block + VSecuredBlock::kDataOffset, block + VSecuredBlock::kDataOffset + fill);
	}
	return VE_OK;
}

VError VRedundancyStream::DoGetData(void* outBuffer, VSize* ioCount, sLONG8)
{
	uint8_t* out = static_cast<uint8_t*>(outBuffer);
	const VSize wanted = *ioCount;
	VSize given = 0;
	while (given < wanted && fLastError == VE_OK) {
		if (fReadPos < fDecoded.size()) {
			const VSize taken = std::min(wanted - given, VSize(fDecoded.size() - fReadPos));
			std::memcpy(out + given, fDecoded.data() + fReadPos, taken);
			fReadPos += taken;
			given += taken;
			continue;
		}
		fDecoded.clear();
		fReadPos = 0;
		VError err = ReadWhole(*fInner, fGroup.data(), fGroup.size());
		if (err == VE_STREAM_EOF) {
			*ioCount = given;
			return err;
		}
		if (err == VE_OK)
			err = DecodeGroup(fGroup.data(), fBlocksPerGroup, fDecoded);
		// A failed decode may leave some blocks in fDecoded; the error kept here stops this and
		// later calls from handing them out.
		fLastError = err;
	}
	*ioCount = given;
	return fLastError;
}

} // namespace ulmo
