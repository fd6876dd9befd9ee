/*
 * Reads the data of QuickTime image opcodes and draws it, by two routes. DrawQuickTimeImage and
 * ExtractPictCompressedImage work on data in memory: ReadQuickTimeImage checks the sizes and finds
 * the image, and a codec or the raw reader takes its bytes. DrawQuickTimeImageOpcode instead pulls
 * the data through a read procedure, wraps it in a picture of its own and plays that picture into
 * an image, with the callback turned off so that the opcode is not sent round again. The only
 * state kept between calls is the flag that says whether the callback is installed.
 */
#include "platform/emulation/QuickTimeImageOpcode.h"

#include "platform/emulation/MacMemory.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

// The fixed part of the opcode's data: version, matrix, matte size and rectangle, mode, source
// rectangle, accuracy, mask size.
constexpr size_t kFixedPart = 68;
// The image description, up to and with its data size; the width and height within it.
constexpr size_t kDescriptionHead = 48;
// Offsets from the description's start; the height is the word after the width. The depth lies
// past the 48-byte head, so it is read only from a description long enough to hold it.
constexpr size_t kDescriptionWidth = 32;
constexpr size_t kDescriptionDataSize = 44;
constexpr size_t kDescriptionDepth = 82;

uint32_t BigLong(const uBYTE* inData) { return (uint32_t(inData[0]) << 24) | (uint32_t(inData[1]) << 16) | (uint32_t(inData[2]) << 8) | inData[3]; }
uint16_t BigWord(const uBYTE* inData) { return uint16_t((inData[0] << 8) | inData[1]); }

// The opcode's image: its description's codec type, width, height and depth, and its bytes.
struct QuickTimeImage {
	std::string fCodec;
	int32_t fWidth = 0, fHeight = 0, fDepth = 0;
	// Points into the caller's data, not a copy, so it must not outlive that buffer.
	const uBYTE* fData = nullptr;
	size_t fSize = 0;
	VRect fPlace; // the source rectangle through the matrix
};

// Fills outImage from the opcode's data after checking that the matte, the mask and the
// description fit. On false its fields must not be used.
bool ReadQuickTimeImage(const uBYTE* inData, size_t inSize, QuickTimeImage& outImage)
{
	if (!inData || inSize < kFixedPart)
		return false;
	const uint32_t matte = BigLong(inData + 38);
	const uint32_t mask = BigLong(inData + 64);
	// Compared by subtraction, so that huge sizes cannot wrap a sum. With 400 bytes, a matte of
	// 100 and a mask of 50, the description starts at 68 + 150 = 218.
	if (matte > inSize - kFixedPart || mask > inSize - kFixedPart - matte)
		return false;
	const size_t description = kFixedPart + matte + mask;
	if (inSize - description < kDescriptionHead)
		return false;
	const uBYTE* head = inData + description;
	const uint32_t headSize = BigLong(head);
	if (headSize < kDescriptionHead || headSize > inSize - description)
		return false;
	outImage.fCodec.assign(reinterpret_cast<const char*>(head + 4), 4);
	outImage.fWidth = BigWord(head + kDescriptionWidth);
	outImage.fHeight = BigWord(head + kDescriptionWidth + 2);
	// A description shorter than 84 bytes has no depth and gives 0, which DecodeRawImage refuses.
	outImage.fDepth = headSize >= kDescriptionDepth + 2 ? BigWord(head + kDescriptionDepth) : 0;
	const size_t start = description + headSize;
	size_t length = BigLong(head + kDescriptionDataSize);
	// A data size of 0, or one larger than what is left, means everything up to the opcode's end.
	if (length == 0 || length > inSize - start)
		length = inSize - start;
	outImage.fData = inData + start;
	outImage.fSize = length;
	// The matrix's scale and translation (16.16 fixed), applied to the source rectangle.
	const auto fixed = [&](size_t inIndex) { return double(int32_t(BigLong(inData + 2 + 4 * inIndex))) / 65536; };
	const auto word = [&](size_t inAt) { return double(int16_t(BigWord(inData + inAt))); };
	const double top = word(52), left = word(54), bottom = word(56), right = word(58);
	// Uses the matrix's scale and translation only. The source is stored top, left, bottom, right,
	// while the place is left, top, right, bottom. A source from 0 to 200 across, with scale 0.5
	// and translation 10, goes from 10 to 110.
	outImage.fPlace = { fixed(6) + left * fixed(0), fixed(7) + top * fixed(4), fixed(6) + right * fixed(0), fixed(7) + bottom * fixed(4) };
	return true;
}

// The codec of the image's type whose signature its bytes carry; null for another one.
const VPictureCodec* QuickTimeCodec(const QuickTimeImage& inImage)
{
	const VPictureCodec* codec = nullptr;
	if (inImage.fCodec == "jpeg")
		codec = &VPictureCodec::GetJPEGCodec();
	else if (inImage.fCodec == "png ")
		codec = &VPictureCodec::GetPNGCodec();
	// The type in the description is not enough: the bytes must pass the codec's own check as
	// well. Raw images have no codec here and get null.
	return codec && codec->ValidateData(inImage.fData, inImage.fSize) ? codec : nullptr;
}

// A 32-bit raw image: rows of its width's pixels, the first byte of each unused.
VRefPtr<VImage> DecodeRawImage(const QuickTimeImage& inImage)
{
	const PictRect bounds { 0, 0, inImage.fHeight, inImage.fWidth };
	// The bounds are tested before the division by the width. Dividing the size avoids an
	// overflowing product: 10 by 3 pixels need 120 bytes, and 119 / 4 / 10 gives 2 rows, which is
	// refused.
	if (inImage.fDepth != 32 || !bounds.IsUsable() || inImage.fSize / 4 / size_t(inImage.fWidth) < size_t(inImage.fHeight))
		return nullptr;
	VRefPtr<VImage> image = VImage::Create(inImage.fWidth, inImage.fHeight);
	if (!image)
		return nullptr;
	for (int32_t y = 0; y < inImage.fHeight; ++y) {
		auto* row = reinterpret_cast<uint32_t*>(image->GetData() + size_t(y) * size_t(image->GetStride()));
		const uBYTE* from = inImage.fData + size_t(y) * size_t(inImage.fWidth) * 4;
		// The unused first byte is skipped and the alpha set to 255, so a raw image is opaque.
		for (int32_t x = 0; x < inImage.fWidth; ++x, from += 4)
			row[x] = 0xFF000000u | (uint32_t(from[1]) << 16) | (uint32_t(from[2]) << 8) | from[3];
	}
	image->MarkDirty();
	return image;
}

} // namespace

bool DrawQuickTimeImage(VGraphicContext& ioContext, const uBYTE* inData, size_t inSize, uint16_t inOpcode)
{
	QuickTimeImage image;
	if ((inOpcode != 0x8200 && inOpcode != 0x8201) || !ReadQuickTimeImage(inData, inSize, image) || image.fPlace.IsEmpty())
		return false;
	VRefPtr<VImage> decoded;
	// Raw data is handled first, since QuickTimeCodec knows only the JPEG and PNG types.
	if (image.fCodec == "raw ") {
		decoded = DecodeRawImage(image);
	} else if (const VPictureCodec* codec = QuickTimeCodec(image)) {
		StErrorContextInstaller errors(false);
		if (codec->Decode(image.fData, image.fSize, decoded) != VE_OK)
			decoded = nullptr;
	}
	if (!decoded)
		return false;
	ioContext.DrawImage(*decoded, image.fPlace);
	return true;
}

// Walks the opcodes from the start, stepping over each one's data, until the first 0x8200. That
// one decides: if its image cannot be used, the answer is false and no later opcode is tried.
bool ExtractPictCompressedImage(const uBYTE* inData, size_t inSize, std::vector<uBYTE>& outImage, std::string& outCodec)
{
	outImage.clear();
	outCodec.clear();
	VRect frame;
	int version = 0;
	if (!GetPictureFrame(inData, inSize, frame, &version) || version != 2)
		return false;
	PictReader reader(inData, inSize);
	// The size word (2), the frame (8) and the version opcode with its operand (4). The header
	// opcode that follows is stepped over like the others.
	reader.Skip(14);
	for (;;) {
		reader.AlignToWord();
		const uint16_t opcode = reader.Word();
		if (reader.Failed() || opcode == 0xFF)
			return false;
		// Without a known length the next opcode cannot be found, so the search ends. From here on
		// the reader must stand at the opcode's data, which Here and Skip rely on.
		const int32_t length = PictOpcodeDataLength(reader, opcode);
		if (length < 0)
			return false;
		if (opcode == 0x8200) {
			QuickTimeImage image;
			if (!reader.Has(size_t(length)) || !ReadQuickTimeImage(reader.Here(), size_t(length), image))
				return false;
			const VPictureCodec* codec = QuickTimeCodec(image);
			if (!codec)
				return false;
			// The codec's own name goes out, not the four-character type of the description.
			outCodec = std::string(codec->GetName());
			outImage.assign(image.fData, image.fData + image.fSize);
			return true;
		}
		reader.Skip(size_t(length));
	}
}

namespace {

// The one-opcode picture's layout.
constexpr size_t kOpcodePictureHead = 60; // up to the opcode's data
// The 60 bytes before the opcode's data and the two words written after it.
constexpr size_t kOpcodePictureExtra = 64;
// The opcode's data starts with a version word, so its matrix lies 2 bytes past the 60-byte head.
constexpr size_t kMatrixAt = 62;
constexpr size_t kMatrixSize = 36;
constexpr size_t kDropPiece = 128;
constexpr size_t kReadPiece = 32767;

// Big-endian. Negative coordinates arrive here as two's complement, so -1 is stored as FF FF.
void PutWord(uBYTE* ioAt, uint16_t inValue) { ioAt[0] = uBYTE(inValue >> 8), ioAt[1] = uBYTE(inValue); }
void PutLong(uBYTE* ioAt, uint32_t inValue) { PutWord(ioAt, uint16_t(inValue >> 16)), PutWord(ioAt + 2, uint16_t(inValue)); }
void PutRect(uBYTE* ioAt, const PictRect& inRect)
{
	PutWord(ioAt, uint16_t(inRect.fTop)), PutWord(ioAt + 2, uint16_t(inRect.fLeft));
	PutWord(ioAt + 4, uint16_t(inRect.fBottom)), PutWord(ioAt + 6, uint16_t(inRect.fRight));
}

// QuickTime's matrix: rows (a b u) (c d v) (tx ty w), a to ty 16.16 fixed, u, v, w 2.30; a
// point (x, y) goes to ((a x + c y + tx) / W, (b x + d y + ty) / W), W = u x + v y + w.
struct QuickTimeMatrix {
	// Indexed by row, then column: m[2][0] and m[2][1] are the translation, and column 2 holds u,
	// v and w.
	double m[3][3];

	static QuickTimeMatrix Read(const uBYTE* inAt)
	{
		QuickTimeMatrix matrix;
		// The third column has its own scale: 0x40000000 there is 1.0, while 0x00018000 in the
		// other two is 1.5.
		for (int i = 0; i < 9; ++i)
			matrix.m[i / 3][i % 3] = double(int32_t(BigLong(inAt + 4 * i))) / (i % 3 == 2 ? 1073741824.0 : 65536.0);
		return matrix;
	}
	void Write(uBYTE* ioAt) const
	{
		for (int i = 0; i < 9; ++i) {
			// Rounded and then clamped, because converting an out-of-range double to int32_t is
			// undefined. A translation of 40000 would be 2621440000 and is held at 2147483647,
			// just under 32768.
			const double scaled = std::round(m[i / 3][i % 3] * (i % 3 == 2 ? 1073741824.0 : 65536.0));
			PutLong(ioAt + 4 * i, uint32_t(int32_t(std::clamp(scaled, -2147483648.0, 2147483647.0))));
		}
	}
	static bool IsIdentity(const uBYTE* inAt)
	{
		static constexpr uint32_t kIdentity[9] = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
		for (int i = 0; i < 9; ++i)
			if (BigLong(inAt + 4 * i) != kIdentity[i])
				return false;
		return true;
	}
	// The bounds of the rectangle's corners through the matrix; false where a corner has no image.
	bool TransformRect(const PictRect& inRect, double outBounds[4]) const
	{
		// All four corners are taken, since a rotation or skew can make any of them the outermost.
		const double xs[2] = { double(inRect.fLeft), double(inRect.fRight) }, ys[2] = { double(inRect.fTop), double(inRect.fBottom) };
		outBounds[0] = outBounds[1] = HUGE_VAL, outBounds[2] = outBounds[3] = -HUGE_VAL;
		for (double x : xs) {
			for (double y : ys) {
				const double w = m[0][2] * x + m[1][2] * y + m[2][2];
				if (std::fabs(w) < 1e-12)
					return false;
				const double tx = (m[0][0] * x + m[1][0] * y + m[2][0]) / w, ty = (m[0][1] * x + m[1][1] * y + m[2][1]) / w;
				outBounds[0] = std::min(outBounds[0], tx), outBounds[1] = std::min(outBounds[1], ty);
				outBounds[2] = std::max(outBounds[2], tx), outBounds[3] = std::max(outBounds[3], ty);
			}
		}
		return true;
	}
	// Followed by the map of the rectangle (left, top, right, bottom) onto the other.
	void MapRect(const double inFrom[4], const PictRect& inTo)
	{
		const double fromWidth = inFrom[2] - inFrom[0], fromHeight = inFrom[3] - inFrom[1];
		if (fromWidth <= 0 || fromHeight <= 0)
			return;
		const double sx = inTo.Width() / fromWidth, sy = inTo.Height() / fromHeight;
		const double dx = inTo.fLeft - inFrom[0] * sx, dy = inTo.fTop - inFrom[1] * sy;
		for (auto& row : m) {
			// The shift is multiplied by the row's third term so that it survives the division by
			// W; that column itself does not change.
			const double x = row[0], y = row[1], w = row[2];
			row[0] = x * sx + w * dx;
			row[1] = y * sy + w * dy;
		}
	}
};

std::atomic<bool> sOpcodeCallbackInstalled { false };

} // namespace

// Builds a complete picture around one opcode. inRead must stand at the opcode's four-byte length.
// The caller owns the returned handle and disposes of it; null means that no picture was made.
char** MakeQuickTimeOpcodePicture(const PictReadProc& inRead, const PictRect& inSourceRect, const PictHeaderRecord& inHeader, const VRect& inDestination, int16_t inOpcode)
{
	uBYTE lengthBytes[4] = {};
	if (!inRead(lengthBytes, sizeof(lengthBytes)))
		return nullptr;
	const uint32_t length = BigLong(lengthBytes);
	// The data must hold at least the version and the matrix, 38 bytes, and the total with the 64
	// extra bytes must stay within a signed 32-bit size.
	const bool fits = length >= 2 + kMatrixSize && length <= uint32_t(INT32_MAX) - kOpcodePictureExtra;
	Handle handle = fits ? NewHandle(Size(size_t(length) + kOpcodePictureExtra)) : nullptr;
	if (!handle) {
		// Dropped, so that the player stays in step.
		uBYTE piece[kDropPiece];
		// A length of 300 is read away as 128, 128 and 44 bytes; a failed read ends the loop.
		for (uint32_t left = length; left > 0;) {
			const uint32_t count = std::min<uint32_t>(left, kDropPiece);
			if (!inRead(piece, count))
				break;
			left -= count;
		}
		return nullptr;
	}
	uBYTE* pict = reinterpret_cast<uBYTE*>(*handle);
	// The frame has the destination's size at the origin, while the header and the clip carry the
	// source rectangle. Playing the picture therefore scales the source to the destination.
	const PictRect frame { 0, 0, int32_t(std::lround(inDestination.GetHeight())), int32_t(std::lround(inDestination.GetWidth())) };
	// Only the low 16 bits fit: a total of 100064 is stored as 0x86E0.
	PutWord(pict, uint16_t(length + kOpcodePictureExtra));
	PutRect(pict + 2, frame);
	PutWord(pict + 10, 0x0011), PutWord(pict + 12, 0x02FF), PutWord(pict + 14, 0x0C00);
	PutWord(pict + 16, inHeader.fVersion), PutWord(pict + 18, inHeader.fReserved);
	PutLong(pict + 20, inHeader.fHorizontalResolution), PutLong(pict + 24, inHeader.fVerticalResolution);
	PutRect(pict + 28, inSourceRect);
	PutLong(pict + 36, inHeader.fReservedLong);
	PutWord(pict + 40, 0x001E), PutWord(pict + 42, 0x0001), PutWord(pict + 44, 0x000A);
	PutRect(pict + 46, inSourceRect);
	PutWord(pict + 54, uint16_t(inOpcode));
	PutLong(pict + 56, length);
	bool read = inRead(pict + kOpcodePictureHead, 2) && inRead(pict + kMatrixAt, kMatrixSize);
	if (read && !QuickTimeMatrix::IsIdentity(pict + kMatrixAt)) {
		QuickTimeMatrix matrix = QuickTimeMatrix::Read(pict + kMatrixAt);
		double transformed[4];
		if (matrix.TransformRect(inSourceRect, transformed)) {
			// Brings the transformed image back onto the source rectangle, so that the frame alone
			// sets its size. A source from 0 to 100 with scale 2 and translation 50 lands on 50 to
			// 250; mapped back, the scale is 1 and the translation 0.
			matrix.MapRect(transformed, inSourceRect);
			matrix.Write(pict + kMatrixAt);
		}
	}
	// The rest after the matrix, in bounded pieces: a length of 70000 leaves 69962 bytes, read as
	// 32767, 32767 and 4428.
	for (size_t at = kMatrixAt + kMatrixSize, end = kOpcodePictureHead + length; read && at < end;) {
		const size_t count = std::min(end - at, kReadPiece);
		read = inRead(pict + at, count);
		at += count;
	}
	PutWord(pict + kOpcodePictureHead + length, 0x0000);
	PutWord(pict + kOpcodePictureHead + length + 2, 0x00FF);
	return handle;
}

// Plays the picture into an image of its frame's size and draws that image. If playing fails,
// nothing reaches ioContext. The handle stays the caller's.
void DrawQuickTimePictHandle(VGraphicContext& ioContext, char** inPicture, const VRect& inDestination)
{
	if (!inPicture || !*inPicture || inDestination.IsEmpty())
		return;
	const auto* bytes = reinterpret_cast<const uBYTE*>(*inPicture);
	const size_t size = size_t(GetHandleSize(inPicture));
	VRect frame;
	if (!GetPictureFrame(bytes, size, frame))
		return;
	VRefPtr<VImage> image = VImage::Create(sLONG(frame.GetWidth()), sLONG(frame.GetHeight()));
	if (!image)
		return;
	{
		StErrorContextInstaller errors(false);
		VImageGraphicContext context(*image);
		// The last argument turns the callback off. With it on, the opcode inside would go back to
		// the callback that led here.
		if (DrawPicture(bytes, size, context, VRect::FromSize(0, 0, frame.GetWidth(), frame.GetHeight()), false) != VE_OK)
			return;
	}
	image->MarkDirty();
	// A destination that rounds to the image's size is drawn at exactly that size: 99.6 wide with
	// a 100-pixel image becomes 100, so the pixels are not rescaled by a fraction.
	const bool sameSize = std::lround(inDestination.GetWidth()) == image->GetWidth() && std::lround(inDestination.GetHeight()) == image->GetHeight();
	ioContext.DrawImage(*image, sameSize ? VRect::FromSize(inDestination.fLeft, inDestination.fTop, image->GetWidth(), image->GetHeight()) : inDestination);
}

void DrawQuickTimeImageOpcode(VGraphicContext& ioContext, const PictReadProc& inRead, const PictRect* inSourceRect, const PictHeaderRecord* inHeader, const VRect* inDestination, int16_t inOpcode)
{
	const PictHeaderRecord header = inHeader ? *inHeader : PictHeaderRecord();
	// Each missing argument falls back on the one before: the source on the header's rectangle,
	// the destination on the source's size at the origin.
	const PictRect source = inSourceRect ? *inSourceRect : header.fSource;
	const VRect destination = inDestination ? *inDestination : VRect::FromSize(0, 0, source.Width(), source.Height());
	char** picture = MakeQuickTimeOpcodePicture(inRead, source, header, destination, inOpcode);
	if (!picture)
		return;
	DrawQuickTimePictHandle(ioContext, picture, destination);
	// The picture belongs to this function, as drawing it does not take it over.
	DisposeHandle(picture);
}

bool GetQuickTimeImagePlace(const uBYTE* inData, size_t inSize, PictRect& outSource, VRect& outPlace)
{
	// The version, the matrix, the matte's size and rectangle, the mode, then the source.
	constexpr size_t kSourceAt = 52;
	if (!inData || inSize < kSourceAt + 8)
		return false;
	const auto word = [&](size_t inAt) { return int32_t(int16_t(BigWord(inData + inAt))); };
	outSource = { word(kSourceAt), word(kSourceAt + 2), word(kSourceAt + 4), word(kSourceAt + 6) };
	double bounds[4];
	// Unlike ReadQuickTimeImage, this applies the full matrix, so rotation, skew and perspective
	// count in the bounds.
	if (outSource.IsEmpty() || !QuickTimeMatrix::Read(inData + 2).TransformRect(outSource, bounds))
		return false;
	outPlace = { bounds[0], bounds[1], bounds[2], bounds[3] };
	// outPlace is already written when this test fails, so it is meaningful only with true.
	return std::isfinite(bounds[0]) && std::isfinite(bounds[1]) && std::isfinite(bounds[2]) && std::isfinite(bounds[3]) && !outPlace.IsEmpty();
}

// Any positive version turns the callback on; 0, as TerminateQuickTime passes, turns it off.
void InstallQuickTimeOpcodeCallback(int32_t inQuickTimeVersion) { sOpcodeCallbackInstalled.store(inQuickTimeVersion > 0); }

bool IsQuickTimeOpcodeCallbackInstalled() { return sOpcodeCallbackInstalled.load(); }
