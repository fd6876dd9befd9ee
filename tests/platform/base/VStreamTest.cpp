#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

struct Sample {
	sWORD fWord = -2;
	sLONG fLong = 0x01020304;
	sLONG8 fLong8 = -0x0102030405060708LL;
	Real fReal = 3.25;
};

void WriteSample(VStream& ioStream, const Sample& inSample)
{
	ioStream.PutWord(inSample.fWord);
	ioStream.PutLong(inSample.fLong);
	ioStream.PutLong8(inSample.fLong8);
	ioStream.PutReal(inSample.fReal);
}

Sample ReadSample(VStream& ioStream)
{
	Sample s;
	s.fWord = ioStream.GetWord();
	s.fLong = ioStream.GetLong();
	s.fLong8 = ioStream.GetLong8();
	s.fReal = ioStream.GetReal();
	return s;
}

} // namespace

TEST(VStreamTest, ByteSwapRoundTripsOnlyWithTheSameFlag)
{
	VPtrStream stream;
	stream.SetNeedSwap(true);
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	Sample written;
	WriteSample(stream, written);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	ASSERT_EQ(stream.GetDataSize(), 2u + 4u + 8u + 8u);

	// The bytes are big endian: the most significant byte of the long comes first.
	const uBYTE* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	EXPECT_EQ(bytes[2], 0x01);
	EXPECT_EQ(bytes[5], 0x04);

	ASSERT_EQ(stream.OpenReading(), VE_OK);
	Sample same = ReadSample(stream);
	EXPECT_EQ(stream.CloseReading(), VE_OK);
	EXPECT_EQ(same.fWord, written.fWord);
	EXPECT_EQ(same.fLong, written.fLong);
	EXPECT_EQ(same.fLong8, written.fLong8);
	EXPECT_EQ(same.fReal, written.fReal);

	VConstPtrStream reader(stream.GetDataPtr(), stream.GetDataSize());
	ASSERT_EQ(reader.OpenReading(), VE_OK);
	Sample other = ReadSample(reader);
	EXPECT_EQ(reader.GetLastError(), VE_OK);
	EXPECT_NE(other.fWord, written.fWord);
	EXPECT_EQ(other.fLong, 0x04030201);
	EXPECT_NE(other.fLong8, written.fLong8);
	EXPECT_NE(other.fReal, written.fReal);
}

TEST(VStreamTest, ErrorIsStickyAfterAShortRead)
{
	const uBYTE bytes[] = { 1, 2, 3 };
	VConstPtrStream stream(bytes, sizeof(bytes));
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	sLONG value = 7;
	EXPECT_EQ(stream.GetLong(value), VE_STREAM_EOF);
	EXPECT_EQ(stream.GetLastError(), VE_STREAM_EOF);
	// Nothing is read any more, not even the bytes that are there.
	ASSERT_EQ(stream.SetPos(0), VE_STREAM_EOF);
	uBYTE b = 9;
	EXPECT_EQ(stream.GetByte(b), VE_STREAM_EOF);
	EXPECT_EQ(b, 0);
	EXPECT_EQ(stream.GetWord(), 0);
	EXPECT_EQ(stream.CloseReading(), VE_STREAM_EOF);

	// A fresh opening starts clean.
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(stream.GetByte(), 1);
}

TEST(VStreamTest, ReadOnlyStreamRefusesWriting)
{
	const char text[] = "abc";
	VConstPtrStream stream(text, 3);
	EXPECT_NE(stream.OpenWriting(), VE_OK);
	EXPECT_FALSE(stream.IsWriting());
	EXPECT_NE(stream.PutByte(1), VE_OK);
}

TEST(VStreamTest, PtrStreamWritesAtPositionsAndReadsBack)
{
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	stream.PutLong(1);
	stream.PutLong(2);
	ASSERT_EQ(stream.SetPos(2), VE_OK);
	stream.PutWord(0x7777);
	// Beyond the end: the gap reads as zeros.
	ASSERT_EQ(stream.SetPos(12), VE_OK);
	stream.PutByte(5);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	ASSERT_EQ(stream.GetDataSize(), 13u);

	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(stream.GetLong(), 0x77770001);
	EXPECT_EQ(stream.GetLong(), 2);
	EXPECT_EQ(stream.GetLong(), 0);
	EXPECT_EQ(stream.GetByte(), 5);
	EXPECT_EQ(stream.GetAvailableBytes(), 0);
	EXPECT_EQ(stream.GetLastError(), VE_OK);

	// Writing again starts a new content.
	EXPECT_EQ(stream.CloseReading(), VE_OK);
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	stream.PutByte(9);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	EXPECT_EQ(stream.GetDataSize(), 1u);
}

// Memory streams are read in place: the bytes they show follow every change of their block,
// and a read past the end fails as it does through the stream layer.
TEST(VStreamTest, MemoryStreamsReadInPlaceAndFollowTheirBlock)
{
	const uBYTE bytes[] = { 1, 2, 3, 4, 5, 6 };
	VConstPtrStream fixed(bytes, sizeof(bytes));
	EXPECT_EQ(fixed.GetDataInPlace(1), nullptr); // not open yet
	ASSERT_EQ(fixed.OpenReading(), VE_OK);
	const void* at = fixed.GetDataInPlace(2);
	EXPECT_EQ(at, bytes);
	EXPECT_EQ(fixed.GetPos(), 2);
	EXPECT_EQ(fixed.GetDataInPlace(5), nullptr); // more than is left: nothing read
	EXPECT_EQ(fixed.GetPos(), 2);
	EXPECT_EQ(fixed.GetAvailableBytes(), 4);
	uBYTE buffer[8] = {};
	VSize got = sizeof(buffer);
	EXPECT_EQ(fixed.GetDataPartial(buffer, &got), VE_OK);
	EXPECT_EQ(got, 4u);
	EXPECT_EQ(buffer[0], 3);
	EXPECT_EQ(fixed.GetByte(), 0);
	EXPECT_EQ(fixed.GetLastError(), VE_STREAM_EOF);
	EXPECT_EQ(fixed.GetDataInPlace(0), nullptr); // in error: nothing more

	VPtrStream stream(bytes, sizeof(bytes));
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(stream.GetDataInPlace(1), stream.GetDataPtr());
	// New content while reading: read from where the position is, in the new block.
	const uBYTE other[] = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
	ASSERT_TRUE(stream.SetData(other, sizeof(other)));
	EXPECT_EQ(stream.GetAvailableBytes(), 9);
	EXPECT_EQ(stream.GetByte(), 8);
	ASSERT_EQ(stream.SetSize(3), VE_OK);
	EXPECT_EQ(stream.GetByte(), 7);
	EXPECT_EQ(stream.GetAvailableBytes(), 0);
	VSize size = 0;
	std::free(stream.StealData(&size));
	EXPECT_EQ(size, 3u);
	EXPECT_EQ(stream.GetByte(), 0);
	EXPECT_EQ(stream.GetLastError(), VE_STREAM_EOF);
	EXPECT_EQ(stream.CloseReading(), VE_STREAM_EOF);
	// Closed, the block is written again and read from the start.
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	stream.PutLong(0x01020304);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	EXPECT_EQ(stream.GetDataInPlace(4), nullptr);
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(stream.GetLong(), 0x01020304);
	EXPECT_EQ(stream.GetAvailableBytes(), 0);
}

TEST(VStreamTest, ValuesAndTextsTravel)
{
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	VString value("h\u00e9llo");
	EXPECT_EQ(stream.PutValue(value, true), VE_OK);
	EXPECT_EQ(stream.PutValue(value, false), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);

	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(stream.GetWord(), sWORD(VK_STRING));
	VString read1, read2;
	EXPECT_EQ(stream.GetValue(read1), VE_OK);
	EXPECT_EQ(stream.GetValue(read2), VE_OK);
	EXPECT_EQ(read1, value);
	EXPECT_EQ(read2, value);
	EXPECT_EQ(stream.CloseReading(), VE_OK);

	// A value written with its kind comes back as a new value of that kind.
	VPtrStream kinds;
	kinds.SetNeedSwap(true);
	EXPECT_EQ(kinds.OpenWriting(), VE_OK);
	kinds.PutValue(value);
	kinds.PutValue(VString("second"));
	kinds.PutWord(999); // no such kind
	EXPECT_EQ(kinds.CloseWriting(), VE_OK);
	EXPECT_EQ(kinds.OpenReading(), VE_OK);
	std::unique_ptr<VValueSingle> first(kinds.GetValue());
	ASSERT_TRUE(first);
	EXPECT_EQ(first->GetValueKind(), VK_STRING);
	EXPECT_EQ(*static_cast<VString*>(first.get()), value);
	std::unique_ptr<VValueSingle> second(kinds.GetValue());
	ASSERT_TRUE(second);
	EXPECT_EQ(kinds.GetValue(), nullptr);
	EXPECT_EQ(kinds.GetLastError(), VE_STREAM_BAD_DATA);

	// Bags travel in their own stream form; a cut one is an error.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetString("name", "value");
	bag->SetLong("count", 3);
	VPtrStream bags;
	EXPECT_EQ(bags.OpenWriting(), VE_OK);
	EXPECT_EQ(bags.PutValue(*bag), VE_OK);
	EXPECT_EQ(bags.CloseWriting(), VE_OK);
	EXPECT_EQ(bags.OpenReading(), VE_OK);
	VRefPtr<VValueBag> back(new VValueBag, false);
	EXPECT_EQ(bags.GetValue(*back), VE_OK);
	EXPECT_EQ(back->GetStringOrDefault("name", VString()), VString("value"));
	EXPECT_EQ(back->GetLongOrDefault("count", 0), 3);
	VConstPtrStream cut(bags.GetDataPtr(), bags.GetDataSize() - 1);
	EXPECT_EQ(cut.OpenReading(), VE_OK);
	VRefPtr<VValueBag> partial(new VValueBag, false);
	EXPECT_NE(cut.GetValue(*partial), VE_OK);

	// Text in each character set: written bytes, then read back.
	const struct {
		CharSet fCharSet;
		VSize fSize;
	} kCases[] = { { VTC_UTF_8, 6 }, { VTC_UTF_16_SMALLENDIAN, 10 }, { VTC_UTF_16_BIGENDIAN, 10 }, { VTC_MacOSAnsi, 5 } };
	for (const auto& c : kCases) {
		VPtrStream text;
		text.SetCharSet(c.fCharSet);
		EXPECT_EQ(text.OpenWriting(), VE_OK);
		EXPECT_EQ(text.PutText(value), VE_OK);
		EXPECT_EQ(text.CloseWriting(), VE_OK);
		EXPECT_EQ(text.GetDataSize(), c.fSize) << c.fCharSet;
		EXPECT_EQ(text.OpenReading(), VE_OK);
		VString back;
		EXPECT_EQ(text.GetText(back), VE_OK);
		EXPECT_EQ(back, value) << c.fCharSet;
	}
}

TEST(VStreamTest, TruncatedStringGivesAnErrorNotACrash)
{
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(VString("a long enough text").WriteToStream(&stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	for (VSize cut : { VSize(0), VSize(2), VSize(4), VSize(9), stream.GetDataSize() - 1 }) {
		VConstPtrStream reader(stream.GetDataPtr(), cut);
		EXPECT_EQ(reader.OpenReading(), VE_OK);
		VString s;
		EXPECT_NE(s.ReadFromStream(&reader), VE_OK) << cut;
		EXPECT_NE(reader.GetLastError(), VE_OK) << cut;
	}
}

TEST(VMemoryBufferTest, GrowsByItsRuleAndKeepsContentOnResize)
{
	VMemoryBuffer<1024, 2, 4096> buffer;
	const char byte = 'x';
	ASSERT_TRUE(buffer.AddData(&byte, 1));
	EXPECT_EQ(buffer.GetAllocatedSize(), 1024u);
	std::vector<char> block(1500, 'y');
	ASSERT_TRUE(buffer.AddData(block.data(), block.size()));
	EXPECT_EQ(buffer.GetAllocatedSize(), 2048u);
	std::vector<char> big(5000, 'z');
	ASSERT_TRUE(buffer.AddData(big.data(), big.size()));
	// Doubling would give 4096, less than needed: the need wins.
	EXPECT_EQ(buffer.GetAllocatedSize(), 6501u);
	ASSERT_TRUE(buffer.AddData(&byte, 1));
	// Doubling 6501 would add more than 4096 at once.
	EXPECT_EQ(buffer.GetAllocatedSize(), 6501u + 4096u);
	EXPECT_EQ(buffer.GetDataSize(), 6502u);

	// Writing at an offset grows the allocation to exactly the end of the write.
	VMemoryBuffer<> exact;
	ASSERT_TRUE(exact.PutData(10, "abc", 3));
	EXPECT_EQ(exact.GetAllocatedSize(), 13u);
	EXPECT_EQ(exact.GetDataSize(), 13u);
	char out[13];
	EXPECT_EQ(exact.GetData(0, out, sizeof(out)), 13u);
	EXPECT_EQ(out[0], 0);
	EXPECT_EQ(std::memcmp(out + 10, "abc", 3), 0);

	// Shrinking cuts the data; SetSize(0) frees.
	ASSERT_TRUE(exact.SetSize(11));
	EXPECT_EQ(exact.GetDataSize(), 11u);
	ASSERT_TRUE(exact.SetSizeAndLength(20));
	EXPECT_EQ(exact.GetDataSize(), 20u);
	ASSERT_TRUE(exact.SetSize(0));
	EXPECT_EQ(exact.GetDataPtr(), nullptr);
	EXPECT_EQ(exact.GetDataSize(), 0u);
}

TEST(VMemoryBufferTest, ImpossibleSizesFailAndLeaveTheBufferAlone)
{
	VMemoryBuffer<> buffer;
	ASSERT_TRUE(buffer.AddData("abcd", 4));
	EXPECT_FALSE(buffer.PutData(std::numeric_limits<VSize>::max() - 1, "ab", 2));
	EXPECT_FALSE(buffer.AddData("ab", std::numeric_limits<VSize>::max()));
	EXPECT_EQ(buffer.GetDataSize(), 4u);
	char out[4];
	EXPECT_EQ(buffer.GetData(0, out, 4), 4u);
	EXPECT_EQ(std::memcmp(out, "abcd", 4), 0);
}
