// List BLOBs: 'TREE', version 1, n and the older bag description of n bytes, big-endian; and
// the oldest binary format, read only. Every size read is checked against the bytes left.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/text/MacText.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <cstring>

using ulmo::sLONG;
using ulmo::sLONG8;
using ulmo::VError;
using ulmo::VRefPtr;
using ulmo::VStream;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

// The tag is compared as a big-endian number, so the same four characters stored in reverse order
// match the second constant and mark a little-endian blob.
constexpr uint32_t kLegacyTagBig = 0x534C4C42; // "SLLB"
constexpr uint32_t kLegacyTagLittle = 0x424C4C53; // "BLLS"
constexpr size_t kLegacyHeaderSize = 44;
constexpr size_t kLegacyRecordSize = 50;

// A stream that can't tell its size, reported as negative, counts as having nothing left, so the
// size checks built on this refuse to read from it.
sLONG8 BytesLeft(VStream& ioStream)
{
	sLONG8 size = ioStream.GetSize();
	return size < 0 ? 0 : size - ioStream.GetPos();
}

// Fields of the oldest format in the byte order its tag names.
struct LegacyReader {
	VStream& fStream;
	bool fBigEndian;

	// The count is checked before GetData, so a request past the end fails without moving the
	// stream.
	bool Read(void* outBytes, size_t inCount)
	{
		if (sLONG8(inCount) > BytesLeft(fStream))
			return false;
		return fStream.GetData(outBytes, inCount) == ulmo::VE_OK;
	}
	// Bytes 01 02 give 0x0102 = 258 in a big-endian blob and 0x0201 = 513 in a little-endian one.
	int16_t Word(const uint8_t* inBytes) const { return int16_t(fBigEndian ? (inBytes[0] << 8) | inBytes[1] : (inBytes[1] << 8) | inBytes[0]); }
	int32_t Long(const uint8_t* inBytes) const
	{
		// Each high byte is widened to unsigned before its shift: as a plain int, a byte of 0x80
		// or more shifted by 24 would run into the sign bit.
		uint32_t value = fBigEndian ? (uint32_t(inBytes[0]) << 24) | (uint32_t(inBytes[1]) << 16) | (uint32_t(inBytes[2]) << 8) | inBytes[3]
									: (uint32_t(inBytes[3]) << 24) | (uint32_t(inBytes[2]) << 16) | (uint32_t(inBytes[1]) << 8) | inBytes[0];
		return int32_t(value);
	}

	// Records up to their 0 end; false on too deep nesting.
	bool ReadRecords(VTree& ioTree, int32_t inDepth)
	{
		// The outermost list is depth 1 and each sublist adds one, which bounds the recursion. The
		// false passes up through every level, so the whole list is given up, not just the deep
		// branch.
		if (inDepth > kMaxTreeNesting)
			return false;
		for (;;) {
			uint8_t prefix[2];
			// A read error ends the list, as its 0 does.
			if (!Read(prefix, 2) || Word(prefix) == 0)
				return true;
			uint8_t record[kLegacyRecordSize];
			// A record cut short ends the list like its 0 end: the items already inserted stay and
			// the result is still true.
			if (!Read(record, sizeof(record)))
				return true;
			// The short text starts at byte 11, so 35 bytes reach byte 45, just before the flags
			// at 46 and 47. A larger length is cut to 35 to keep those flags out of the text.
			size_t length = record[10];
			if (length > 35)
				length = 35;
			VString text;
			if (record[47] != 0) {
				// The long text follows the record with a one-byte length, so at most 255 bytes
				// come and the buffer holds them. The item is not inserted yet, so a cut here
				// drops it.
				uint8_t longLength = 0;
				uint8_t longText[255];
				if (!Read(&longLength, 1) || !Read(longText, longLength))
					return true;
				CopyMacTextToString(longText, longLength, text);
			} else {
				CopyMacTextToString(record + 11, int32_t(length), text);
			}
			int32_t reference = Long(record + 4);
			VRefPtr<VTreeItem> item = ioTree.InsertNewItem(text, reference, Long(record + 0), nullptr, 0);
			if (record[8] != 0)
				item->SetStyle(record[8]);
			VRefPtr<VValueBag> bag(item->GetBag());
			SetCustomDataX(bag, reference);
			bag->SetLong8("Xl", reference);
			item->SetBag(bag.Get());
			item->SetEditable(record[9] != 0);
			if (record[46] != 0) {
				// The false makes the pointer take over the creation reference instead of adding
				// one, so a sublist given up halfway is released on return.
				VRefPtr<VTree> sublist(new VTree(ioTree.GetDatabase()), false);
				// A sublist's records stand right after the record of its item and end with their
				// own 0; then this loop goes on with the next sibling. For A holding B, followed
				// by C, the order is A, B, 0, C, 0.
				if (!ReadRecords(*sublist, inDepth + 1))
					return false;
				item->SetSublist(sublist.Get());
				item->SetCollapsed(false);
			}
		}
	}
};

} // namespace

// Writes only the size and the bag. The tag and version must already be in the stream, as
// MakeListImage puts them there.
VError WriteListBlob(VStream& ioStream, const VTree& inTree, const ITreeCollapseState* inView)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	inTree.WriteToLegacyBag(*bag, inView);
	// The bag goes to memory first because its byte count has to stand ahead of it.
	ulmo::VPtrStream bytes;
	VError err = bytes.OpenWriting();
	if (err == ulmo::VE_OK)
		err = bag->WriteToStream(&bytes);
	// The stream is closed even after a failure, and an error in closing counts only when nothing
	// failed earlier.
	VError closed = bytes.CloseWriting();
	if (err == ulmo::VE_OK)
		err = closed;
	if (err != ulmo::VE_OK)
		return err;
	// The size is stored as a signed 32-bit number; a larger one would read back as negative,
	// which ReadListBlobBag refuses.
	if (bytes.GetDataSize() > 0x7FFFFFFF)
		return ioStream.SetError(ulmo::VE_STREAM_BAD_DATA);
	if ((err = ioStream.PutLong(sLONG(bytes.GetDataSize()))) != ulmo::VE_OK)
		return err;
	return ioStream.PutData(bytes.GetDataPtr(), bytes.GetDataSize());
}

// A result of 0 covers both a stream too short and a foreign tag. The bytes read are not given
// back, so the caller must rewind before it tries another format.
int32_t ReadListBlobVersion(VStream& ioStream)
{
	sLONG tag = 0, version = 0;
	if (ioStream.GetLong(tag) != ulmo::VE_OK || ioStream.GetLong(version) != ulmo::VE_OK)
		return 0;
	return uint32_t(tag) == kListBlobTag ? version : 0;
}

VTree* ReadListBlobBag(VStream& ioStream, VQzDatabase* inDatabase)
{
	sLONG size = 0;
	// The size is held against the bytes left before the buffer is made, so no more is allocated
	// than the stream can fill.
	if (ioStream.GetLong(size) != ulmo::VE_OK || size <= 0 || sLONG8(size) > BytesLeft(ioStream))
		return nullptr;
	std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
	if (ioStream.GetData(bytes.data(), bytes.size()) != ulmo::VE_OK)
		return nullptr;
	ulmo::VConstPtrStream content(bytes.data(), bytes.size());
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VError err = content.OpenReading();
	if (err == ulmo::VE_OK)
		err = bag->ReadFromStream(&content);
	(void)content.CloseReading();
	if (err != ulmo::VE_OK)
		return nullptr;
	VRefPtr<VTree> tree(new VTree(inDatabase), false);
	if (!tree->ReadFromLegacyBag(*bag))
		return nullptr;
	// The caller takes over the creation reference; on each earlier return the pointer releases
	// the list.
	return tree.Forget();
}

VTree* ReadLegacyListBlob(VStream& ioStream, VQzDatabase* inDatabase)
{
	// The tag just read (big-endian) names the byte order of what follows.
	sLONG8 position = ioStream.GetPos();
	// The stream must stand right after the four tag bytes; they are read once more to learn the
	// byte order.
	if (position < 4 || ioStream.SetPos(position - 4) != ulmo::VE_OK)
		return nullptr;
	sLONG tag = 0;
	if (ioStream.GetLong(tag) != ulmo::VE_OK)
		return nullptr;
	// Any tag but the big-endian one is read as little-endian, so the caller has to check for the
	// two tags first, as ReadListImage does.
	LegacyReader reader{ ioStream, uint32_t(tag) == kLegacyTagBig };
	uint8_t header[kLegacyHeaderSize];
	if (!reader.Read(header, sizeof(header)))
		return nullptr;
	VRefPtr<VTree> tree(new VTree(inDatabase), false);
	if (!reader.ReadRecords(*tree, 1))
		return nullptr;
	// The header comes before the records but is applied after them. A stored line height of 0
	// leaves the new list's own.
	int16_t lineHeight = reader.Word(header + 38);
	if (lineHeight != 0)
		tree->SetLineHeight(lineHeight);
	tree->SetEditable(header[37] != 0);
	tree->SetExpandIcon(reader.Long(header + 32));
	return tree.Forget();
}

// The tag is at byte 0, the version at 4, the bag's size at 8 and the bag from 12, so a bag of 100
// bytes makes an image of 112. On failure the output is left empty.
VError MakeListImage(const VTree& inTree, std::vector<uint8_t>& outImage)
{
	outImage.clear();
	ulmo::VPtrStream stream;
	// This has to precede the first PutLong; ReadListImage sets the same, so both sides agree on
	// the byte order.
	stream.SetNeedSwap(true);
	VError err = stream.OpenWriting();
	if (err == ulmo::VE_OK)
		err = stream.PutLong(sLONG(kListBlobTag));
	if (err == ulmo::VE_OK)
		err = stream.PutLong(kListBlobVersion);
	if (err == ulmo::VE_OK)
		err = WriteListBlob(stream, inTree);
	VError closed = stream.CloseWriting();
	if (err == ulmo::VE_OK)
		err = closed;
	if (err == ulmo::VE_OK) {
		const uint8_t* data = static_cast<const uint8_t*>(stream.GetDataPtr());
		outImage.assign(data, data + stream.GetDataSize());
	}
	return err;
}

MemHandle MakeListHandle(const VTree& inTree, VError& outError)
{
	std::vector<uint8_t> image;
	outError = MakeListImage(inTree, image);
	if (outError != ulmo::VE_OK)
		return nullptr;
	MemHandle handle = NewMemHandle(int32_t(image.size()));
	if (!handle) {
		outError = ulmo::VE_MEMORY_FULL;
		return nullptr;
	}
	if (!image.empty())
		std::memcpy(*handle, image.data(), image.size());
	return handle;
}

VTree* ReadListImage(const void* inData, size_t inSize, size_t inOffset, VQzDatabase* inDatabase, size_t* outEnd)
{
	// An offset equal to the size passes and gives an empty stream, from which no list is read.
	if (!inData || inOffset > inSize)
		return nullptr;
	ulmo::VConstPtrStream stream(static_cast<const uint8_t*>(inData) + inOffset, inSize - inOffset);
	stream.SetNeedSwap(true);
	if (stream.OpenReading() != ulmo::VE_OK)
		return nullptr;
	VRefPtr<VTree> tree;
	int32_t version = ReadListBlobVersion(stream);
	if (version == kListBlobVersion) {
		tree = VRefPtr<VTree>(ReadListBlobBag(stream, inDatabase), false);
	} else if (version == 0 && stream.SetPos(0) == ulmo::VE_OK) {
		// A blob too short for tag and version may have left an error in the stream; it is cleared
		// before the oldest format is tried. A TREE blob of a version other than 0 or 1 never gets
		// here and gives null.
		stream.ResetLastError();
		sLONG tag = 0;
		if (stream.GetLong(tag) == ulmo::VE_OK && (uint32_t(tag) == kLegacyTagBig || uint32_t(tag) == kLegacyTagLittle))
			tree = VRefPtr<VTree>(ReadLegacyListBlob(stream, inDatabase), false);
	}
	if (tree && outEnd)
		*outEnd = inOffset + size_t(stream.GetPos());
	(void)stream.CloseReading();
	return tree.Forget();
}

bool ConvertLegacyListHandle(MemHandle ioHandle)
{
	int32_t size = GetMemHandleSize(ioHandle);
	if (size < 4)
		return false;
	const uint8_t* data = reinterpret_cast<const uint8_t*>(*ioHandle);
	std::vector<uint8_t> bytes(data, data + size);
	uint32_t tag = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
	if (tag != kLegacyTagBig && tag != kLegacyTagLittle)
		return false;
	VRefPtr<VTree> tree(ReadListImage(bytes.data(), bytes.size(), 0, nullptr, nullptr), false);
	if (!tree)
		return false;
	// The new image is complete before the handle is touched, so a list that can't be read or
	// written leaves the old bytes in place.
	std::vector<uint8_t> image;
	if (MakeListImage(*tree, image) != ulmo::VE_OK || image.size() > 0x7FFFFFFF)
		return false;
	if (SetMemHandleSize(ioHandle, int32_t(image.size())) != 0)
		return false;
	// The handle is dereferenced again because resizing may have moved its block.
	std::memcpy(*ioHandle, image.data(), image.size());
	return true;
}
