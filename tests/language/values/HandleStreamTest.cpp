/*
 * Checks byte streams over memory handles: values are appended to an output stream, its handle is
 * detached and an input stream reads them back in the same order, since nothing in the data marks
 * where a value starts. The first failure is kept in the stream and makes later calls fail too, so
 * each failure case starts with a fresh stream or a new init. The last tests cover the wrapper
 * classes, UTF-8 output and hex conversion.
 */
#include "values/HandleStream.h"
#include "values/LanguageValue.h"
#include "platform/base/VInlineString.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(HandleStream, GrowsByWholeChunks)
{
	// Capacity comes in multiples of 4096: 4096 bytes just fill the first chunk, and one byte more
	// takes it to 12288, three chunks rather than two.
	struct Case {
		int32_t bytes;
		int32_t capacity;
	} cases[] = { { 1, 4096 }, { 4096, 4096 }, { 4097, 12288 } };
	for (const Case& c : cases) {
		HandleStream stream;
		InitOutputHandleStream(stream, false, true);
		std::vector<uBYTE> data(size_t(c.bytes), 0x5A);
		EXPECT_EQ(AppendHandleStreamBytes(stream, data.data(), c.bytes), 0);
		EXPECT_EQ(stream.fCapacity, c.capacity) << c.bytes;
		EXPECT_EQ(GetHandleStreamLength(stream), c.bytes);
		DisposeHandleStream(stream);
	}
}

TEST(HandleStream, RoundTripInBothByteOrders)
{
	for (bool swap : { false, true }) {
		HandleStream out;
		InitOutputHandleStream(out, swap, true);
		const uBYTE pascal[] = { 3, 'a', 'b', 'c' };
		const UniChar units[] = { u'h', u'\u00E9', 0xD83D, 0xDE00 };
		AppendHandleStreamByte(out, 0xAB);
		AppendHandleStreamShort(out, -2);
		AppendHandleStreamLong(out, 0x01020304);
		// The low half is passed first: these two arguments read back as 0x0123456789ABCDEF.
		AppendHandleStreamLong8(out, 0x89ABCDEF, 0x01234567);
		AppendHandleStreamPString(out, pascal);
		AppendHandleStreamUnicodeString(out, 4, units);
		AppendHandleStreamCString(out, "tail");
		ASSERT_EQ(out.fError, 0);
		if (swap) {
			// Big-endian on the wire: the long's most significant byte comes first.
			EXPECT_EQ(reinterpret_cast<uBYTE*>(*out.fHandle)[3], 0x01);
		}
		// Detaching moves the handle out of the stream, so only the input stream, which takes it
		// over, is disposed.
		MemHandle h = DetachHandleStream(out);
		EXPECT_EQ(out.fHandle, nullptr);
		HandleStream in;
		InitInputHandleStream(in, swap, h);
		EXPECT_EQ(ReadHandleStreamByte(in), 0xAB);
		EXPECT_EQ(ReadHandleStreamShort(in), -2);
		EXPECT_EQ(ReadHandleStreamLong(in), 0x01020304);
		EXPECT_EQ(ReadHandleStreamLong8(in), 0x0123456789ABCDEFll);
		uBYTE back[256];
		EXPECT_EQ(ReadHandleStreamPString(in, back), 0);
		EXPECT_EQ(std::memcmp(back, pascal, 4), 0);
		uBYTE record[VInlineString::kSize];
		VInlineString::InitEmpty(record);
		EXPECT_EQ(ReadHandleStreamUnicodeString(in, record), 0);
		VString text;
		VInlineString::GetString(record, text);
		EXPECT_EQ(text, VString(units, 4));
		VInlineString::Release(record);
		char tail[4];
		EXPECT_EQ(ReadHandleStreamBytes(in, tail, 4), 0);
		EXPECT_EQ(std::string(tail, 4), "tail");
		// AppendHandleStreamCString writes no terminator, so this read is past the end. The 0
		// alone would look like a terminator; fError tells them apart.
		EXPECT_EQ(ReadHandleStreamByte(in), 0);
		EXPECT_EQ(in.fError, kHandleStreamEndOfData);
		DisposeHandleStream(in);
	}
}

TEST(HandleStream, ShortReadFailsAndSticks)
{
	// Three bytes of 7: a long needs four and fails. The byte read after it would fit, yet gives 0
	// and not 7 because of the earlier error.
	MemHandle h = NewMemHandleFilled(3, 7);
	HandleStream in;
	InitInputHandleStream(in, false, h);
	EXPECT_EQ(ReadHandleStreamLong(in), 0);
	EXPECT_EQ(in.fError, kHandleStreamEndOfData);
	EXPECT_EQ(in.fPosition, 0) << "nothing consumed";
	EXPECT_EQ(ReadHandleStreamByte(in), 0) << "the error sticks";
	EXPECT_EQ(in.fPosition, 0);
	DisposeHandleStream(in);
}

// Counts read from the data are checked against the bytes that remain, never trusted.
TEST(HandleStream, CorruptCountsAreRejected)
{
	// Each count fails for its own reason: -5 has plenty of bytes behind it, 0x7FFFFFFF doubled to
	// bytes no longer fits 32 bits, and 10 units need 20 bytes where 18 follow.
	struct Case {
		const char* name;
		int32_t count;
		int32_t bytesThatFollow;
	} cases[] = { { "negative", -5, 100 }, { "huge", 0x7FFFFFFF, 16 }, { "one unit short", 10, 18 } };
	for (const Case& c : cases) {
		HandleStream out;
		InitOutputHandleStream(out, false, true);
		AppendHandleStreamLong(out, c.count);
		std::vector<uBYTE> filler(size_t(c.bytesThatFollow), 'x');
		AppendHandleStreamBytes(out, filler.data(), c.bytesThatFollow);
		HandleStream in;
		InitInputHandleStream(in, false, DetachHandleStream(out));
		uBYTE record[VInlineString::kSize];
		VInlineString::InitEmpty(record);
		EXPECT_EQ(ReadHandleStreamUnicodeString(in, record), kHandleStreamEndOfData) << c.name;
		EXPECT_EQ(VInlineString::GetLength(record), 0) << c.name;
		// The four bytes of the count were there to read, but a refused string gives them back
		// too.
		EXPECT_EQ(in.fPosition, 0) << c.name;
		DisposeHandleStream(in);
	}
	// A Pascal length beyond the data.
	MemHandle h = NewMemHandle(3);
	const uBYTE bytes[] = { 200, 'a', 'b' };
	std::memcpy(*h, bytes, 3);
	HandleStream in;
	InitInputHandleStream(in, false, h);
	uBYTE pascal[256];
	EXPECT_EQ(ReadHandleStreamPString(in, pascal), kHandleStreamEndOfData);
	EXPECT_EQ(pascal[0], 0);
	EXPECT_EQ(in.fPosition, 0);
	DisposeHandleStream(in);
	// Explicit lengths and starts never reach past the handle.
	h = NewMemHandleFilled(8, 1);
	// The length is cut to the handle's 8 bytes. The second init reuses the same handle, so it is
	// disposed once.
	InitInputHandleStreamWithLength(in, false, h, 1000);
	EXPECT_EQ(in.fLength, 8);
	InitInputHandleStreamAt(in, false, h, 50);
	EXPECT_EQ(ReadHandleStreamByte(in), 0);
	EXPECT_EQ(in.fError, kHandleStreamEndOfData);
	DisposeHandleStream(in);
}

TEST(HandleStream, MemoryFailureIsSticky)
{
	struct BudgetGuard {
		~BudgetGuard() { EmuSetAllocationBudget(-1); }
	} guard;
	HandleStream out;
	InitOutputHandleStream(out, false, true);
	EmuSetAllocationBudget(0);
	// Built while the budget is 0, so the budget must bind handles and not the C++ heap. 10000
	// bytes exceed a first chunk, which forces the append to allocate.
	std::vector<uBYTE> big(10000, 1);
	EXPECT_EQ(AppendHandleStreamBytes(out, big.data(), 10000), memFullErr);
	EmuSetAllocationBudget(-1);
	EXPECT_EQ(AppendHandleStreamByte(out, 1), memFullErr);
	EXPECT_EQ(GetHandleStreamLength(out), 0);
	EXPECT_FALSE(ReserveHandleStream(out, 1));
	DisposeHandleStream(out);
}

TEST(HandleStream, DetachTrimsAndObjectsOwnTheirHandles)
{
	CBufferTemp buffer;
	AppendHandleStreamBytes(buffer.Stream(), "0123456789", 10);
	MemHandle h = buffer.DetachHandle();
	EXPECT_EQ(GetMemHandleSize(h), 10);
	CReadBufferHandle reader(h, true);
	EXPECT_EQ(reader.Skip(2), 0);
	char two[2];
	// Returns the number of bytes read, unlike ReadHandleStreamBytes, where 0 means success. After
	// the failed Skip below, 4 bytes remain but the result is 0.
	EXPECT_EQ(reader.ReadBytes(two, 2), 2);
	EXPECT_EQ(std::string(two, 2), "23");
	EXPECT_EQ(reader.ReadShort(), int16_t(('4' << 8) | '5'));
	EXPECT_EQ(reader.Skip(10), kHandleStreamEndOfData);
	EXPECT_EQ(reader.ReadBytes(two, 1), 0);
	DisposeMemHandle(h); // the reader never owned it
}

TEST(HandleStream, ToolkitStreamsOverHandleStreams)
{
	HandleStream out;
	InitOutputHandleStream(out, false, true);
	{
		BufferTempOutputStream stream(out);
		stream.PutLong(77);
		EXPECT_EQ(VString("héllo").WriteToStream(&stream), VE_OK);
		EXPECT_EQ(stream.GetLastError(), VE_OK);
	}
	HandleStream in;
	InitInputHandleStream(in, false, DetachHandleStream(out));
	{
		BufferTempInputStream stream(in);
		EXPECT_EQ(stream.GetLong(), 77);
		VString text;
		EXPECT_EQ(text.ReadFromStream(&stream), VE_OK);
		EXPECT_EQ(text, VString("héllo"));
		uBYTE extra;
		// The string must end exactly where the data does, with no padding after it.
		EXPECT_NE(stream.GetByte(extra), VE_OK);
	}
	DisposeHandleStream(in);
}

TEST(HandleStream, UTF8AndHex)
{
	HandleStream out;
	InitOutputHandleStream(out, false, true);
	AppendHandleStreamUTF8(out, VString("a\xE2\x82\xAC"));
	EXPECT_EQ(GetHandleStreamLength(out), 4);
	EXPECT_EQ(std::string(*out.fHandle, 4), "a\xE2\x82\xAC");
	DisposeHandleStream(out);
	uBYTE pascal[3];
	ByteToHexPString(0xA7, pascal);
	// The literal is split because a hex escape takes every hex digit that follows, so A7 would
	// become part of it.
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal), 3), "\x02"
															   "A7");
	uBYTE byte = 0;
	EXPECT_TRUE(HexPairToByte("a7", &byte));
	EXPECT_EQ(byte, 0xA7);
	EXPECT_FALSE(HexPairToByte("g1", &byte));
}

} // namespace
