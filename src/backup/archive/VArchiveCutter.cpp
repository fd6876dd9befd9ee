/*
 * Spreads one stream of bytes over numbered segment files and joins them again on reading. The
 * first segment starts with a header of settings, written by the first put and consumed by the
 * first get, so it stays out of the caller's data. fSegment is the one open file and fNextSegment
 * the number to open after it, so 1 means the first segment is current. Puts and gets both loop,
 * moving on through NextSegment when a segment is used up.
 */
#include "backup/archive/VArchiveCutter.h"

#include "backup/archive/ArchiveFormat.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileStream.h"
#include "platform/base/VString.h"

#include <algorithm>

namespace ulmo {

using namespace archive;

VArchiveCutter::VArchiveCutter(const VFilePath& inFolder, const VString& inBaseName)
	: fFolder(inFolder)
	, fBaseName(inBaseName)
	, fSegmentName(inBaseName)
{}

VArchiveCutter::~VArchiveCutter()
{
	if (fSegment)
		(void)CloseSegment(fSegment->IsWriting());
}

// Number 0 is the bare base name, 1 adds ".1" and so on, the same names NextSegment builds.
VFilePath VArchiveCutter::GetSegmentPath(sLONG inNumber) const
{
	VString name = fBaseName;
	if (inNumber > 0)
		name.AppendCString(("." + std::to_string(inNumber)).c_str());
	VFilePath path(fFolder);
	path.ToSubFile(name);
	return path;
}

VError VArchiveCutter::OpenSegment(bool inWriting)
{
	if (fSegment)
		return VE_INVALID_PARAMETER;
	VFilePath path(fFolder);
	path.ToSubFile(fSegmentName);
	VRefPtr<VFile> file(new VFile(path), false);
	if (inWriting) {
		VError err = file->Create(FCR_Overwrite);
		if (err != VE_OK)
			return err;
	} else if (!file->Exists()) {
		return VE_FILE_NOT_FOUND;
	}
	auto stream = std::make_unique<VFileStream>(file.Get(), inWriting ? FO_Overwrite : FO_SequentialScan);
	if (inWriting)
		stream->SetBufferSize(kWriteBufferSize);
	VError err = inWriting ? stream->OpenWriting() : stream->OpenReading();
	if (err != VE_OK)
		return err;
	// Set only after the open succeeded, so a non-null fSegment means an open file.
	fSegment = std::move(stream);
	return VE_OK;
}

VError VArchiveCutter::CloseSegment(bool inWriting)
{
	if (!fSegment)
		return VE_STREAM_NO_SOURCE;
	VError err = inWriting ? fSegment->CloseWriting(true) : fSegment->CloseReading();
	// Dropped even when closing failed, since OpenSegment refuses to run while a segment is held.
	fSegment.reset();
	return err;
}

VError VArchiveCutter::NextSegment(bool inWriting)
{
	VError err = CloseSegment(inWriting);
	if (err != VE_OK)
		return err;
	fSegmentName = fBaseName;
	fSegmentName.AppendCString(("." + std::to_string(fNextSegment)).c_str());
	++fNextSegment;
	return OpenSegment(inWriting);
}

VError VArchiveCutter::DoOpenWriting()
{
	fSegmentName = fBaseName;
	fNextSegment = 1;
	return OpenSegment(true);
}

VError VArchiveCutter::DoOpenReading()
{
	fSegmentName = fBaseName;
	fNextSegment = 1;
	fHeaderRead = false;
	return OpenSegment(false);
}

VError VArchiveCutter::DoCloseWriting(bool)
{
	return CloseSegment(true);
}

VError VArchiveCutter::DoCloseReading()
{
	return CloseSegment(false);
}

VError VArchiveCutter::DoPutData(const void* inBuffer, VSize inCount, sLONG8)
{
	if (!fSegment)
		return VE_STREAM_NOT_OPENED;
	// The settings are recorded as they stand at the first put; later changes do not reach the
	// file.
	if (fSegment->GetPos() == 0 && fNextSegment == 1) {
		uint8_t header[kHeaderSize];
		StoreLE32(header, kSegmentTag);
		StoreLE32(header + 4, uint32_t(fCompression));
		StoreLE32(header + 8, uint32_t(fRedundancy));
		StoreLE32(header + 12, uint32_t(fInterlacing));
		StoreLE32(header + 16, 1);
		VError err = fSegment->PutData(header, sizeof(header));
		if (err != VE_OK)
			return err;
	}
	// A write longer than what is left is spread over as many segments as it needs.
	const uint8_t* bytes = static_cast<const uint8_t*>(inBuffer);
	while (inCount > 0) {
		VSize fits = inCount;
		if (fSegmentSize > 0) {
			// The position includes the header, so it counts towards the first segment's size.
			// With a size of 1000 and position 990, a 25-byte write puts 10 bytes here and 15 in
			// the next segment. A size of 0 means no splitting.
			const sLONG8 room = fSegmentSize - fSegment->GetPos();
			if (room <= 0) {
				VError err = NextSegment(true);
				if (err != VE_OK)
					return err;
				continue;
			}
			fits = std::min(inCount, VSize(room));
		}
		VError err = fSegment->PutData(bytes, fits);
		if (err != VE_OK)
			return err;
		bytes += fits;
		inCount -= fits;
	}
	return VE_OK;
}

VError VArchiveCutter::ParseHeader()
{
	fHeaderRead = true;
	uint8_t header[kHeaderSize];
	VSize got = sizeof(header);
	VError err = fSegment->GetDataPartial(header, &got);
	if (err != VE_OK)
		return err;
	if (got < sizeof(header) || LoadLE32(header) != kSegmentTag)
		return VE_UNEXPECTED_ARCHIVE_DATA;
	fCompression = sLONG(LoadLE32(header + 4));
	fRedundancy = sLONG(LoadLE32(header + 8));
	fInterlacing = sLONG(LoadLE32(header + 12));
	// The first segment's real size becomes the limit for all that follow, as the header does not
	// store it.
	fSegmentSize = fSegment->GetSize();
	return VE_OK;
}

// Works on a closed stream, which it opens and closes again, or on one still at its start, which
// it leaves just behind the header.
bool VArchiveCutter::ReadHeader()
{
	const bool opened = !IsReading();
	if (opened && OpenReading() != VE_OK) {
		ResetLastError();
		return false;
	}
	bool found = fSegment && fSegment->GetPos() == 0 && ParseHeader() == VE_OK;
	if (opened)
		(void)CloseReading();
	else if (!found)
		SetError(VE_UNEXPECTED_ARCHIVE_DATA);
	return found;
}

VError VArchiveCutter::DoGetData(void* outBuffer, VSize* ioCount, sLONG8)
{
	if (!fSegment) {
		*ioCount = 0;
		return VE_STREAM_NOT_OPENED;
	}
	if (!fHeaderRead && fSegment->GetPos() == 0 && fNextSegment == 1) {
		VError err = ParseHeader();
		if (err != VE_OK) {
			*ioCount = 0;
			return err;
		}
	}
	uint8_t* out = static_cast<uint8_t*>(outBuffer);
	const VSize wanted = *ioCount;
	VSize given = 0;
	VError err = VE_OK;
	while (given < wanted) {
		const sLONG8 room = fSegmentSize - fSegment->GetPos();
		if (room <= 0) {
			// After the last segment this fails with VE_FILE_NOT_FOUND; the bytes gathered so far
			// are still reported through ioCount.
			if ((err = NextSegment(false)) != VE_OK)
				break;
			continue;
		}
		VSize asked = std::min(wanted - given, VSize(room));
		VSize got = asked;
		err = fSegment->GetDataPartial(out + given, &got);
		given += got;
		if (err != VE_OK)
			break;
		// A segment shorter than the first ends here: the rest is in the next one.
		if (got < asked && (err = NextSegment(false)) != VE_OK)
			break;
	}
	*ioCount = given;
	return err;
}

sLONG8 VArchiveCutter::DoGetSize()
{
	if (!IsReading())
		return -1;
	// The stack's bytes in the segment files there are, the header left out: what a reader
	// may still ask for is known, and a length past it is refused before it is read.
	sLONG8 total = -kHeaderSize;
	// Counts up to the first missing number, so segments of 1000, 1000 and 300 bytes give 2300
	// less the header.
	for (sLONG n = 0;; ++n) {
		VRefPtr<VFile> file(new VFile(GetSegmentPath(n)), false);
		sLONG8 size = 0;
		if (!file->Exists() || file->GetSize(&size) != VE_OK)
			break;
		total += size;
	}
	// With no file, or one shorter than the header, the sum would be negative.
	return std::max<sLONG8>(total, 0);
}

VError VArchiveCutter::DoSetSize(sLONG8)
{
	return VE_UNIMPLEMENTED;
}

VError VArchiveCutter::DoFlush()
{
	return fSegment ? fSegment->Flush() : VE_OK;
}

} // namespace ulmo
