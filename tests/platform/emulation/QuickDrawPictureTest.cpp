// The picture player: each kind of shape drawn with its pen, pattern, mode and colours where
// QuickDraw draws it, version 1 pictures as their version 2 twins, the opcode lengths of the
// walks, QuickTime images, vector targets kept vector, and damaged data refused.

#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/emulation/VPictureCodec_PICT.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPictureProxyCache.h"
#include "platform/paint/VRegion.h"

#include "support/PictWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace ulmo;

namespace {

// Writes small pictures opcode by opcode, plays them and compares the pixels, as rows of letters,
// with rows written out by hand. Picture wraps opcodes in a header and an end opcode, Played
// renders the bytes, and Rows turns the image into letters; most tests take this path or a part of
// it. Others draw into a recording context to see the calls instead of pixels, pass images through
// the codecs, read fixture files, or damage a good picture and expect no image. Pixels are 32-bit
// words with alpha in the top byte, then red, green and blue.
constexpr uint32_t kW = 0xFFFFFFFF, kK = 0xFF000000, kR = 0xFFFF0000, kB = 0xFF0000FF;

// Reads a big-endian word, as pictures store them: 0x80, 0x28 gives 0x8028. Nothing checks the
// range, so callers first make sure of the size.
uint16_t Word(const std::vector<uBYTE>& inBytes, size_t inAt) { return uint16_t((inBytes[inAt] << 8) | inBytes[inAt + 1]); }

// The stride counts bytes, so the row is found on the byte pointer before the cast to pixels. The
// position is not checked against the image's size.
uint32_t Pixel(const VImage& inImage, int inX, int inY) { return reinterpret_cast<const uint32_t*>(inImage.GetData() + inY * inImage.GetStride())[inX]; }

// The rows of an image as letters: '.' white, '#' black, 'r' red, 'b' blue, '?' others.
std::vector<std::string> Rows(const VImage& inImage)
{
	std::vector<std::string> rows;
	for (int y = 0; y < inImage.GetHeight(); ++y) {
		std::string row;
		for (int x = 0; x < inImage.GetWidth(); ++x) {
			const uint32_t pixel = Pixel(inImage, x, y);
			// The match is exact, so a blended edge pixel shows as '?' and differs from a row that
			// expects '#' or '.'.
			row += pixel == kW ? '.' : pixel == kK ? '#' : pixel == kR ? 'r' : pixel == kB ? 'b' : '?';
		}
		rows.push_back(row);
	}
	return rows;
}

// A picture of the version whose opcodes the function writes, ended.
std::vector<uBYTE> Picture(int inVersion, uint16_t inWidth, uint16_t inHeight, const std::function<void(PictWriter&)>& inOpcodes)
{
	PictWriter pict;
	pict.Header(inWidth, inHeight, inVersion);
	inOpcodes(pict);
	// The end opcode is written here, so the functions passed in leave it out.
	pict.Op(inVersion, 0x00FF);
	return pict.fBytes;
}

std::vector<std::string> Played(const std::vector<uBYTE>& inPict)
{
	StErrorContextInstaller errors(false);
	VRefPtr<VImage> image = RenderPicture(inPict.data(), inPict.size());
	// The text for a refused picture holds letters that Rows does not produce, so it cannot equal
	// a drawing.
	return image ? Rows(*image) : std::vector<std::string> { "no picture" };
}

struct ShapeCase {
	const char* fWhat;
	uint16_t fWidth, fHeight;
	// Takes the version as well, because the opcodes are written differently in versions 1 and 2
	// while the rows expected are the same.
	std::function<void(PictWriter&, int)> fOpcodes;
	std::vector<std::string> fRows;
};

TEST(QuickDrawPicture, ShapesDrawWhereQuickDrawDrawsThem)
{
	// Rect takes top, left, bottom, right, and the last two are exclusive: Rect(1, 1, 3, 4) covers
	// rows 1 and 2 and columns 1 to 3. Points are also vertical first, and the pen size is height,
	// then width. The size word of a polygon counts itself and the bounds, 10 bytes, plus 4 for
	// each point.
	const std::vector<ShapeCase> cases = {
		{ "a painted rectangle in the foreground colour", 6, 4, [](PictWriter& p, int v) { p.Op(v, 0x1A).Word(0xFFFF).Word(0).Word(0); p.Op(v, 0x31).Rect(1, 1, 3, 4); },
			{ "......", ".rrr..", ".rrr..", "......" } },
		{ "a frame of a 2 by 1 pen inside its rectangle", 7, 5, [](PictWriter& p, int v) { p.Op(v, 0x07).Word(1).Word(2); p.Op(v, 0x30).Rect(0, 0, 5, 7); },
			{ "#######", "##...##", "##...##", "##...##", "#######" } },
		{ "the same rectangle erased inside a painted one", 5, 3, [](PictWriter& p, int v) { p.Op(v, 0x31).Rect(0, 0, 3, 5); p.Op(v, 0x32).Rect(1, 1, 2, 4); p.Op(v, 0x3A); },
			{ "#####", "#...#", "#####" } },
		{ "lines hang the pen below and right of their points", 5, 4, [](PictWriter& p, int v) { p.Op(v, 0x20).Rect(0, 0, 0, 3); p.Op(v, 0x21).Word(3).Word(3); p.Op(v, 0x23).Byte(uint8_t(-3)).Byte(0); },
			{ "####.", "...#.", "...#.", "####." } },
		{ "an inverted rectangle over a painted one", 4, 2, [](PictWriter& p, int v) { p.Op(v, 0x31).Rect(0, 0, 2, 2); p.Op(v, 0x33).Rect(0, 1, 1, 3); },
			{ "#.#.", "##.." } },
		{ "the xor pen mode inverts, bic paints the background", 4, 2, [](PictWriter& p, int v) { p.Op(v, 0x31).Rect(0, 0, 2, 4); p.Op(v, 0x08).Word(10); p.Op(v, 0x31).Rect(0, 0, 1, 2); p.Op(v, 0x08).Word(11); p.Op(v, 0x31).Rect(1, 2, 2, 4); },
			{ "..##", "##.." } },
		{ "a fill pattern in copy mode: its bits fore, the others back", 4, 2, [](PictWriter& p, int v) { p.Op(v, 0x0A).Bytes({ 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 }); p.Op(v, 0x34).Rect(0, 0, 2, 4); },
			{ "#.#.", ".#.#" } },
		{ "an or-mode pen pattern keeps what lies under its clear bits", 4, 2, [](PictWriter& p, int v) {
			// Blue goes down first, so that what the pattern leaves alone can be told from white
			// background.
			p.Op(v, 0x1A).Word(0).Word(0).Word(0xFFFF); p.Op(v, 0x31).Rect(0, 0, 2, 4);
			// Row 0 of the pattern is 0xC0, bits 11000000, which blackens columns 0 and 1; row 1
			// is 0x30, bits 00110000, for columns 2 and 3. The clear bits leave the blue.
			p.Op(v, 0x1A).Word(0).Word(0).Word(0); p.Op(v, 0x08).Word(9); p.Op(v, 0x09).Bytes({ 0xC0, 0x30, 0, 0, 0, 0, 0, 0 }); p.Op(v, 0x31).Rect(0, 0, 2, 4); },
			{ "##bb", "bb##" } },
		{ "a painted polygon", 5, 4, [](PictWriter& p, int v) { p.Op(v, 0x71).Word(10 + 4 * 4).Rect(0, 0, 4, 4).Word(0).Word(0).Word(0).Word(4).Word(4).Word(4).Word(4).Word(0); },
			{ "####.", "####.", "####.", "####." } },
		{ "a framed polygon draws its lines, not closed", 4, 4, [](PictWriter& p, int v) { p.Op(v, 0x70).Word(10 + 3 * 4).Rect(0, 0, 3, 3).Word(0).Word(0).Word(0).Word(3).Word(3).Word(3); },
			{ "####", "...#", "...#", "...#" } },
		{ "a painted region of two bands", 4, 3, [](PictWriter& p, int v) {
			// The size is 40: 10 for the size word and bounds, 8, 12 and 8 for the three lines,
			// and 2 for the end mark.
			p.Op(v, 0x81).Word(10 + 8 + 12 + 8 + 2).Rect(0, 0, 3, 4);
			p.Word(0).Word(0).Word(2).Word(0x7FFF); // line 0: 0 to 2 on
			// Each number flips the state carried down from the line above. Columns 0 to 2 were
			// on; flips at 0, 1, 2 and 4 turn column 0 off and leave 1 to 4 on, which is ".###".
			p.Word(1).Word(0).Word(1).Word(2).Word(4).Word(0x7FFF); // line 1: 1 to 4
			p.Word(2).Word(1).Word(4).Word(0x7FFF); // line 2: off
			// The end mark stands where the next line number would be.
			p.Word(0x7FFF); },
			{ "##..", ".###", "...." } },
		{ "a clip region keeps shapes out of the rest", 4, 2, [](PictWriter& p, int v) { p.Op(v, 0x01).Word(10).Rect(0, 1, 2, 3); p.Op(v, 0x31).Rect(0, 0, 2, 4); },
			{ ".##.", ".##." } },
		{ "the origin moves what follows", 4, 2, [](PictWriter& p, int v) { p.Op(v, 0x0C).Word(uint16_t(-2)).Word(0); p.Op(v, 0x31).Rect(0, 0, 1, 1); },
			{ "..#.", "...." } },
		{ "an old colour constant", 2, 1, [](PictWriter& p, int v) { p.Op(v, 0x0E).Long(409); p.Op(v, 0x31).Rect(0, 0, 1, 2); },
			{ "bb" } },
		{ "a painted oval covers its middle, not its corners", 8, 8, [](PictWriter& p, int v) { p.Op(v, 0x51).Rect(0, 0, 8, 8); },
			{ "..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.." } },
		{ "a painted arc from 0 to 90 degrees: the top-right quarter", 8, 8, [](PictWriter& p, int v) { p.Op(v, 0x61).Rect(0, 0, 8, 8).Word(0).Word(90); },
			{ "....##..", "....###.", "....####", "....####", "........", "........", "........", "........" } },
	};
	for (const ShapeCase& shape : cases) {
		for (int version : { 1, 2 }) {
			SCOPED_TRACE(std::string(shape.fWhat) + ", version " + std::to_string(version));
			EXPECT_EQ(Played(Picture(version, shape.fWidth, shape.fHeight, [&](PictWriter& p) { shape.fOpcodes(p, version); })), shape.fRows);
		}
	}
}

TEST(QuickDrawPicture, FramedOvalsRoundRectsAndTextDrawOnlyTheirOutlinesAndGlyphs)
{
	// A framed oval and round rectangle leave their middles and corners white, and a thick pen
	// covers more than a thin one.
	for (uint16_t shape : { 0x40, 0x50 }) {
		SCOPED_TRACE(shape);
		// The oval size of 8 by 8 matters to the round rectangle, opcode 0x40; the framed oval,
		// 0x50, takes its shape from the rectangle alone.
		const auto framed = [&](uint16_t inPen) {
			return Played(Picture(2, 20, 20, [&](PictWriter& p) { p.Op(2, 0x0B).Word(8).Word(8); p.Op(2, 0x07).Word(inPen).Word(inPen); p.Op(2, shape).Rect(0, 0, 20, 20); }));
		};
		const std::vector<std::string> thin = framed(1), thick = framed(3);
		// A refused picture has a single row, and the indexing below would run past it.
		ASSERT_EQ(thin.size(), 20u);
		EXPECT_EQ(thin[10][10], '.');
		EXPECT_EQ(thin[0][0], '.');
		EXPECT_EQ(thin[10][0], '#');
		EXPECT_EQ(thin[10][19], '#');
		EXPECT_EQ(thin[10][2], '.');
		// The pen hangs inside the rectangle: at row 10 a 3-wide pen covers columns 0 to 2, a
		// 1-wide pen column 0 only.
		EXPECT_EQ(thick[10][2], '#');
		EXPECT_EQ(thick[10][10], '.');
	}
	// Text in its font at its location: glyph pixels within the line's box only.
	const std::vector<std::string> text = Played(Picture(2, 60, 20, [](PictWriter& p) {
		// The length of 9 is the font number's word, the count byte and the six letters. The name
		// is bound to 22 here, and the next opcode picks the font by that number.
		p.Op(2, 0x2C).Word(2 + 1 + 6).Word(22).Byte(6).Text("Monaco");
		p.Op(2, 0x03).Word(22);
		p.Op(2, 0x0D).Word(12);
		// The location is vertical 14, horizontal 2, on the baseline, so the box checked below
		// reaches a little under row 14 and starts at column 2.
		p.Op(2, 0x28).Word(14).Word(2).Byte(4).Text("Wave");
	}));
	size_t dark = 0;
	for (size_t y = 0; y < text.size(); ++y)
		for (size_t x = 0; x < text[y].size(); ++x)
			if (text[y][x] != '.') {
				++dark;
				EXPECT_TRUE(y >= 2 && y <= 17 && x >= 2 && x < 45) << x << "," << y;
			}
	// Without this a picture that drew no text at all would pass the loop.
	EXPECT_GT(dark, 20u);
}

TEST(QuickDrawPicture, DrawsIntoItsDestinationScaledAndKeepsVectorTargetsVector)
{
	// A rectangle over columns 0 and 1 of row 0, and a line over columns 2 and 3 of row 1.
	const std::vector<uBYTE> pict = Picture(2, 4, 2, [](PictWriter& p) { p.Op(2, 0x31).Rect(0, 0, 1, 2); p.Op(2, 0x20).Rect(1, 2, 1, 3); });
	// Twice as large at (1, 1) of a white 10 by 6 image: nothing outside the destination.
	VRefPtr<VImage> image = VImage::CreateFilled(10, 6, kWhiteColor);
	{
		// The block ends the context before the image's pixels are compared.
		VImageGraphicContext context(*image);
		ASSERT_EQ(DrawPicture(pict.data(), pict.size(), context, { 1, 1, 9, 5 }), VE_OK);
	}
	const std::vector<std::string> expected = { "..........", ".####.....", ".####.....", ".....####.", ".....####.", ".........." };
	EXPECT_EQ(Rows(*image), expected);

	// Onto a recording: shapes as fills, no image, the destination's transform and clip.
	VRecordingGraphicContext recording;
	ASSERT_EQ(DrawPicture(pict.data(), pict.size(), recording, { 10, 20, 18, 24 }), VE_OK);
	ASSERT_EQ(recording.GetCalls().size(), 2u);
	for (const VDrawCall& call : recording.GetCalls()) {
		// The line arrives as a rectangle too: with a 1 by 1 pen a level line covers exactly one.
		EXPECT_EQ(call.fOperation, "FillRect");
		EXPECT_TRUE(call.fClipped);
	}
	EXPECT_EQ(recording.GetCalls()[0].fArguments, (std::vector<double> { 0, 0, 2, 1 }));
	// The arguments stay in the picture's units and the transform holds the scaling: 4 by 2 goes
	// into 8 by 4, so (2, 1) lands at 10 + 2 * 2 = 14 and 20 + 1 * 2 = 22.
	const VPoint corner = recording.GetCalls()[0].fTransform.TransformPoint({ 2, 1 });
	EXPECT_DOUBLE_EQ(corner.fX, 14);
	EXPECT_DOUBLE_EQ(corner.fY, 22);
}

// An arc whose angle runs past a full turn either way is the whole oval: the same pixels and, on a
// recording, the points of one turn (not one round of points for each turn it claims).
TEST(QuickDrawPicture, ArcsPastAFullTurnAreTheWholeOval)
{
	// The start angle is 0, and a negative extent is written as its 16-bit two's complement.
	auto arc = [](int16_t inExtent) { return Picture(2, 8, 8, [=](PictWriter& p) { p.Op(2, 0x61).Rect(0, 0, 8, 8).Word(0).Word(uint16_t(inExtent)); }); };
	// The number of arguments stands for the length of the outline. Anything but a single call
	// gives 0.
	auto outline = [](const std::vector<uBYTE>& inPict) {
		VRecordingGraphicContext recording;
		EXPECT_EQ(DrawPicture(inPict.data(), inPict.size(), recording, { 0, 0, 8, 8 }), VE_OK);
		return recording.GetCalls().size() == 1 ? recording.GetCalls()[0].fArguments.size() : 0;
	};
	const size_t turn = outline(arc(360));
	// If this were 0, the comparisons below could hold with nothing drawn.
	ASSERT_GT(turn, 0u);
	// Taking the remainder of a turn would be wrong here: 721 would shrink to an arc of 1 degree
	// and 32000 to one of 320.
	for (int16_t extent : { int16_t(32000), int16_t(-32000), int16_t(721) }) {
		SCOPED_TRACE(extent);
		EXPECT_EQ(Played(arc(extent)), Played(arc(360)));
		EXPECT_EQ(outline(arc(extent)), turn);
	}
}

// A version 2 picture holding one QuickTime image opcode over the image file's bytes.
std::vector<uBYTE> QuickTimePict(const std::vector<uBYTE>& inImage, const char* inCodec, uint16_t inWidth, uint16_t inHeight, uint16_t inLeft)
{
	PictWriter data;
	data.Word(0);
	// The entries are 16.16 fixed point, 0x10000 being 1, except the last column, which is 2.30
	// with 0x40000000 as 1. The seventh entry is the shift to the right, so a left of 1 is stored
	// as 0x10000.
	const uint32_t matrix[9] = { 0x10000, 0, 0, 0, 0x10000, 0, uint32_t(inLeft) << 16, 0, 0x40000000 };
	for (uint32_t value : matrix)
		data.Long(value);
	data.Long(0).Rect(0, 0, 0, 0).Word(0).Rect(0, 0, inHeight, inWidth).Long(0).Long(0);
	// The description's 86 bytes count this length itself: 50 on this line, 32 zeros from the loop
	// and 4 after it. That holds only for a codec code of exactly four characters, hence the
	// trailing space in "png ".
	data.Long(86).Text(inCodec).Long(0).Word(0).Word(0).Word(0).Word(0).Long(0).Long(0).Long(0).Word(inWidth).Word(inHeight).Long(0x00480000).Long(0x00480000).Long(uint32_t(inImage.size())).Word(1);
	for (int n = 0; n < 32; ++n)
		data.Byte(0);
	data.Word(24).Word(0xFFFF);
	data.fBytes.insert(data.fBytes.end(), inImage.begin(), inImage.end());
	// The frame is widened by the shift, so that the moved image still fits: 2 pixels at a left of
	// 1 need a width of 3.
	return Picture(2, uint16_t(inWidth + inLeft), inHeight, [&](PictWriter& p) {
		p.Op(2, 0x8200).Long(uint32_t(data.fBytes.size()));
		p.fBytes.insert(p.fBytes.end(), data.fBytes.begin(), data.fBytes.end());
	});
}

TEST(QuickDrawPicture, QuickTimeImagesDrawWhereTheirMatrixPutsThem)
{
	VRefPtr<VImage> source = VImage::CreateFilled(2, 2, VColor::FromRGB(0xFF0000));
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*source, png), VE_OK);
	const std::vector<uBYTE> pict = QuickTimePict(png, "png ", 2, 2, 1);
	// The white first column is the matrix's shift of 1.
	EXPECT_EQ(Played(pict), (std::vector<std::string> { ".rr", ".rr" }));
	std::vector<uBYTE> image;
	std::string codec;
	ASSERT_TRUE(ExtractPictCompressedImage(pict.data(), pict.size(), image, codec));
	// The codec comes back without the padding space it was written with.
	EXPECT_EQ(codec, "png");
	EXPECT_EQ(image, png);
	// Another codec draws nothing and gives no image; the picture stays whole.
	const std::vector<uBYTE> other = QuickTimePict(png, "cvid", 2, 2, 1);
	// The bytes are still a valid PNG, so it is the codec code in the description that decides,
	// not the data.
	EXPECT_EQ(Played(other), (std::vector<std::string> { "...", "..." }));
	EXPECT_FALSE(ExtractPictCompressedImage(other.data(), other.size(), image, codec));
}

std::vector<uBYTE> ReadFixture(const char* inName)
{
	std::ifstream file(std::filesystem::path(QZ_FIXTURES_DIR) / "pictures" / inName, std::ios::binary);
	// A file that cannot be opened gives an empty vector, which the size check in the test below
	// catches.
	return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

TEST(QuickDrawPicture, PicturesImageMagickWroteDrawAsTheirImages)
{
	// Its direct (32 bits, packed by component) and indexed (8 bits with a colour table)
	// copies, each after a file's 512-byte header. At 64 pixels a row it counts each packed
	// row in a byte (its three planes hold 192), where QuickDraw's rule (row bytes past 250)
	// would read a word. One pixel wide ("narrow", 1 x 400 of plasma:fractal), it packs each
	// row of 4 bytes by component too.
	for (const char* name : { "photo", "palette", "rows64", "narrow" }) {
		SCOPED_TRACE(name);
		const std::vector<uBYTE> file = ReadFixture((std::string(name) + ".pict").c_str());
		const std::vector<uBYTE> png = ReadFixture((std::string(name) + ".png").c_str());
		ASSERT_GT(file.size(), 512u);
		VRefPtr<VImage> expected;
		ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(png.data(), png.size(), expected), VE_OK);
		VRefPtr<VImage> played = RenderPicture(file.data() + 512, file.size() - 512);
		ASSERT_TRUE(played);
		// The sizes must agree before the loop, because Pixel does not check its position.
		ASSERT_EQ(played->GetWidth(), expected->GetWidth());
		ASSERT_EQ(played->GetHeight(), expected->GetHeight());
		// Differences are counted and reported once, not as a failure for each pixel. Even one
		// differing pixel fails the test.
		size_t differing = 0;
		for (int y = 0; y < played->GetHeight(); ++y)
			for (int x = 0; x < played->GetWidth(); ++x)
				differing += Pixel(*played, x, y) != Pixel(*expected, x, y);
		EXPECT_EQ(differing, 0u);
	}
}

TEST(QuickDrawPicture, ThePICTCodecReadsPicturesAndWritesImages)
{
	// A 10 by 5 image, one pixel half transparent, written as a picture.
	VRefPtr<VImage> source = VImage::CreateFilled(10, 5, VColor::FromRGB(0x0000FF));
	reinterpret_cast<uint32_t*>(source->GetData())[3] = 0x80800000; // premultiplied half red
	source->MarkDirty();
	std::vector<uBYTE> pict;
	ASSERT_EQ(GetPICTCodec().Encode(*source, pict), VE_OK);
	PictReader head(pict.data(), pict.size());
	// Skips the size word that stands before the frame.
	head.Skip(2);
	const PictRect frame = ReadPictRect(head);
	EXPECT_EQ((std::vector<int32_t> { frame.fTop, frame.fLeft, frame.fBottom, frame.fRight }), (std::vector<int32_t> { 0, 0, 5, 10 }));
	// After the header and the clip region: the direct copy, its row bytes flagged, packed by
	// component.
	const size_t copy = 10 + 4 + 2 + 24 + 2 + 10;
	// Before the copy lie 10 bytes of size and frame, 4 of version, 2 + 24 of header and 2 + 10 of
	// clip region, so its opcode is at 52. The check covers the words read below, the last of
	// which ends at copy + 20.
	ASSERT_GT(pict.size(), copy + 20);
	EXPECT_EQ(Word(pict, copy), 0x009A);
	// Past the opcode and a 4-byte base address come the row bytes: 10 pixels of 4 bytes are 40,
	// or 0x28, and the top bit marks a pixel map.
	EXPECT_EQ(Word(pict, copy + 6), 0x8028);
	// The pack type follows the row bytes, 8 bytes of bounds and a version word: 2 + 4 + 2 + 8 + 2
	// = 18.
	EXPECT_EQ(Word(pict, copy + 18), 4);
	EXPECT_EQ(VPictureCodecFactory::RetainDecoder(pict.data(), pict.size()), &GetPICTCodec());
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension(".PCT"), &GetPICTCodec());
	VRefPtr<VImage> back;
	ASSERT_EQ(GetPICTCodec().Decode(pict.data(), pict.size(), back), VE_OK);
	ASSERT_EQ(back->GetWidth(), 10);
	ASSERT_EQ(back->GetHeight(), 5);
	// A picture has no transparency, so the half red pixel comes back over white. Its red is 0x80
	// + 0x7F = 0xFF, while green and blue keep only white's share, 0x7F.
	for (int y = 0; y < 5; ++y)
		for (int x = 0; x < 10; ++x)
			EXPECT_EQ(Pixel(*back, x, y), x == 3 && y == 0 ? 0xFFFF7F7Fu : kB) << x << "," << y;
	// A picture of a wide image takes word counts for its rows.
	VRefPtr<VImage> wide = VImage::CreateFilled(300, 2, VColor::FromRGB(0x123456));
	ASSERT_EQ(GetPICTCodec().Encode(*wide, pict), VE_OK);
	ASSERT_EQ(GetPICTCodec().Decode(pict.data(), pict.size(), back), VE_OK);
	// The last pixel of the second row comes out right only if the first row's count was read at
	// its proper width. A row here is 300 * 4 = 1200 bytes, well past 250.
	EXPECT_EQ(back->GetPixel(299, 1), VColor::FromRGB(0x123456));

	struct SignatureCase {
		const char* fWhat;
		std::vector<uBYTE> fBytes;
		bool fPicture;
	};
	const std::vector<uBYTE> version2 = Picture(2, 2, 2, [](PictWriter&) {});
	std::vector<uBYTE> extended = version2, otherHeader = version2;
	// Bytes 16 and 17 are the first word of the header's data, after 10 bytes of size and frame, 4
	// of version and the 2-byte header opcode. 0xFFFE marks the extended header, 0xFFFF the
	// standard one.
	extended[17] = 0xFE;
	extended[16] = 0xFF;
	otherHeader[16] = otherHeader[17] = 0;
	std::vector<uBYTE> standard = version2;
	standard[16] = standard[17] = 0xFF;
	// The six zeros in the version 1 picture are no-operation opcodes that only lengthen it. The
	// 17-byte case stops in the middle of the header's version word.
	const std::vector<SignatureCase> signatures = {
		{ "version 1", Picture(1, 2, 2, [](PictWriter& p) { p.Bytes({ 0, 0, 0, 0, 0, 0 }); }), true },
		{ "version 2, standard header", standard, true },
		{ "version 2, extended header", extended, true },
		{ "version 2, another header version", otherHeader, false },
		{ "too short", std::vector<uBYTE>(standard.begin(), standard.begin() + 17), false },
	};
	for (const SignatureCase& signature : signatures) {
		SCOPED_TRACE(signature.fWhat);
		EXPECT_EQ(GetPICTCodec().ValidateData(signature.fBytes.data(), signature.fBytes.size()), signature.fPicture);
	}
}

// A Mac picture file holds more than its 512-byte header and the 20 bytes of a picture's
// header after it.
TEST(QuickDrawPicture, PictureFilesAreRecognisedPastTheirHeader)
{
	// The process number keeps test runs at the same time out of each other's folder.
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz-pict-files-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	// 532 is exactly 512 + 20 and is refused; one byte more is accepted.
	for (const size_t size : { size_t(532), size_t(533) }) {
		std::vector<uBYTE> file(size, 0);
		// The offsets are those of a picture moved by 512: the version opcode and number at 10 to
		// 13 become 522 to 525, and the header's version word at 16 becomes 528.
		for (const auto& [at, byte] : { std::pair{ 522, 0x00 }, { 523, 0x11 }, { 524, 0x02 }, { 525, 0xFF }, { 528, 0xFF }, { 529, 0xFE } })
			file[size_t(at)] = uBYTE(byte);
		const std::string path = (folder / ("p" + std::to_string(size))).string();
		// The stream is a temporary, so the file is flushed and closed at the end of this
		// statement, before it is read back.
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
		VPicture picture;
		uLONG8 stamp = 0;
		const bool read = ReadPictureFile(VString(path.c_str()), picture, stamp);
		EXPECT_EQ(read, size == 533) << size;
		if (read) {
			ASSERT_TRUE(picture.GetData());
			EXPECT_EQ(picture.GetData()->GetCodec(), &GetPICTCodec());
			// The 512 bytes of file header are not kept in the picture's data.
			EXPECT_EQ(picture.GetDataSize(), size - 512);
		}
	}
	std::filesystem::remove_all(folder);
}

TEST(QuickDrawPicture, OpcodeLengthsFollowTheTable)
{
	struct LengthCase {
		const char* fWhat;
		uint16_t fOpcode;
		std::vector<uBYTE> fData;
		// Counts the bytes still to skip after those the walk has read; -1 means that the length
		// cannot be told.
		int32_t fLength;
		size_t fRead; // the bytes the walk read to know
	};
	// A region's size of 10 includes the word just read, so 8 remain, but a long comment's length
	// leaves out its own 4 bytes. Text pads to an even total: 5 bytes read and 200 characters make
	// 205, so 201 remain, while 5 and 5 make 10 and need no pad.
	const std::vector<LengthCase> cases = {
		{ "no operation", 0x0000, {}, 0, 0 },
		{ "a pen size", 0x0007, {}, 4, 0 },
		{ "an RGB colour", 0x001A, {}, 6, 0 },
		{ "a rectangle", 0x0031, {}, 8, 0 },
		{ "the same arc with its angles", 0x0068, {}, 4, 0 },
		{ "the header", 0x0C00, {}, 24, 0 },
		{ "a reserved 254-byte opcode", 0x7F00, {}, 254, 0 },
		{ "a region counts its size word", 0x0001, { 0, 10 }, 8, 2 },
		{ "a polygon likewise", 0x0070, { 0, 18 }, 16, 2 },
		{ "a short comment's data", 0x00A0, {}, 2, 0 },
		{ "a long comment: kind, then length", 0x00A1, { 0, 100, 0, 8 }, 8, 4 },
		{ "a QuickTime image's long length", 0x8200, { 0, 1, 0, 0 }, 65536, 4 },
		{ "long text of 200 characters pads", 0x0028, { 0, 0, 0, 0, 200 }, 201, 5 },
		{ "long text of 5 characters does not", 0x0028, { 0, 0, 0, 0, 5 }, 5, 5 },
		{ "horizontal text of 5 characters pads", 0x0029, { 0, 5 }, 6, 2 },
		{ "a dithered pixel pattern", 0x0012, { 0, 2 }, 14, 2 },
		{ "an opcode without a length", 0x0065, {}, -1, 0 },
		{ "a truncated length", 0x00A1, { 0, 100, 0 }, -1, 3 },
	};
	for (const LengthCase& length : cases) {
		SCOPED_TRACE(length.fWhat);
		// The walk reads from a position after the opcode word, as in a picture.
		std::vector<uBYTE> bytes { 0, 0 };
		bytes.insert(bytes.end(), length.fData.begin(), length.fData.end());
		PictReader reader(bytes.data(), bytes.size());
		reader.Skip(2);
		EXPECT_EQ(PictOpcodeDataLength(reader, length.fOpcode), length.fLength);
		// When the length is refused, how far the reader got is not compared.
		if (length.fLength >= 0) {
			EXPECT_EQ(reader.Position() - 2, length.fRead);
		}
	}
}

TEST(QuickDrawPicture, DamagedPicturesAreRefused)
{
	// The picture holds a clip region, a polygon, a region and a text in this order. The offsets
	// further down count through these opcodes, so a change here must be carried over to them.
	const std::vector<uBYTE> whole = Picture(2, 8, 8, [](PictWriter& p) {
		p.Op(2, 0x0001).Word(10).Rect(0, 0, 8, 8);
		p.Op(2, 0x0071).Word(10 + 3 * 4).Rect(0, 0, 4, 4).Word(0).Word(0).Word(4).Word(4).Word(0).Word(4);
		p.Op(2, 0x0081).Word(10 + 8 + 8 + 2).Rect(0, 0, 4, 4).Word(0).Word(0).Word(4).Word(0x7FFF).Word(4).Word(0).Word(4).Word(0x7FFF).Word(0x7FFF);
		p.Op(2, 0x0028).Word(6).Word(1).Byte(2).Text("ab");
	});
	// The undamaged picture must draw, or the refusals below would prove nothing.
	ASSERT_NE(Played(whole), (std::vector<std::string> { "no picture" }));
	// Every truncation is an error, never a crash or a picture.
	for (size_t size = 0; size < whole.size(); ++size) {
		StErrorContextInstaller errors(false);
		VRefPtr<VImage> image = RenderPicture(whole.data(), size);
		// The longest cut lacks only the last byte of the end opcode, so a picture whose shapes
		// are complete is still refused without its end.
		ASSERT_FALSE(image) << size;
	}
	struct Damage {
		const char* fWhat;
		size_t fAt;
		std::vector<uBYTE> fBytes;
	};
	// The first 40 bytes are size, frame, version and header. The clip opcode, its 10 bytes and
	// the polygon's opcode put the polygon's size word at 54; its 22 bytes and the next opcode put
	// the region's at 78.
	const size_t polygon = 40 + 2 + 10 + 2;
	const size_t region = polygon + 2 + 22;
	// The region's second line number lies after its size, bounds and an 8-byte first line; 0xFFFF
	// there is -1, below the first line's 0. The text's count byte is 4 before the end opcode,
	// followed by two letters and a pad byte.
	const std::vector<Damage> damages = {
		{ "a clip region shorter than its bounds", 42, { 0, 8 } },
		{ "a polygon's size past the data", polygon, { 0x7F, 0xFF } },
		{ "region lines out of order", region + 2 + 8 + 8, { 0xFF, 0xFF } },
		{ "a region's size past the data", region, { 0x7F, 0xFF } },
		{ "text past the data", whole.size() - 2 - 4, { 200 } },
		{ "an opcode without a length", whole.size() - 2, { 0x00, 0x65 } },
	};
	for (const Damage& damage : damages) {
		SCOPED_TRACE(damage.fWhat);
		std::vector<uBYTE> bytes = whole;
		// Keeps the copy below inside the picture, as the damage overwrites bytes and never adds
		// any.
		ASSERT_LE(damage.fAt + damage.fBytes.size(), bytes.size());
		std::copy(damage.fBytes.begin(), damage.fBytes.end(), bytes.begin() + std::ptrdiff_t(damage.fAt));
		EXPECT_EQ(Played(bytes), (std::vector<std::string> { "no picture" }));
	}
	// A pixel map that claims far more pixels than its frame is refused before it is read.
	const std::vector<uBYTE> huge = Picture(2, 2, 2, [](PictWriter& p) {
		// The map claims 2000 by 2000, 4,000,000 pixels, for a frame of 4.
		p.Op(2, 0x0098).Word(0x8000 | 2000).Rect(0, 0, 2000, 2000).PixMapFields(0, 0, 8, 1, 8).Long(0).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0);
		p.Rect(0, 0, 2000, 2000).Rect(0, 0, 2, 2).Word(0);
		// Rows of 2000 bytes take word counts. The two packed bytes of a row stand for 128 zeros:
		// 0x81 is -127, which repeats the next byte 128 times.
		for (int row = 0; row < 2000; ++row)
			p.Word(2).Bytes({ 0x81, 0 });
	});
	EXPECT_EQ(Played(huge), (std::vector<std::string> { "no picture" }));
}

} // namespace
