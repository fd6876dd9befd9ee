/*
 * Writes values through a stream into a handle, reads bytes back through a stream over memory, and
 * drains two stacks past their end. The tests pin down the exact bytes written, the error a stream
 * keeps once it has failed, and the zero that stands in for a value that is not there. A handle
 * filled here is the test's own to dispose.
 */
#include "oldtoolkit/base/VStack.h"
#include "oldtoolkit/base/VByteStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace oldulmo;

TEST(StreamTest, ValuesFollowTheStreamsByteOrder)
{
	VHandle handle = nullptr;
	VHandleStream out(&handle);
	out.SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	ASSERT_EQ(out.OpenWriting(), 0);
	out.PutLong(0x01020304);
	out.PutWord(0x0506);
	out.PutByte(7);
	const uint16_t words[] = { 0x0A0B };
	out.PutWords(words, 1);
	ASSERT_EQ(out.CloseWriting(), 0);
	ASSERT_NE(handle, nullptr);
	// 4 + 2 + 1 + 2 bytes make nine, with no padding between the values; 0x0A0B lands as 0A, then
	// 0B.
	EXPECT_EQ(std::string(*handle, size_t(gMemoryMgr.GetHandleSize(handle))), std::string("\x01\x02\x03\x04\x05\x06\x07\x0A\x0B", 9));

	VPtrStream in(*handle, gMemoryMgr.GetHandleSize(handle));
	in.SetByteOrder(-1, -2);
	ASSERT_EQ(in.OpenReading(), 0);
	EXPECT_EQ(in.GetLong(), 0x01020304u);
	EXPECT_EQ(in.GetWord(), 0x0506);
	gMemoryMgr.DisposeHandle(handle);
}

TEST(StreamTest, AnErrorStaysAndReadsThenYieldZero)
{
	const uint8_t data[] = { 1, 2, 3 };
	VPtrStream in(data, 3);
	ASSERT_EQ(in.OpenReading(), 0);
	EXPECT_EQ(in.GetLong(), 0u);
	EXPECT_EQ(in.GetError(), kStreamEndOfData);
	// Three bytes are there, but the long that needed four has set the error, so even one byte now
	// reads as zero.
	EXPECT_EQ(in.GetByte(), 0);
	EXPECT_EQ(in.GetPos(), -1);
	EXPECT_EQ(in.CloseReading(), kStreamEndOfData);
	EXPECT_EQ(in.OpenWriting(), kStreamNotSupported);
	VPtrStream reading(data, 3);
	EXPECT_EQ(reading.PutByte(1), kStreamNotSupported);
	VPtrStream again(data, 3);
	EXPECT_EQ(again.OpenReading(), 0);
	EXPECT_EQ(again.OpenReading(), kStreamAlreadyOpen);
	EXPECT_EQ(again.SetPos(4), kStreamEndOfData);
}

TEST(StreamTest, HexIsTwoUpperCaseDigitsAByte)
{
	VHandle handle = nullptr;
	VHandleStream out(&handle);
	ASSERT_EQ(out.OpenWriting(), 0);
	const uint8_t bytes[] = { 0x00, 0xAB, 0x7F };
	EXPECT_EQ(out.PutHex(bytes, 3), 0);
	ASSERT_EQ(out.CloseWriting(true), 0);
	EXPECT_EQ(std::string(*handle, size_t(gMemoryMgr.GetHandleSize(handle))), "00AB7F");
	gMemoryMgr.DisposeHandle(handle);
}

TEST(StackTest, PoppingAnEmptyStackYieldsZero)
{
	VLongStack stack;
	for (int32_t i = 0; i < 25; ++i)
		ASSERT_TRUE(stack.Push(i));
	EXPECT_EQ(stack.Peek(), 24);
	int32_t sum = 0;
	while (!stack.IsEmpty())
		sum += stack.Pop();
	// 0 to 24 add up to 24 * 25 / 2 = 300, so losing a nonzero value would show.
	EXPECT_EQ(sum, 300);
	EXPECT_EQ(stack.Pop(), 0);
	EXPECT_EQ(stack.GetCount(), 0);
	VRealStack reals;
	reals.Push(1.5);
	EXPECT_EQ(reals.Pop(), 1.5);
	EXPECT_EQ(reals.Pop(), 0.0);
}
