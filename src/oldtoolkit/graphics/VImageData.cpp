/*
 * Stores pictures as either a Mac PICT handle or an enhanced metafile, and moves them between
 * memory, binary streams and hexadecimal text. VImageData writes the optional kind prefix and
 * leaves the data to the WriteData of each class. Both classes pair their handle with an ownership
 * flag, and Release, which the setters and destructors go through, deletes only what is owned.
 * PICT header words are swapped to big-endian on the way out and back on the way in. A PICT
 * becomes a metafile through VEmfData::CopyImageData, and VPictData caches that result.
 */
#include "oldtoolkit/graphics/VImageData.h"

#include "oldtoolkit/graphics/VPictParser.h"
#include "pictures/bridge/VPictureQDBridge.h"

#include "platform/paint/VImage.h"

#include <cmath>
#include <cstring>

namespace oldulmo {

namespace {

constexpr int32_t kHeaderBytes = 10;
constexpr uint32_t kQz05 = 0x517A3035; // 'Qz05'

// Accepts both letter cases; -1 marks a character that is no digit, which ReadHex takes as the end
// of the text.
int HexDigit(uint8_t inChar)
{
	if (inChar >= '0' && inChar <= '9')
		return inChar - '0';
	if (inChar >= 'A' && inChar <= 'F')
		return inChar - 'A' + 10;
	if (inChar >= 'a' && inChar <= 'f')
		return inChar - 'a' + 10;
	return -1;
}

// The next character that is not a carriage return or line feed; false at the end.
bool NextChar(VStream& ioStream, uint8_t& outChar)
{
	do {
		if (ioStream.GetAvailable() <= 0)
			return false;
		outChar = ioStream.GetByte();
	} while (outChar == '\r' || outChar == '\n');
	return true;
}

// A PICT parser (no file header) over the handle's bytes, header words big-endian for the walk.
template <class Walk>
auto WalkPict(VHandle inHandle, Walk inWalk)
{
	// The walk runs on a private copy, so the handle keeps its machine-order header. The copy is
	// freed on return, so inWalk must not hand back a pointer into it.
	const int32_t size = gMemoryMgr.GetHandleSize(inHandle);
	std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(std::max(size, 1))]);
	if (size > 0)
		std::memcpy(copy.get(), *inHandle, size_t(size));
	// Swaps whole pairs within the first 10 bytes only; with 7 bytes, three pairs are swapped and
	// the last byte stays.
	for (int32_t i = 0; i + 1 < std::min(size, kHeaderBytes); i += 2)
		std::swap(copy[size_t(i)], copy[size_t(i) + 1]);
	VPtrStream stream(copy.get(), size);
	VPictParser parser(&stream, false);
	parser.Open();
	return inWalk(parser, stream);
}

} // namespace

// The swap is its own inverse: WriteData and WriteHex call it before and after writing to leave
// the handle as they found it. A null lock result swaps nothing.
void SwapPictHeader(VHandle ioHandle)
{
	const int32_t size = gMemoryMgr.GetHandleSize(ioHandle);
	char* bytes = gMemoryMgr.LockHandle(ioHandle);
	for (int32_t i = 0; bytes && i + 1 < std::min(size, kHeaderBytes); i += 2)
		std::swap(bytes[i], bytes[i + 1]);
	gMemoryMgr.UnlockHandle(ioHandle);
}

// --- VImageData

int32_t VImageData::GetWidth() const
{
	int32_t width, height;
	GetSize(width, height);
	return width;
}

int32_t VImageData::GetHeight() const
{
	int32_t width, height;
	GetSize(width, height);
	return height;
}

// Zero never clears a recorded error. The codes 0, 5, 0, 7 in turn leave 5 as the first error and
// 7 as the last.
void VImageData::SetLoadError(int32_t inCode)
{
	if (firstLoadError == 0)
		firstLoadError = inCode;
	if (inCode != 0)
		lastLoadError = inCode;
}

VError16 VImageData::WriteToStream(VStream& ioStream, int32_t inTag) const
{
	// ReadFromStream starts at the size, so a reader of tagged data must take these two longs
	// first.
	if (uint32_t(inTag) == kValueTag) {
		ioStream.PutLong(uint32_t(kPictureValueKind));
		ioStream.PutLong(uint32_t(GetImageKind()));
	}
	if (!HasData()) {
		ioStream.PutLong(0);
		return ioStream.GetError();
	}
	return WriteData(ioStream);
}

// --- VPictData

VPictData::~VPictData() { Release(); }

// The converted metafile goes too, since it was made from the data being released.
void VPictData::Release()
{
	if (ownsHandle)
		gMemoryMgr.DisposeHandle(pictHandle);
	pictHandle = nullptr;
	ownsHandle = false;
	convertedEmf.reset();
	converted = false;
}

VEmfData* VPictData::GetConvertedEmf()
{
	if (!converted && pictHandle) {
		// Set before the attempt, so a picture that fails to convert is not tried on every call.
		// The returned pointer stays this object's and dies when the data is replaced.
		converted = true;
		auto emf = std::make_unique<VEmfData>();
		emf->CopyImageData(*this);
		if (emf->HasData())
			convertedEmf = std::move(emf);
	}
	return convertedEmf.get();
}

// Clearing the flag with the pointer keeps a later Release from disposing of the handle the caller
// now has.
VHandle VPictData::DetachDataHandle()
{
	VHandle handle = pictHandle;
	pictHandle = nullptr;
	ownsHandle = false;
	return handle;
}

void VPictData::SetDataHandle(VHandle inHandle, bool inOwns)
{
	// Release runs before the new handle is stored, so inHandle must not be the owned handle
	// already held here.
	Release();
	pictHandle = inHandle;
	ownsHandle = inOwns;
}

void VPictData::SetDataBytes(const void* inBytes, int32_t inLength)
{
	Release();
	ownsHandle = true;
	pictHandle = gMemoryMgr.NewHandleFromBytes(inBytes, inLength);
}

// The clone owns its copy even when this object only borrows its handle. Null means the
// duplication failed; an object without data gives an empty clone.
std::unique_ptr<VImageData> VPictData::Clone() const
{
	auto clone = std::make_unique<VPictData>();
	if (pictHandle) {
		VHandle copy = gMemoryMgr.DuplicateHandle(pictHandle);
		if (!copy)
			return nullptr;
		clone->SetDataHandle(copy, true);
	}
	return clone;
}

void VPictData::GetSize(int32_t& outWidth, int32_t& outHeight) const
{
	outWidth = outHeight = 0;
	if (gMemoryMgr.GetHandleSize(pictHandle) < kHeaderBytes)
		return;
	int16_t words[5];
	std::memcpy(words, *pictHandle, sizeof words);
	// The words are size, top, left, bottom, right: a frame of 0, 0, 100, 200 gives a width of 200
	// and a height of 100.
	outWidth = words[4] - words[2];
	outHeight = words[3] - words[1];
}

VError16 VPictData::WriteData(VStream& ioStream) const
{
	const int32_t size = gMemoryMgr.GetHandleSize(pictHandle);
	ioStream.PutLong(uint32_t(size));
	// The handle's own bytes are swapped in place despite the const method, so nothing else may
	// read the header until the second swap below.
	SwapPictHeader(pictHandle);
	{
		StHandleLocker locker(pictHandle);
		ioStream.PutBytes(locker.GetData(), size);
	}
	SwapPictHeader(pictHandle);
	return ioStream.GetError();
}

VError16 VPictData::ReadFromStream(VStream& ioStream, int32_t)
{
	// As a signed value, a stored 0xFFFFFFFF becomes -1 and is refused below before anything is
	// allocated or the present data touched.
	const int32_t size = int32_t(ioStream.GetLong());
	if (ioStream.GetError())
		return ioStream.GetError();
	// A stored size is bounded by what the stream holds.
	if (size < 0 || size > ioStream.GetAvailable()) {
		ioStream.SetError(kStreamEndOfData);
		return ioStream.GetError();
	}
	// A borrowed handle is let go here, because resizing and filling it would change data that
	// belongs to someone else. An owned one is reused.
	if (!ownsHandle)
		pictHandle = nullptr;
	convertedEmf.reset();
	converted = false;
	if (pictHandle ? !gMemoryMgr.SetHandleSize(pictHandle, size) : !(pictHandle = gMemoryMgr.NewHandle(size)))
		return kStreamNoMemory;
	ownsHandle = true;
	{
		StHandleLocker locker(pictHandle);
		ioStream.GetBytes(locker.GetData(), size);
	}
	// Streamed header words are big-endian; GetSize needs them in the machine's order.
	SwapPictHeader(pictHandle);
	return ioStream.GetError();
}

VError16 VPictData::WriteHex(VStream& ioStream) const
{
	if (!pictHandle)
		return ioStream.GetError();
	SwapPictHeader(pictHandle);
	{
		StHandleLocker locker(pictHandle);
		ioStream.PutHex(locker.GetData(), gMemoryMgr.GetHandleSize(pictHandle));
	}
	SwapPictHeader(pictHandle);
	return ioStream.GetError();
}

VError16 VPictData::ReadHex(VStream& ioStream, char inTerminator, bool inSwapHeader)
{
	Release();
	VHandle handle = gMemoryMgr.NewHandle(kHeaderBytes);
	if (!handle)
		return kStreamNoMemory;
	VHandleStream out(&handle);
	out.OpenWriting();
	uint8_t high, low;
	// The terminator is looked for only where a first digit is due. "1F", a line break and "A0"
	// give the bytes 0x1F and 0xA0; a lone last digit is dropped. A character that is no digit
	// ends the loop, and the bytes before it are kept.
	while (NextChar(ioStream, high) && high != uint8_t(inTerminator) && NextChar(ioStream, low)) {
		const int h = HexDigit(high), l = HexDigit(low);
		if (h < 0 || l < 0)
			break;
		out.PutByte(uint8_t(h << 4 | l));
	}
	out.CloseWriting(true);
	pictHandle = handle;
	ownsHandle = true;
	if (inSwapHeader)
		SwapPictHeader(pictHandle);
	return out.GetError();
}

bool VPictData::HasQz05Comment() const
{
	if (!pictHandle)
		return false;
	return WalkPict(pictHandle, [](VPictParser& parser, VStream& stream) {
		while (parser.FindOpcode(0x00A1) >= 0) {
			const uint16_t kind = stream.GetWord();
			const int32_t length = stream.GetWord();
			if (kind == 100 && length >= 4) {
				// The test has consumed 4 bytes of the comment, so a length of 10 leaves 6 to skip
				// before the search for the next opcode goes on.
				if (stream.GetLong() == kQz05)
					return true;
				stream.MovePos(length - 4);
			} else {
				stream.MovePos(length);
			}
			if (stream.GetError())
				return false;
		}
		return false;
	});
}

bool VPictData::HasQuickTimeImage() const
{
	if (!pictHandle)
		return false;
	return WalkPict(pictHandle, [](VPictParser& parser, VStream&) {
		static const uint16_t kImages[] = { 0x8200, 0x8201 };
		return parser.ContainsAnyOpcode(kImages, 2);
	});
}

bool RepairDirectBitsComponentSize(VHandle ioPict)
{
	if (!ioPict)
		return false;
	const int32_t size = gMemoryMgr.GetHandleSize(ioPict);
	bool changed = false;
	for (const uint16_t opcode : { uint16_t(0x009A), uint16_t(0x009B) }) {
		// The offset found in the copy also holds for the handle, as the two differ only in the
		// header's byte order.
		const int32_t at = WalkPict(ioPict, [opcode](VPictParser& parser, VStream&) { return parser.FindOpcode(opcode); });
		// The pixel map's component size: the big-endian word 38 bytes from the opcode's.
		if (at > 0 && at + 38 + 2 <= size) {
			auto* bytes = reinterpret_cast<uint8_t*>(*ioPict) + at + 38;
			// A stored 16 (bytes 0, 16) becomes 8; 8 or less stays. The write goes straight into
			// the caller's handle.
			if (((bytes[0] << 8) | bytes[1]) > 8) {
				bytes[0] = 0;
				bytes[1] = 8;
				changed = true;
			}
		}
	}
	return changed;
}

// --- VEmfData

HENHMETAFILE ConvertPictToEmf(VHandle inPict) { return inPict ? GetPictureQDBridge().CreateEMFFromPicHandle(inPict) : nullptr; }

VEmfData::~VEmfData() { Release(); }

void VEmfData::Release()
{
	if (ownsHandle)
		DeleteEnhMetaFile(emfHandle);
	emfHandle = nullptr;
	ownsHandle = false;
}

HENHMETAFILE VEmfData::DetachDataHandle()
{
	HENHMETAFILE metafile = emfHandle;
	emfHandle = nullptr;
	ownsHandle = false;
	return metafile;
}

void VEmfData::SetDataHandle(HENHMETAFILE inMetafile, bool inOwns)
{
	Release();
	emfHandle = inMetafile;
	ownsHandle = inOwns;
}

void VEmfData::SetDataBytes(const void* inBytes, int32_t inLength)
{
	Release();
	ownsHandle = true;
	if (inBytes && inLength > 0)
		emfHandle = SetEnhMetaFileBits(UINT(inLength), static_cast<const uint8_t*>(inBytes));
}

void VEmfData::CopyImageData(const VImageData& inSource)
{
	// The source must be another object: releasing first would empty it before it is read. The
	// casts below rely on kind 1 being a VPictData and kind 2 a VEmfData.
	Release();
	if (!inSource.HasData())
		return;
	ownsHandle = true;
	if (inSource.GetImageKind() == 1)
		emfHandle = ConvertPictToEmf(static_cast<const VPictData&>(inSource).GetDataHandle());
	else if (inSource.GetImageKind() == 2)
		emfHandle = CopyEnhMetaFileW(static_cast<const VEmfData&>(inSource).GetDataHandle(), nullptr);
}

std::unique_ptr<VImageData> VEmfData::Clone() const
{
	auto clone = std::make_unique<VEmfData>();
	if (emfHandle) {
		HENHMETAFILE copy = CopyEnhMetaFileW(emfHandle, nullptr);
		if (!copy)
			return nullptr;
		clone->SetDataHandle(copy, true);
	}
	return clone;
}

void VEmfData::GetSize(int32_t& outWidth, int32_t& outHeight) const
{
	outWidth = outHeight = 0;
	ENHMETAHEADER header;
	if (!emfHandle || !GetEnhMetaFileHeader(emfHandle, sizeof header, &header))
		return;
	// The screen: 72 pixels an inch.
	const float pixelsPerHundredth = 72.0f / 2540.0f;
	// An inch is 2540 hundredths of a millimetre, so a frame 2540 wide gives 72 pixels and one of
	// 2541 gives 73. Taking off 0.001 stops a float result just above 72 from being rounded up to
	// 73.
	outWidth = int32_t(std::ceil(float(header.rclFrame.right - header.rclFrame.left) * pixelsPerHundredth - 1e-3f));
	outHeight = int32_t(std::ceil(float(header.rclFrame.bottom - header.rclFrame.top) * pixelsPerHundredth - 1e-3f));
}

VError16 VEmfData::WriteData(VStream& ioStream) const
{
	const std::vector<uint8_t>& bytes = GetEnhMetaFileData(emfHandle);
	ioStream.PutLong(uint32_t(bytes.size()));
	if (!bytes.empty())
		ioStream.PutBytes(bytes.data(), int32_t(bytes.size()));
	return ioStream.GetError();
}

VError16 VEmfData::ReadFromStream(VStream& ioStream, int32_t)
{
	const int32_t size = int32_t(ioStream.GetLong());
	if (ioStream.GetError())
		return ioStream.GetError();
	if (size < 0 || size > ioStream.GetAvailable()) {
		ioStream.SetError(kStreamEndOfData);
		return ioStream.GetError();
	}
	// The old metafile goes before the bytes are read, so a failed read leaves this object empty.
	Release();
	std::vector<uint8_t> bytes(static_cast<size_t>(size));
	if (size)
		ioStream.GetBytes(bytes.data(), size);
	if (ioStream.GetError())
		return ioStream.GetError();
	// Success is returned even when the bytes make no metafile, as with a size of 0; HasData tells
	// whether there is one.
	SetDataBytes(bytes.data(), size);
	return 0;
}

VError16 VEmfData::WriteHex(VStream& ioStream) const
{
	const std::vector<uint8_t>& bytes = GetEnhMetaFileData(emfHandle);
	if (!bytes.empty())
		ioStream.PutHex(bytes.data(), int32_t(bytes.size()));
	return ioStream.GetError();
}

// The numbers are those GetImageKind returns, so the kind WriteToStream puts after the value kind
// can be passed here.
std::unique_ptr<VImageData> CreateImageData(int32_t inKind)
{
	if (inKind == 1)
		return std::make_unique<VPictData>();
	if (inKind == 2)
		return std::make_unique<VEmfData>();
	return nullptr;
}

} // namespace oldulmo
