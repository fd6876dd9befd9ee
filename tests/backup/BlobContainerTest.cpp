// The two codecs, the compression container and the gzip codec: round trips, the formats'
// fixed points, damage refused, and the outside tools (lhasa, gunzip) reading what we write.

#include "backup/archive/ARCodec.h"
#include "backup/BlobContainer.h"
#include "backup/GzipCodec.h"
#include "backup/archive/ICompressionProvider.h"
#include "backup/archive/LZ3ACodec.h"
#include "backup/BackupTestBytes.h"
#include "support/LhaArchive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using backup_test::Bytes;
using backup_test::RandomBytes;

// Makes compressible bytes by walking round kWords, with about a third of the positions reading up
// to 4 letters ahead, so the text is not purely periodic. The seed is fixed, so a shorter result
// is a prefix of a longer one: TextLike(32001) is TextLike(32000) plus one byte.
Bytes TextLike(size_t inCount)
{
	static const char kWords[] = "the quick brown fox jumps over the lazy dog while records flow into tables ";
	Bytes bytes(inCount);
	std::mt19937 random(7);
	for (size_t i = 0; i < inCount; ++i)
		bytes[i] = uint8_t(kWords[(i + (random() % 3 == 0 ? random() % 5 : 0)) % (sizeof kWords - 1)]);
	return bytes;
}

// The pattern must not be empty, since its size is the divisor. The count need not be a multiple
// of it: "abc" for 1000 bytes ends in an "a".
Bytes Repeated(const std::string& inPattern, size_t inCount)
{
	Bytes bytes(inCount);
	for (size_t i = 0; i < inCount; ++i)
		bytes[i] = uint8_t(inPattern[i % inPattern.size()]);
	return bytes;
}

// fName labels failures, but some tests also compare it to choose their expectations ("random", "1
// MB random", "10 MB repetitive"), so renaming a sample can switch those checks off.
struct Sample {
	const char* fName;
	Bytes fBytes;
};

// The first four samples stay below the container's 255-byte minimum; 17 and 18 bytes lie just
// past the 16 literals that one LZ3A control word covers.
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

// The caller owns the handle and must dispose it. An empty vector skips the copy because its
// data() may be null.
MemHandle HandleOf(const Bytes& inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	if (!inBytes.empty())
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

// Copies the bytes out, so the result stays valid after the handle is changed in place or
// disposed.
Bytes BytesOf(MemHandle inHandle)
{
	int32_t size = GetMemHandleSize(inHandle);
	return size ? Bytes(reinterpret_cast<uint8_t*>(*inHandle), reinterpret_cast<uint8_t*>(*inHandle) + size) : Bytes();
}

// Reads four bytes, highest first: 00 00 01 2C gives 300. The casts come before the shifts because
// a uint8_t would be promoted to a signed int, which a shift by 24 can overflow. inAt + 3 must lie
// inside the vector.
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

// Returns the command's exit code, or -1 when it did not exit normally. The redirection is
// appended as text, so in a "&&" list it binds to the last command only.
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
	// The sums follow from taking four bytes as one big-endian word and leftover bytes singly;
	// each is XORed in and the sum rotated left by one. "abcd" is 0x61626364 rotated to
	// 0xC2C4C6C8. "abc" runs 0x61 to 0xC2, then 0xA0 to 0x140, then 0x123 to 0x246.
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
		// The extra byte past the wanted length is a guard that must still be 0xEE after
		// expanding. It also keeps the buffer non-empty when n is 0.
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
	// A wanted length of 0 must return 0 without touching the output, although the stream holds
	// 5000 bytes.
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
		// CompressLZ3A takes no output size, so the caller must supply the input length plus
		// kLZ3AOutputMargin.
		Bytes packed(size_t(n + kLZ3AOutputMargin));
		int32_t m = CompressLZ3A(sample.fBytes.data(), packed.data(), n);
		ASSERT_GE(m, kLZ3AHeaderSize) << sample.fName;
		Bytes back(size_t(n) + 1, 0xEE);
		EXPECT_EQ(ExpandLZ3A(packed.data(), back.data(), n, m), n) << sample.fName;
		EXPECT_TRUE(std::equal(sample.fBytes.begin(), sample.fBytes.end(), back.begin())) << sample.fName;
		EXPECT_EQ(back[size_t(n)], 0xEE) << sample.fName;
		if (n <= 17) {
			// With 17 bytes: 4 for the header, two control words of 2 bytes and 17 literals, 25 in
			// total. One byte gives 7, and the empty input just the 4-byte header.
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
	// Four header bytes, then a control word with one bit set, which calls for a copy item, of
	// which a single byte follows.
	const uint8_t cut[] = { 0, 0, 0, 0, 0x01, 0x00, 0x05 };
	EXPECT_EQ(ExpandLZ3A(cut, out.data(), 3000, int32_t(sizeof cut)), kLZ3ADamaged) << "ends inside a copy item";
	// Setting the form byte to 1 makes the same bytes a stored block with m - 4 bytes of content,
	// one more than the m - 5 offered.
	packed[0] = 1;
	EXPECT_EQ(ExpandLZ3A(packed.data(), out.data(), m - 5, m), kLZ3ADamaged) << "stored form longer than the room";
}

// The parameter is the method constant given to CompressBlob; the instantiation below runs each
// TEST_P once per method.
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
		// Compressing twice is refused, and the size test comes first: a packed blob below 255
		// bytes is reported as too small, a longer one as already compressed. Either way the
		// handle must stay intact, since the next line expands it.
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
	// An fChunks of 0 marks a refusal. The other counts follow from 32000 input bytes per chunk:
	// 70000 splits into 32000, 32000 and 6000.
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
		// Walks the chunks from just after the blob header. A chunk header has four words: packed
		// length, checksum of the expanded bytes, checksum of the packed bytes, and a flag that is
		// 1 for compressed and 0 for stored.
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
	// Offset 12 is the first chunk's length, 12 + 12 its flag and 12 + 16 its data. Adding the 28
	// header bytes to a length of 0x7FFFFFF0 would overflow int32_t. A size of 0x7FFFFFFF calls
	// for 67109 chunks where two exist. With the flag cleared, the packed length would have to be
	// the chunk's full 32000 bytes. And 27 bytes is one less than the two headers need.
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
		// Each case damages a fresh copy, so the damages do not add up.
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

// The lambda names the instances, so a failure reads as Methods/ContainerTest.DamageIsRefused/AR
// instead of ending in an index.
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
	// This sum covers the first 300 zeros, so an expansion cut off at 300 bytes would pass the
	// checksum. The refusal has to come from the items running past the claimed length.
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
		// Byte 8 of a gzip header holds the extra flags: 2 for the strongest compression, 4 for
		// the fastest.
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
		// back still held the handle disposed above, so null here shows that the failed call
		// overwrote it.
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
	// -k keeps the plain file beside plain.gz. By default gzip stores the file name in the header,
	// so the expansion has to skip that optional field.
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
	// packed is handed over whole, so its unused tail has to go first.
	packed.resize(size_t(m));
	const std::string name = "member.txt";
	Bytes archive;
	qztest::AppendLh5Member(archive, name, text, packed);
	qztest::EndLhaArchive(archive);
	WriteFile(folder.Path("a.lzh"), archive);
	ASSERT_EQ(RunShell("cd " + folder.Path("") + " && lhasa xq a.lzh"), 0);
	EXPECT_EQ(ReadFile(folder.Path(name)), text);
}

namespace {

// The inputs every compressor must carry: nothing, one byte, incompressible and repetitive.
std::vector<Sample> LargeSamples()
{
	// The repetitive sample is 10 << 20 = 10485760 bytes, the number looked up in the lha listing
	// below, so the two must change together.
	return {
		{ "empty", {} },
		{ "one byte", { 0x9C } },
		{ "1 MB random", RandomBytes(1 << 20, 11) },
		{ "10 MB repetitive", Repeated("Invoice 0042; customer Ada; total 1,234.50 EUR; paid\n", 10 << 20) },
	};
}

bool IsRepetitive(const Sample& inSample)
{
	return std::string(inSample.fName) == "10 MB repetitive";
}

} // namespace

// Each provider's output expands with the same provider; what it does not compress the stream
// stores plain. The AR output of every input, in an LHA archive, lists and extracts with lha.
TEST(CompressionProviders, RoundTripAndLhaReadsTheAROutput)
{
	qztest::TempFolder folder;
	Bytes archive;
	std::vector<std::string> names;
	VARCompressor ar;
	VLZ3ACompressor lz3a;
	for (const Sample& sample : LargeSamples()) {
		const int32_t n = int32_t(sample.fBytes.size());
		for (ICompressionProvider* provider : { static_cast<ICompressionProvider*>(&ar), static_cast<ICompressionProvider*>(&lz3a) }) {
			const bool isAR = provider == &ar;
			const std::string what = std::string(sample.fName) + (isAR ? " (AR)" : " (LZ3A)");
			const int32_t room = CompressionOutputRoom(n);
			// The 16 bytes behind the room are guards: Compress is given no output size and must
			// keep within CompressionOutputRoom(n).
			Bytes packed(size_t(room) + 16, 0xEE);
			int32_t m = provider->Compress(sample.fBytes.data(), n, packed.data());
			ASSERT_GE(m, 0) << what;
			ASSERT_LE(m, room) << what;
			EXPECT_TRUE(std::all_of(packed.begin() + room, packed.end(), [](uint8_t b) { return b == 0xEE; })) << what << ": wrote past its room";
			if (n == 0) {
				EXPECT_EQ(m, 0) << what << ": nothing to compress";
				continue;
			}
			// Where CompressLZ3A would write its stored form, the provider returns 0. The noise
			// therefore ends here for LZ3A, while AR must still return a stream for it.
			if (!isAR && sample.fName == std::string("1 MB random")) {
				EXPECT_EQ(m, 0) << what << ": the copy form is reported as not compressed";
				continue;
			}
			ASSERT_GT(m, 0) << what;
			if (IsRepetitive(sample) && isAR) {
				// One fiftieth means that 10485760 bytes must pack into at most 209715.
				EXPECT_LT(int64_t(m) * 50, int64_t(n)) << what << ": " << m << " bytes";
			}
			Bytes back(size_t(n) + 1, 0xEE);
			// The provider takes each buffer followed by its size, unlike ExpandAR and ExpandLZ3A,
			// which take both buffers, then the wanted length, then the packed length.
			EXPECT_EQ(provider->Expand(packed.data(), m, back.data(), n), n) << what;
			EXPECT_TRUE(std::equal(sample.fBytes.begin(), sample.fBytes.end(), back.begin())) << what;
			EXPECT_EQ(back[size_t(n)], 0xEE) << what;
			if (isAR) {
				packed.resize(size_t(m));
				names.push_back("member" + std::to_string(names.size()) + ".bin");
				qztest::AppendLh5Member(archive, names.back(), sample.fBytes, packed);
			}
		}
	}
	// The empty input as the codec writes it.
	Bytes emptyPacked(64);
	// The provider returns 0 for empty input, so the codec is called directly to get a stream for
	// an empty member.
	int32_t e = CompressAR(nullptr, emptyPacked.data(), 0, 64);
	ASSERT_GE(e, 0);
	emptyPacked.resize(size_t(e));
	names.push_back("empty.bin");
	qztest::AppendLh5Member(archive, names.back(), {}, emptyPacked);
	qztest::EndLhaArchive(archive);
	WriteFile(folder.Path("all.lzh"), archive);

	std::string listing = folder.Path("listing.txt");
	// sh -c keeps this redirection apart from the one RunShell appends. Without it the later
	// >/dev/null would win and listing.txt would stay empty.
	ASSERT_EQ(RunShell("cd " + folder.Path("") + " && sh -c 'lha l all.lzh >" + listing + "'"), 0);
	Bytes listed = ReadFile(listing);
	std::string text(listed.begin(), listed.end());
	for (const std::string& name : names)
		EXPECT_NE(text.find(name), std::string::npos) << name << " not in\n"
													  << text;
	EXPECT_NE(text.find("10485760"), std::string::npos) << "the original size is listed:\n"
														<< text;
	ASSERT_EQ(RunShell("cd " + folder.Path("") + " && lha xq all.lzh"), 0);
	EXPECT_EQ(ReadFile(folder.Path("empty.bin")), Bytes());
	// Follows the order in which names were added. The empty sample got no name in the loop above,
	// so member must not advance for it.
	size_t member = 0;
	for (const Sample& sample : LargeSamples()) {
		if (sample.fBytes.empty())
			continue;
		EXPECT_EQ(ReadFile(folder.Path(names[member])), sample.fBytes) << sample.fName;
		++member;
	}

	// Damage: a stream of ones is no AR stream, an LZ3A item past the room is refused.
	Bytes ones(64, 0xFF);
	Bytes out(1000);
	// The providers report damage as 0, where ExpandAR returns kARDamaged for the same stream.
	EXPECT_EQ(ar.Expand(ones.data(), 64, out.data(), 1000), 0);
	// A 4-byte header, a zero control word that announces literals, then three literals for a room
	// of two.
	const uint8_t pastEnd[] = { 0, 0, 0, 0, 0x00, 0x00, 'a', 'b', 'c' };
	EXPECT_EQ(lz3a.Expand(pastEnd, int32_t(sizeof pastEnd), out.data(), 2), 0);
}

TEST(Container, LargeBlobsRoundTripAndRepetitiveOnesShrink)
{
	for (const Sample& sample : LargeSamples()) {
		if (sample.fBytes.size() < kContainerMinimumInput)
			continue;
		for (int32_t method : { kContainerMethodAR, kContainerMethodLZ3A }) {
			const std::string what = std::string(sample.fName) + (method == kContainerMethodAR ? " (AR)" : " (LZ3A)");
			MemHandle handle = HandleOf(sample.fBytes);
			int32_t size = CompressBlob(method, handle);
			ASSERT_GT(size, 0) << what;
			if (IsRepetitive(sample) && method == kContainerMethodAR) {
				EXPECT_LT(int64_t(size) * 50, int64_t(sample.fBytes.size())) << what << ": " << size << " bytes";
			}
			if (!IsRepetitive(sample)) {
				// Rounding up gives (1048576 + 31999) / 32000 = 33 chunks, so the noise grows by
				// 12 + 33 * 16 = 540 bytes.
				EXPECT_EQ(size_t(size), sample.fBytes.size() + 12 + 16 * ((sample.fBytes.size() + 31999) / 32000)) << what << ": stored chunks";
			}
			EXPECT_EQ(ExpandBlob(handle), int32_t(sample.fBytes.size())) << what;
			EXPECT_TRUE(BytesOf(handle) == sample.fBytes) << what;
			DisposeMemHandle(handle);
		}
	}
}

// A stored chunk whose header has no room before the bytes still to read moves them all up.
TEST(Container, AStoredChunkWithoutRoomMovesTheRestUp)
{
	Bytes input = RandomBytes(300, 5);
	Bytes buffer(12 + 16 + 300 + 16, 0);
	std::copy(input.begin(), input.end(), buffer.begin() + 12);
	Bytes work(64000);
	// read equals write, so there is no gap for the 16-byte chunk header. The stored chunk needs
	// 116 bytes where 100 were read, and the 200 unread bytes must shift. Both positions end at 12
	// + 16 + 100 = 128.
	int32_t read = 12, write = 12, left = 300;
	CompressBlobChunk(kContainerMethodLZ3A, buffer.data(), read, write, work.data(), 100, left);
	EXPECT_EQ(write, 12 + 16 + 100);
	EXPECT_EQ(read, write);
	EXPECT_EQ(left, 200);
	EXPECT_EQ(ReadBig(buffer, 12), 100u);
	EXPECT_EQ(ReadBig(buffer, 16), ComputeRotatingChecksum(input.data(), 100));
	// A stored chunk leaves the packed checksum at 0, like its flag.
	EXPECT_EQ(ReadBig(buffer, 20), 0u);
	EXPECT_EQ(ReadBig(buffer, 24), 0u);
	EXPECT_TRUE(std::equal(input.begin(), input.end(), buffer.begin() + 28)) << "the chunk and the bytes after it moved up by 16";

	// With room the chunk compresses behind its header and the rest stays.
	Bytes zeros(12 + 400, 0);
	// Reading starts 100 bytes ahead of writing, so the header has room before the input. read
	// advances by the 300 bytes consumed to 412, while write stops just past the packed bytes.
	read = 12 + 100;
	write = 12;
	left = 300;
	CompressBlobChunk(kContainerMethodAR, zeros.data(), read, write, work.data(), 300, left);
	EXPECT_EQ(ReadBig(zeros, 24), 1u) << "compressed";
	EXPECT_EQ(write, 12 + 16 + int32_t(ReadBig(zeros, 12)));
	EXPECT_EQ(read, 12 + 400);
	EXPECT_EQ(left, 0);
}
