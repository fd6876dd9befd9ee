/*
 * Drives a stream over a memory handle through writing, reading, rewriting and the storing of
 * objects. Each test opens the stream, moves or transfers, closes it and then compares the
 * handle's bytes, since the handle outlives the closing. HandleOf and BytesOf convert between
 * strings and handles, so expected contents can be written as plain text.
 */
#include "platform/base/VErrorCodes.h"
#include "platform/base/VValueBag.h"
#include "resources/VMacHandleStream.h"

#include <gtest/gtest.h>
#include <string>

using namespace ulmo;

namespace {

MemHandle HandleOf(const std::string& inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

// Takes the length from the handle, not from a terminator, so zero bytes inside the content
// survive.
std::string BytesOf(MemHandle inHandle)
{
	return std::string(*inHandle, size_t(GetMemHandleSize(inHandle)));
}

} // namespace

TEST(MacHandleStream, WritingGrowsByHalvesAndClosingTrimsToTheBytesWritten)
{
	struct Case {
		const char* fName;
		size_t fWrite;     // bytes written from the start
		sLONG8 fPosition;  // then a position set, 0 for none
		int32_t fCapacity; // the handle's size before closing
		int32_t fClosed;   // after closing with the flag
	};
	// Past the first 256 bytes the capacity is the need plus half, rounded up to a multiple of 16:
	// 300 + 150 = 450 gives 464, and 1000 + 500 = 1500 gives 1504.
	const Case cases[] = {
		{ "within the first block", 200, 0, 256, 200 },
		{ "300 bytes", 300, 0, 464, 300 },
		{ "a position past the capacity", 10, 1000, 1504, 1000 },
		{ "a position within it", 10, 100, 256, 100 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		VMacHandleStream stream;
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		const std::string bytes(c.fWrite, 'x');
		ASSERT_EQ(stream.PutData(bytes.data(), bytes.size()), VE_OK);
		if (c.fPosition) {
			ASSERT_EQ(stream.SetPos(c.fPosition), VE_OK);
		}
		EXPECT_EQ(GetMemHandleSize(stream.GetHandle()), c.fCapacity);
		ASSERT_EQ(stream.CloseWriting(true), VE_OK);
		// From here the stream no longer has the handle, so the test disposes of it itself.
		MemHandle handle = stream.DetachHandle();
		EXPECT_EQ(stream.GetHandle(), nullptr);
		ASSERT_NE(handle, nullptr);
		const std::string written = BytesOf(handle);
		EXPECT_EQ(written.size(), size_t(c.fClosed));
		EXPECT_EQ(written.substr(0, c.fWrite), bytes);
		// For the first two cases the search starts at the string's end and finds nothing; only
		// the cases with a position have passed-over bytes to look at.
		EXPECT_EQ(written.find_first_not_of('\0', c.fWrite), std::string::npos) << "bytes a position passed over are zeros";
		(void)DisposeMemHandle(handle);
	}
}

TEST(MacHandleStream, ReadingStopsAtTheHandlesEnd)
{
	struct Case {
		const char* fName;
		sLONG8 fPosition;
		VSize fAsked;
		VSize fGot;
	};
	const Case cases[] = {
		{ "inside", 10, 10, 10 },
		{ "across the end", 95, 10, 5 },
		{ "at the end", 100, 10, 0 },
		{ "past the end", 150, 10, 0 },
	};
	std::string content(100, '\0');
	for (size_t i = 0; i < content.size(); ++i)
		content[i] = char(i);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		VMacHandleStream stream(HandleOf(content));
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		EXPECT_EQ(stream.GetSize(), 100);
		ASSERT_EQ(stream.SetPos(c.fPosition), VE_OK);
		char buffer[10] = {};
		// The count goes in as the bytes asked for and comes back as the bytes read: 10 asked at
		// position 95 of 100 gives 5.
		VSize got = c.fAsked;
		EXPECT_EQ(stream.GetDataPartial(buffer, &got), VE_OK) << "a partial read is no error";
		ASSERT_EQ(got, c.fGot);
		// The clamp keeps substr from throwing std::out_of_range for position 150, beyond the 100
		// bytes.
		EXPECT_EQ(std::string(buffer, got), content.substr(std::min<size_t>(size_t(c.fPosition), 100), got));
		(void)stream.CloseReading();
		// Asked for exactly that many, the stream answers the end.
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		ASSERT_EQ(stream.SetPos(c.fPosition), VE_OK);
		char exact[10] = {};
		EXPECT_EQ(stream.GetData(exact, c.fAsked), c.fGot == c.fAsked ? VE_OK : VE_STREAM_EOF);
		(void)stream.CloseReading();
	}
	VMacHandleStream empty;
	EXPECT_EQ(empty.OpenReading(), VE_STREAM_CANNOT_FIND_SOURCE) << "no handle to read";
}

TEST(MacHandleStream, AnExistingHandleIsRewrittenInPlace)
{
	VMacHandleStream stream(HandleOf("abcdef"));
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(stream.SetPos(2), VE_OK);
	ASSERT_EQ(stream.PutData("XY", 2), VE_OK);
	// Trimming goes by the stream's size, not its position: writing ended at 4, yet "ef" stays.
	ASSERT_EQ(stream.CloseWriting(true), VE_OK);
	EXPECT_EQ(BytesOf(stream.GetHandle()), "abXYef");
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(stream.SetSize(3), VE_OK);
	EXPECT_EQ(stream.GetSize(), 3);
	// The cut to 3 bytes comes from SetSize, so it holds although this closing does not ask for
	// trimming.
	ASSERT_EQ(stream.CloseWriting(false), VE_OK);
	EXPECT_EQ(BytesOf(stream.GetHandle()), "abX");
}

TEST(MacHandleStream, ObjectsGoThroughHandlesAndBack)
{
	VValueBag bag;
	bag.SetLong(VValueBag::StKey("count"), 42);
	bag.SetString(VValueBag::StKey("name"), VString("Title <&>"));
	MemHandle handle = nullptr;
	ASSERT_EQ(WriteObjectToNewHandle(bag, &handle), VE_OK);
	ASSERT_NE(handle, nullptr);
	// The same bag written to a plain memory stream gives the bytes to compare with.
	VPtrStream expected;
	ASSERT_EQ(expected.OpenWriting(), VE_OK);
	ASSERT_EQ(bag.WriteToStream(&expected), VE_OK);
	ASSERT_EQ(expected.CloseWriting(), VE_OK);
	EXPECT_EQ(BytesOf(handle), std::string(static_cast<const char*>(expected.GetDataPtr()), expected.GetDataSize())) << "the handle holds exactly the stream form";

	VValueBag read;
	ASSERT_EQ(ReadObjectFromHandle(read, handle), VE_OK);
	sLONG count = 0;
	VString name;
	EXPECT_TRUE(read.GetLong(VValueBag::StKey("count"), count));
	EXPECT_TRUE(read.GetString(VValueBag::StKey("name"), name));
	EXPECT_EQ(count, 42);
	EXPECT_EQ(name.ToUTF8(), "Title <&>");

	// The bytes are copied out before the handle goes, as the cut version below is made from them.
	const std::string whole = BytesOf(handle);
	(void)DisposeMemHandle(handle);
	MemHandle cut = HandleOf(whole.substr(0, whole.size() / 2));
	VValueBag half;
	EXPECT_NE(ReadObjectFromHandle(half, cut), VE_OK) << "a cut stream form is an error";
	(void)DisposeMemHandle(cut);
	VValueBag none;
	EXPECT_NE(ReadObjectFromHandle(none, nullptr), VE_OK);
}
