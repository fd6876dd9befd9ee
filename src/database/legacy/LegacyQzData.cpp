/*
 * Opens a legacy file set in a fixed order: header, segment descriptors, table definitions. The
 * header comes first because it settles the byte order that Word and Long apply to what is read
 * afterwards. Paths, descriptors and segments are kept in parallel lists in segment order, and the
 * table definitions stay in memory as raw bytes, decoded on request.
 */
#include "database/legacy/LegacyQzData.h"

#include "database/legacy/LegacyDataErrors.h"

#include "platform/base/VString.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr size_t kDescriptorSize = 326;
constexpr size_t kTablesHead = 42;
constexpr size_t kTableEntry = 32;
constexpr size_t kMaxSegments = 64;

// A short read counts as a failure, so callers do not go on with a partly filled buffer. The -1 of
// a missing segment is refused here too.
bool ReadAt(int inDescriptor, int64_t inPosition, void* outBytes, size_t inLength)
{
	return inDescriptor >= 0 && inPosition >= 0 && ::pread(inDescriptor, outBytes, inLength, off_t(inPosition)) == ssize_t(inLength);
}

} // namespace

LegacyQzData::LegacyQzData(const std::string& inDataFile)
	: fMainFile(inDataFile)
	, fFolder(fs::path(inDataFile).parent_path().string())
{}

LegacyQzData::LegacyQzData(const std::vector<std::string>& inFiles)
	: fMainFile(inFiles.empty() ? std::string() : inFiles[0])
	, fFolder(fs::path(fMainFile).parent_path().string())
	, fSupplied(true)
	, fSupplied_files(inFiles)
{}

// The bytes 01 00 give 1 in a little-endian file and 256 in a big-endian one.
uint16_t LegacyQzData::Word(const uint8_t* inBytes) const
{
	return fLittleEndian ? uint16_t(inBytes[0] | (inBytes[1] << 8)) : uint16_t((inBytes[0] << 8) | inBytes[1]);
}

uint32_t LegacyQzData::Long(const uint8_t* inBytes) const
{
	return fLittleEndian ? (uint32_t(Word(inBytes + 2)) << 16) | Word(inBytes) : (uint32_t(Word(inBytes)) << 16) | Word(inBytes + 2);
}

void LegacyQzData::Close()
{
	// Missing segments are held as -1 and passed over. Emptying the lists lets Close be called
	// again, as the destructor does.
	for (int descriptor : fDescriptors)
		if (descriptor >= 0)
			::close(descriptor);
	fDescriptors.clear();
	fFiles.clear();
	fSegments.clear();
	fTables.clear();
}

VError LegacyQzData::OpenMain()
{
	Close();
	std::error_code ec;
	if (!fs::is_regular_file(fMainFile, ec))
		return VE_FILE_NOT_FOUND;
	int descriptor = ::open(fMainFile.c_str(), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0)
		return VE_FILE_NOT_FOUND;
	// Listed before the header is read: ReadHeader uses the first descriptor, and Close can only
	// close what is in the list.
	fFiles.push_back(fMainFile);
	fDescriptors.push_back(descriptor);
	VError err = ReadHeader();
	if (err != VE_OK)
		Close();
	return err;
}

VError LegacyQzData::ReadHeader()
{
	if (!ReadAt(fDescriptors[0], 0, fHeader.data(), fHeader.size()))
		return VE_LEGACY_NOT_LEGACY_FILE;
	// Put together byte by byte, so the comparison does not depend on the machine. The byte order
	// must be set before the version is read through Word.
	uint32_t stored = uint32_t(fHeader[0]) | (uint32_t(fHeader[1]) << 8) | (uint32_t(fHeader[2]) << 16) | (uint32_t(fHeader[3]) << 24);
	if (stored == 0xFEFFFFFF)
		fLittleEndian = true;
	else if (stored == 0xFFFFFFFE || stored == 0xFFFFFFFF)
		fLittleEndian = false; // 0xFFFFFFFE read little-endian is the bytes FE FF FF FF
	else
		return VE_LEGACY_NOT_LEGACY_FILE;
	uint16_t version = Word(&fHeader[22]);
	if (version < 1 || version > 3)
		return VE_LEGACY_BAD_VERSION;
	return VE_OK;
}

VError LegacyQzData::Open(bool inTolerateMissingSegments)
{
	VError err = OpenMain();
	if (err != VE_OK)
		return err;
	// Kept apart from err so that the table definitions are still read when a tolerated segment is
	// missing.
	bool missing = false;
	err = OpenSegments(inTolerateMissingSegments, missing);
	if (err == VE_OK)
		err = ReadTableDefinitions();
	if (err != VE_OK) {
		Close();
		return err;
	}
	return missing ? VE_LEGACY_SEGMENT_MISSING : VE_OK;
}

// A drive path keeps only its file name; any other path is taken from the main file's folder,
// its colons as separators. A path that would leave the folder names no file.
std::string LegacyQzData::ExpectedSegmentPath(size_t inNumber, const std::string& inStored) const
{
	if (fSupplied)
		return inNumber <= fSupplied_files.size() ? fSupplied_files[inNumber - 1] : std::string();
	std::string path = inStored;
	// A stored C:\data\part2 keeps only part2, while data:part2 becomes data/part2 under the
	// folder.
	bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
	if (drive)
		path = path.substr(path.find_last_of('\\') + 1);
	for (char& c : path)
		if (c == ':' || c == '\\')
			c = '/';
	while (!path.empty() && path[0] == '/')
		path.erase(0, 1);
	const fs::path folder = fs::path(fFolder).lexically_normal();
	const fs::path resolved = (folder / path).lexically_normal();
	if (path.empty() || resolved.filename().empty())
		return std::string();
	// Compared part by part after normalising: with the folder /a/b, ../c resolves to /a/c,
	// differs at b and is refused.
	auto at = resolved.begin();
	for (const fs::path& part : folder) {
		if (part.empty())
			continue;
		if (at == resolved.end() || *at != part)
			return std::string();
		++at;
	}
	// With an empty folder the loop compares nothing, so a leading .. has to be caught here.
	if (at == resolved.end() || *at == "..")
		return std::string();
	return resolved.string();
}

VError LegacyQzData::OpenSegments(bool inTolerate, bool& outMissing)
{
	uint32_t count = Long(&fHeader[12]);
	// Checked before the buffer is sized, which keeps it to 64 descriptors, or 20,864 bytes.
	if (count > kMaxSegments)
		return VE_LEGACY_TOO_MANY_SEGMENTS;
	if (count < 1)
		return VE_LEGACY_DAMAGED;
	std::vector<uint8_t> descriptors(kDescriptorSize * count);
	if (!ReadAt(fDescriptors[0], int64_t(Long(&fHeader[16])), descriptors.data(), descriptors.size()))
		return VE_STREAM_CANNOT_READ;
	for (size_t n = 1; n <= count; ++n) {
		const uint8_t* d = &descriptors[kDescriptorSize * (n - 1)];
		Segment segment;
		segment.fLimit = Long(d);
		segment.fPath.assign(reinterpret_cast<const char*>(d + 41), std::min<size_t>(d[40], 255));
		segment.fFormat1 = Long(d + 300);
		segment.fFormat2 = Word(d + 304);
		segment.fKept = Long(d + 322);
		// The main file is already open, so its stored path is replaced by the real one. It may
		// have format values that the other segments may not.
		if (n == 1) {
			if ((segment.fFormat1 != 128 && segment.fFormat1 != 64) || (segment.fFormat2 != 7 && segment.fFormat2 != 6))
				return VE_LEGACY_SEGMENT_FORMAT;
			segment.fPath = fMainFile;
			segment.fOpen = true;
			fSegments.push_back(segment);
			continue;
		}
		if (segment.fFormat1 != 128 || segment.fFormat2 != 7)
			return VE_LEGACY_SEGMENT_FORMAT;
		VString stored;
		(void)stored.FromBlock(segment.fPath.data(), VSize(segment.fPath.size()), VTC_MacOSAnsi);
		std::string expected = ExpectedSegmentPath(n, stored.ToUTF8());
		std::error_code ec;
		if (expected.empty() || !fs::is_regular_file(expected, ec)) {
			if (!inTolerate)
				return VE_LEGACY_SEGMENT_MISSING;
			// A missing segment still takes its place in the three lists; otherwise the numbers of
			// later segments would shift.
			outMissing = true;
			fFiles.push_back(expected);
			fDescriptors.push_back(-1);
			fSegments.push_back(segment);
			continue;
		}
		int descriptor = ::open(expected.c_str(), O_RDONLY | O_CLOEXEC);
		uint8_t first[2] = {};
		if (descriptor < 0)
			return VE_LEGACY_SEGMENT_MISSING;
		fFiles.push_back(expected);
		fDescriptors.push_back(descriptor);
		// A segment file starts with its own number. The descriptor is already listed, so Open's
		// cleanup closes it on a mismatch.
		if (!ReadAt(descriptor, 0, first, 2) || Word(first) != n)
			return VE_LEGACY_SEGMENT_NUMBER;
		segment.fPath = expected;
		segment.fOpen = true;
		fSegments.push_back(segment);
	}
	return VE_OK;
}

VError LegacyQzData::ReadTableDefinitions()
{
	int32_t address = int32_t(Long(&fHeader[8]));
	// The low six bits hold the segment number less 1 and the rest is the position: 4162 means
	// segment 3 at byte 4160.
	size_t segment = size_t(address & 63) + 1;
	int descriptor = GetDescriptor(segment);
	if (address <= 0 || descriptor < 0)
		return VE_LEGACY_DAMAGED;
	int64_t position = int64_t(uint32_t(address) & ~uint32_t(63));
	uint8_t head[kTablesHead];
	if (!ReadAt(descriptor, position, head, kTablesHead))
		return VE_STREAM_CANNOT_READ;
	// The head is read alone for the count, then read again together with the entries. A count of
	// 0 is accepted.
	int16_t count = int16_t(Word(head));
	if (count < 0)
		return VE_LEGACY_DAMAGED;
	fTables.resize(kTablesHead + kTableEntry * size_t(count));
	if (!ReadAt(descriptor, position, fTables.data(), fTables.size()))
		return VE_STREAM_CANNOT_READ;
	return VE_OK;
}

sLONG LegacyQzData::CountTables() const
{
	return fTables.size() >= 2 ? sLONG(int16_t(Word(fTables.data()))) : 0;
}

sLONG LegacyQzData::EntryLong(sLONG inTable, size_t inOffset) const
{
	if (inTable < 1 || inTable > CountTables())
		return 0;
	// For table 2 and offset 4 this reads at byte 42 + 32 + 4 = 78. The range test above also
	// covers a closed file, whose table count is 0.
	return sLONG(Long(&fTables[kTablesHead + kTableEntry * size_t(inTable - 1) + inOffset]));
}
