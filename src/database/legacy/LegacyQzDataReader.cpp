/*
 * Finds a record by its slot through two levels of addresses and returns its data once the
 * envelope agrees with the slot. Call OpenSegmentReaders first, then LoadBlockIndex for a table,
 * then ReadRecordBlock for its slots. One address block is kept at a time, so slots read in order
 * load each block once. The segment readers are shared, and each ReaderAt call moves the position
 * of the one it returns.
 */
#include "database/legacy/LegacyQzDataReader.h"

#include "database/legacy/LegacyDataErrors.h"
#include "database/legacy/LegacyQzData.h"

using namespace ulmo;

namespace {

constexpr size_t kSegmentBuffer = 32768;
constexpr sLONG kBlockEntries = 4096;
constexpr size_t kEnvelopeHeader = 14;
constexpr uint16_t kTagReaderOrder = 0x5555;

} // namespace

LegacyQzDataReader::LegacyQzDataReader(LegacyQzData& inData)
	: fData(inData)
{}

VError LegacyQzDataReader::OpenSegmentReaders()
{
	fReaders.clear();
	// Segments count from 1 but fReaders from 0. A missing segment still takes its null place, so
	// that the index in an address stays right.
	for (size_t n = 1; n <= fData.CountSegments(); ++n) {
		int descriptor = fData.GetDescriptor(n);
		fReaders.push_back(descriptor >= 0 ? std::make_unique<AFastRead>(descriptor, kSegmentBuffer) : nullptr);
	}
	fBlockIndex.reserve(size_t(kBlockEntries));
	fAddresses.reserve(size_t(kBlockEntries));
	return VE_OK;
}

AFastRead* LegacyQzDataReader::ReaderAt(int32_t inAddress)
{
	// The low six bits are the segment's index and the rest is a position in steps of 64 bytes:
	// 4162 is index 2 at position 4160.
	size_t segment = size_t(inAddress & 63);
	if (inAddress <= 0 || segment >= fReaders.size() || !fReaders[segment])
		return nullptr;
	fReaders[segment]->SetPosition(int64_t(uint32_t(inAddress) & ~uint32_t(63)));
	return fReaders[segment]->GetLastError() == VE_OK ? fReaders[segment].get() : nullptr;
}

VError LegacyQzDataReader::LoadBlockIndex(sLONG inTable)
{
	// Cleared before any check, so after a failed load ReadRecordBlock refuses the table instead
	// of using another table's addresses.
	fIndexTable = 0;
	fLoadedBlock = -1;
	fBlockIndex.clear();
	if (inTable < 1 || inTable > fData.CountTables())
		return VE_LEGACY_BAD_TABLE;
	sLONG length = fData.GetBlockIndexLength(inTable);
	sLONG slots = fData.GetSlotCount(inTable);
	// A block index that does not cover the table's slots (or has no room in the buffer) is
	// damaged: its slots would each fail on their own.
	if (length < 0 || length > kBlockEntries || slots < 0 || int64_t(slots) > int64_t(length) * kBlockEntries)
		return VE_LEGACY_DAMAGED;
	std::vector<uint8_t> bytes(4 * size_t(length));
	if (length > 0) {
		AFastRead* reader = ReaderAt(fData.GetBlockIndexAddress(inTable));
		if (!reader)
			return VE_LEGACY_ADDRESS_BLOCK;
		if (reader->Read(bytes.data(), bytes.size()) != bytes.size())
			return reader->GetLastError();
	}
	for (sLONG i = 0; i < length; ++i)
		fBlockIndex.push_back(int32_t(fData.Long(&bytes[4 * size_t(i)])));
	// Set last, once the whole index is in place.
	fIndexTable = inTable;
	return VE_OK;
}

VError LegacyQzDataReader::LoadAddressBlock(sLONG inTable, sLONG inBlock)
{
	fAddresses.clear();
	fLoadedBlock = -1;
	sLONG slots = fData.GetSlotCount(inTable);
	// The last block holds the remainder: with 5000 slots, block 0 has 4096 entries and block 1
	// has 904.
	sLONG count = inBlock < slots / kBlockEntries ? kBlockEntries : slots % kBlockEntries;
	if (inBlock >= sLONG(fBlockIndex.size()))
		return VE_LEGACY_ADDRESS_BLOCK;
	AFastRead* reader = ReaderAt(fBlockIndex[size_t(inBlock)]);
	if (!reader)
		return VE_LEGACY_ADDRESS_BLOCK;
	std::vector<uint8_t> bytes(8 * size_t(count));
	if (reader->Read(bytes.data(), bytes.size()) != bytes.size())
		return VE_LEGACY_ADDRESS_BLOCK;
	// An entry takes eight bytes, of which the first four are the record's address.
	for (sLONG i = 0; i < count; ++i)
		fAddresses.push_back(int32_t(fData.Long(&bytes[8 * size_t(i)])));
	// A failed load leaves -1 here, so the next slot of that block tries again and reports its own
	// problem.
	fLoadedBlock = inBlock;
	return VE_OK;
}

VError LegacyQzDataReader::ReadRecordBlock(sLONG inTable, sLONG inSlot, std::vector<LegacyRecordProblem>* ioProblems, std::vector<uint8_t>& outData, bool& outPresent, bool& outSwapped)
{
	outData.clear();
	outPresent = outSwapped = false;
	auto report = [&](VError inError) {
		if (ioProblems)
			ioProblems->push_back({ inSlot + 1, inError });
		return inError;
	};
	// A wrong table or slot is the caller's mistake and is returned without an entry in the
	// problems.
	if (inTable != fIndexTable || inSlot < 0 || inSlot >= fData.GetSlotCount(inTable))
		return VE_LEGACY_BAD_TABLE;
	// Slot 5000 is entry 904 of block 1.
	sLONG block = inSlot / kBlockEntries;
	if (block != fLoadedBlock) {
		if (VError err = LoadAddressBlock(inTable, block); err != VE_OK)
			return report(err);
	}
	size_t entry = size_t(inSlot % kBlockEntries);
	// An address of 0 or below marks a free slot, which is a success with outPresent false.
	if (entry >= fAddresses.size() || fAddresses[entry] <= 0)
		return VE_OK;
	VError err = ReadEnvelope(inTable, inSlot, fAddresses[entry], outData, outSwapped);
	// A record past its file's end is as damaged as one past its segment's limit.
	if (err != VE_OK)
		return report(err);
	outPresent = err == VE_OK;
	return err;
}

VError LegacyQzDataReader::ReadEnvelope(sLONG inTable, sLONG inSlot, int32_t inAddress, std::vector<uint8_t>& outData, bool& outSwapped)
{
	AFastRead* reader = ReaderAt(inAddress);
	if (!reader)
		return VE_STREAM_CANNOT_READ;
	uint8_t header[kEnvelopeHeader];
	if (reader->Read(header, kEnvelopeHeader) != kEnvelopeHeader)
		return reader->GetLastError();
	// The tag says the record's own byte order, whatever the file's.
	bool little = header[0] == 0x55 && header[1] == 0x55;
	// The envelope holds the tag at 0, the check word at 2, the identity at 6 and the data size at
	// 10.
	auto word = [&](size_t at) { return little ? uint16_t(header[at] | (header[at + 1] << 8)) : uint16_t((header[at] << 8) | header[at + 1]); };
	auto dword = [&](size_t at) { return little ? (uint32_t(word(at + 2)) << 16) | word(at) : (uint32_t(word(at)) << 16) | word(at + 2); };
	uint16_t tag = word(0);
	uint32_t identity = dword(6);
	int32_t size = int32_t(dword(10));
	// True for a big-endian record, whose data must go through SwapLegacyRecordData before it is
	// decoded.
	outSwapped = !little;
	// The identity is slot * 256 + table, so slot 5000 of table 3 carries 1280003. It catches an
	// address that leads to another record.
	if ((tag != kTagReaderOrder && tag != 0x4444 && tag != 0x4447) || sLONG(identity & 0xFF) != inTable || sLONG(identity >> 8) != inSlot)
		return VE_LEGACY_RECORD_IDENTITY;
	const LegacyQzData::Segment* segment = fData.GetSegment(size_t(inAddress & 63) + 1);
	// The sum is made in 64 bits so that it can't wrap, and before the resize so that a damaged
	// size can't set the allocation.
	if (size < 0 || !segment || int64_t(uint32_t(inAddress)) + size > int64_t(segment->fLimit))
		return VE_LEGACY_RECORD_PAST_LIMIT;
	outData.resize(size_t(size));
	if (size > 0 && reader->Read(outData.data(), outData.size()) != outData.size()) {
		outData.clear();
		return reader->GetLastError();
	}
	if (size == 0)
		return VE_OK;
	uint16_t x = 0;
	// The words are combined in one fixed order, and an odd last byte is left out.
	for (size_t at = 0; at + 1 < outData.size(); at += 2)
		x ^= uint16_t(outData[at] | (outData[at + 1] << 8));
	// The check bytes are the same in both byte orders: the XOR of the odd offsets, then that of
	// the even ones. Data 12 34 56 78 (hex) gives 4C 44; a big-endian record reads this as x, a
	// little-endian one as x with its bytes exchanged.
	uint16_t expected = little ? uint16_t((x >> 8) | (x << 8)) : x;
	if (word(2) != expected) {
		outData.clear();
		return VE_LEGACY_RECORD_CHECKSUM;
	}
	return VE_OK;
}
