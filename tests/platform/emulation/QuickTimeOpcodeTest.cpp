// QuickTime's side of the player's image opcodes: the one-opcode picture written byte for byte
// (its frame, the header copied, the matrix remapped, long data) and read by ImageMagick, the
// opcode's data dropped when no picture can be made, a picture played with the callback
// installed drawing what the player draws alone, the opcodes after it in step, and an extended
// header's source rectangle drawn onto the frame.

#include "platform/emulation/QuickTimeCompression.h"
#include "platform/emulation/QuickTimeImageOpcode.h"

#include "platform/base/VErrorContext.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include "support/PictWriter.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

uint16_t Word(const uBYTE* inAt) { return uint16_t(inAt[0] << 8 | inAt[1]); }
uint32_t Long(const uBYTE* inAt) { return uint32_t(Word(inAt)) << 16 | Word(inAt + 2); }

// Reads through the bytes as the player's read procedure does, counting what it gave.
struct Source {
	std::vector<uBYTE> fBytes;
	size_t fAt = 0;
	PictReadProc Proc()
	{
		return [this](void* outBuffer, size_t inCount) {
			const size_t count = std::min(inCount, fBytes.size() - fAt);
			std::memcpy(outBuffer, fBytes.data() + fAt, count);
			std::memset(static_cast<uBYTE*>(outBuffer) + count, 0, inCount - count);
			fAt += count;
			return count == inCount;
		};
	}
};

// An opcode's data of the length: its first word, the matrix, then bytes counting up; the
// length before it.
Source OpcodeData(uint32_t inLength, const std::vector<uint32_t>& inMatrix)
{
	PictWriter data;
	data.Long(inLength).Word(0x1234);
	for (uint32_t value : inMatrix)
		data.Long(value);
	while (data.fBytes.size() < size_t(inLength) + 4)
		data.Byte(uint8_t(data.fBytes.size()));
	return { data.fBytes };
}

const std::vector<uint32_t> kIdentity = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };

struct HandleHolder {
	char** fHandle;
	~HandleHolder() { DisposeHandle(fHandle); }
	const uBYTE* Bytes() const { return reinterpret_cast<const uBYTE*>(*fHandle); }
	size_t Size() const { return size_t(GetHandleSize(fHandle)); }
};

// Puts QuickTime back as it was.
struct QuickTimeKept {
	bool fWas = IsQuickTimeOpcodeCallbackInstalled();
	~QuickTimeKept()
	{
		TerminateQuickTime();
		if (fWas)
			(void)InitQuickTime();
	}
};

} // namespace

TEST(QuickTimeOpcode, TheOneOpcodePictureIsWrittenByteForByte)
{
	PictHeaderRecord header;
	header.fVersion = 0xFFFE, header.fReserved = 7, header.fHorizontalResolution = 0x00900000, header.fReservedLong = 0xA1B2C3D4;
	const PictRect source { 5, 6, 55, 106 };
	Source data = OpcodeData(100, kIdentity);
	HandleHolder pict { MakeQuickTimeOpcodePicture(data.Proc(), source, header, VRect::FromSize(30, 40, 200, 100), int16_t(0x8200)) };
	ASSERT_TRUE(pict.fHandle);
	const uBYTE* b = pict.Bytes();
	ASSERT_EQ(pict.Size(), 164u);
	EXPECT_EQ(data.fAt, 104u);
	struct Field {
		size_t fAt;
		uint32_t fValue;
		bool fLong;
	};
	const Field fields[] = {
		{ 0, 164, false }, // the size
		{ 2, 0, false }, { 4, 0, false }, { 6, 100, false }, { 8, 200, false }, // the destination's size as frame
		{ 10, 0x0011, false }, { 12, 0x02FF, false }, { 14, 0x0C00, false },
		{ 16, 0xFFFE, false }, { 18, 7, false }, { 20, 0x00900000, true }, { 24, 0x00480000, true },
		{ 28, 5, false }, { 30, 6, false }, { 32, 55, false }, { 34, 106, false }, { 36, 0xA1B2C3D4, true },
		{ 40, 0x001E, false }, { 42, 0x0001, false }, { 44, 0x000A, false },
		{ 46, 5, false }, { 48, 6, false }, { 50, 55, false }, { 52, 106, false },
		{ 54, 0x8200, false }, { 56, 100, true }, { 60, 0x1234, false },
		{ 160, 0x0000, false }, { 162, 0x00FF, false },
	};
	for (const Field& field : fields)
		EXPECT_EQ(field.fLong ? Long(b + field.fAt) : Word(b + field.fAt), field.fValue) << "at " << field.fAt;
	// The identity matrix and the rest of the data as read.
	EXPECT_TRUE(std::equal(b + 60, b + 160, data.fBytes.begin() + 4));
	// ImageMagick reads one of 72 dpi as a picture of the destination's size (after a file's
	// header).
	Source again = OpcodeData(100, kIdentity);
	HandleHolder plain { MakeQuickTimeOpcodePicture(again.Proc(), { 0, 0, 100, 200 }, PictHeaderRecord(), VRect::FromSize(0, 0, 200, 100), int16_t(0x8200)) };
	ASSERT_TRUE(plain.fHandle);
	qztest::TempFolder folder("qz-quicktime-opcode");
	{
		std::ofstream file(folder.Path("one.pict"), std::ios::binary);
		file.write(std::string(512, '\0').data(), 512);
		file.write(reinterpret_cast<const char*>(plain.Bytes()), std::streamsize(plain.Size()));
	}
	EXPECT_EQ(qztest::RunCommand("identify -format '%m %w %h' " + qztest::Quote(folder.Path("one.pict")) + " 2>/dev/null").fOutput, "PICT 200 100");

	// Longer than a size word holds: its low 16 bits, the data whole.
	Source longData = OpcodeData(70000, kIdentity);
	HandleHolder longPict { MakeQuickTimeOpcodePicture(longData.Proc(), source, header, VRect::FromSize(0, 0, 10, 10), int16_t(0x8201)) };
	ASSERT_TRUE(longPict.fHandle);
	ASSERT_EQ(longPict.Size(), 70064u);
	EXPECT_EQ(Word(longPict.Bytes()), uint16_t(70064));
	EXPECT_EQ(Word(longPict.Bytes() + 54), 0x8201);
	EXPECT_TRUE(std::equal(longPict.Bytes() + 60, longPict.Bytes() + 70060, longData.fBytes.begin() + 4));
	EXPECT_EQ(Word(longPict.Bytes() + 70062), 0x00FF);

	// Data too short to hold a matrix makes no picture and is read all the same.
	Source shortData = OpcodeData(10, {});
	EXPECT_FALSE(MakeQuickTimeOpcodePicture(shortData.Proc(), source, header, VRect::FromSize(0, 0, 10, 10), int16_t(0x8200)));
	EXPECT_EQ(shortData.fAt, 14u);
}

// A matrix that is not the identity is remapped so that the source rectangle it transforms
// falls back on the source rectangle: a scale with a translation becomes the identity; a
// quarter turn keeps its turn, stretched onto the rectangle.
TEST(QuickTimeOpcode, AMatrixIsRemappedOntoTheSourceRectangle)
{
	struct Case {
		const char* fWhat;
		std::vector<uint32_t> fMatrix;
		PictRect fSource;
		std::vector<uint32_t> fStored;
	};
	const Case cases[] = {
		{ "twice as large, moved", { 0x20000, 0, 0, 0, 0x20000, 0, 10 << 16, 10 << 16, 0x40000000 }, { 0, 0, 100, 200 }, kIdentity },
		{ "a quarter turn", { 0, 0x10000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000 }, { 0, 0, 10, 20 }, { 0, 0x8000, 0, 0xFFFE0000, 0, 0, 20 << 16, 0, 0x40000000 } },
		{ "the identity", kIdentity, { 3, 4, 10, 20 }, kIdentity },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		Source data = OpcodeData(100, c.fMatrix);
		HandleHolder pict { MakeQuickTimeOpcodePicture(data.Proc(), c.fSource, PictHeaderRecord(), VRect::FromSize(0, 0, 20, 10), int16_t(0x8200)) };
		ASSERT_TRUE(pict.fHandle);
		std::vector<uint32_t> stored;
		for (int i = 0; i < 9; ++i)
			stored.push_back(Long(pict.Bytes() + 62 + 4 * i));
		EXPECT_EQ(stored, c.fStored);
		EXPECT_TRUE(std::equal(pict.Bytes() + 98, pict.Bytes() + 160, data.fBytes.begin() + 42));
	}
}

namespace {

// A version 2 picture of width 5 and height 4 holding a 2 by 2 PNG image through opcode 0x8200,
// its matrix doubling it one pixel from the left, then a blue pixel at the top left.
std::vector<uBYTE> PictureWithAnImage()
{
	std::vector<uBYTE> png;
	EXPECT_EQ(VPictureCodec::GetPNGCodec().Encode(*VImage::CreateFilled(2, 2, VColor::FromRGB(0xFF0000)), png), VE_OK);
	PictWriter data;
	data.Word(0);
	for (uint32_t value : { 0x20000u, 0u, 0u, 0u, 0x20000u, 0u, 1u << 16, 0u, 0x40000000u })
		data.Long(value);
	data.Long(0).Rect(0, 0, 0, 0).Word(0).Rect(0, 0, 2, 2).Long(0).Long(0);
	data.Long(86).Text("png ").Long(0).Word(0).Word(0).Word(0).Word(0).Long(0).Long(0).Long(0).Word(2).Word(2).Long(0x00480000).Long(0x00480000).Long(uint32_t(png.size())).Word(1);
	for (int n = 0; n < 32; ++n)
		data.Byte(0);
	data.Word(24).Word(0xFFFF);
	data.fBytes.insert(data.fBytes.end(), png.begin(), png.end());
	PictWriter pict;
	pict.Header(5, 4, 2);
	pict.Op(2, 0x8200).Long(uint32_t(data.fBytes.size()));
	pict.fBytes.insert(pict.fBytes.end(), data.fBytes.begin(), data.fBytes.end());
	pict.Op(2, 0x1A).Word(0).Word(0).Word(0xFFFF);
	pict.Op(2, 0x31).Rect(0, 0, 1, 1);
	pict.Op(2, 0x00FF);
	return pict.fBytes;
}

std::vector<uint32_t> Pixels(const VImage& inImage)
{
	std::vector<uint32_t> pixels;
	for (sLONG y = 0; y < inImage.GetHeight(); ++y)
		for (sLONG x = 0; x < inImage.GetWidth(); ++x)
			pixels.push_back(reinterpret_cast<const uint32_t*>(inImage.GetData() + y * inImage.GetStride())[x]);
	return pixels;
}

} // namespace

// With QuickTime started the player hands the opcode to QuickTime's callback, which renders
// the image at its place (4 by 4 here, where the player alone draws the 2 by 2 image scaled);
// the picture draws alike both ways, at its size and twice it, the opcode after the image
// played; stopped, the player draws alone again.
TEST(QuickTimeOpcode, PicturesDrawAlikeThroughTheCallback)
{
	QuickTimeKept kept;
	const std::vector<uBYTE> pict = PictureWithAnImage();
	auto draw = [&](double inScale) {
		VRefPtr<VImage> image = VImage::CreateFilled(sLONG(5 * inScale), sLONG(4 * inScale), kWhiteColor);
		{
			VImageGraphicContext context(*image);
			EXPECT_EQ(DrawPicture(pict.data(), pict.size(), context, VRect::FromSize(0, 0, 5 * inScale, 4 * inScale)), VE_OK);
		}
		return Pixels(*image);
	};
	auto drawnImage = [&] {
		VRecordingGraphicContext recording;
		EXPECT_EQ(DrawPicture(pict.data(), pict.size(), recording, VRect::FromSize(0, 0, 5, 4)), VE_OK);
		for (const VDrawCall& call : recording.GetCalls())
			if (call.fOperation == "DrawImage")
				return call.fArguments;
		return std::vector<double>();
	};
	TerminateQuickTime();
	EXPECT_EQ(GetQuickTimeVersion(), -1);
	EXPECT_FALSE(IsQuickTimeOpcodeCallbackInstalled());
	const std::vector<uint32_t> alone = draw(1), aloneTwice = draw(2);
	constexpr uint32_t W = 0xFFFFFFFF, R = 0xFFFF0000, B = 0xFF0000FF;
	EXPECT_EQ(alone, (std::vector<uint32_t> { B, R, R, R, R, W, R, R, R, R, W, R, R, R, R, W, R, R, R, R }));
	EXPECT_EQ(drawnImage(), (std::vector<double> { 1, 0, 5, 4, 2, 2 }));

	ASSERT_TRUE(InitQuickTime());
	EXPECT_GT(GetQuickTimeVersion(), 0);
	EXPECT_TRUE(IsQuickTimeOpcodeCallbackInstalled());
	EXPECT_EQ(drawnImage(), (std::vector<double> { 1, 0, 5, 4, 4, 4 }));
	EXPECT_EQ(draw(1), alone);
	EXPECT_EQ(draw(2), aloneTwice);

	// A length past the picture is damaged data either way.
	std::vector<uBYTE> cut(pict.begin(), pict.begin() + 60);
	StErrorContextInstaller errors(false);
	VRefPtr<VImage> image = VImage::CreateFilled(3, 2, kWhiteColor);
	VImageGraphicContext context(*image);
	EXPECT_EQ(DrawPicture(cut.data(), cut.size(), context, VRect::FromSize(0, 0, 3, 2)), VE_PICTURE_BAD_DATA);
	TerminateQuickTime();
	EXPECT_EQ(drawnImage(), (std::vector<double> { 1, 0, 5, 4, 2, 2 }));
}

// An extended header whose source rectangle is at twice the frame's resolution: the opcodes'
// coordinates are the source rectangle's, drawn onto the frame.
TEST(QuickTimeOpcode, AnExtendedHeadersSourceRectangleMapsOntoTheFrame)
{
	PictWriter pict;
	pict.Word(0).Rect(0, 0, 2, 4).Word(0x0011).Word(0x02FF).Word(0x0C00).Word(0xFFFE).Word(0).Long(0x00900000).Long(0x00900000).Rect(0, 0, 4, 8).Long(0);
	pict.Op(2, 0x1A).Word(0xFFFF).Word(0).Word(0);
	pict.Op(2, 0x31).Rect(0, 0, 2, 4);
	pict.Op(2, 0x00FF);
	VRefPtr<VImage> image = RenderPicture(pict.fBytes.data(), pict.fBytes.size());
	ASSERT_TRUE(image);
	ASSERT_EQ(image->GetWidth(), 4);
	EXPECT_EQ(Pixels(*image), (std::vector<uint32_t> { 0xFFFF0000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF }));
}
