#include "platform/emulation/PictOpcodes.h"

#include "platform/paint/VRegion.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr uint32_t kPictWhite = 0xFFFFFFFFu;
constexpr uint32_t kPictBlack = 0xFF000000u;
// A region's lines toggle spans on and off; past this many span rectangles a region is refused
// (a small region could otherwise cost the square of its size).
constexpr size_t kMaxRegionSpans = size_t(1) << 20;

// The packed rows of a copy or a pixel pattern, skipped: each a byte count (a word when rows are
// wider than 250 bytes) and that many bytes.
void SkipPackedRows(PictReader& ioReader, size_t inRows, size_t inRowBytes)
{
	for (size_t row = 0; row < inRows && !ioReader.Failed(); ++row)
		ioReader.Skip(inRowBytes > 250 ? ioReader.Word() : ioReader.Byte());
}

void ReadPackedPictRow(PictReader& ioReader, size_t inCountBytesOf, size_t inRowBytes, size_t inUnit, std::vector<uBYTE>& outRow);
bool ReadPlaneRows(PictReader& ioReader, size_t inRows, size_t inRowBytes, size_t inPlaneBytes, uint32_t* outPixels, size_t inWidth, size_t inComponents);

// The pad byte that brings the walk back to a word, as a length; -1 after a failed read.
int32_t PadLength(const PictReader& inReader)
{
	if (inReader.Failed())
		return -1;
	return (inReader.Position() & 1) ? 1 : 0;
}

int32_t PixelPatternLength(PictReader& ioReader)
{
	if (ioReader.Word() == 2)
		return ioReader.Failed() ? -1 : 14;
	ioReader.Skip(8 + 4);
	const size_t rowBytes = ioReader.Word() & 0x7FFF;
	const PictRect bounds = ReadPictRect(ioReader);
	ioReader.Skip(2 * 2 + 3 * 4 + 4 * 2 + 3 * 4 + 6);
	ioReader.Skip((size_t(ioReader.Word()) + 1) * 8);
	if (ioReader.Failed() || bounds.Height() < 0)
		return -1;
	const size_t rows = size_t(bounds.Height());
	if (rowBytes < 8)
		return rows * rowBytes <= ioReader.Remaining() ? int32_t(rows * rowBytes) : -1;
	SkipPackedRows(ioReader, rows, rowBytes);
	return ioReader.Failed() ? -1 : 0;
}

int32_t PackBitsRectLength(PictReader& ioReader)
{
	const size_t rowBytes = ioReader.Word() & 0x7FFF;
	const PictRect bounds = ReadPictRect(ioReader);
	ioReader.Skip(18 + 2 + 22);
	ioReader.Skip((size_t(ioReader.Word()) + 1) * 8 + 18);
	if (ioReader.Failed() || bounds.Height() < 0)
		return -1;
	const size_t rows = size_t(bounds.Height());
	if (rowBytes < 8)
		ioReader.Skip(rows * rowBytes);
	else
		SkipPackedRows(ioReader, rows, rowBytes);
	return PadLength(ioReader);
}

int32_t DirectBitsRectLength(PictReader& ioReader)
{
	ioReader.Skip(4);
	const size_t rowBytes = ioReader.Word() & 0x7FFF;
	const PictRect bounds = ReadPictRect(ioReader);
	ioReader.Skip(2);
	const uint16_t packType = ioReader.Word();
	ioReader.Skip(4 + 8 + 2);
	const uint16_t depth = ioReader.Word();
	const uint16_t components = ioReader.Word();
	ioReader.Skip(50 - 18);
	if (ioReader.Failed() || bounds.Height() < 0 || bounds.Width() < 0)
		return -1;
	const size_t rows = size_t(bounds.Height());
	if (packType == 1)
		ioReader.Skip(rows * rowBytes);
	else if (packType == 4 && depth == 32 && (components == 3 || components == 4) && rowBytes >= 8) {
		if (!ReadPlaneRows(ioReader, rows, rowBytes, size_t(bounds.Width()) * components, nullptr, size_t(bounds.Width()), components))
			return -1;
	} else if (packType == 4)
		SkipPackedRows(ioReader, rows, rowBytes);
	else
		return -1;
	return PadLength(ioReader);
}

int32_t TextLength(PictReader& ioReader, uint16_t inOpcode)
{
	ioReader.Skip(inOpcode == 0x28 || inOpcode == 0x2C ? 4 : inOpcode == 0x2B ? 2 : 1);
	const size_t count = ioReader.Byte();
	if (ioReader.Failed())
		return -1;
	return int32_t(count + ((ioReader.Position() + count) & 1));
}

bool InRange(uint16_t inOpcode, uint16_t inFirst, uint16_t inLast) { return inOpcode >= inFirst && inOpcode <= inLast; }

// The fixed lengths of the table; -1 for an opcode whose length is read or unknown.
int32_t FixedOpcodeLength(uint16_t inOpcode)
{
	switch (inOpcode) {
	case 0x0000: case 0x0017: case 0x0018: case 0x0019: case 0x001C: case 0x001E: case 0x00CF: case 0x0B00: case 0x8000: case 0x80FF:
		return 0;
	case 0x0003: case 0x0004: case 0x0005: case 0x0008: case 0x000D: case 0x0011: case 0x0015: case 0x0016: case 0x0023:
	case 0x00A0: case 0x0100: case 0x01FF: case 0x02FF:
		return 2;
	case 0x0006: case 0x0007: case 0x000B: case 0x000C: case 0x000E: case 0x000F: case 0x0021: case 0x0200:
		return 4;
	case 0x001A: case 0x001B: case 0x001D: case 0x001F: case 0x0022:
		return 6;
	case 0x0002: case 0x0009: case 0x000A: case 0x0010: case 0x0020: case 0x002E:
		return 8;
	case 0x002D:
		return 10;
	case 0x0067:
		return 12;
	case 0x0BFF:
		return 22;
	case 0x0C00: case 0x0C01:
		return 24;
	case 0x7F00: case 0x7FFF:
		return 254;
	default:
		break;
	}
	// The "same shape" opcodes carry nothing, those of rectangles and ovals a rectangle, arcs
	// a rectangle and two angles, round rectangles a rectangle.
	if (InRange(inOpcode, 0x38, 0x3F) || InRange(inOpcode, 0x48, 0x4F) || InRange(inOpcode, 0x58, 0x5F) || InRange(inOpcode, 0x78, 0x7F) || InRange(inOpcode, 0x88, 0x8F))
		return 0;
	if (InRange(inOpcode, 0x68, 0x6F))
		return 4;
	if (InRange(inOpcode, 0x30, 0x37) || InRange(inOpcode, 0x40, 0x47) || InRange(inOpcode, 0x50, 0x57))
		return 8;
	if (InRange(inOpcode, 0x60, 0x64))
		return 12;
	return -1;
}

} // namespace

PictRect ReadPictRect(PictReader& ioReader)
{
	PictRect rect;
	rect.fTop = ioReader.SignedWord();
	rect.fLeft = ioReader.SignedWord();
	rect.fBottom = ioReader.SignedWord();
	rect.fRight = ioReader.SignedWord();
	return rect;
}

int32_t PictOpcodeDataLength(PictReader& ioReader, uint16_t inOpcode)
{
	const int32_t fixed = FixedOpcodeLength(inOpcode);
	if (fixed >= 0)
		return fixed;
	if (inOpcode == 0x0001 || InRange(inOpcode, 0x70, 0x77) || InRange(inOpcode, 0x80, 0x87)) {
		const uint16_t size = ioReader.Word();
		return ioReader.Failed() || size < 2 ? -1 : int32_t(size) - 2;
	}
	if (InRange(inOpcode, 0x24, 0x27) || inOpcode == 0x2F || InRange(inOpcode, 0x92, 0x97) || InRange(inOpcode, 0x9C, 0x9F) || inOpcode == 0xA2 || inOpcode == 0xAF) {
		const uint16_t size = ioReader.Word();
		return ioReader.Failed() ? -1 : int32_t(size);
	}
	if (inOpcode == 0xA1) {
		ioReader.Skip(2);
		const uint16_t size = ioReader.Word();
		return ioReader.Failed() ? -1 : int32_t(size);
	}
	if (inOpcode == 0xD0 || inOpcode == 0xFE || inOpcode == 0x8100 || inOpcode == 0x8200 || inOpcode == 0x8201 || inOpcode == 0xFFFF) {
		const uint32_t size = ioReader.Long();
		return ioReader.Failed() || size > uint32_t(INT32_MAX) ? -1 : int32_t(size);
	}
	if (InRange(inOpcode, 0x28, 0x2C))
		return TextLength(ioReader, inOpcode);
	if (InRange(inOpcode, 0x12, 0x14))
		return PixelPatternLength(ioReader);
	if (inOpcode == 0x98)
		return PackBitsRectLength(ioReader);
	if (inOpcode == 0x9A)
		return DirectBitsRectLength(ioReader);
	return -1;
}

bool ReadPictRegion(PictReader& ioReader, PictRect& outBounds, VRegion& outArea)
{
	outArea.Clear();
	const uint16_t size = ioReader.Word();
	if (size < 10 || !ioReader.Has(size - 2u)) {
		ioReader.Fail();
		return false;
	}
	const size_t end = ioReader.Position() + size - 2;
	outBounds = ReadPictRect(ioReader);
	if (outBounds.IsEmpty()) {
		ioReader.Skip(end - ioReader.Position());
		return true;
	}
	if (!outBounds.IsUsable()) {
		ioReader.Fail();
		return false;
	}
	if (size == 10) {
		outArea.Add(VRect { double(outBounds.fLeft), double(outBounds.fTop), double(outBounds.fRight), double(outBounds.fBottom) });
		return true;
	}
	// Lines of inversion points: from each line's top down, the spans between pairs of the
	// points toggled so far are inside.
	std::vector<int32_t> points;
	int32_t top = 0;
	bool started = false;
	size_t spans = 0;
	while (ioReader.Position() + 2 <= end) {
		const int32_t line = ioReader.SignedWord();
		if (line == 0x7FFF)
			break;
		if ((started && line < top) || (points.size() & 1)) {
			ioReader.Fail();
			return false;
		}
		if (started && line > top) {
			spans += points.size() / 2;
			if (spans > kMaxRegionSpans) {
				ioReader.Fail();
				return false;
			}
			for (size_t n = 0; n + 1 < points.size(); n += 2)
				outArea.Add(VRect { double(points[n]), double(top), double(points[n + 1]), double(line) }.Intersection({ double(outBounds.fLeft), double(outBounds.fTop), double(outBounds.fRight), double(outBounds.fBottom) }));
		}
		top = line;
		started = true;
		for (;;) {
			if (ioReader.Position() + 2 > end) {
				ioReader.Fail();
				return false;
			}
			const int32_t point = ioReader.SignedWord();
			if (point == 0x7FFF)
				break;
			auto at = std::lower_bound(points.begin(), points.end(), point);
			if (at != points.end() && *at == point)
				points.erase(at);
			else
				points.insert(at, point);
		}
	}
	if (ioReader.Position() > end) {
		ioReader.Fail();
		return false;
	}
	ioReader.Skip(end - ioReader.Position());
	return !ioReader.Failed();
}

namespace {

// One row of packed data (its byte count first, a word when rows are wider than 250 bytes),
// unpacked into outRow (inUnit 1: bytes, 2: words). Fails on data that unpacks past the row.
void ReadPackedPictRow(PictReader& ioReader, size_t inCountBytesOf, size_t inRowBytes, size_t inUnit, std::vector<uBYTE>& outRow)
{
	outRow.assign(inRowBytes, 0);
	size_t count = inCountBytesOf > 250 ? ioReader.Word() : ioReader.Byte();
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

// Packed rows of 32-bit pixels, one plane a component (alpha first when there are four). The
// count before each row is a word when rows are wider than 250 bytes, some writers measuring
// the pixel map's row bytes and others the planes a row packs: the rows are read by the first
// rule they all unpack under. The pixels, when asked for, are opaque ARGB.
bool ReadPlaneRows(PictReader& ioReader, size_t inRows, size_t inRowBytes, size_t inPlaneBytes, uint32_t* outPixels, size_t inWidth, size_t inComponents)
{
	const PictReader start = ioReader;
	std::vector<uBYTE> row;
	for (const size_t basis : { inRowBytes, inPlaneBytes }) {
		ioReader = start;
		for (size_t y = 0; y < inRows && !ioReader.Failed(); ++y) {
			ReadPackedPictRow(ioReader, basis, inPlaneBytes, 1, row);
			if (ioReader.Failed() || !outPixels)
				continue;
			uint32_t* out = outPixels + y * inWidth;
			const size_t first = inComponents - 3u;
			for (size_t x = 0; x < inWidth; ++x)
				out[x] = 0xFF000000u | (uint32_t(row[first * inWidth + x]) << 16) | (uint32_t(row[(first + 1) * inWidth + x]) << 8) | row[(first + 2) * inWidth + x];
		}
		if (!ioReader.Failed())
			return true;
		if ((basis > 250) == (inPlaneBytes > 250))
			break; // the other rule counts alike
	}
	return false;
}

void ReadPlainPictRow(PictReader& ioReader, size_t inRowBytes, std::vector<uBYTE>& outRow)
{
	outRow.assign(inRowBytes, 0);
	if (!ioReader.Has(inRowBytes)) {
		ioReader.Fail();
		return;
	}
	std::copy(ioReader.Here(), ioReader.Here() + inRowBytes, outRow.begin());
	ioReader.Skip(inRowBytes);
}

// The rectangles, the mode and, for the region opcodes, the region (which clips nothing more
// here than the destination does).
void ReadPictCopyTail(PictReader& ioReader, bool inRegion, PictCopy& ioCopy)
{
	ioCopy.fSource = ReadPictRect(ioReader);
	ioCopy.fDestination = ReadPictRect(ioReader);
	ioCopy.fMode = ioReader.Word();
	if (inRegion) {
		PictRect bounds;
		VRegion area;
		ReadPictRegion(ioReader, bounds, area);
	}
}

// Rows of the bounds' height must fit what is left of the data: a packed row takes a byte at
// least, a plain one its row bytes.
bool RowsFitData(const PictReader& inReader, size_t inRows, size_t inRowBytes, bool inPacked)
{
	return inRows <= inReader.Remaining() / (inPacked ? 1 : std::max<size_t>(inRowBytes, 1));
}

} // namespace

bool ReadPictIndexedCopy(PictReader& ioReader, bool inPacked, bool inRegion, PictCopy& outCopy)
{
	const uint16_t flags = ioReader.Word();
	const size_t rowBytes = flags & 0x3FFF;
	PictPixels& pixels = outCopy.fPixels;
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
	ReadPictCopyTail(ioReader, inRegion, outCopy);
	if (ioReader.Failed() || !pixels.fBounds.IsUsable())
		return false;
	const size_t width = size_t(pixels.fBounds.Width()), height = size_t(pixels.fBounds.Height());
	const bool packed = inPacked && rowBytes >= 8;
	if (rowBytes * 8 < width * depth || !RowsFitData(ioReader, height, rowBytes, packed))
		return false;
	pixels.fPixels.resize(width * height);
	std::vector<uBYTE> row;
	for (size_t y = 0; y < height; ++y) {
		if (packed)
			ReadPackedPictRow(ioReader, rowBytes, rowBytes, 1, row);
		else
			ReadPlainPictRow(ioReader, rowBytes, row);
		if (ioReader.Failed())
			return false;
		for (size_t x = 0; x < width; ++x) {
			const size_t bit = x * depth;
			pixels.fPixels[y * width + x] = colors[(row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1)];
		}
	}
	return true;
}

bool ReadPictDirectCopy(PictReader& ioReader, bool inRegion, PictCopy& outCopy)
{
	ioReader.Skip(4); // base address
	const size_t rowBytes = ioReader.Word() & 0x3FFF;
	PictPixels& pixels = outCopy.fPixels;
	pixels.fBounds = ReadPictRect(ioReader);
	ioReader.Skip(2);
	const uint16_t packType = ioReader.Word();
	ioReader.Skip(4 + 8 + 2);
	const uint16_t depth = ioReader.Word();
	const uint16_t components = ioReader.Word();
	ioReader.Skip(2 + 12);
	ReadPictCopyTail(ioReader, inRegion, outCopy);
	if (ioReader.Failed() || !pixels.fBounds.IsUsable())
		return false;
	const size_t width = size_t(pixels.fBounds.Width()), height = size_t(pixels.fBounds.Height());
	if ((depth != 16 && depth != 32) || rowBytes < width * (depth / 8))
		return false;
	// Rows packed by component (pack type 4) are packed however narrow, as the length walk
	// reads them and ImageMagick and the picture bridge write them.
	const bool packed = (rowBytes >= 8 || (depth == 32 && packType == 4)) && packType != 1 && !(depth == 32 && packType == 2);
	if (packed && ((depth == 16 && packType != 3) || (depth == 32 && (packType != 4 || (components != 3 && components != 4)))))
		return false;
	if (!RowsFitData(ioReader, height, rowBytes, packed))
		return false;
	pixels.fPixels.resize(width * height);
	if (depth == 32 && packed)
		return ReadPlaneRows(ioReader, height, rowBytes, width * components, pixels.fPixels.data(), width, components);
	std::vector<uBYTE> row;
	for (size_t y = 0; y < height; ++y) {
		uint32_t* out = pixels.fPixels.data() + y * width;
		if (depth == 16) {
			if (packed)
				ReadPackedPictRow(ioReader, rowBytes, rowBytes, 2, row);
			else
				ReadPlainPictRow(ioReader, rowBytes, row);
			for (size_t x = 0; x < width && !ioReader.Failed(); ++x) {
				const uint32_t value = uint32_t((row[2 * x] << 8) | row[2 * x + 1]);
				const uint32_t red = (value >> 10) & 31, green = (value >> 5) & 31, blue = value & 31;
				out[x] = 0xFF000000u | (((red << 3) | (red >> 2)) << 16) | (((green << 3) | (green >> 2)) << 8) | ((blue << 3) | (blue >> 2));
			}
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
	return true;
}

// PackBits, appended: runs of 2 to 128 equal bytes as (257 - n, byte), literals of up to 128 as (n - 1, bytes).
void PackPictRow(const uBYTE* inData, size_t inSize, std::vector<uBYTE>& outPacked)
{
	size_t at = 0;
	while (at < inSize) {
		size_t run = 1;
		while (at + run < inSize && run < 128 && inData[at + run] == inData[at])
			++run;
		if (run >= 2) {
			outPacked.push_back(uBYTE(257 - run));
			outPacked.push_back(inData[at]);
			at += run;
			continue;
		}
		size_t literal = 1;
		while (at + literal < inSize && literal < 128 && !(at + literal + 1 < inSize && inData[at + literal] == inData[at + literal + 1]))
			++literal;
		outPacked.push_back(uBYTE(literal - 1));
		outPacked.insert(outPacked.end(), inData + at, inData + at + literal);
		at += literal;
	}
}
