/*
 * Checks a blob that keeps its bytes in a memory handle: reads at offsets, writes, resizing,
 * copying and streaming. Tables of cases drive the read and write tests, and a helper reads a blob
 * back whole so that contents compare as strings. The sizing test builds on its own earlier steps:
 * the blob cut to "ab" is the one then copied and cloned.
 */
#include "platform/base/VErrorCodes.h"
#include "platform/base/VPtrStream.h"
#include "resources/VBlobWithMacHandle.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

std::string BytesOf(const VBlob& inBlob)
{
	std::string bytes(inBlob.GetSize(), '\0');
	VSize read = 0;
	// EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does not
	// compile in a function that returns a string.
	EXPECT_EQ(inBlob.GetData(bytes.data(), bytes.size(), 0, &read), VE_OK);
	EXPECT_EQ(read, bytes.size());
	return bytes;
}

} // namespace

TEST(BlobWithMacHandle, ReadingCopiesWhatLiesBeforeTheEnd)
{
	const std::string hundred(100, 'h');
	VBlobWithMacHandle blob(hundred.data(), hundred.size());
	struct Case {
		const char* fName;
		VSize fOffset, fCount, fRead;
		VError fError;
	};
	// A read is cut to what is left: 10 bytes at 95 of 100 give 5 with VE_STREAM_EOF, while asking
	// for none at 100 is no error.
	const Case cases[] = {
		{ "inside", 10, 20, 20, VE_OK },
		{ "up to the end", 90, 10, 10, VE_OK },
		{ "across the end", 95, 10, 5, VE_STREAM_EOF },
		{ "at the end", 100, 1, 0, VE_STREAM_EOF },
		{ "past the end", 150, 4, 0, VE_STREAM_EOF },
		{ "nothing at the end", 100, 0, 0, VE_OK },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		std::string buffer(32, '-');
		// 99 is no case's expected count, so a count left unset would fail even where 0 is
		// expected.
		VSize read = 99;
		EXPECT_EQ(blob.GetData(buffer.data(), c.fCount, c.fOffset, &read), c.fError);
		EXPECT_EQ(read, c.fRead);
		EXPECT_EQ(buffer.substr(0, c.fRead), std::string(c.fRead, 'h'));
		EXPECT_EQ(buffer.substr(c.fRead), std::string(32 - c.fRead, '-')) << "nothing written past what was read";
	}
}

TEST(BlobWithMacHandle, WritingGrowsTheHandleAndMakesAValue)
{
	struct Case {
		const char* fName;
		const char* fBefore; // null: no handle
		VSize fOffset;
		const char* fWritten;
		std::string fAfter;
	};
	// A gap before the write is filled with zeros: "Z" at 4 after "ab" makes 5 bytes. Such results
	// carry their length, since a string built from the literal alone would stop at the first
	// zero.
	const Case cases[] = {
		{ "into no handle at 0", nullptr, 0, "abc", "abc" },
		{ "into no handle past 0", nullptr, 3, "ab", std::string("\0\0\0ab", 5) },
		{ "inside a handle", "abcdef", 2, "XY", "abXYef" },
		{ "across a handle's end", "abc", 2, "XYZ", "abXYZ" },
		{ "past a handle's end", "ab", 4, "Z", std::string("ab\0\0Z", 5) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		std::unique_ptr<VBlobWithMacHandle> blob = c.fBefore ? std::make_unique<VBlobWithMacHandle>(c.fBefore, std::strlen(c.fBefore)) : std::make_unique<VBlobWithMacHandle>();
		// Set null beforehand, so the write itself must clear the state.
		blob->SetNull(true);
		ASSERT_EQ(blob->PutData(c.fWritten, std::strlen(c.fWritten), c.fOffset), VE_OK);
		EXPECT_EQ(BytesOf(*blob), c.fAfter);
		EXPECT_EQ(GetMemHandleSize(blob->GetHandle()), int32_t(c.fAfter.size()));
		EXPECT_FALSE(blob->IsNull()) << "a blob holding the bytes written is no null value";
	}
	VBlobWithMacHandle empty;
	// The largest offset plus one byte wraps to 0. The offset 2^31 below does not, but its end,
	// 2147483649, is above what int32_t holds.
	EXPECT_EQ(empty.PutData("x", 1, ~VSize(0)), VE_INVALID_PARAMETER);
	EXPECT_EQ(empty.PutData("x", 1, VSize(1) << 31), VE_MEMORY_FULL) << "a handle counts in 32 bits";
	EXPECT_EQ(empty.GetHandle(), nullptr);
}

TEST(BlobWithMacHandle, SizingCopiesAndStreamsKeepTheBytesApart)
{
	VBlobWithMacHandle blob;
	EXPECT_EQ(blob.SetSize(0), VE_OK);
	EXPECT_EQ(blob.GetHandle(), nullptr) << "no handle is made for no bytes";
	ASSERT_EQ(blob.SetSize(4), VE_OK);
	EXPECT_EQ(BytesOf(blob), std::string(4, '\0'));
	ASSERT_EQ(blob.PutData("abcd", 4), VE_OK);
	ASSERT_EQ(blob.SetSize(2), VE_OK);
	EXPECT_EQ(BytesOf(blob), "ab");

	// A copy and a clone own handles of their own, with the null state.
	blob.SetNull(true);
	VBlobWithMacHandle copy(blob);
	std::unique_ptr<VValue> clone(blob.Clone());
	auto* cloned = dynamic_cast<VBlobWithMacHandle*>(clone.get());
	ASSERT_NE(cloned, nullptr);
	// Only the first of two bytes is overwritten, so "Zb" shows that the other was copied too.
	for (VBlobWithMacHandle* other : { &copy, cloned }) {
		EXPECT_TRUE(other->IsNull());
		EXPECT_NE(other->GetHandle(), blob.GetHandle());
		ASSERT_EQ(other->PutData("Z", 1), VE_OK);
		EXPECT_EQ(BytesOf(*other), "Zb");
	}
	EXPECT_EQ(BytesOf(blob), "ab") << "the copies' writes leave the original";

	// The stream form is the toolkit blob's: a handle blob reads what a blob in memory wrote
	// and back.
	VBlobWithPtr plain("stream bytes", 12);
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(plain.WriteToStream(&stream), VE_OK);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	VConstPtrStream in(stream.GetDataPtr(), stream.GetDataSize());
	ASSERT_EQ(in.OpenReading(), VE_OK);
	VBlobWithMacHandle read;
	ASSERT_EQ(read.ReadFromStream(&in), VE_OK);
	EXPECT_EQ(BytesOf(read), "stream bytes");
	VBlobWithPtr back;
	back.FromValue(read);
	EXPECT_EQ(BytesOf(back), "stream bytes");
	VBlobWithMacHandle adopted(NewMemHandle(3));
	EXPECT_EQ(adopted.GetSize(), VSize(3));
}
