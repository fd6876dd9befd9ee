// The stream layers of the backup archive over memory: the frames each one writes, what a
// reader gives back, and what it does with damaged or hostile bytes.

#include "backup/archive/ArchiveFormat.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "backup/BackupTestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace ulmo;

namespace archive_layers {

using backup_test::Bytes;
using backup_test::RandomBytes;

// Compressible filler for the compression tests. The phrase repeats without its terminating zero,
// because the modulus is sizeof minus one, so the bytes are plain text from start to end.
Bytes TextBytes(size_t inCount)
{
	static const char kText[] = "rows of a table, a journal line, the same words again ";
	Bytes bytes(inCount);
	for (size_t i = 0; i < inCount; ++i)
		bytes[i] = uint8_t(kText[i % (sizeof(kText) - 1)]);
	return bytes;
}

// What a layer made over memory writes, the bytes put in the given number of calls.
Bytes WriteThrough(const std::function<std::unique_ptr<VStream>(VStream*)>& inMake, const Bytes& inBytes, size_t inChunk = 0)
{
	// The inner stream is declared before the layer, so the layer that writes into it is destroyed
	// first.
	VPtrStream inner;
	std::unique_ptr<VStream> layer = inMake(&inner);
	EXPECT_EQ(layer->OpenWriting(), VE_OK);
	// A chunk of 0 means one call with all the bytes. The floor of 1 keeps the step above zero for
	// empty input, where the loop then makes no call at all. With 32769 bytes and a chunk of 1000
	// there are 32 full calls and a last one of 769.
	const size_t chunk = inChunk ? inChunk : std::max<size_t>(inBytes.size(), 1);
	for (size_t done = 0; done < inBytes.size(); done += chunk)
		EXPECT_EQ(layer->PutData(inBytes.data() + done, std::min(chunk, inBytes.size() - done)), VE_OK);
	// The bytes are copied out only after closing, because a layer may still hold an unfinished
	// piece or group until then.
	EXPECT_EQ(layer->CloseWriting(true), VE_OK);
	const uint8_t* data = static_cast<const uint8_t*>(inner.GetDataPtr());
	return Bytes(data, data + inner.GetDataSize());
}

// Reads inCount bytes back through a layer over the stored bytes; the error of the read.
VError ReadThrough(const std::function<std::unique_ptr<VStream>(VStream*)>& inMake, const Bytes& inStored, size_t inCount, Bytes& outBytes)
{
	// An opening error is returned in place of a read error, and the read is then skipped. The
	// output is sized and zeroed beforehand, so a caller can compare it after a failure too. What
	// closing returns is dropped, so it cannot hide the read's error.
	VConstPtrStream inner(inStored.data(), inStored.size());
	std::unique_ptr<VStream> layer = inMake(&inner);
	VError err = layer->OpenReading();
	outBytes.assign(inCount, 0);
	if (err == VE_OK)
		err = layer->GetData(outBytes.data(), inCount);
	(void)layer->CloseReading();
	return err;
}

// Reads a little-endian word. Nothing checks the bounds here, so the caller must know that
// inOffset + 4 lies within the bytes.
uint32_t Word(const Bytes& inBytes, size_t inOffset)
{
	return archive::LoadLE32(inBytes.data() + inOffset);
}

// Returns a factory rather than a stream, since the inner stream exists only inside WriteThrough
// and ReadThrough. The settings are captured by value, so the factory stays valid after this call
// returns.
auto Compress(sLONG inMethod, bool inChecksums = true)
{
	return [=](VStream* inInner) { return std::unique_ptr<VStream>(new VCompressStream(inInner, inMethod, inChecksums)); };
}

auto Redundancy(sLONG inBlocks)
{
	return [=](VStream* inInner) { return std::unique_ptr<VStream>(new VRedundancyStream(inInner, inBlocks)); };
}

auto Interlace(sLONG inRatio)
{
	return [=](VStream* inInner) { return std::unique_ptr<VStream>(new VInterlacingStream(inInner, inRatio)); };
}

// The frames of a compressed stream: (method word, stored size, plain size) each.
struct Frame {
	// The method in the low bits, plus 0x100 when the frame carries no digests.
	uint32_t fWord;
	// Bytes of payload that follow the header and the digests, if there are any.
	int32_t fStored;
	int32_t fPlain;
};

// Walks the frames by their own sizes, so a wrong size shows up as a bad tag on the next frame or
// as a wrong end. The header is four words: tag, method word, stored size and plain size.
std::vector<Frame> ParseFrames(const Bytes& inStored)
{
	std::vector<Frame> frames;
	size_t at = 0;
	while (at + 16 <= inStored.size()) {
		EXPECT_EQ(Word(inStored, at), archive::kCompressTag);
		Frame frame{ Word(inStored, at + 4), int32_t(Word(inStored, at + 8)), int32_t(Word(inStored, at + 12)) };
		frames.push_back(frame);
		// The 32 digest bytes are there unless 0x100 is set. A digested frame storing 1000 bytes
		// takes 16 + 32 + 1000 = 1048 bytes, and 1016 without digests.
		at += 16 + ((frame.fWord & 0x100) ? 0 : 32) + size_t(frame.fStored);
	}
	// The loop stops when fewer than 16 bytes remain, so this check is what catches trailing bytes
	// or a last frame that claims more than is stored.
	EXPECT_EQ(at, inStored.size());
	return frames;
}

TEST(CompressStream, FramesCarryAtMostOnePieceEach)
{
	struct Case {
		size_t fSize;
		// The plain size expected of each frame, in order: 100000 is three pieces of 32768 and a
		// rest of 1696. Empty input gives no frame at all.
		std::vector<int32_t> fPlainSizes;
	} cases[] = { { 0, {} }, { 1, { 1 } }, { 32768, { 32768 } }, { 32769, { 32768, 1 } }, { 100000, { 32768, 32768, 32768, 1696 } } };
	for (const Case& c : cases) {
		for (sLONG method : { 1, 2 }) {
			const Bytes text = TextBytes(c.fSize);
			// Calls of 1000 bytes do not line up with the pieces: the 33rd covers bytes 32000 to
			// 33000 and has to be split at 32768. The frames must therefore follow the piece size
			// and not the calls.
			const Bytes stored = WriteThrough(Compress(method), text, 1000);
			std::vector<Frame> frames = ParseFrames(stored);
			// Stops the test on a mismatch, since the loop below indexes the expected sizes by
			// frame.
			ASSERT_EQ(frames.size(), c.fPlainSizes.size()) << c.fSize;
			for (size_t i = 0; i < frames.size(); ++i) {
				EXPECT_EQ(frames[i].fPlain, c.fPlainSizes[i]);
				// Comparing the whole word also proves that 0x100 is clear, so the digests are
				// present by default.
				EXPECT_EQ(frames[i].fWord, uint32_t(method));
			}
			Bytes back;
			EXPECT_EQ(ReadThrough(Compress(method), stored, text.size(), back), VE_OK);
			EXPECT_EQ(back, text) << c.fSize << " method " << method;
		}
	}
}

TEST(CompressStream, IncompressibleBytesAreStoredAndFramesWithoutDigestsRead)
{
	// Random bytes do not shrink, so both frames, 32768 and 7232 bytes, must store exactly as many
	// bytes as they hold and not grow.
	const Bytes random = RandomBytes(40000, 3);
	const Bytes stored = WriteThrough(Compress(1), random);
	for (const Frame& frame : ParseFrames(stored))
		EXPECT_EQ(frame.fStored, frame.fPlain);
	const Bytes text = TextBytes(50000);
	const Bytes bare = WriteThrough(Compress(2, false), text);
	std::vector<Frame> frames = ParseFrames(bare);
	// 50000 bytes make a piece of 32768 and one of 17232.
	ASSERT_EQ(frames.size(), 2u);
	// Method 2 together with the 0x100 mark for absent digests.
	EXPECT_EQ(frames[0].fWord, 0x102u);
	EXPECT_LT(frames[0].fStored, frames[0].fPlain);
	// The reader takes the method from each frame, whatever it was made with.
	Bytes back;
	EXPECT_EQ(ReadThrough(Compress(1), bare, text.size(), back), VE_OK);
	EXPECT_EQ(back, text);
}

TEST(CompressStream, DamagedOrOversizedFramesAreRefused)
{
	const Bytes text = TextBytes(32768);
	// The two bases cover both kinds of payload: one full compressed piece, and 1000 random bytes
	// kept as they are. In both, the payload starts at 48, after 16 header bytes and 32 digest
	// bytes.
	const Bytes good = WriteThrough(Compress(2), text);
	const Bytes plain = WriteThrough(Compress(1), RandomBytes(1000, 5));
	struct Case {
		const char* fWhat;
		const Bytes* fBase;
		size_t fOffset;
		uint32_t fValue; // replaces the word at the offset; 0: one byte flipped there
	} cases[] = {
		{ "a stored byte of a compressed frame", &good, 48 + 10, 0 },
		{ "a byte of a stored frame", &plain, 48 + 500, 0 },
		{ "the frame tag", &good, 0, 0x11223344 },
		{ "an unknown method", &good, 4, 7 },
		{ "a stored size past the buffer", &good, 8, 65537 },
		{ "a plain size past a piece", &good, 12, 32769 },
		{ "an expansion of another length", &good, 12, 32767 },
	};
	for (const Case& c : cases) {
		// Damages a fresh copy for each case, so that no refusal can come from an earlier case's
		// damage.
		Bytes damaged = *c.fBase;
		if (c.fValue)
			archive::StoreLE32(damaged.data() + c.fOffset, c.fValue);
		else
			damaged[c.fOffset] ^= 0x40;
		Bytes back;
		StErrorContextInstaller errors(false);
		// The read asks for just 1000 bytes, fewer than the 32768 in the compressed frame, and
		// must still fail. A plain size of 32767 is within the limit but refused, because the
		// payload expands to 32768. The reader is made for method 2 even for the base written with
		// method 1, as the frame decides.
		EXPECT_EQ(ReadThrough(Compress(2), damaged, 1000, back), VE_UNEXPECTED_ARCHIVE_DATA) << c.fWhat;
	}
}

// In the offsets below, a block has its tag at 0, its fill count at 4 and its data from 8. With
// 2024 data bytes the data ends at 2032, and the digest comes after it.
constexpr size_t kBlock = VSecuredBlock::kBlockSize;
constexpr size_t kData = VSecuredBlock::kDataSize;

TEST(RedundancyStream, GroupsAreCompletedWithEmptyBlocks)
{
	struct Case {
		size_t fSize;
		// The fill counts expected of the data blocks, eight to a group, with the parity block
		// left out. Exactly eight full blocks must not start a second group, while five bytes more
		// need a whole one.
		std::vector<uint32_t> fFills;
	} cases[] = {
		{ 1, { 1, 0, 0, 0, 0, 0, 0, 0 } },
		{ kData * 8, { 2024, 2024, 2024, 2024, 2024, 2024, 2024, 2024 } },
		{ kData * 7, { 2024, 2024, 2024, 2024, 2024, 2024, 2024, 0 } },
		{ kData * 8 + 5, { 2024, 2024, 2024, 2024, 2024, 2024, 2024, 2024, 5, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const Case& c : cases) {
		const Bytes bytes = RandomBytes(c.fSize, uint32_t(c.fSize));
		// Calls of 333 bytes never end on a block boundary within the first block: the seventh
		// covers 1998 to 2331 and crosses 2024.
		const Bytes stored = WriteThrough(Redundancy(8), bytes, 333);
		// A group is its tag word, eight data blocks and one parity block, and has this size
		// however little data it holds.
		const size_t group = 4 + 9 * kBlock;
		ASSERT_EQ(stored.size(), group * (c.fFills.size() / 8)) << c.fSize;
		for (size_t i = 0; i < c.fFills.size(); ++i) {
			// Skips the whole groups before the block, then the tag of its own group. For i = 10
			// that is group 1, block 2, at group + 4 + 2 * kBlock.
			const size_t block = (i / 8) * group + 4 + (i % 8) * kBlock;
			EXPECT_EQ(Word(stored, (i / 8) * group), archive::kGroupTag);
			EXPECT_EQ(Word(stored, block), archive::kBlockTag);
			EXPECT_EQ(Word(stored, block + 4), c.fFills[i]) << c.fSize << " block " << i;
		}
		Bytes back;
		// The bytes must come back without the padding, so the reader has to go by the fill counts
		// and not by the block size.
		EXPECT_EQ(ReadThrough(Redundancy(8), stored, bytes.size(), back), VE_OK);
		EXPECT_EQ(back, bytes);
	}
}

TEST(RedundancyStream, OneDamagedBlockOfAGroupIsRebuilt)
{
	// One group with every kind of block in it: blocks 0 to 4 full, block 5 holding 17 bytes, and
	// blocks 6 and 7 empty. The offsets in the table rely on this layout.
	const Bytes bytes = RandomBytes(kData * 5 + 17, 11);
	const Bytes stored = WriteThrough(Redundancy(8), bytes);
	struct Case {
		const char* fWhat;
		size_t fOffset;
	} cases[] = {
		{ "the group tag", 1 },
		{ "the first block's tag", 4 },
		{ "a fill count", 4 + 2 * kBlock + 5 },
		{ "a data area", 4 + 3 * kBlock + 100 },
		{ "the short block's data", 4 + 5 * kBlock + 8 },
		{ "an empty block", 4 + 7 * kBlock + 2000 },
		{ "a digest", 4 + 4 * kBlock + 2040 },
		{ "the parity block", 4 + 8 * kBlock + 300 },
	};
	for (const Case& c : cases) {
		Bytes damaged = stored;
		damaged[c.fOffset] ^= 0x01;
		Bytes back;
		// The read reports no error, as one bad block is within what the parity can restore.
		// Damage to the group tag, to the padding or to the parity block itself must not stop it
		// either.
		EXPECT_EQ(ReadThrough(Redundancy(8), damaged, bytes.size(), back), VE_OK) << c.fWhat;
		EXPECT_EQ(back, bytes) << c.fWhat;
	}
}

TEST(RedundancyStream, TwoDamagedBlocksOfAGroupFail)
{
	const Bytes bytes = RandomBytes(kData * 8, 12);
	const Bytes stored = WriteThrough(Redundancy(8), bytes);
	// Offsets count from the start of the group, whose tag takes the first 4 bytes. Both offsets
	// of a pair fall in different blocks of the same group, and one parity block can restore only
	// one of them.
	const std::pair<size_t, size_t> pairs[] = {
		{ 4 + 100, 4 + kBlock + 100 }, // two data areas
		{ 4 + 4, 4 + 6 * kBlock + 5 }, // a tag and a fill count
		{ 4 + 2 * kBlock + 50, 4 + 8 * kBlock + 50 }, // a block and the parity that would rebuild it
	};
	for (const auto& [first, second] : pairs) {
		Bytes damaged = stored;
		damaged[first] ^= 0x10;
		damaged[second] ^= 0x10;
		Bytes back;
		EXPECT_EQ(ReadThrough(Redundancy(8), damaged, bytes.size(), back), VE_UNEXPECTED_ARCHIVE_DATA) << first << " and " << second;
	}
	// A group cut short cannot be decoded.
	Bytes cut(stored.begin(), stored.end() - 1);
	Bytes back;
	// The missing byte belongs to the parity block, the last of the group, so all the data blocks
	// are whole and the read must fail all the same. Only the failure is fixed here, not its code.
	EXPECT_NE(ReadThrough(Redundancy(8), cut, bytes.size(), back), VE_OK);
}

TEST(InterlacingStream, PiecesArePlacedRPositionsApart)
{
	// A frame has 3 * ratio + 1 pieces, so 7 for a ratio of 2. No inner stream is needed to ask
	// for the count.
	EXPECT_EQ(VInterlacingStream(nullptr, 2).GetPiecesPerFrame(), 7);
	Bytes pieces(7 * 2048);
	// Fills each piece with its own number, so that any byte found in the frame tells which piece
	// it came from.
	for (size_t i = 0; i < pieces.size(); ++i)
		pieces[i] = uint8_t(i / 2048);
	const Bytes stored = WriteThrough(Interlace(2), pieces, 1000);
	// The frame is a header of three words followed by the seven pieces of 2048 bytes. The third
	// word counts the data bytes in the frame.
	ASSERT_EQ(stored.size(), 12 + 7 * 2048u);
	EXPECT_EQ(Word(stored, 0), archive::kInterlaceTag);
	EXPECT_EQ(Word(stored, 4), 1u);
	EXPECT_EQ(Word(stored, 8), 7 * 2048u);
	// Indexed by position, giving the piece found there. Pieces 0 to 3 go to positions 0, 2, 4 and
	// 6. The next step, 8, wraps past 7 to position 1, so pieces 4 to 6 take 1, 3 and 5.
	const uint8_t expected[7] = { 0, 4, 1, 5, 2, 6, 3 };
	for (size_t position = 0; position < 7; ++position)
		EXPECT_EQ(stored[12 + position * 2048 + 77], expected[position]) << position;
	// Every position of a larger ratio is used once.
	for (sLONG ratio : { 1, 3, 16, 64 }) {
		std::vector<int> seen(size_t(3 * ratio + 1), 0);
		// Steps of the ratio around 3 * ratio + 1 positions reach each one once, because the two
		// numbers share no factor. A ratio of 64 walks 193 positions.
		for (int32_t i = 0, p = 0; i < 3 * ratio + 1; ++i, p = VInterlacingStream::NextPosition(p, ratio, 3 * ratio + 1))
			++seen[size_t(p)];
		// As many ones as positions means that none was skipped and none was used twice.
		EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 3 * ratio + 1) << ratio;
	}
}

TEST(InterlacingStream, FlushWritesWhatIsPendingOnce)
{
	struct Case {
		size_t fSize;
		size_t fFrames;
		// The data byte count in the last frame's header. The frame itself always has its full
		// size, so this count alone tells data from padding: 7 * 2048 + 3 bytes give a full frame
		// and another that counts 3.
		uint32_t fLastCount;
	} cases[] = { { 1, 1, 1 }, { 4096, 1, 4096 }, { 7 * 2048 + 3, 2, 3 }, { 0, 0, 0 } };
	for (const Case& c : cases) {
		const Bytes bytes = RandomBytes(c.fSize, 21);
		VPtrStream inner;
		VInterlacingStream layer(&inner, 2);
		ASSERT_EQ(layer.OpenWriting(), VE_OK);
		if (c.fSize) {
			ASSERT_EQ(layer.PutData(bytes.data(), bytes.size()), VE_OK);
		}
		ASSERT_EQ(layer.Flush(), VE_OK);
		const VSize once = inner.GetDataSize();
		ASSERT_EQ(layer.Flush(), VE_OK);
		EXPECT_EQ(inner.GetDataSize(), once) << "a second flush adds nothing";
		ASSERT_EQ(layer.CloseWriting(true), VE_OK);
		const uint8_t* data = static_cast<const uint8_t*>(inner.GetDataPtr());
		const Bytes stored(data, data + inner.GetDataSize());
		// Checked after closing, so closing must not write another frame for data already flushed.
		// With no data, neither flush nor close writes anything.
		ASSERT_EQ(stored.size(), c.fFrames * (12 + 7 * 2048)) << c.fSize;
		if (c.fFrames) {
			// Goes to the last frame's third word. With two frames that is 14348 + 8 = 14356.
			EXPECT_EQ(Word(stored, (c.fFrames - 1) * (12 + 7 * 2048) + 8), c.fLastCount);
		}
		Bytes back;
		if (c.fSize) {
			EXPECT_EQ(ReadThrough(Interlace(2), stored, bytes.size(), back), VE_OK);
			EXPECT_EQ(back, bytes);
		}
	}
}

TEST(InterlacingStream, ByteCountPastTheFrameIsRefused)
{
	Bytes stored = WriteThrough(Interlace(2), RandomBytes(100, 4));
	// One more than the 14336 bytes the seven pieces can hold. The 100 bytes asked for are all
	// there, so the refusal must come from the header's count.
	archive::StoreLE32(stored.data() + 8, 7 * 2048 + 1);
	Bytes back;
	EXPECT_EQ(ReadThrough(Interlace(2), stored, 100, back), VE_UNEXPECTED_ARCHIVE_DATA);
}

// The layers one over the other, as the archive stacks them, over one byte run.
TEST(ArchiveLayers, StackedLayersGiveTheBytesBack)
{
	// Mixes text that shrinks with random bytes that do not. 150000 is four pieces of 32768 and
	// 18928 bytes, so the fifth piece holds both kinds.
	const Bytes bytes = [] {
		Bytes b = TextBytes(150000);
		Bytes r = RandomBytes(70000, 9);
		b.insert(b.end(), r.begin(), r.end());
		return b;
	}();
	for (sLONG method : { 1, 2 }) {
		// Built from the bottom up, since each layer takes the one below it. Data goes through
		// compression, then redundancy, then interlacing. With interlacing lowest, neighbouring
		// bytes of a redundancy group can lie far apart in the stored frame.
		VPtrStream bottom;
		VInterlacingStream interlace(&bottom, 64);
		VRedundancyStream redundancy(&interlace, 8);
		VCompressStream compress(&redundancy, method, true);
		// Only the top layer is opened and closed. Both calls must reach the layers below, which
		// the check on the interlacing layer confirms after closing.
		ASSERT_EQ(compress.OpenWriting(), VE_OK);
		ASSERT_EQ(compress.PutData(bytes.data(), bytes.size()), VE_OK);
		ASSERT_EQ(compress.CloseWriting(true), VE_OK);
		EXPECT_FALSE(interlace.IsWriting());
		VConstPtrStream source(bottom.GetDataPtr(), bottom.GetDataSize());
		// The reading side needs the same order of layers over the stored bytes, and is given the
		// same ratio and block count.
		VInterlacingStream rinterlace(&source, 64);
		VRedundancyStream rredundancy(&rinterlace, 8);
		VCompressStream rcompress(&rredundancy, method, true);
		ASSERT_EQ(rcompress.OpenReading(), VE_OK);
		Bytes back(bytes.size());
		EXPECT_EQ(rcompress.GetData(back.data(), back.size()), VE_OK);
		EXPECT_EQ(back, bytes);
		EXPECT_EQ(rcompress.CloseReading(), VE_OK);
	}
}

} // namespace archive_layers
