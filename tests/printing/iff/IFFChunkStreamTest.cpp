// IFF chunk streams over a handle, written little-endian and read in either byte order.

#include "printing/iff/IFFChunkStream.h"
#include "HandleBytes.h"

#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ifftest::Handle;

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
	EXPECT_EQ(IFFOpenHandleRoot(h.fHandle, 0, true, root), 0);
	EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("TEST"), group), 0);
	EXPECT_EQ(IFFPutChunk(group, MakeIFFID("ABCD"), 3, "xyz"), 0);
	const uint8_t word[4] = { 0x01, 0x02, 0x03, 0x04 };
	EXPECT_EQ(IFFBeginChunk(group, MakeIFFID("WORD"), IFFSizeUnknown), 0);
	EXPECT_EQ(IFFWriteBytes(group, word, 4), 0);
	EXPECT_EQ(IFFEndChunk(group), 0);
	EXPECT_EQ(IFFEndGroup(group), 0);
	EXPECT_EQ(IFFBeginChunk(root, kIFF_FORM, 0), kIFFClientError); // one top-level chunk
	EXPECT_EQ(IFFCloseRoot(root), 0);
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
	ASSERT_EQ(IFFOpenHandleRoot(inHandle, 0, false, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	EXPECT_EQ(root.fGroupType, MakeIFFID("TEST"));
	ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
	ASSERT_EQ(IFFNextChunk(group), MakeIFFID("ABCD"));
	char text[4] = {};
	EXPECT_EQ(IFFReadBytes(group, text, 4), kIFFChunkTooShort);
	EXPECT_EQ(IFFReadBytes(group, text, 3), 0);
	outText = text;
	ASSERT_EQ(IFFNextChunk(group), MakeIFFID("WORD")); // the pad byte skipped
	EXPECT_EQ(IFFReadWords(group, outWords, 4), 0);
	EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext);
	IFFCloseReadGroup(group);
	EXPECT_EQ(IFFNextChunk(root), kIFFEndOfContext);
	EXPECT_EQ(IFFCloseRoot(root), 0);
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

// A FORM "TEST" in the byte order asked of chunks whose bodies are longs, words and bytes:
// each body's numbers in that order, its loose bytes as they are.
struct NumberChunk {
	int32_t fID;
	std::vector<uint32_t> fLongs;
	std::vector<uint16_t> fWords;
	std::vector<uint8_t> fBytes;
};

std::vector<uint8_t> NumberForm(const std::vector<NumberChunk>& inChunks, bool inBig)
{
	auto put = [inBig](std::vector<uint8_t>& ioBytes, uint32_t inValue, int inSize) {
		for (int i = 0; i < inSize; ++i)
			ioBytes.push_back(uint8_t(inValue >> (8 * (inBig ? inSize - 1 - i : i))));
	};
	std::vector<uint8_t> body;
	put(body, uint32_t(MakeIFFID("TEST")), 4);
	for (const NumberChunk& chunk : inChunks) {
		std::vector<uint8_t> data;
		for (uint32_t v : chunk.fLongs)
			put(data, v, 4);
		for (uint16_t v : chunk.fWords)
			put(data, v, 2);
		data.insert(data.end(), chunk.fBytes.begin(), chunk.fBytes.end());
		put(body, uint32_t(chunk.fID), 4);
		put(body, uint32_t(data.size()), 4);
		body.insert(body.end(), data.begin(), data.end());
		if (data.size() & 1)
			body.push_back(0);
	}
	std::vector<uint8_t> form;
	put(form, uint32_t(kIFF_FORM), 4);
	put(form, uint32_t(body.size()), 4);
	form.insert(form.end(), body.begin(), body.end());
	return form;
}

// Words and longs come out in this machine's order from either stored order, whatever the
// size of the read (one unit, two, or many with a partial unit after them, whose bytes stay
// as stored); a read past its chunk fails and moves nothing.
TEST(IFFChunkStream, ReadsNumbersOfEveryLengthInEitherOrder)
{
	const std::vector<NumberChunk> chunks = {
		{ MakeIFFID("LONG"), { 0x01020304, 0x05060708, 0x090A0B0C }, {}, { 0xEE, 0xFF } },
		{ MakeIFFID("WRDS"), {}, { 0x0102, 0x0304, 0x0506 }, { 0x77 } },
		{ MakeIFFID("MIXD"), { 0xA1B2C3D4, 0x11223344, 0x55667788 }, { 0xBEEF }, { 0x42 } },
	};
	for (bool big : { false, true }) {
		SCOPED_TRACE(big ? "big-endian" : "little-endian");
		Handle h(NumberForm(chunks, big));
		IFFContext root, group;
		ASSERT_EQ(IFFOpenHandleRoot(h.fHandle, 0, false, root), 0);
		ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
		ASSERT_EQ(IFFOpenReadGroup(root, group), 0);

		ASSERT_EQ(IFFNextChunk(group), MakeIFFID("LONG"));
		uint8_t longs[14] = {};
		ASSERT_EQ(IFFReadLongs(group, longs, 14), 0);
		uint32_t values[3];
		std::memcpy(values, longs, 12);
		EXPECT_EQ(values[0], 0x01020304u);
		EXPECT_EQ(values[1], 0x05060708u);
		EXPECT_EQ(values[2], 0x090A0B0Cu);
		EXPECT_EQ(longs[12], 0xEE);
		EXPECT_EQ(longs[13], 0xFF);
		EXPECT_EQ(IFFReadLongs(group, longs, 4), kIFFChunkTooShort);

		ASSERT_EQ(IFFNextChunk(group), MakeIFFID("WRDS"));
		uint8_t words[7] = {};
		ASSERT_EQ(IFFReadWords(group, words, 7), 0);
		uint16_t units[3];
		std::memcpy(units, words, 6);
		EXPECT_EQ(units[0], 0x0102);
		EXPECT_EQ(units[1], 0x0304);
		EXPECT_EQ(units[2], 0x0506);
		EXPECT_EQ(words[6], 0x77);
		EXPECT_EQ(IFFChunkBytesLeft(group), 0);

		ASSERT_EQ(IFFNextChunk(group), MakeIFFID("MIXD"));
		uint32_t one = 0, two[2] = {};
		uint16_t word = 0;
		uint8_t byte = 0;
		ASSERT_EQ(IFFReadLongs(group, &one, 4), 0);
		ASSERT_EQ(IFFReadLongs(group, two, 8), 0);
		EXPECT_EQ(one, 0xA1B2C3D4u);
		EXPECT_EQ(two[0], 0x11223344u);
		EXPECT_EQ(two[1], 0x55667788u);
		// Four bytes asked of three: refused, and the three still read after it.
		uint8_t four[4] = { 9, 9, 9, 9 };
		EXPECT_EQ(IFFReadWords(group, four, 4), kIFFChunkTooShort);
		EXPECT_EQ(four[0], 9);
		EXPECT_EQ(IFFChunkBytesLeft(group), 3);
		ASSERT_EQ(IFFReadWords(group, &word, 2), 0);
		EXPECT_EQ(word, 0xBEEF);
		ASSERT_EQ(IFFReadBytes(group, &byte, 1), 0);
		EXPECT_EQ(byte, 0x42);
		EXPECT_EQ(IFFReadBytes(group, &byte, 1), kIFFChunkTooShort);
		EXPECT_EQ(IFFReadBytes(group, &byte, 0), 0);
		EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext);
		IFFCloseReadGroup(group);
		(void)IFFCloseRoot(root);
	}
}

// In place: the stored bytes unswapped, the chunk's position advanced, no read past its end.
TEST(IFFChunkStream, ReadsInPlace)
{
	Handle h = WriteSample();
	IFFContext root, group;
	ASSERT_EQ(IFFOpenHandleRoot(h.fHandle, 0, false, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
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
	IFFCloseReadGroup(group);
	(void)IFFCloseRoot(root);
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
		int32_t opened = IFFOpenHandleRoot(h.fHandle, 0, false, root);
		if (opened != 0) {
			EXPECT_EQ(opened, c.fTop) << c.fWhat;
			continue;
		}
		EXPECT_EQ(IFFNextChunk(root), c.fTop) << c.fWhat;
		if (c.fTop == kIFF_FORM) {
			ASSERT_EQ(IFFOpenReadGroup(root, group), 0) << c.fWhat;
			EXPECT_EQ(IFFNextChunk(group), c.fInner) << c.fWhat;
			EXPECT_EQ(IFFNextChunk(group), c.fInner) << c.fWhat << ": a failed read keeps failing";
		}
		(void)IFFCloseRoot(root);
	}
}

// The header after a chunk read whole, in part or not at all is taken or refused as the first
// one of a group is, in either byte order: a plain or odd chunk, a group, the group's end, and
// damaged headers (a failed read keeps failing).
TEST(IFFChunkStream, HeadersAfterAChunkAreCheckedAsTheFirst)
{
	const int32_t kData = MakeIFFID("DATA");
	struct Case {
		const char* fWhat;
		int32_t fID; // 0 with no header bytes: the group ends after the first chunk
		int32_t fSize;
		size_t fHeaderBytes;
		std::vector<uint8_t> fBody;
		int32_t fExpected;
	};
	const Case cases[] = {
		{ "a plain chunk", kData, 2, 8, { 7, 8 }, kData },
		{ "an odd chunk", kData, 1, 8, { 7, 0 }, kData },
		{ "an empty chunk", kData, 0, 8, {}, kData },
		{ "a group", kIFF_FORM, 4, 8, {}, kIFF_FORM }, // its type written in the stream's order
		{ "the group's end", 0, 0, 0, {}, kIFFEndOfContext },
		{ "a zero ID", 0, 2, 8, { 7, 8 }, kIFFBadIFF },
		{ "a negative ID", int32_t(0x80000041), 2, 8, { 7, 8 }, kIFFBadIFF },
		{ "a size past the group", kData, 4, 8, { 7, 8 }, kIFFBadIFF },
		{ "a negative size", kData, -2, 8, { 7, 8 }, kIFFBadIFF },
		{ "a short header", kData, 0, 4, {}, kIFFBadIFF },
	};
	for (const bool big : { false, true }) {
		auto put = [big](std::vector<uint8_t>& ioBytes, uint32_t inValue) {
			for (int i = 0; i < 4; ++i)
				ioBytes.push_back(uint8_t(inValue >> (8 * (big ? 3 - i : i))));
		};
		for (const Case& c : cases) {
			for (const int32_t taken : { 0, 1, 3 }) {
				std::vector<uint8_t> body;
				put(body, uint32_t(MakeIFFID("TEST")));
				put(body, uint32_t(MakeIFFID("GOOD")));
				put(body, 3);
				body.insert(body.end(), { 'a', 'b', 'c', 0 });
				std::vector<uint8_t> header;
				put(header, uint32_t(c.fID));
				put(header, uint32_t(c.fSize));
				body.insert(body.end(), header.begin(), header.begin() + ptrdiff_t(c.fHeaderBytes));
				body.insert(body.end(), c.fBody.begin(), c.fBody.end());
				if (c.fID == kIFF_FORM)
					put(body, uint32_t(MakeIFFID("SUBT")));
				std::vector<uint8_t> form;
				put(form, uint32_t(kIFF_FORM));
				put(form, uint32_t(body.size()));
				form.insert(form.end(), body.begin(), body.end());
				Handle h(form);
				IFFContext root, group;
				ASSERT_EQ(IFFOpenHandleRoot(h.fHandle, 0, false, root), 0);
				ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
				ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
				ASSERT_EQ(IFFNextChunk(group), MakeIFFID("GOOD"));
				char text[3] = {};
				ASSERT_EQ(IFFReadBytes(group, text, taken), 0);
				const int32_t read = IFFNextChunk(group);
				EXPECT_EQ(read, c.fExpected) << c.fWhat << " after " << taken << (big ? " big" : " little");
				if (read == kData) {
					EXPECT_EQ(group.fChunkSize, c.fSize) << c.fWhat;
					EXPECT_EQ(IFFChunkBytesLeft(group), c.fSize) << c.fWhat;
					uint8_t data[2] = {};
					EXPECT_EQ(IFFReadBytes(group, data, c.fSize), 0) << c.fWhat;
					EXPECT_TRUE(std::equal(data, data + c.fSize, c.fBody.begin())) << c.fWhat;
					EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext) << c.fWhat;
				} else if (read == kIFF_FORM) {
					EXPECT_EQ(group.fGroupType, MakeIFFID("SUBT")) << c.fWhat;
					EXPECT_EQ(IFFNextChunk(group), kIFFEndOfContext) << c.fWhat;
				} else {
					EXPECT_EQ(IFFNextChunk(group), c.fExpected) << c.fWhat << ": a failed read keeps failing";
				}
				IFFCloseReadGroup(group);
				(void)IFFCloseRoot(root);
			}
		}
	}
}

// A walk over the plain chunks after a chunk takes what the reading chunk by chunk takes, in
// either byte order, and leaves the group where that reading would be: plain, odd and empty
// chunks walked, then a group, the group's end or a damaged header, which the walk leaves to
// the reading; the walk stopped before any chunk, or after any, leaves the rest to it.
TEST(IFFChunkStream, AWalkTakesThePlainChunksTheReadingTakes)
{
	struct Ending {
		const char* fWhat;
		int32_t fID; // 0 with no header bytes: the group ends after the walked chunks
		int32_t fSize;
		size_t fHeaderBytes;
		std::vector<uint8_t> fBody;
	};
	const int32_t kData = MakeIFFID("DATA");
	const Ending endings[] = {
		{ "a plain chunk", kData, 2, 8, { 7, 8 } },
		{ "a group", kIFF_FORM, 4, 8, {} },
		{ "the group's end", 0, 0, 0, {} },
		{ "a zero ID", 0, 2, 8, { 7, 8 } },
		{ "a negative ID", int32_t(0x80000041), 2, 8, { 7, 8 } },
		{ "a size past the group", kData, 4, 8, { 7, 8 } },
		{ "a negative size", kData, -2, 8, { 7, 8 } },
		{ "a short header", kData, 0, 4, {} },
	};
	// The chunks read after the first, each with its data, then the status that ends the reading.
	using Reading = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;
	auto takeData = [](IFFContext& ioGroup, Reading& ioReading, int32_t inID) {
		std::vector<uint8_t> data(size_t(std::max(0, IFFChunkBytesLeft(ioGroup))));
		EXPECT_EQ(IFFReadBytes(ioGroup, data.data(), int32_t(data.size())), 0);
		ioReading.emplace_back(inID, data);
	};
	for (const bool big : { false, true }) {
		auto put = [big](std::vector<uint8_t>& ioBytes, uint32_t inValue) {
			for (int i = 0; i < 4; ++i)
				ioBytes.push_back(uint8_t(inValue >> (8 * (big ? 3 - i : i))));
		};
		for (const Ending& ending : endings) {
			std::vector<uint8_t> body;
			put(body, uint32_t(MakeIFFID("TEST")));
			for (const auto& [code, data] : { std::pair<const char*, std::vector<uint8_t>>{ "GOOD", { 'a', 'b', 'c' } }, { "ODD1", { 1, 2, 3, 4, 5 } }, { "NONE", {} }, { "EVEN", { 9, 8 } } }) {
				put(body, uint32_t(MakeIFFID(*reinterpret_cast<const char(*)[5]>(code))));
				put(body, uint32_t(data.size()));
				body.insert(body.end(), data.begin(), data.end());
				if (data.size() & 1)
					body.push_back(0);
			}
			std::vector<uint8_t> header;
			put(header, uint32_t(ending.fID));
			put(header, uint32_t(ending.fSize));
			body.insert(body.end(), header.begin(), header.begin() + ptrdiff_t(ending.fHeaderBytes));
			body.insert(body.end(), ending.fBody.begin(), ending.fBody.end());
			if (ending.fID == kIFF_FORM)
				put(body, uint32_t(MakeIFFID("SUBT")));
			std::vector<uint8_t> form;
			put(form, uint32_t(kIFF_FORM));
			put(form, uint32_t(body.size()));
			form.insert(form.end(), body.begin(), body.end());
			Handle h(form);
			// Walking at most inWalked chunks (after 0 to 3 bytes of the first read), then reading.
			int walkedLast = 0;
			auto read = [&](int inWalked, int32_t inTaken) {
				Reading reading;
				IFFContext root, group;
				EXPECT_EQ(IFFOpenHandleRoot(h.fHandle, 0, false, root), 0);
				EXPECT_EQ(IFFNextChunk(root), kIFF_FORM);
				EXPECT_EQ(IFFOpenReadGroup(root, group), 0);
				EXPECT_EQ(IFFNextChunk(group), MakeIFFID("GOOD"));
				char text[3] = {};
				EXPECT_EQ(IFFReadBytes(group, text, inTaken), 0);
				IFFPlainChunkWalk walk(group);
				for (int walked = 0; walked < inWalked; ++walked) {
					const uint8_t* data = nullptr;
					int32_t size = -1;
					const int32_t id = walk.Peek(data, size);
					if (id == 0)
						break;
					walk.Take();
					reading.emplace_back(id, std::vector<uint8_t>(data, data + size));
					walkedLast = walked + 1;
				}
				walk.Sync();
				int32_t id = 0;
				while ((id = IFFNextChunk(group)) > 0) {
					if (id == kIFF_FORM)
						reading.emplace_back(id, std::vector<uint8_t>(1, uint8_t(group.fGroupType == MakeIFFID("SUBT"))));
					else
						takeData(group, reading, id);
				}
				reading.emplace_back(id, std::vector<uint8_t>());
				IFFCloseReadGroup(group);
				reading.emplace_back(root.fPosition, std::vector<uint8_t>());
				(void)IFFCloseRoot(root);
				return reading;
			};
			const Reading expected = read(0, 3);
			ASSERT_GE(expected.size(), 5u) << ending.fWhat;
			EXPECT_EQ(expected[0].first, MakeIFFID("ODD1"));
			// The plain chunks, a plain ending among them, are all walked.
			const int plain = ending.fID == kData && ending.fSize == 2 ? 4 : 3;
			for (int walked = 1; walked <= 5; ++walked) {
				for (const int32_t taken : { 0, 1, 3 }) {
					walkedLast = 0;
					EXPECT_EQ(read(walked, taken), expected) << ending.fWhat << ", " << walked << " walked after " << taken << (big ? " big" : " little");
					EXPECT_EQ(walkedLast, std::min(walked, plain)) << ending.fWhat;
				}
			}
		}
	}
}

TEST(IFFChunkStream, WritesOutsideTheirChunkAreRefused)
{
	Handle h;
	IFFContext root, group;
	ASSERT_EQ(IFFOpenHandleRoot(h.fHandle, 0, true, root), 0);
	EXPECT_EQ(IFFBeginChunk(root, MakeIFFID("ABCD"), 0), kIFFClientError); // no group at the top
	ASSERT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("TEST"), group), 0);
	EXPECT_EQ(IFFWriteBytes(group, "a", 1), kIFFClientError); // no chunk open
	ASSERT_EQ(IFFBeginChunk(group, MakeIFFID("ABCD"), 2), 0);
	EXPECT_EQ(IFFBeginChunk(group, MakeIFFID("EFGH"), 2), kIFFClientError); // one open chunk
	EXPECT_EQ(IFFWriteBytes(group, "abc", 3), kIFFClientError); // past the declared size
	EXPECT_EQ(IFFWriteBytes(group, "a", 1), 0);
	EXPECT_EQ(IFFEndChunk(group), kIFFClientError); // fewer than declared
	EXPECT_EQ(IFFWriteBytes(group, "b", 1), 0);
	EXPECT_EQ(IFFEndChunk(group), 0);
	EXPECT_EQ(IFFPutChunk(group, MakeIFFID("EFGH"), IFFSizeUnknown, "x"), kIFFClientError);
	EXPECT_EQ(IFFEndGroup(group), 0);
	EXPECT_EQ(IFFCloseRoot(root), 0);
	EXPECT_EQ(GetMemHandleSize(h.fHandle), 12 + 10); // cut to the data
}

} // namespace

namespace {

// One "STRS" chunk in a FORM, its data the bytes given.
Handle StringChunk(const std::vector<uint8_t>& inData)
{
	Handle h;
	IFFContext root, group;
	EXPECT_EQ(IFFOpenHandleRoot(h.fHandle, 0, true, root), 0);
	EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("TEST"), group), 0);
	EXPECT_EQ(IFFPutChunk(group, MakeIFFID("STRS"), int32_t(inData.size()), inData.data()), 0);
	EXPECT_EQ(IFFEndGroup(group), 0);
	EXPECT_EQ(IFFCloseRoot(root), 0);
	return h;
}

// A length, then the UTF-16 units given (little-endian).
std::vector<uint8_t> StringData(int32_t inLength, std::initializer_list<char16_t> inUnits)
{
	std::vector<uint8_t> bytes = Little({ inLength });
	for (char16_t unit : inUnits) {
		bytes.push_back(uint8_t(unit));
		bytes.push_back(uint8_t(unit >> 8));
	}
	return bytes;
}

struct StringCase {
	const char* fName;
	std::vector<uint8_t> fData;
	int32_t fResult;
	const char* fText;
	bool fNull;
	int32_t fLeft; // bytes of the chunk left after the read
};


TEST(IFFChunkStream, StringsAreCheckedAgainstTheChunk)
{
	const StringCase cases[] = {
		{ "two units and terminator", StringData(2, { 'a', 'b', 0 }), 0, "ab", false, 0 },
		{ "followed by more", StringData(1, { 'x', 0, 7 }), 0, "x", false, 2 },
		{ "empty", StringData(0, {}), 0, "", false, 0 },
		{ "null", StringData(-1, {}), 0, "", true, 0 },
		{ "negative length", StringData(-2, { 'a', 'b', 0 }), kIFFClientError, "", false, 6 },
		{ "terminator missing", StringData(2, { 'a', 'b' }), kIFFChunkTooShort, "", false, 4 },
		{ "claims 2 GB", StringData(0x7FFFFFFF, { 'a', 'b', 0 }), kIFFChunkTooShort, "", false, 6 },
		{ "length cut", { 1, 0 }, kIFFChunkTooShort, "", false, 2 },
	};
	for (const StringCase& c : cases) {
		SCOPED_TRACE(c.fName);
		Handle h = StringChunk(c.fData);
		IFFContext root, group;
		ASSERT_EQ(IFFOpenHandleRoot(h.fHandle, 0, false, root), 0);
		ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
		ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
		ASSERT_EQ(IFFNextChunk(group), MakeIFFID("STRS"));
		ulmo::VString text("unset");
		EXPECT_EQ(IFFReadString(group, text), c.fResult);
		if (c.fResult == 0) {
			EXPECT_EQ(text.ToUTF8(), c.fText);
			EXPECT_EQ(text.IsNull(), c.fNull);
		}
		EXPECT_EQ(IFFChunkBytesLeft(group), c.fLeft);
		IFFCloseReadGroup(group);
		(void)IFFCloseRoot(root);
	}
}

} // namespace
