// IFF chunk streams over a handle, written little-endian and read in either byte order.

#include "printing/iff/IFFChunkStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Handle {
	explicit Handle(const std::vector<uint8_t>& inBytes = {})
		: fHandle(NewMemHandle(int32_t(inBytes.size())))
	{
		if (!inBytes.empty())
			std::memcpy(*fHandle, inBytes.data(), inBytes.size());
	}
	~Handle() { DisposeMemHandle(fHandle); }
	std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(*fHandle, *fHandle + GetMemHandleSize(fHandle)); }
	MemHandle fHandle;
};

std::vector<uint8_t> Little(std::initializer_list<int32_t> inLongs)
{
	std::vector<uint8_t> bytes;
	for (int32_t v : inLongs)
		for (int i = 0; i < 4; ++i)
			bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
	return bytes;
}

std::vector<uint8_t> Big(std::initializer_list<int32_t> inLongs)
{
	std::vector<uint8_t> bytes;
	for (int32_t v : inLongs)
		for (int i = 3; i >= 0; --i)
			bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
	return bytes;
}

// A FORM "TEST" holding an odd-sized "ABCD" chunk (3 bytes) and a "WORD" chunk of 4 bytes.
Handle WriteSample()
{
	Handle h;
	IFFContext root, group;
	EXPECT_EQ(OpenIFFOnHandle(h.fHandle, 0, true, root), 0);
	EXPECT_EQ(StartWriteGroup(root, kIFF_FORM, kIFFSizeUnknown, MakeIFFID("TEST"), group), 0);
	EXPECT_EQ(WriteChunk(group, MakeIFFID("ABCD"), 3, "xyz"), 0);
	const uint8_t word[4] = { 0x01, 0x02, 0x03, 0x04 };
	EXPECT_EQ(IFFBeginChunk(group, MakeIFFID("WORD"), kIFFSizeUnknown), 0);
	EXPECT_EQ(IFFWriteBytes(group, word, 4), 0);
	EXPECT_EQ(IFFEndChunk(group), 0);
	EXPECT_EQ(EndWriteGroup(group), 0);
	EXPECT_EQ(IFFBeginChunk(root, kIFF_FORM, 0), kIFFClientError); // one top-level chunk
	EXPECT_EQ(CloseIFF(root), 0);
	return h;
}

TEST(IFFChunkStream, WritesLittleEndianWithPatchedSizesAndPads)
{
	Handle h = WriteSample();
	std::vector<uint8_t> expected = Little({ kIFF_FORM, 4 + 12 + 12, MakeIFFID("TEST"), MakeIFFID("ABCD"), 3 });
	for (uint8_t b : { 'x', 'y', 'z', '\0' })
		expected.push_back(b);
	for (uint8_t b : Little({ MakeIFFID("WORD"), 4 }))
		expected.push_back(b);
	for (uint8_t b : { 1, 2, 3, 4 })
		expected.push_back(b);
	EXPECT_EQ(h.Bytes(), expected);
}

// Reads the sample: group type, the first chunk's bytes, the second's as a word pair.
void ReadSample(MemHandle inHandle, std::string& outText, uint16_t outWords[2])
{
	IFFContext root, group;
	ASSERT_EQ(OpenIFFOnHandle(inHandle, 0, false, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	EXPECT_EQ(root.fGroupType, MakeIFFID("TEST"));
	ASSERT_EQ(OpenReadGroup(root, group), 0);
	ASSERT_EQ(IFFNextChunk(group), MakeIFFID("ABCD"));
	char text[4] = {};
	EXPECT_EQ(IFFReadBytes(group, text, 4), kIFFChunkTooShort);
	EXPECT_EQ(IFFReadBytes(group, text, 3), 0);
	outText = text;
	ASSERT_EQ(IFFNextChunk(group), MakeIFFID("WORD")); // the pad byte skipped
	EXPECT_EQ(IFFReadWords(group, outWords, 4), 0);
	EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext);
	CloseReadGroup(group);
	EXPECT_EQ(IFFNextChunk(root), kIFFEndOfContext);
	EXPECT_EQ(CloseIFF(root), 0);
}

TEST(IFFChunkStream, ReadsEitherByteOrder)
{
	Handle little = WriteSample();
	std::string text;
	uint16_t words[2];
	ReadSample(little.fHandle, text, words);
	EXPECT_EQ(text, "xyz");
	EXPECT_EQ(words[0], 0x0201); // as stored: this machine's order
	EXPECT_EQ(words[1], 0x0403);

	std::vector<uint8_t> bigBytes = Big({ kIFF_FORM, 4 + 12 + 12, MakeIFFID("TEST"), MakeIFFID("ABCD"), 3 });
	for (uint8_t b : { 'x', 'y', 'z', '\0' })
		bigBytes.push_back(b);
	for (uint8_t b : Big({ MakeIFFID("WORD"), 4 }))
		bigBytes.push_back(b);
	for (uint8_t b : { 2, 1, 4, 3 }) // the same words, big-endian
		bigBytes.push_back(b);
	Handle big(bigBytes);
	ReadSample(big.fHandle, text, words);
	EXPECT_EQ(text, "xyz");
	EXPECT_EQ(words[0], 0x0201);
	EXPECT_EQ(words[1], 0x0403);
}

// In place: the stored bytes unswapped, the chunk's position advanced, no read past its end.
TEST(IFFChunkStream, ReadsInPlace)
{
	Handle h = WriteSample();
	IFFContext root, group;
	ASSERT_EQ(OpenIFFOnHandle(h.fHandle, 0, false, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	ASSERT_EQ(OpenReadGroup(root, group), 0);
	ASSERT_EQ(IFFNextChunk(group), MakeIFFID("ABCD"));
	ASSERT_EQ(IFFNextChunk(group), MakeIFFID("WORD"));
	const uint8_t* data = nullptr;
	ASSERT_EQ(IFFReadInPlace(group, 3, data), 0);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data, reinterpret_cast<const uint8_t*>(*h.fHandle) + 12 + 12 + 8);
	EXPECT_EQ(std::vector<uint8_t>(data, data + 3), (std::vector<uint8_t>{ 1, 2, 3 }));
	EXPECT_EQ(IFFChunkBytesLeft(group), 1);
	EXPECT_EQ(IFFReadInPlace(group, 2, data), kIFFChunkTooShort);
	EXPECT_EQ(data, nullptr);
	EXPECT_EQ(IFFReadInPlace(group, -1, data), kIFFClientError);
	uint8_t last = 0;
	ASSERT_EQ(IFFReadBytes(group, &last, 1), 0);
	EXPECT_EQ(last, 4);
	EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext);
	CloseReadGroup(group);
	(void)CloseIFF(root);
}

TEST(IFFChunkStream, DamagedStreamsAreRefused)
{
	struct Case {
		const char* fWhat;
		std::vector<uint8_t> fBytes;
		int32_t fTop; // the top-level read
		int32_t fInner; // the first read inside the group (when the top read a FORM)
	};
	std::vector<uint8_t> pastGroup = Little({ kIFF_FORM, 16, MakeIFFID("TEST"), MakeIFFID("ABCD"), 100 });
	pastGroup.resize(24);
	const Case cases[] = {
		{ "seven bytes", { 'F', 'O', 'R', 'M', 0, 0, 0 }, kIFFNotIFF, 0 },
		{ "no group", Little({ MakeIFFID("ABCD"), 0 }), kIFFNotIFF, 0 },
		{ "size past the data", Little({ kIFF_FORM, 400, MakeIFFID("TEST") }), kIFFBadIFF, 0 },
		{ "chunk past its group", pastGroup, kIFF_FORM, kIFFBadIFF },
		{ "zero ID inside", Little({ kIFF_FORM, 12, MakeIFFID("TEST"), 0, 0 }), kIFF_FORM, kIFFBadIFF },
		{ "short header inside", Little({ kIFF_FORM, 8, MakeIFFID("TEST"), MakeIFFID("ABCD") }), kIFF_FORM, kIFFBadIFF },
	};
	for (const Case& c : cases) {
		Handle h(c.fBytes);
		IFFContext root, group;
		int32_t opened = OpenIFFOnHandle(h.fHandle, 0, false, root);
		if (opened != 0) {
			EXPECT_EQ(opened, c.fTop) << c.fWhat;
			continue;
		}
		EXPECT_EQ(IFFNextChunk(root), c.fTop) << c.fWhat;
		if (c.fTop == kIFF_FORM) {
			ASSERT_EQ(OpenReadGroup(root, group), 0) << c.fWhat;
			EXPECT_EQ(IFFNextChunk(group), c.fInner) << c.fWhat;
			EXPECT_EQ(IFFNextChunk(group), c.fInner) << c.fWhat << ": a failed read keeps failing";
		}
		(void)CloseIFF(root);
	}
}

TEST(IFFChunkStream, WritesOutsideTheirChunkAreRefused)
{
	Handle h;
	IFFContext root, group;
	ASSERT_EQ(OpenIFFOnHandle(h.fHandle, 0, true, root), 0);
	EXPECT_EQ(IFFBeginChunk(root, MakeIFFID("ABCD"), 0), kIFFClientError); // no group at the top
	ASSERT_EQ(StartWriteGroup(root, kIFF_FORM, kIFFSizeUnknown, MakeIFFID("TEST"), group), 0);
	EXPECT_EQ(IFFWriteBytes(group, "a", 1), kIFFClientError); // no chunk open
	ASSERT_EQ(IFFBeginChunk(group, MakeIFFID("ABCD"), 2), 0);
	EXPECT_EQ(IFFBeginChunk(group, MakeIFFID("EFGH"), 2), kIFFClientError); // one open chunk
	EXPECT_EQ(IFFWriteBytes(group, "abc", 3), kIFFClientError); // past the declared size
	EXPECT_EQ(IFFWriteBytes(group, "a", 1), 0);
	EXPECT_EQ(IFFEndChunk(group), kIFFClientError); // fewer than declared
	EXPECT_EQ(IFFWriteBytes(group, "b", 1), 0);
	EXPECT_EQ(IFFEndChunk(group), 0);
	EXPECT_EQ(WriteChunk(group, MakeIFFID("EFGH"), kIFFSizeUnknown, "x"), kIFFClientError);
	EXPECT_EQ(EndWriteGroup(group), 0);
	EXPECT_EQ(CloseIFF(root), 0);
	EXPECT_EQ(GetMemHandleSize(h.fHandle), 12 + 10); // cut to the data
}

} // namespace
