// The two codecs, the compression container and the gzip codec: round trips, the formats'
// fixed points, damage refused, and the outside tools (lhasa, gunzip) reading what we write.

#include "backup/ARCodec.h"
#include "backup/BlobContainer.h"
#include "backup/GzipCodec.h"
#include "backup/LZ3ACodec.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t inCount, uint32_t inSeed)
{
	std::mt19937 random(inSeed);
	Bytes bytes(inCount);
	for (auto& b : bytes)
		b = uint8_t(random());
	return bytes;
}

Bytes TextLike(size_t inCount)
{
	static const char kWords[] = "the quick brown fox jumps over the lazy dog while records flow into tables ";
	Bytes bytes(inCount);
	std::mt19937 random(7);
	for (size_t i = 0; i < inCount; ++i)
		bytes[i] = uint8_t(kWords[(i + (random() % 3 == 0 ? random() % 5 : 0)) % (sizeof kWords - 1)]);
	return bytes;
}

Bytes Repeated(const std::string& inPattern, size_t inCount)
{
	Bytes bytes(inCount);
	for (size_t i = 0; i < inCount; ++i)
		bytes[i] = uint8_t(inPattern[i % inPattern.size()]);
	return bytes;
}

struct Sample {
	const char* fName;
	Bytes fBytes;
};

std::vector<Sample> Samples()
{
	return {
		{ "empty", {} },
		{ "one byte", { 42 } },
		{ "seventeen bytes", Repeated("abcdefghijklmnopq", 17) },
		{ "eighteen bytes", Repeated("ab", 18) },
		{ "one repeated byte (overlapping copies)", Bytes(20000, 'z') },
		{ "short period", Repeated("abc", 1000) },
		{ "text", TextLike(32000) },
		{ "random", RandomBytes(32000, 1) },
		{ "longer than the window", TextLike(70000) },
		{ "runs and noise", [] {
			 Bytes b = RandomBytes(9000, 3);
			 Bytes run(3000, 0);
			 b.insert(b.begin() + 4000, run.begin(), run.end());
			 return b;
		 }() },
	};
}

MemHandle HandleOf(const Bytes& inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	if (!inBytes.empty())
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

Bytes BytesOf(MemHandle inHandle)
{
	int32_t size = GetMemHandleSize(inHandle);
	return size ? Bytes(reinterpret_cast<uint8_t*>(*inHandle), reinterpret_cast<uint8_t*>(*inHandle) + size) : Bytes();
}

uint32_t ReadBig(const Bytes& inBytes, size_t inAt)
{
	return (uint32_t(inBytes[inAt]) << 24) | (uint32_t(inBytes[inAt + 1]) << 16) | (uint32_t(inBytes[inAt + 2]) << 8) | inBytes[inAt + 3];
}

void WriteBig(Bytes& ioBytes, size_t inAt, uint32_t inValue)
{
	for (int i = 0; i < 4; ++i)
		ioBytes[inAt + size_t(i)] = uint8_t(inValue >> (24 - 8 * i));
}

void WriteFile(const std::string& inPath, const Bytes& inBytes)
{
	std::ofstream out(inPath, std::ios::binary);
	out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
}

Bytes ReadFile(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), {});
}

int RunShell(const std::string& inCommand)
{
	int status = std::system((inCommand + " >/dev/null 2>&1").c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RotatingChecksum, KnownSums)
{
	struct Case {
		const char* fText;
		uint32_t fSum;
	};
	for (const Case& c : { Case{ "", 0 }, Case{ "abc", 0x00000246 }, Case{ "abcd", 0xC2C4C6C8 }, Case{ "abcde", (((0xC2C4C6C8u ^ 'e') << 1) | ((0xC2C4C6C8u ^ 'e') >> 31)) } })
		EXPECT_EQ(ComputeRotatingChecksum(reinterpret_cast<const uint8_t*>(c.fText), int32_t(std::strlen(c.fText))), c.fSum) << c.fText;
}

TEST(ARCodec, ExpandsWhatItCompresses)
{
	for (const Sample& sample : Samples()) {
		int32_t n = int32_t(sample.fBytes.size());
		Bytes packed(size_t(2 * n + 64));
		int32_t m = CompressAR(sample.fBytes.data(), packed.data(), n, int32_t(packed.size()));
		ASSERT_GE(m, 0) << sample.fName;
		Bytes back(size_t(n) + 1, 0xEE);
		EXPECT_EQ(ExpandAR(packed.data(), back.data(), n, m), n) << sample.fName;
		EXPECT_TRUE(std::equal(sample.fBytes.begin(), sample.fBytes.end(), back.begin())) << sample.fName;
		EXPECT_EQ(back[size_t(n)], 0xEE) << sample.fName << ": wrote past the wanted length";
	}
}

TEST(ARCodec, EdgeCases)
{
	Bytes text = TextLike(5000);
	Bytes packed(12000);
	int32_t m = CompressAR(text.data(), packed.data(), 5000, 12000);
	EXPECT_LT(m, 2500) << "text should shrink";
	uint8_t untouched = 0x5A;
	EXPECT_EQ(ExpandAR(packed.data(), &untouched, 0, m), 0);
	EXPECT_EQ(untouched, 0x5A);
	EXPECT_EQ(CompressAR(text.data(), packed.data(), 5000, 10), kAROverflow) << "an output area too small is refused";
	// A stream of ones asks for code lengths past 16 bits.
	Bytes ones(64, 0xFF);
	Bytes out(1000);
	EXPECT_EQ(ExpandAR(ones.data(), out.data(), 1000, 64), kARDamaged);
}

TEST(LZ3ACodec, ExpandsWhatItCompressesAndKeepsItsFormsSizes)
{
	for (const Sample& sample : Samples()) {
		int32_t n = int32_t(sample.fBytes.size());
		Bytes packed(size_t(n + kLZ3AOutputMargin));
		int32_t m = CompressLZ3A(sample.fBytes.data(), packed.data(), n);
		ASSERT_GE(m, kLZ3AHeaderSize) << sample.fName;
		Bytes back(size_t(n) + 1, 0xEE);
		EXPECT_EQ(ExpandLZ3A(packed.data(), back.data(), n, m), n) << sample.fName;
		EXPECT_TRUE(std::equal(sample.fBytes.begin(), sample.fBytes.end(), back.begin())) << sample.fName;
		EXPECT_EQ(back[size_t(n)], 0xEE) << sample.fName;
		if (n <= 17) {
			EXPECT_EQ(m, 4 + (n + 15) / 16 * 2 + n) << "header, a control word each 16 literals, literals";
		}
		if (std::string(sample.fName) == "random") {
			EXPECT_EQ(m, n + 4);
			EXPECT_EQ(packed[0], 1) << "incompressible input is stored";
		}
	}
}

TEST(LZ3ACodec, RefusesItemsPastTheOutputOrCutShort)
{
	Bytes zeros(3000, 0);
	Bytes packed(3100);
	int32_t m = CompressLZ3A(zeros.data(), packed.data(), 3000);
	Bytes out(3000);
	EXPECT_EQ(ExpandLZ3A(packed.data(), out.data(), 2999, m), kLZ3ADamaged) << "expands past the room given";
	const uint8_t cut[] = { 0, 0, 0, 0, 0x01, 0x00, 0x05 };
	EXPECT_EQ(ExpandLZ3A(cut, out.data(), 3000, int32_t(sizeof cut)), kLZ3ADamaged) << "ends inside a copy item";
	packed[0] = 1;
	EXPECT_EQ(ExpandLZ3A(packed.data(), out.data(), m - 5, m), kLZ3ADamaged) << "stored form longer than the room";
}

class ContainerTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(ContainerTest, CompressesAndExpandsInPlace)
{
	const int32_t method = GetParam();
	for (const Sample& sample : Samples()) {
		MemHandle handle = HandleOf(sample.fBytes);
		int32_t n = int32_t(sample.fBytes.size());
		int32_t result = CompressBlob(method, handle);
		if (n < 255) {
			EXPECT_EQ(result, kContainerTooSmall) << sample.fName;
			EXPECT_EQ(BytesOf(handle), sample.fBytes) << sample.fName;
			DisposeMemHandle(handle);
			continue;
		}
		ASSERT_GT(result, 0) << sample.fName;
		Bytes packed = BytesOf(handle);
		ASSERT_EQ(int32_t(packed.size()), result);
		EXPECT_EQ(ReadBig(packed, 0), 0x4A695661u);
		EXPECT_EQ(ReadBig(packed, 4), method == kContainerMethodAR ? 0x4C5A5353u : 0x4C5A3361u);
		EXPECT_EQ(ReadBig(packed, 8), uint32_t(n));
		int32_t kind, current, expanded;
		GetBlobCompressionProperties(handle, kind, current, expanded);
		EXPECT_EQ(kind, method);
		EXPECT_EQ(current, result);
		EXPECT_EQ(expanded, n);
		EXPECT_EQ(CompressBlob(method, handle), result < 255 ? kContainerTooSmall : kContainerAlreadyCompressed);
		EXPECT_EQ(ExpandBlob(handle), n) << sample.fName;
		EXPECT_EQ(BytesOf(handle), sample.fBytes) << sample.fName;
		DisposeMemHandle(handle);
	}
}

TEST_P(ContainerTest, ChunkBoundariesAndStoredChunks)
{
	const int32_t method = GetParam();
	struct Case {
		const char* fName;
		Bytes fBytes;
		int32_t fChunks;
		bool fAllStored;
	};
	const Case cases[] = {
		{ "254 bytes are refused", TextLike(254), 0, false },
		{ "255 bytes are compressed", Bytes(255, 'a'), 1, false },
		{ "32000 bytes make one chunk", TextLike(32000), 1, false },
		{ "32001 bytes make two", TextLike(32001), 2, false },
		{ "random data is stored", RandomBytes(70000, 9), 3, true },
	};
	for (const Case& c : cases) {
		MemHandle handle = HandleOf(c.fBytes);
		int32_t result = CompressBlob(method, handle);
		if (c.fChunks == 0) {
			EXPECT_EQ(result, kContainerTooSmall) << c.fName;
			DisposeMemHandle(handle);
			continue;
		}
		Bytes packed = BytesOf(handle);
		size_t at = 12;
		int32_t chunks = 0;
		uint32_t lastLength = 0, lastFlag = 0;
		while (at < packed.size()) {
			lastLength = ReadBig(packed, at);
			lastFlag = ReadBig(packed, at + 12);
			if (c.fAllStored) {
				EXPECT_EQ(lastFlag, 0u) << c.fName;
			}
			at += 16 + lastLength;
			++chunks;
		}
		EXPECT_EQ(at, packed.size()) << c.fName;
		EXPECT_EQ(chunks, c.fChunks) << c.fName;
		if (c.fAllStored) {
			EXPECT_EQ(packed.size(), c.fBytes.size() + 12 + 16 * size_t(chunks)) << c.fName;
		}
		if (c.fBytes.size() == 32001) {
			EXPECT_EQ(lastLength, 1u) << "the last byte is a chunk of its own";
			EXPECT_EQ(lastFlag, 0u) << "stored, since it cannot shrink by 16 bytes";
		}
		EXPECT_EQ(ExpandBlob(handle), int32_t(c.fBytes.size())) << c.fName;
		EXPECT_EQ(BytesOf(handle), c.fBytes) << c.fName;
		DisposeMemHandle(handle);
	}
}

TEST_P(ContainerTest, DamageIsRefused)
{
	const int32_t method = GetParam();
	Bytes text = TextLike(40000);
	MemHandle handle = HandleOf(text);
	ASSERT_GT(CompressBlob(method, handle), 0);
	const Bytes packed = BytesOf(handle);
	DisposeMemHandle(handle);
	struct Case {
		const char* fName;
		void (*fDamage)(Bytes&);
		int32_t fResult;
	};
	const Case cases[] = {
		{ "a flipped data byte", [](Bytes& b) { b[12 + 16 + 5] ^= 0x10; }, kContainerDamagedChunk },
		{ "an unknown method", [](Bytes& b) { b[7] = 'x'; }, kContainerUnknownMethod },
		{ "another magic", [](Bytes& b) { b[0] = 'j'; }, kContainerNotContainer },
		{ "a chunk length past the end", [](Bytes& b) { WriteBig(b, 12, 0x7FFFFFF0); }, kContainerDamagedChunk },
		{ "a size claiming more chunks than there are", [](Bytes& b) { WriteBig(b, 8, 0x7FFFFFFF); }, kContainerDamagedChunk },
		{ "cut short", [](Bytes& b) { b.resize(b.size() - 3); }, kContainerDamagedChunk },
		{ "a stored chunk of the wrong length", [](Bytes& b) { WriteBig(b, 12 + 12, 0); }, kContainerDamagedChunk },
		{ "too short for a container", [](Bytes& b) { b.resize(27); }, kContainerNotContainer },
	};
	for (const Case& c : cases) {
		Bytes damaged = packed;
		c.fDamage(damaged);
		MemHandle h = HandleOf(damaged);
		EXPECT_EQ(ExpandBlob(h), c.fResult) << c.fName;
		DisposeMemHandle(h);
	}
	Bytes plain = TextLike(500);
	MemHandle h = HandleOf(plain);
	EXPECT_EQ(ExpandBlob(h), kContainerNotContainer);
	EXPECT_EQ(ExpandBlob(nullptr), 0);
	EXPECT_EQ(CompressBlob(method, nullptr), 0);
	DisposeMemHandle(h);
}

INSTANTIATE_TEST_SUITE_P(Methods, ContainerTest, ::testing::Values(kContainerMethodAR, kContainerMethodLZ3A), [](const auto& inInfo) { return inInfo.param == kContainerMethodAR ? std::string("AR") : std::string("LZ3A"); });

TEST(Container, AChunkThatExpandsPastItsLengthIsRefused)
{
	// A 300-byte container whose one chunk holds the items of 400 bytes, checksums intact.
	Bytes zeros(400, 0);
	Bytes items(400 + kLZ3AOutputMargin);
	int32_t m = CompressLZ3A(zeros.data(), items.data(), 400);
	items.resize(size_t(m));
	Bytes container(12 + 16);
	WriteBig(container, 0, 0x4A695661);
	WriteBig(container, 4, 0x4C5A3361);
	WriteBig(container, 8, 300);
	WriteBig(container, 12, uint32_t(m));
	WriteBig(container, 16, ComputeRotatingChecksum(zeros.data(), 300));
	WriteBig(container, 20, ComputeRotatingChecksum(items.data(), m));
	WriteBig(container, 24, 1);
	container.insert(container.end(), items.begin(), items.end());
	MemHandle h = HandleOf(container);
	EXPECT_EQ(ExpandBlob(h), kContainerDamagedChunk);
	DisposeMemHandle(h);
}

TEST(GzipCodec, RoundTripsAndGunzipReadsIt)
{
	qztest::TempFolder folder;
	Bytes text = TextLike(100000);
	for (int32_t mode : { kGzipModeBest, kGzipModeFastest }) {
		MemHandle packed = nullptr;
		ASSERT_EQ(GzipCompress(text.data(), int64_t(text.size()), mode, packed), 0);
		Bytes gz = BytesOf(packed);
		EXPECT_EQ(gz[8], mode == kGzipModeBest ? 2 : 4) << "extra flags tell the level";
		std::string path = folder.Path("data.gz");
		WriteFile(path, gz);
		EXPECT_EQ(RunShell("gunzip -t " + path), 0);
		MemHandle back = nullptr;
		ASSERT_EQ(GzipExpand(*packed, GetMemHandleSize(packed), 1 << 30, back), 0);
		EXPECT_EQ(BytesOf(back), text);
		DisposeMemHandle(back);
		// A limit below the data ends the expansion instead of following it.
		EXPECT_EQ(GzipExpand(*packed, GetMemHandleSize(packed), 50000, back), kGzipTooLarge);
		EXPECT_EQ(back, nullptr);
		gz[gz.size() / 2] ^= 0xFF;
		EXPECT_EQ(GzipExpand(gz.data(), int64_t(gz.size()), 1 << 30, back), kGzipDamaged);
		DisposeMemHandle(packed);
	}
	MemHandle none = nullptr;
	EXPECT_EQ(GzipCompress(text.data(), 10, 3, none), kGzipUnknownMode);
}

TEST(GzipCodec, ReadsWhatGzipWrites)
{
	qztest::TempFolder folder;
	Bytes text = TextLike(30000);
	std::string path = folder.Path("plain");
	WriteFile(path, text);
	ASSERT_EQ(RunShell("gzip -9 -k " + path), 0);
	Bytes gz = ReadFile(path + ".gz");
	MemHandle back = nullptr;
	ASSERT_EQ(GzipExpand(gz.data(), int64_t(gz.size()), 1 << 30, back), 0);
	EXPECT_EQ(BytesOf(back), text);
	DisposeMemHandle(back);
}

TEST(ARCodec, LhasaExtractsAnLh5Member)
{
	qztest::TempFolder folder;
	Bytes text = TextLike(20000);
	Bytes packed(40000);
	int32_t m = CompressAR(text.data(), packed.data(), 20000, 40000);
	ASSERT_GT(m, 0);
	packed.resize(size_t(m));
	// A level-0 LHA header: size, checksum, method, sizes, time, attribute, level, name, CRC-16.
	const std::string name = "member.txt";
	uint16_t crc = 0;
	for (uint8_t b : text) {
		crc ^= b;
		for (int i = 0; i < 8; ++i)
			crc = uint16_t((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
	}
	Bytes header;
	auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) header.push_back(uint8_t(v >> (8 * i))); };
	header.push_back(0);
	header.push_back(0);
	for (char c : std::string("-lh5-"))
		header.push_back(uint8_t(c));
	le32(uint32_t(m));
	le32(uint32_t(text.size()));
	le32(0x5A210000);
	header.push_back(0x20);
	header.push_back(0);
	header.push_back(uint8_t(name.size()));
	header.insert(header.end(), name.begin(), name.end());
	header.push_back(uint8_t(crc));
	header.push_back(uint8_t(crc >> 8));
	header[0] = uint8_t(header.size() - 2);
	uint8_t sum = 0;
	for (size_t i = 2; i < header.size(); ++i)
		sum = uint8_t(sum + header[i]);
	header[1] = sum;
	Bytes archive = header;
	archive.insert(archive.end(), packed.begin(), packed.end());
	archive.push_back(0);
	WriteFile(folder.Path("a.lzh"), archive);
	ASSERT_EQ(RunShell("cd " + folder.Path("") + " && lhasa xq a.lzh"), 0);
	EXPECT_EQ(ReadFile(folder.Path(name)), text);
}
