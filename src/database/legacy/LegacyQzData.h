#pragma once

// A data file of the older generation opened for reading: its main file and segment files,
// its header, segment table and table definitions, in either byte order. Every count, size and
// address read from the files is checked against the part of the file it lies in.

#include "platform/base/VTypes.h"

#include <array>
#include <string>
#include <vector>

class LegacyQzData {
public:
	struct Segment {
		uint32_t fLimit = 0;
		std::string fPath;
		uint32_t fFormat1 = 0;
		uint16_t fFormat2 = 0;
		uint32_t fKept = 0;
		bool fOpen = false;
	};

	// From the main data file (segment paths then come from its descriptors), or from the main
	// file and the segment files in segment order.
	explicit LegacyQzData(const std::string& inDataFile);
	explicit LegacyQzData(const std::vector<std::string>& inFiles);
	~LegacyQzData() { Close(); }
	LegacyQzData(const LegacyQzData&) = delete;
	LegacyQzData& operator=(const LegacyQzData&) = delete;

	// VE_LEGACY_SEGMENT_MISSING with everything else open when missing segments are tolerated;
	// on any other error the files are closed.
	[[nodiscard]] ulmo::VError Open(bool inTolerateMissingSegments);
	// The main file and its header only: whether it is a legacy data file.
	[[nodiscard]] ulmo::VError OpenMain();
	void Close();

	const std::vector<std::string>& GetSegmentFiles() const { return fFiles; }
	size_t CountSegments() const { return fSegments.size(); }
	const Segment* GetSegment(size_t inNumber) const { return inNumber >= 1 && inNumber <= fSegments.size() ? &fSegments[inNumber - 1] : nullptr; }
	// The descriptor of segment n (1 = the main file); -1 for a missing segment.
	int GetDescriptor(size_t inNumber) const { return inNumber >= 1 && inNumber <= fDescriptors.size() ? fDescriptors[inNumber - 1] : -1; }
	bool IsReaderByteOrder() const { return fLittleEndian; }
	// The main file's folder.
	const std::string& GetFolder() const { return fFolder; }

	ulmo::sLONG CountTables() const;
	ulmo::sLONG GetSlotCount(ulmo::sLONG inTable) const { return EntryLong(inTable, 0); }
	ulmo::sLONG GetBlockIndexAddress(ulmo::sLONG inTable) const { return EntryLong(inTable, 4); }
	ulmo::sLONG GetBlockIndexLength(ulmo::sLONG inTable) const { return EntryLong(inTable, 8); }
	ulmo::sLONG GetLastSequenceNumber(ulmo::sLONG inTable) const { return EntryLong(inTable, 16); }

	// A 16- or 32-bit value of the file's byte order.
	uint16_t Word(const uint8_t* inBytes) const;
	uint32_t Long(const uint8_t* inBytes) const;

private:
	[[nodiscard]] ulmo::VError ReadHeader();
	[[nodiscard]] ulmo::VError OpenSegments(bool inTolerate, bool& outMissing);
	[[nodiscard]] ulmo::VError ReadTableDefinitions();
	std::string ExpectedSegmentPath(size_t inNumber, const std::string& inStored) const;
	ulmo::sLONG EntryLong(ulmo::sLONG inTable, size_t inOffset) const;

	std::string fMainFile;
	std::string fFolder;
	bool fSupplied = false;
	std::vector<std::string> fSupplied_files;
	std::array<uint8_t, 64> fHeader{};
	bool fLittleEndian = true;
	std::vector<std::string> fFiles;
	std::vector<int> fDescriptors;
	std::vector<Segment> fSegments;
	std::vector<uint8_t> fTables;
};
