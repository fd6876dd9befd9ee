/*
 * Builds small version-2 pictures byte by byte and checks that the parser reaches an opcode only
 * by stepping over the data of those before it. The helpers write a fixed 40-byte preamble, so
 * expected positions are sums from 40, plus 512 when a file header comes first. The last two tests
 * leave the walk aside: they check the data length of text opcodes, and the choice of image kind
 * and parser.
 */
#include "oldtoolkit/graphics/VPictParser.h"

#include "platform/emulation/PictOpcodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace oldulmo;

namespace {

void Word(std::vector<uint8_t>& ioData, uint16_t inValue)
{
	ioData.push_back(uint8_t(inValue >> 8));
	ioData.push_back(uint8_t(inValue));
}

// A version-2 picture: header, 0x0011 0x02FF, 0x0C00 and 24 bytes, then what follows.
std::vector<uint8_t> Picture(const std::vector<uint8_t>& inOpcodes, size_t inFileHeader = 0)
{
	std::vector<uint8_t> data(inFileHeader, 0);
	Word(data, 0); // size
	for (uint16_t edge : { 0, 0, 20, 30 })
		Word(data, edge);
	Word(data, 0x0011);
	Word(data, 0x02FF);
	Word(data, 0x0C00);
	// The preamble ends at 2 + 8 + 6 + 24 = 40, where inOpcodes begins.
	data.insert(data.end(), 24, 0);
	data.insert(data.end(), inOpcodes.begin(), inOpcodes.end());
	return data;
}

std::vector<uint8_t> CommentThenEnd()
{
	std::vector<uint8_t> opcodes;
	Word(opcodes, 0x00A1);
	Word(opcodes, 100);
	Word(opcodes, 8);
	opcodes.insert(opcodes.end(), 8, 0xA1); // data that looks like the opcode sought
	Word(opcodes, 0x00FF);
	return opcodes;
}

} // namespace

TEST(PictParserTest, FindOpcodeWalksOpcodesByTheirLengths)
{
	for (const size_t header : { size_t(0), size_t(512) }) {
		const std::vector<uint8_t> data = Picture(CommentThenEnd(), header);
		VPtrStream stream(data.data(), int32_t(data.size()));
		VPictParser parser(&stream, header != 0);
		ASSERT_EQ(parser.Open(), 0);
		EXPECT_EQ(parser.Open(), kStreamAlreadyOpen);
		// The picture's own size word is 0, so the size must come from the stream; it includes the
		// file header.
		EXPECT_EQ(parser.GetPictSize(), int32_t(data.size()));
		EXPECT_EQ(parser.FindOpcode(0x00A1), int32_t(40 + header));
		// A find leaves the stream just after the opcode word, here at the comment's kind.
		EXPECT_EQ(stream.GetPos(), int32_t(42 + header));
		// Searching on from inside the comment's data is the caller's business: from after it,
		// the end of the picture ends the walk.
		ASSERT_EQ(stream.MovePos(2 + 2 + 8), 0);
		EXPECT_EQ(parser.FindOpcode(0x00A1), -1);
		parser.Close();
		EXPECT_EQ(parser.FindOpcode(0x00A1), -1);
	}
}

TEST(PictParserTest, CompressedImagesAreSteppedOverByTheirLength)
{
	std::vector<uint8_t> opcodes;
	Word(opcodes, 0x8200);
	for (uint8_t byte : { 0, 0, 0, 6 })
		opcodes.push_back(byte);
	for (int i = 0; i < 3; ++i)
		Word(opcodes, 0x00A1); // inside the image's data
	const std::vector<uint8_t> comment = CommentThenEnd();
	opcodes.insert(opcodes.end(), comment.begin(), comment.end());
	const std::vector<uint8_t> data = Picture(opcodes);
	VPtrStream stream(data.data(), int32_t(data.size()));
	VPictParser parser(&stream, false);
	ASSERT_EQ(parser.Open(), 0);
	// The six data bytes are three 0x00A1 words; a plain search for the word would stop at 46,
	// inside the image, instead of 52.
	EXPECT_EQ(parser.FindOpcode(0x00A1), 40 + 2 + 4 + 6);
	const uint16_t quickTime[] = { 0x8200, 0x8201 };
	// The find above left the stream at 54, past the 0x8200 at 40, so the answer must not depend
	// on where the stream stands.
	EXPECT_TRUE(parser.ContainsAnyOpcode(quickTime, 2));
	EXPECT_FALSE(parser.ContainsAnyOpcode(quickTime, 0));
	EXPECT_FALSE(parser.ContainsAnyOpcode(nullptr, 2));

	const std::vector<uint8_t> plain = Picture({ 0x00, 0xFF });
	VPtrStream plainStream(plain.data(), int32_t(plain.size()));
	VPictParser plainParser(&plainStream, false);
	ASSERT_EQ(plainParser.Open(), 0);
	EXPECT_FALSE(plainParser.ContainsAnyOpcode(quickTime, 2));
}

TEST(PictParserTest, TruncatedAndUnknownOpcodesEndTheWalk)
{
	std::vector<uint8_t> unknown;
	Word(unknown, 0x0065); // no length
	Word(unknown, 0x00A1);
	std::vector<uint8_t> truncated;
	Word(truncated, 0x00D0);
	for (uint8_t byte : { 0, 0, 0x10, 0 }) // longer than the data
		truncated.push_back(byte);
	Word(truncated, 0x00A1);
	// In both pictures 0x00A1 does follow, but the walk has no valid length to reach it by, so it
	// must give up rather than guess.
	for (const auto& opcodes : { unknown, truncated }) {
		const std::vector<uint8_t> data = Picture(opcodes);
		VPtrStream stream(data.data(), int32_t(data.size()));
		VPictParser parser(&stream, false);
		ASSERT_EQ(parser.Open(), 0);
		EXPECT_EQ(parser.FindOpcode(0x00A1), -1);
	}
}

TEST(PictParserTest, TextOpcodesCountTheirPadByte)
{
	// Opcode, skipped bytes, count and text together must come to an even size. For 0x0028 with
	// 200 characters, 2 + 4 + 1 + 200 = 207 is odd, so the length is 201; with 5 it is 12, and no
	// pad is added.
	const struct {
		uint16_t opcode;
		size_t skipped;
		uint8_t count;
		int32_t length;
	} kCases[] = { { 0x0028, 4, 200, 201 }, { 0x0028, 4, 5, 5 }, { 0x0029, 1, 5, 6 }, { 0x002B, 2, 4, 5 } };
	for (const auto& c : kCases) {
		std::vector<uint8_t> data;
		Word(data, c.opcode);
		data.insert(data.end(), c.skipped, 0);
		data.push_back(c.count);
		data.insert(data.end(), 256, 'x');
		PictReader reader(data.data(), data.size());
		// Takes the opcode word off first, so that the length is worked out from the bytes after
		// it.
		reader.Word();
		EXPECT_EQ(PictOpcodeDataLength(reader, c.opcode), c.length) << std::hex << c.opcode << " " << int(c.count);
	}
}

TEST(PictParserTest, KindsOfFileTypes)
{
	EXPECT_EQ(ImageKindFromFileType(0x504E4720), kImageKindPng); // 'PNG '
	EXPECT_EQ(ImageKindFromFileType(0x50494354), kImageKindPict);
	EXPECT_EQ(ImageKindFromFileType(0x54455854), kImageKindNone); // 'TEXT'
	// One zero byte is no picture, yet the PICT kind still gets a parser: making one does not
	// depend on valid data.
	const uint8_t none[] = { 0 };
	VPtrStream stream(none, 1);
	EXPECT_EQ(CreateImageParser(kImageKindPng, &stream, false), nullptr);
	EXPECT_NE(CreateImageParser(kImageKindPict, &stream, false), nullptr);
}
