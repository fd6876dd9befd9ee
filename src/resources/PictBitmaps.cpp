#include "resources/PictBitmaps.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kMaxPictSide = 4096;
constexpr uint32_t kPictWhite = 0xFFFFFFFFu;
constexpr uint32_t kPictBlack = 0xFF000000u;

// Big-endian reads moving through the data; a read past the end marks the reader failed and
// gives 0.
class PictReader {
public:
	PictReader(const uBYTE* inData, size_t inSize)
		: fData(inData)
		, fSize(inSize)
	{}
	uint8_t Byte()
	{
		if (!Has(1))
			return Fail(), 0;
		return fData[fAt++];
	}
	uint16_t Word()
	{
		if (!Has(2))
			return Fail(), 0;
		const uint16_t value = uint16_t((fData[fAt] << 8) | fData[fAt + 1]);
		fAt += 2;
		return value;
	}
	sLONG SignedWord() { return sLONG(sWORD(Word())); }
	void Skip(size_t inCount)
	{
		if (!Has(inCount))
			Fail();
		else
			fAt += inCount;
	}
	bool Has(size_t inCount) const { return !fFailed && inCount <= fSize - fAt; }
	size_t Position() const { return fAt; }
	void AlignToWord()
	{
		if (fAt & 1)
			Skip(1);
	}
	void Fail() { fFailed = true; }
	bool Failed() const { return fFailed; }

private:
	const uBYTE* fData;
	size_t fSize;
	size_t fAt = 0;
	bool fFailed = false;
};

struct PictRect {
	sLONG fTop = 0, fLeft = 0, fBottom = 0, fRight = 0;
	sLONG Width() const { return fRight - fLeft; }
	sLONG Height() const { return fBottom - fTop; }
	bool IsUsable() const { return Width() > 0 && Height() > 0 && Width() <= kMaxPictSide && Height() <= kMaxPictSide; }
};

PictRect ReadPictRect(PictReader& ioReader)
{
	PictRect rect;
	rect.fTop = ioReader.SignedWord();
	rect.fLeft = ioReader.SignedWord();
	rect.fBottom = ioReader.SignedWord();
	rect.fRight = ioReader.SignedWord();
	return rect;
}

// Skips a region (its size word counts itself).
void SkipPictRegion(PictReader& ioReader)
{
	const uint16_t size = ioReader.Word();
	if (size < 2)
		ioReader.Fail();
	else
		ioReader.Skip(size - 2u);
}

// One row of packed data (its byte count first, a word when rows are wider than 250 bytes),
// unpacked into outRow (inUnit 1: bytes, 2: words). Fails on data that unpacks past the row.
void ReadPackedPictRow(PictReader& ioReader, size_t inRowBytes, size_t inUnit, std::vector<uBYTE>& outRow)
{
	outRow.assign(inRowBytes, 0);
	size_t count = inRowBytes > 250 ? ioReader.Word() : ioReader.Byte();
	size_t at = 0;
	while (count > 0 && !ioReader.Failed()) {
		const uint8_t flag = ioReader.Byte();
		--count;
		const bool run = flag > 128;
		const size_t units = run ? 257u - flag : (flag == 128 ? 0u : flag + 1u);
		if (units == 0)
			continue;
		const size_t bytes = units * inUnit;
		if (at + bytes > inRowBytes || count < (run ? inUnit : bytes)) {
			ioReader.Fail();
			return;
		}
		if (run) {
			uBYTE unit[2] = { ioReader.Byte(), inUnit == 2 ? ioReader.Byte() : uBYTE(0) };
			for (size_t n = 0; n < units; ++n)
				for (size_t k = 0; k < inUnit; ++k)
					outRow[at++] = unit[k];
			count -= inUnit;
		} else {
			for (size_t n = 0; n < bytes; ++n)
				outRow[at++] = ioReader.Byte();
			count -= bytes;
		}
	}
}

void ReadPlainPictRow(PictReader& ioReader, size_t inRowBytes, std::vector<uBYTE>& outRow)
{
	outRow.assign(inRowBytes, 0);
	for (size_t n = 0; n < inRowBytes && !ioReader.Failed(); ++n)
		outRow[n] = ioReader.Byte();
}

// A decoded bit map or pixel map: its bounds and its pixels, opaque, row after row.
struct PictPixels {
	PictRect fBounds;
	std::vector<uint32_t> fPixels;
};

// Copies the source rectangle of the pixels onto the destination rectangle of the frame's
// image, scaled to it (nearest pixel); every transfer mode copies.
void DrawPictPixels(const PictPixels& inPixels, const PictRect& inSource, const PictRect& inDestination, const PictRect& inFrame, VImage& ioImage)
{
	if (inSource.Width() <= 0 || inSource.Height() <= 0 || inDestination.Width() <= 0 || inDestination.Height() <= 0)
		return;
	uBYTE* data = ioImage.GetData();
	const size_t stride = size_t(ioImage.GetStride());
	const sLONG width = inPixels.fBounds.Width();
	for (sLONG y = std::max(inDestination.fTop, inFrame.fTop); y < std::min(inDestination.fBottom, inFrame.fBottom); ++y) {
		const sLONG sy = inSource.fTop + sLONG(sLONG8(y - inDestination.fTop) * inSource.Height() / inDestination.Height()) - inPixels.fBounds.fTop;
		if (sy < 0 || sy >= inPixels.fBounds.Height())
			continue;
		auto* out = reinterpret_cast<uint32_t*>(data + size_t(y - inFrame.fTop) * stride);
		for (sLONG x = std::max(inDestination.fLeft, inFrame.fLeft); x < std::min(inDestination.fRight, inFrame.fRight); ++x) {
			const sLONG sx = inSource.fLeft + sLONG(sLONG8(x - inDestination.fLeft) * inSource.Width() / inDestination.Width()) - inPixels.fBounds.fLeft;
			if (sx >= 0 && sx < width)
				out[x - inFrame.fLeft] = inPixels.fPixels[size_t(sy) * size_t(width) + size_t(sx)];
		}
	}
}

// The source and destination rectangles, the mode and, for the region opcodes, the region.
void ReadPictCopyTail(PictReader& ioReader, bool inRegion, PictRect& outSource, PictRect& outDestination)
{
	outSource = ReadPictRect(ioReader);
	outDestination = ReadPictRect(ioReader);
	ioReader.Skip(2);
	if (inRegion)
		SkipPictRegion(ioReader);
}

// Opcodes 0x90, 0x91, 0x98, 0x99: a bit map, or a pixel map of 1 to 8 bits with its colour
// table, unpacked or packed by bytes.
bool CopyPictIndexedBits(PictReader& ioReader, bool inPacked, bool inRegion, const PictRect& inFrame, VImage& ioImage)
{
	const uint16_t flags = ioReader.Word();
	const size_t rowBytes = flags & 0x3FFF;
	PictPixels pixels;
	pixels.fBounds = ReadPictRect(ioReader);
	size_t depth = 1;
	std::vector<uint32_t> colors { kPictWhite, kPictBlack };
	if (flags & 0x8000) {
		// Version, packing type and size, resolutions, pixel type; then the pixel size, the
		// component count and size, plane bytes, table and reserved.
		ioReader.Skip(2 + 2 + 4 + 8 + 2);
		depth = ioReader.Word();
		ioReader.Skip(2 + 2 + 12);
		if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
			return false;
		// The colour table: seed, flags (device tables number their entries in order), the
		// last entry's index, then value and red, green, blue words.
		ioReader.Skip(4);
		const bool device = (ioReader.Word() & 0x8000) != 0;
		const size_t entries = size_t(ioReader.Word()) + 1;
		if (!ioReader.Has(entries * 8))
			return false;
		colors.assign(size_t(1) << depth, kPictBlack);
		for (size_t n = 0; n < entries; ++n) {
			const size_t value = ioReader.Word();
			const uint32_t red = ioReader.Word() >> 8, green = ioReader.Word() >> 8, blue = ioReader.Word() >> 8;
			const size_t index = device ? n : value;
			if (index < colors.size())
				colors[index] = 0xFF000000u | (red << 16) | (green << 8) | blue;
		}
	}
	PictRect source, destination;
	ReadPictCopyTail(ioReader, inRegion, source, destination);
	if (ioReader.Failed() || !pixels.fBounds.IsUsable())
		return false;
	const size_t width = size_t(pixels.fBounds.Width()), height = size_t(pixels.fBounds.Height());
	if (rowBytes * 8 < width * depth)
		return false;
	pixels.fPixels.resize(width * height);
	std::vector<uBYTE> row;
	for (size_t y = 0; y < height; ++y) {
		if (inPacked && rowBytes >= 8)
			ReadPackedPictRow(ioReader, rowBytes, 1, row);
		else
			ReadPlainPictRow(ioReader, rowBytes, row);
		if (ioReader.Failed())
			return false;
		for (size_t x = 0; x < width; ++x) {
			const size_t bit = x * depth;
			pixels.fPixels[y * width + x] = colors[(row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1)];
		}
	}
	DrawPictPixels(pixels, source, destination, inFrame, ioImage);
	return true;
}

// Opcodes 0x9A, 0x9B: a direct pixel map of 16 bits (unpacked or packed by words) or 32 bits
// (unpacked, without the pad byte, or packed by component planes).
bool CopyPictDirectBits(PictReader& ioReader, bool inRegion, const PictRect& inFrame, VImage& ioImage)
{
	ioReader.Skip(4); // base address
	const size_t rowBytes = ioReader.Word() & 0x3FFF;
	PictPixels pixels;
	pixels.fBounds = ReadPictRect(ioReader);
	ioReader.Skip(2);
	const uint16_t packType = ioReader.Word();
	ioReader.Skip(4 + 8 + 2);
	const uint16_t depth = ioReader.Word();
	const uint16_t components = ioReader.Word();
	ioReader.Skip(2 + 12);
	PictRect source, destination;
	ReadPictCopyTail(ioReader, inRegion, source, destination);
	if (ioReader.Failed() || !pixels.fBounds.IsUsable())
		return false;
	const size_t width = size_t(pixels.fBounds.Width()), height = size_t(pixels.fBounds.Height());
	if ((depth != 16 && depth != 32) || rowBytes < width * (depth / 8))
		return false;
	const bool packed = rowBytes >= 8 && packType != 1 && !(depth == 32 && packType == 2);
	if (packed && ((depth == 16 && packType != 3) || (depth == 32 && (packType != 4 || (components != 3 && components != 4)))))
		return false;
	pixels.fPixels.resize(width * height);
	std::vector<uBYTE> row;
	for (size_t y = 0; y < height; ++y) {
		uint32_t* out = pixels.fPixels.data() + y * width;
		if (depth == 16) {
			if (packed)
				ReadPackedPictRow(ioReader, rowBytes, 2, row);
			else
				ReadPlainPictRow(ioReader, rowBytes, row);
			for (size_t x = 0; x < width && !ioReader.Failed(); ++x) {
				const uint32_t value = uint32_t((row[2 * x] << 8) | row[2 * x + 1]);
				const uint32_t red = (value >> 10) & 31, green = (value >> 5) & 31, blue = value & 31;
				out[x] = 0xFF000000u | (((red << 3) | (red >> 2)) << 16) | (((green << 3) | (green >> 2)) << 8) | ((blue << 3) | (blue >> 2));
			}
		} else if (packed) {
			// One plane a component, alpha first when there are four.
			ReadPackedPictRow(ioReader, width * components, 1, row);
			const size_t first = components - 3;
			for (size_t x = 0; x < width && !ioReader.Failed(); ++x)
				out[x] = 0xFF000000u | (uint32_t(row[(first)*width + x]) << 16) | (uint32_t(row[(first + 1) * width + x]) << 8) | row[(first + 2) * width + x];
		} else {
			const size_t pixelBytes = packType == 2 ? 3 : 4;
			ReadPlainPictRow(ioReader, packType == 2 ? width * 3 : rowBytes, row);
			for (size_t x = 0; x < width && !ioReader.Failed(); ++x) {
				const uBYTE* pixel = row.data() + x * pixelBytes + (pixelBytes - 3);
				out[x] = 0xFF000000u | (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
			}
		}
		if (ioReader.Failed())
			return false;
	}
	DrawPictPixels(pixels, source, destination, inFrame, ioImage);
	return true;
}

// Data sizes of the opcodes that draw nothing here and carry a fixed amount; -1 for others.
int32_t FixedPictOpcodeSize(uint16_t inOpcode)
{
	switch (inOpcode) {
	case 0x00: case 0x1C: case 0x1E:
		return 0;
	case 0x04:
		return 1;
	case 0x03: case 0x05: case 0x08: case 0x0D: case 0x15: case 0x16: case 0xA0:
		return 2;
	case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x0F:
		return 4;
	case 0x1A: case 0x1B: case 0x1D: case 0x1F:
		return 6;
	case 0x02: case 0x09: case 0x0A: case 0x10:
		return 8;
	case 0x0C00:
		return 24;
	default:
		return -1;
	}
}

// The size word, the frame and the version opcode passed: whether the picture is of version 2; false
// with the reader failed for no picture.
bool ReadPictHead(PictReader& ioReader, const uBYTE* inData, PictRect& outFrame, bool& outVersion2)
{
	ioReader.Skip(2); // the size word of the first format, which larger pictures overflow
	outFrame = ReadPictRect(ioReader);
	if (ioReader.Failed() || !outFrame.IsUsable())
		return false;
	outVersion2 = false;
	if (ioReader.Has(2) && inData[10] == 0x11 && inData[11] == 0x01) {
		ioReader.Skip(2);
		return true;
	}
	if (ioReader.Word() != 0x0011 || ioReader.Word() != 0x02FF)
		return false;
	outVersion2 = true;
	return true;
}

// A 32-bit big-endian value at an offset of the data, whose room the caller checked.
uint32_t PictLong(const uBYTE* inData) { return (uint32_t(inData[0]) << 24) | (uint32_t(inData[1]) << 16) | (uint32_t(inData[2]) << 8) | inData[3]; }

// The compressed-image opcode's data (its size word passed): the matrix and rectangles, the
// matte and mask, the image description and the image bytes it announces.
bool ReadCompressedImage(const uBYTE* inData, size_t inSize, std::vector<uBYTE>& outImage, std::string& outCodec)
{
	constexpr size_t kFixedPart = 68; // version, matrix, matte size and rectangle, mode, source, accuracy, mask size
	constexpr size_t kDescriptionHead = 48; // up to and with the description's data size
	if (inSize < kFixedPart)
		return false;
	const uint32_t matte = PictLong(inData + 38);
	const uint32_t mask = PictLong(inData + 64);
	if (matte > inSize - kFixedPart || mask > inSize - kFixedPart - matte)
		return false;
	const size_t description = kFixedPart + matte + mask;
	if (inSize - description < kDescriptionHead)
		return false;
	const uBYTE* head = inData + description;
	const uint32_t headSize = PictLong(head);
	const std::string codec(reinterpret_cast<const char*>(head + 4), 4);
	if (headSize < kDescriptionHead || headSize > inSize - description)
		return false;
	const size_t start = description + headSize;
	size_t length = PictLong(head + 44);
	if (length == 0 || length > inSize - start)
		length = inSize - start;
	const uBYTE* image = inData + start;
	static const uBYTE kJPEG[] = { 0xFF, 0xD8 };
	static const uBYTE kPNG[] = { 0x89, 'P', 'N', 'G' };
	if (codec == "jpeg" && length >= sizeof(kJPEG) && std::equal(kJPEG, kJPEG + sizeof(kJPEG), image))
		outCodec = "jpeg";
	else if (codec == "png " && length >= sizeof(kPNG) && std::equal(kPNG, kPNG + sizeof(kPNG), image))
		outCodec = "png";
	else
		return false;
	outImage.assign(image, image + length);
	return true;
}

} // namespace

bool ExtractPictCompressedImage(const uBYTE* inData, size_t inSize, std::vector<uBYTE>& outImage, std::string& outCodec)
{
	outImage.clear();
	outCodec.clear();
	if (!inData)
		return false;
	PictReader reader(inData, inSize);
	PictRect frame;
	bool version2 = false;
	if (!ReadPictHead(reader, inData, frame, version2) || !version2)
		return false;
	for (;;) {
		reader.AlignToWord();
		const uint16_t opcode = reader.Word();
		if (reader.Failed() || opcode == 0xFF)
			return false;
		if (opcode == 0x01) {
			SkipPictRegion(reader);
		} else if (opcode == 0xA1) {
			reader.Skip(2);
			reader.Skip(reader.Word());
		} else if (opcode >= 0x8000 && opcode <= 0x80FF) {
			// reserved, without data
		} else if (opcode >= 0x8100) {
			uint32_t size = uint32_t(reader.Word()) << 16;
			size |= reader.Word();
			if (reader.Failed() || !reader.Has(size))
				return false;
			if (opcode == 0x8200) {
				const size_t start = reader.Position();
				return ReadCompressedImage(inData + start, size, outImage, outCodec);
			}
			reader.Skip(size);
		} else {
			const int32_t size = FixedPictOpcodeSize(opcode);
			if (size < 0)
				return false;
			reader.Skip(size_t(size));
		}
		if (reader.Failed())
			return false;
	}
}

VRefPtr<VImage> DecodePictBitmaps(const uBYTE* inData, size_t inSize)
{
	if (!inData)
		return nullptr;
	PictReader reader(inData, inSize);
	PictRect frame;
	bool version2 = false;
	if (!ReadPictHead(reader, inData, frame, version2))
		return nullptr;
	VRefPtr<VImage> image = VImage::Create(frame.Width(), frame.Height());
	if (!image)
		return nullptr;
	uBYTE* data = image->GetData();
	for (sLONG y = 0; y < frame.Height(); ++y) {
		auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(image->GetStride()));
		std::fill(row, row + frame.Width(), kPictWhite);
	}
	for (;;) {
		if (version2)
			reader.AlignToWord();
		const uint16_t opcode = version2 ? reader.Word() : reader.Byte();
		if (reader.Failed())
			return nullptr;
		if (opcode == 0xFF)
			break;
		bool drawn = true;
		switch (opcode) {
		case 0x01:
			SkipPictRegion(reader);
			break;
		case 0xA1:
			reader.Skip(2);
			reader.Skip(reader.Word());
			break;
		case 0x90: case 0x91: case 0x98: case 0x99:
			drawn = CopyPictIndexedBits(reader, (opcode & 0x08) != 0, (opcode & 0x01) != 0, frame, *image);
			break;
		case 0x9A: case 0x9B:
			drawn = version2 && CopyPictDirectBits(reader, (opcode & 0x01) != 0, frame, *image);
			break;
		default: {
			const int32_t size = FixedPictOpcodeSize(opcode);
			if (size < 0)
				return nullptr;
			reader.Skip(size_t(size));
		}
		}
		if (!drawn || reader.Failed())
			return nullptr;
	}
	image->MarkDirty();
	return image;
}

bool MakePictureFromPictAndMask(const uBYTE* inPict, size_t inPictSize, const uBYTE* inMask, size_t inMaskSize, VPicture& outPicture)
{
	VRefPtr<VImage> image = DecodePictBitmaps(inPict, inPictSize);
	VRefPtr<VImage> mask = image ? DecodePictBitmaps(inMask, inMaskSize) : nullptr;
	if (!mask)
		return false;
	uBYTE* data = image->GetData();
	const uBYTE* maskData = mask->GetData();
	for (sLONG y = 0; y < image->GetHeight(); ++y) {
		auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(image->GetStride()));
		const auto* maskRow = y < mask->GetHeight() ? reinterpret_cast<const uint32_t*>(maskData + size_t(y) * size_t(mask->GetStride())) : nullptr;
		for (sLONG x = 0; x < image->GetWidth(); ++x) {
			const uint32_t bit = maskRow && x < mask->GetWidth() ? maskRow[x] : kPictWhite;
			const uint32_t light = ((bit >> 16) & 0xFF) + ((bit >> 8) & 0xFF) + (bit & 0xFF);
			// Opaque or fully transparent: premultiplied is the colour or nothing.
			if (light >= 3 * 128)
				row[x] = 0;
		}
	}
	image->MarkDirty();
	VPicture picture;
	if (picture.SetImage(*image, VPictureCodec::GetPNGCodec()) != VE_OK || picture.IsEmpty())
		return false;
	outPicture = picture;
	return true;
}

bool NewPictureFromPictAndMask(Handle inPict, Handle inMask, VPicture& outPicture)
{
	if (!inPict || !*inPict || !inMask || !*inMask)
		return false;
	return MakePictureFromPictAndMask(reinterpret_cast<const uBYTE*>(*inPict), size_t(GetHandleSize(inPict)), reinterpret_cast<const uBYTE*>(*inMask), size_t(GetHandleSize(inMask)), outPicture);
}

bool CombinePictAndMask(const std::vector<uBYTE>& inPict, const std::vector<uBYTE>& inMask, VPicture& outPicture)
{
	if (inPict.empty() || inMask.empty())
		return false;
	return MakePictureFromPictAndMask(inPict.data(), inPict.size(), inMask.data(), inMask.size(), outPicture);
}
