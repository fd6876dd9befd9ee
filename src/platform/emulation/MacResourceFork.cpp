/*
 * Converts between the bytes of a resource fork and MacResourceFork records. Both readers fill
 * fImage and hand it to ParseImage, which checks the layout and has records refer to their bytes
 * by offset and length. The writer fetches those bytes through DataOf, gathers names, type list
 * and reference lists in separate buffers while the data grows, and joins them once their sizes
 * are known. The file writer builds all the bytes before it touches the disk.
 */
#include "platform/emulation/MacResourceFork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kHeaderAreaSize = 256; // the header and the reserved bytes after it
constexpr size_t kMapHeaderSize = 28;
constexpr size_t kTypeItemSize = 8;
constexpr size_t kReferenceSize = 12;
constexpr uint16_t kNoName = 0xFFFF;
constexpr uint64_t kMaxDataOffset = 0xFFFFFF; // offsets in the references are 24 bits

uint16_t Read16(const uint8_t* p)
{
	return uint16_t((p[0] << 8) | p[1]);
}

uint32_t Read32(const uint8_t* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Overwrites four bytes that must already exist; the writer fills the header with it once the
// sizes are known.
void Put32(std::vector<uint8_t>& ioBytes, size_t inAt, uint32_t inValue)
{
	ioBytes[inAt] = uint8_t(inValue >> 24);
	ioBytes[inAt + 1] = uint8_t(inValue >> 16);
	ioBytes[inAt + 2] = uint8_t(inValue >> 8);
	ioBytes[inAt + 3] = uint8_t(inValue);
}

// Only the low 16 bits are kept, so a caller must know that the value fits.
void Append16(std::vector<uint8_t>& ioBytes, uint32_t inValue)
{
	ioBytes.push_back(uint8_t(inValue >> 8));
	ioBytes.push_back(uint8_t(inValue));
}

void Append32(std::vector<uint8_t>& ioBytes, uint32_t inValue)
{
	Append16(ioBytes, inValue >> 16);
	Append16(ioBytes, inValue & 0xFFFF);
}

// Whether [inStart, inStart + inLength) lies inside [0, inLimit); 64-bit, so no sum overflows.
bool Inside(uint64_t inStart, uint64_t inLength, uint64_t inLimit)
{
	// The first test guards the subtraction, which would wrap for a start past the limit. Start
	// 10, length 5, limit 12 gives 5 <= 2, so false.
	return inStart <= inLimit && inLength <= inLimit - inStart;
}

// Drops the image together with the records parsed so far, so a refusal leaves no partial list.
OSErr Refuse(MacResourceFork& ioFork)
{
	ioFork = MacResourceFork();
	return mapReadErr;
}

} // namespace

// A record with fInImage set must belong to this fork, as its offset counts from this fork's
// fImage. The pointer holds only until the image or the record's own data changes.
const uint8_t* MacResourceFork::DataOf(const MacResourceRecord& inRecord, size_t& outSize) const
{
	if (inRecord.fInImage) {
		outSize = inRecord.fImageLength;
		return fImage.data() + inRecord.fImageOffset;
	}
	outSize = inRecord.fData.size();
	return inRecord.fData.data();
}

namespace {

// Parses the fork's image in place.
OSErr ParseImage(MacResourceFork& outFork)
{
	const uint8_t* inBytes = outFork.fImage.data();
	const size_t inSize = outFork.fImage.size();
	if (inSize < kHeaderSize)
		return Refuse(outFork);
	const uint64_t dataOffset = Read32(inBytes), mapOffset = Read32(inBytes + 4);
	const uint64_t dataLength = Read32(inBytes + 8), mapLength = Read32(inBytes + 12);
	// The minimum map length covers the fixed reads at map bytes 22, 24 and 26 below.
	if (!Inside(dataOffset, dataLength, inSize) || !Inside(mapOffset, mapLength, inSize) || mapLength < kMapHeaderSize)
		return Refuse(outFork);
	const uint8_t* map = inBytes + mapOffset;
	const uint8_t* data = inBytes + dataOffset;
	outFork.fMapAttributes = Read16(map + 22);
	const uint64_t typeList = Read16(map + 24), nameList = Read16(map + 26);
	if (!Inside(typeList, 2, mapLength))
		return Refuse(outFork);
	// Counts are stored minus one: 0xFFFF is an empty list.
	const uint64_t typeCount = uint16_t(Read16(map + typeList) + 1);
	if (!Inside(typeList + 2, typeCount * kTypeItemSize, mapLength))
		return Refuse(outFork);

	for (uint64_t t = 0; t < typeCount; ++t) {
		const uint8_t* item = map + typeList + 2 + t * kTypeItemSize;
		const ResType type = Read32(item);
		const uint64_t count = uint16_t(Read16(item + 4) + 1);
		// Reference lists are located from the type list, not from the map: with typeList 28 and a
		// stored offset of 10, the list starts at map byte 38.
		const uint64_t references = typeList + Read16(item + 6);
		if (!Inside(references, count * kReferenceSize, mapLength))
			return Refuse(outFork);
		for (uint64_t r = 0; r < count; ++r) {
			const uint8_t* reference = map + references + r * kReferenceSize;
			MacResourceRecord record;
			record.fType = type;
			record.fID = int16_t(Read16(reference));
			const uint16_t nameOffset = Read16(reference + 2);
			record.fAttributes = reference[4];
			const uint64_t at = (uint64_t(reference[5]) << 16) | (uint64_t(reference[6]) << 8) | reference[7];
			if (nameOffset != kNoName) {
				const uint64_t name = nameList + nameOffset;
				// The length byte must be inside the map before map[name] reads it, so the order
				// of these tests matters.
				if (!Inside(name, 1, mapLength) || !Inside(name + 1, map[name], mapLength))
					return Refuse(outFork);
				record.fNamed = true;
				record.fName.assign(reinterpret_cast<const char*>(map + name + 1), map[name]);
			}
			if (!Inside(at, 4, dataLength))
				return Refuse(outFork);
			const uint64_t length = Read32(data + at);
			if (!Inside(at + 4, length, dataLength))
				return Refuse(outFork);
			record.fInImage = true;
			// Skips the length word and counts from the start of the image, as DataOf expects:
			// data at 256 and a resource at 0 give 260.
			record.fImageOffset = uint32_t(dataOffset + at + 4);
			record.fImageLength = uint32_t(length);
			outFork.fResources.push_back(std::move(record));
		}
	}
	return noErr;
}

} // namespace

// Copies the input, so the caller's buffer may go afterwards. It must not be outFork's own image,
// which is emptied before the copy.
OSErr ReadMacResourceFork(const uint8_t* inBytes, size_t inSize, MacResourceFork& outFork)
{
	outFork = MacResourceFork();
	if (!inBytes)
		return mapReadErr;
	outFork.fImage.assign(inBytes, inBytes + inSize);
	return ParseImage(outFork);
}

// outBytes is cleared first and filled only at the end, so a refusal leaves it empty.
OSErr WriteMacResourceFork(const MacResourceFork& inFork, std::vector<uint8_t>& outBytes)
{
	outBytes.clear();
	// Types in the order they first appear; each type's records in their order.
	std::vector<ResType> types;
	// Runs parallel to types: byType[t] holds the records of types[t]. The pointers refer into
	// inFork, which must not change meanwhile.
	std::vector<std::vector<const MacResourceRecord*>> byType;
	for (const MacResourceRecord& record : inFork.fResources) {
		size_t t = 0;
		while (t < types.size() && types[t] != record.fType)
			++t;
		if (t == types.size()) {
			types.push_back(record.fType);
			byType.emplace_back();
		}
		byType[t].push_back(&record);
		if (record.fName.size() > 255 || byType[t].size() > 0x10000)
			return addResFailed;
	}
	if (types.size() > 0x10000)
		return addResFailed;

	std::vector<uint8_t> bytes(kHeaderAreaSize, 0);
	std::vector<uint8_t> names;
	std::vector<uint8_t> references;
	std::vector<uint8_t> typeItems;
	// With no types the subtraction wraps and the mask leaves 0xFFFF, the stored form of an empty
	// list.
	Append16(typeItems, uint32_t(types.size() - 1) & 0xFFFF);
	const size_t typeListSize = 2 + types.size() * kTypeItemSize;
	for (size_t t = 0; t < types.size(); ++t) {
		// The lists follow the type list directly. With two types the first starts at 2 + 2 * 8 =
		// 18; if it has three references, the second starts at 18 + 36 = 54.
		const size_t referencesAt = typeListSize + references.size();
		if (referencesAt > 0xFFFF)
			return addResFailed;
		Append32(typeItems, types[t]);
		Append16(typeItems, uint32_t(byType[t].size() - 1));
		Append16(typeItems, uint32_t(referencesAt));
		for (const MacResourceRecord* record : byType[t]) {
			// Taken before the length word is appended, because a reference points at that word
			// and not at the bytes after it.
			const uint64_t at = bytes.size() - kHeaderAreaSize;
			if (at > kMaxDataOffset)
				return addResFailed;
			size_t size = 0;
			const uint8_t* data = inFork.DataOf(*record, size);
			if (size > 0xFFFFFFFFu)
				return addResFailed;
			Append32(bytes, uint32_t(size));
			bytes.insert(bytes.end(), data, data + size);
			uint32_t nameOffset = kNoName;
			if (record->fNamed) {
				// A name starting at 0xFFFF would read back as no name.
				if (names.size() >= kNoName)
					return addResFailed;
				nameOffset = uint32_t(names.size());
				names.push_back(uint8_t(record->fName.size()));
				names.insert(names.end(), record->fName.begin(), record->fName.end());
			}
			Append16(references, uint16_t(record->fID));
			Append16(references, nameOffset);
			references.push_back(record->fAttributes & uint8_t(~resChanged));
			references.push_back(uint8_t(at >> 16));
			references.push_back(uint8_t(at >> 8));
			references.push_back(uint8_t(at));
			// Fills up the 12 bytes of a reference; ParseImage ignores these four.
			Append32(references, 0);
		}
	}
	const uint64_t dataLength = bytes.size() - kHeaderAreaSize;
	// Names lie between the map header and the type list, so they push the list back: 100 bytes of
	// names put it at 128.
	const uint64_t typeListOffset = kMapHeaderSize + names.size();
	if (typeListOffset > 0xFFFF)
		return addResFailed;
	const uint64_t mapOffset = bytes.size();
	const uint64_t mapLength = typeListOffset + typeItems.size() + references.size();
	if (mapOffset + mapLength > 0xFFFFFFFFu)
		return addResFailed;

	// The header must be complete before the map is started, since the map opens with a copy of
	// it.
	Put32(bytes, 0, uint32_t(kHeaderAreaSize));
	Put32(bytes, 4, uint32_t(mapOffset));
	Put32(bytes, 8, uint32_t(dataLength));
	Put32(bytes, 12, uint32_t(mapLength));
	// The map begins with a copy of the header, then the next-map handle and the file
	// reference number, which only mean something in memory.
	bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + kHeaderSize);
	// Six zero bytes after the 16 of the header copy bring the map to byte 22, where ParseImage
	// reads the attributes.
	bytes.resize(bytes.size() + 6, 0);
	Append16(bytes, inFork.fMapAttributes & uint16_t(~mapChanged));
	Append16(bytes, uint32_t(typeListOffset));
	Append16(bytes, uint32_t(kMapHeaderSize));
	bytes.insert(bytes.end(), names.begin(), names.end());
	bytes.insert(bytes.end(), typeItems.begin(), typeItems.end());
	bytes.insert(bytes.end(), references.begin(), references.end());
	outBytes = std::move(bytes);
	return noErr;
}

OSErr ReadMacResourceForkFile(const std::string& inPath, MacResourceFork& outFork)
{
	outFork = MacResourceFork();
	int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return errno == ENOENT || errno == ENOTDIR ? fnfErr : ioErr;
	struct stat info {};
	// Only a regular file has an st_size that tells how many bytes to read.
	if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		::close(fd);
		return ioErr;
	}
	// Reads straight into the fork's image, which spares the copy that ReadMacResourceFork makes.
	std::vector<uint8_t>& bytes = outFork.fImage;
	bytes.resize(size_t(info.st_size));
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		done += size_t(n);
	}
	::close(fd);
	// A read error, or a file that shrank after fstat, ends the loop early and is caught here.
	if (done != bytes.size()) {
		outFork = MacResourceFork();
		return ioErr;
	}
	return ParseImage(outFork);
}

OSErr WriteMacResourceForkFile(const std::string& inPath, const MacResourceFork& inFork)
{
	std::vector<uint8_t> bytes;
	if (OSErr err = WriteMacResourceFork(inFork, bytes); err != noErr)
		return err;
	mode_t mode = 0644;
	struct stat info {};
	if (::stat(inPath.c_str(), &info) == 0)
		mode = info.st_mode & 07777;
	// A name in the same directory keeps both files on one file system, which rename needs.
	// mkostemp replaces the six X in place, so temp then holds the real name.
	std::string temp = inPath + ".qzrsrc-XXXXXX";
	int fd = ::mkostemp(temp.data(), O_CLOEXEC);
	if (fd < 0)
		return errno == ENOENT || errno == ENOTDIR ? fnfErr : ioErr;
	bool ok = true;
	size_t done = 0;
	while (ok && done < bytes.size()) {
		ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			ok = false;
		else
			done += size_t(n);
	}
	// mkostemp creates the file for its owner alone, so the mode is set explicitly. Syncing before
	// the rename keeps the destination from naming data that has not reached the disk.
	ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
	// close stands first in the condition so that it runs even after an earlier failure.
	ok = ::close(fd) == 0 && ok;
	ok = ok && ::rename(temp.c_str(), inPath.c_str()) == 0;
	if (!ok) {
		::unlink(temp.c_str());
		return ioErr;
	}
	return noErr;
}
