/*
 * Builds small pictures and metafiles in memory and checks what the image data classes store, read
 * back, convert and report about them. MachinePict and SmallMetafile supply the inputs, and Bytes
 * turns a handle into a string for whole-value comparison. The round trips write through a handle
 * stream in big-endian order and read the same bytes again, starting at the size field. Raw
 * handles and metafiles not handed to a data object are freed by the tests themselves.
 */
#include "oldtoolkit/graphics/VImageData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace oldulmo;

namespace {

// A picture of frame (2, 3)-(32, 23), its header words in the machine's order, then the rest.
VHandle MachinePict(const std::vector<uint8_t>& inRest)
{
	// The first word is the total size, header included, so four further bytes give 14. The others
	// are top 2, left 3, bottom 22 and right 33, which makes 33 - 3 = 30 wide and 22 - 2 = 20
	// high.
	const int16_t header[5] = { int16_t(10 + inRest.size()), 2, 3, 22, 33 };
	VHandle handle = gMemoryMgr.NewHandle(int32_t(10 + inRest.size()));
	std::memcpy(*handle, header, 10);
	// An empty vector may return a null data pointer, which memcpy must not be given even for zero
	// bytes.
	if (!inRest.empty())
		std::memcpy(*handle + 10, inRest.data(), inRest.size());
	return handle;
}

// The length comes from the handle, so zero bytes inside the data stay part of the string.
std::string Bytes(VHandle inHandle) { return std::string(*inHandle, size_t(gMemoryMgr.GetHandleSize(inHandle))); }

} // namespace

TEST(ImageDataTest, ValueFormIsKindsSizeAndTheBigEndianPicture)
{
	VPictData data(MachinePict({ 0x00, 0x11, 0x02, 0xFF }), true);
	EXPECT_EQ(data.GetWidth(), 30);
	EXPECT_EQ(data.GetHeight(), 20);
	VHandle stored = nullptr;
	VHandleStream out(&stored);
	// Only the second order is set to big, and the expected bytes below depend on it: without the
	// swap the size 14 would begin with 0E instead of ending with it.
	out.SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	ASSERT_EQ(out.OpenWriting(), 0);
	ASSERT_EQ(data.WriteToStream(out, int32_t(kValueTag)), 0);
	ASSERT_EQ(out.CloseWriting(), 0);
	// Twelve bytes hold the words 10, 1 and 14, then come the five header words swapped and the
	// four remaining bytes as given. The explicit lengths 12 and 14 are needed because a plain C
	// string would end at its first zero.
	const std::string expected = std::string("\0\0\0\x0A\0\0\0\x01\0\0\0\x0E", 12) + std::string("\0\x0E\0\x02\0\x03\0\x16\0\x21\0\x11\x02\xFF", 14);
	EXPECT_EQ(Bytes(stored), expected);
	// The picture's own header stays in the machine's order.
	EXPECT_EQ(data.GetWidth(), 30);

	// The tag and the kind take 4 + 4 bytes; ReadFromStream expects to start at the size after
	// them. The stream reads straight from the handle's memory, so the handle is disposed of only
	// after the comparison.
	VPtrStream in(*stored + 8, gMemoryMgr.GetHandleSize(stored) - 8);
	in.SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	ASSERT_EQ(in.OpenReading(), 0);
	VPictData read;
	EXPECT_EQ(read.ReadFromStream(in), 0);
	EXPECT_EQ(Bytes(read.GetDataHandle()), Bytes(data.GetDataHandle()));
	gMemoryMgr.DisposeHandle(stored);

	// Data without a picture, written without a tag, comes out as a zero size of four bytes and
	// nothing else.
	VPictData empty;
	VHandle nothing = nullptr;
	VHandleStream emptyOut(&nothing);
	emptyOut.OpenWriting();
	empty.WriteToStream(emptyOut);
	emptyOut.CloseWriting();
	EXPECT_EQ(Bytes(nothing), std::string(4, '\0'));
	gMemoryMgr.DisposeHandle(nothing);
}

TEST(ImageDataTest, StoredSizesBeyondTheStreamReadNothing)
{
	// No byte order is set here, so the size is read in the machine's little-endian order: 00 10
	// 00 00 is 0x1000.
	const uint8_t stored[] = { 0x00, 0x10, 0x00, 0x00, 1, 2, 3 }; // a size of 4096, three bytes
	VPtrStream in(stored, sizeof stored);
	ASSERT_EQ(in.OpenReading(), 0);
	VPictData read;
	EXPECT_EQ(read.ReadFromStream(in), kStreamEndOfData);
	// A failed read must not leave a partly filled picture behind.
	EXPECT_FALSE(read.HasData());
}

TEST(ImageDataTest, HexFormsSkipLineEnds)
{
	VPictData data;
	const uint8_t bytes[] = { 0x00, 0xAB, 0x7F };
	data.SetDataBytes(bytes, 3);
	VHandle text = nullptr;
	VHandleStream out(&text);
	ASSERT_EQ(out.OpenWriting(), 0);
	EXPECT_EQ(data.WriteHex(out), 0);
	out.CloseWriting();
	// Three bytes: one header word swapped to big-endian, the odd byte as it is.
	EXPECT_EQ(Bytes(text), "AB007F");
	gMemoryMgr.DisposeHandle(text);

	// The line end falls between two bytes, and the last byte uses a lower-case digit; both have
	// to be accepted. The closing brace is consumed as the end mark, so the next byte read is the
	// 'r' after it.
	const char input[] = "00AB\r\n7f}rest";
	VPtrStream in(input, int32_t(sizeof input - 1));
	ASSERT_EQ(in.OpenReading(), 0);
	VPictData read;
	// With false the bytes are kept in the order they were read, 00 AB, and not swapped as
	// WriteHex did above.
	EXPECT_EQ(read.ReadHex(in, '}', false), 0);
	EXPECT_EQ(Bytes(read.GetDataHandle()), std::string("\x00\xAB\x7F", 3));
	EXPECT_EQ(in.GetByte(), 'r');
}

TEST(ImageDataTest, CommentsAndQuickTimeImagesAreFound)
{
	// Both pictures share these 30 bytes and differ only in what is appended, so each finder is
	// also tried on a picture it must reject.
	std::vector<uint8_t> rest = { 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00 };
	rest.insert(rest.end(), 24, 0);
	const std::vector<uint8_t> comment = { 0x00, 0xA1, 0x00, 0x64, 0x00, 0x06, 'Q', 'z', '0', '5', 9, 9 };
	std::vector<uint8_t> withComment = rest;
	withComment.insert(withComment.end(), comment.begin(), comment.end());
	withComment.insert(withComment.end(), { 0x00, 0xFF });
	VPictData commented(MachinePict(withComment), true);
	EXPECT_TRUE(commented.HasQz05Comment());
	EXPECT_FALSE(commented.HasQuickTimeImage());

	std::vector<uint8_t> withImage = rest;
	withImage.insert(withImage.end(), { 0x82, 0x00, 0, 0, 0, 2, 0xA1, 0x00, 0x00, 0xFF });
	VPictData image(MachinePict(withImage), true);
	EXPECT_TRUE(image.HasQuickTimeImage());
	EXPECT_FALSE(image.HasQz05Comment());
	EXPECT_EQ(CreateImageData(1)->GetImageKind(), 1);
	EXPECT_EQ(CreateImageData(3), nullptr);
	const std::unique_ptr<VImageData> clone = image.Clone();
	EXPECT_EQ(clone->GetDataSize(), image.GetDataSize());
	// Even a clone of equal size compares as -1000, so the result here is not a zero for equal
	// content.
	EXPECT_EQ(clone->CompareTo(image), -1000);
}

namespace {

// A metafile of 30 x 20 pixels holding one black rectangle.
HENHMETAFILE SmallMetafile()
{
	// The frame is in hundredths of a millimetre: 30 / 72 inch x 2540 is 1058.3, and 20 / 72 x
	// 2540 is 705.6.
	const RECT frame { 0, 0, 1058, 705 }; // 30 x 20 at 72 dpi, truncated
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	SelectObject(recorder, GetStockObject(BLACK_BRUSH));
	Rectangle(recorder, 0, 0, 10, 10);
	// Closing ends the recording DC and returns a metafile that the caller has to delete or hand
	// over.
	return CloseEnhMetaFile(recorder);
}

} // namespace

TEST(ImageDataTest, MetafileDataStreamsItsBytesAndKeepsWhatItDoesNotOwn)
{
	VEmfData data(SmallMetafile(), true);
	EXPECT_EQ(data.GetImageKind(), 2);
	// 1058 x 72 / 2540 is 29.99 and 705 gives 19.98, so plain truncation on the way back would
	// report 29 x 19.
	EXPECT_EQ(data.GetWidth(), 30);
	EXPECT_EQ(data.GetHeight(), 20);
	const std::vector<uint8_t> bits = GetEnhMetaFileData(data.GetDataHandle());
	EXPECT_EQ(data.GetDataSize(), int32_t(bits.size()));
	VHandle stored = nullptr;
	VHandleStream out(&stored);
	out.SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	ASSERT_EQ(out.OpenWriting(), 0);
	ASSERT_EQ(data.WriteToStream(out, int32_t(kValueTag)), 0);
	ASSERT_EQ(out.CloseWriting(), 0);
	// 10, 2, the size, then the metafile's bytes.
	const std::string bytes = Bytes(stored);
	ASSERT_EQ(bytes.size(), 12 + bits.size());
	EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\x0A\0\0\0\x02", 8));
	EXPECT_EQ(bytes.substr(12), std::string(bits.begin(), bits.end()));

	// Read back into data holding a metafile it does not own: that one is left alone.
	HENHMETAFILE foreign = SmallMetafile();
	VEmfData reader(foreign, false);
	VHandleStream in(&stored);
	in.SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	ASSERT_EQ(in.OpenReading(), 0);
	// Skips the tag and the kind, as the offset of 8 does for the picture above.
	in.GetLong();
	in.GetLong();
	ASSERT_EQ(reader.ReadFromStream(in), 0);
	// The reader must hold a metafile of its own now; had it deleted the foreign one, the size
	// query below would return 0.
	EXPECT_NE(reader.GetDataHandle(), foreign);
	EXPECT_EQ(GetEnhMetaFileData(reader.GetDataHandle()), bits);
	EXPECT_GT(GetEnhMetaFileBits(foreign, 0, nullptr), 0u); // still alive
	// The reader never owned it, so the test has to delete it.
	DeleteEnhMetaFile(foreign);
	gMemoryMgr.DisposeHandle(stored);

	EXPECT_EQ(CreateImageData(2)->GetImageKind(), 2);
	const std::unique_ptr<VImageData> clone = data.Clone();
	EXPECT_EQ(clone->GetDataSize(), data.GetDataSize());
	// A PICT converts into one drawing the same size.
	VPictData pict(MachinePict({ 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF }), true);
	VEmfData converted;
	converted.CopyImageData(pict);
	ASSERT_TRUE(converted.HasData());
	EXPECT_EQ(converted.GetWidth(), 30);
	EXPECT_EQ(converted.GetHeight(), 20);
}
