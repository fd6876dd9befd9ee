#pragma once

// The records of an open legacy data file, one slot at a time in slot order per table: the
// table's block index, its address blocks of 4,096 entries, each record's envelope checked
// (tag, identity, size against the segment's limit, check word) before its data is read.

#include "database/legacy/AFastRead.h"

#include <memory>
#include <vector>

class LegacyQzData;

// A record the reader refused, by record number (slot index + 1).
struct LegacyRecordProblem {
	ulmo::sLONG fRecord = 0;
	ulmo::VError fError = ulmo::VE_OK;
};

class LegacyQzDataReader {
public:
	explicit LegacyQzDataReader(LegacyQzData& inData);

	[[nodiscard]] ulmo::VError OpenSegmentReaders();
	[[nodiscard]] ulmo::VError LoadBlockIndex(ulmo::sLONG inTable);
	// The record data of the slot (empty with outPresent false for a free slot); the
	// refusals of the checks are also appended to the problems (when given).
	[[nodiscard]] ulmo::VError ReadRecordBlock(ulmo::sLONG inTable, ulmo::sLONG inSlot, std::vector<LegacyRecordProblem>* ioProblems, std::vector<uint8_t>& outData, bool& outPresent, bool& outSwapped);

private:
	AFastRead* ReaderAt(int32_t inAddress);
	[[nodiscard]] ulmo::VError LoadAddressBlock(ulmo::sLONG inTable, ulmo::sLONG inBlock);
	[[nodiscard]] ulmo::VError ReadEnvelope(ulmo::sLONG inTable, ulmo::sLONG inSlot, int32_t inAddress, std::vector<uint8_t>& outData, bool& outSwapped);

	LegacyQzData& fData;
	std::vector<std::unique_ptr<AFastRead>> fReaders; // by segment, null for a missing one
	std::vector<int32_t> fBlockIndex;
	std::vector<int32_t> fAddresses;
	ulmo::sLONG fIndexTable = 0;
	ulmo::sLONG fLoadedBlock = -1;
};
