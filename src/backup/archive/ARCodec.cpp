/*
 * Compresses bytes by replacing repeats with length and distance pairs over an 8,192-byte window
 * and Huffman-coding the result in blocks, and expands that format. CompressAR gathers what
 * MatchFinder finds into a Block; SendBlock writes the block's code tables and then its symbols
 * through BitWriter. ExpandAR runs an Expander, which rebuilds the tables at each block start and
 * copies earlier output for matches. The stream does not state its expanded length, so the caller
 * must supply it. Both sides rely on the same field order and canonical codes, so they must change
 * together.
 */
#include "backup/archive/ARCodec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t kDicBits = 13;
constexpr int32_t kDicSize = 1 << kDicBits;
constexpr int32_t kMaxMatch = 256;
constexpr int32_t kThreshold = 3;
// 256 literals and the 254 match lengths 3 to 256: length 3 is code 256, length 256 is code 509.
constexpr int32_t kNC = 256 + kMaxMatch - kThreshold + 1; // 510
constexpr int32_t kCBit = 9;
// A distance is coded by the bit length of distance - 1, which is 0 for distance 1 and 13 for
// 8,192.
constexpr int32_t kNP = kDicBits + 1; // 14
constexpr int32_t kPBit = 4;
// Symbols 0 to 2 stand for runs of zero lengths; a code length k from 1 to 16 is symbol k + 2.
constexpr int32_t kNT = 16 + 3; // 19
constexpr int32_t kTBit = 5;
constexpr int32_t kMaxCodeLength = 16;
constexpr int32_t kTSpecial = 3;

// --- Huffman codes shared by both sides

// Lengths of at most 16 bits for the symbols of non-zero frequency; the count of those symbols.
int32_t MakeLengths(const uint32_t* inFreq, int32_t inCount, uint8_t* outLength)
{
	std::vector<int32_t> used;
	for (int32_t s = 0; s < inCount; ++s) {
		outLength[s] = 0;
		if (inFreq[s] != 0)
			used.push_back(s);
	}
	// One symbol or none makes no tree. The lengths stay zero and the caller sends the symbol
	// itself in place of a code.
	if (used.size() < 2)
		return int32_t(used.size());
	// Tree depths by repeatedly joining the two lightest nodes.
	struct Node {
		uint64_t fWeight;
		int32_t fParent;
	};
	std::vector<Node> nodes;
	nodes.reserve(used.size() * 2);
	std::vector<std::pair<uint64_t, int32_t>> heap;
	// Leaves take the first nodes, in the order of used; joined nodes follow. The depth count
	// below relies on this.
	for (int32_t s : used) {
		heap.emplace_back(inFreq[s], int32_t(nodes.size()));
		nodes.push_back({ inFreq[s], -1 });
	}
	// The reversed comparison turns the standard max-heap into a min-heap. Ties go to the lower
	// node index, so equal input gives equal lengths.
	auto later = [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second > b.second); };
	std::make_heap(heap.begin(), heap.end(), later);
	while (heap.size() > 1) {
		std::pop_heap(heap.begin(), heap.end(), later);
		auto a = heap.back();
		heap.pop_back();
		std::pop_heap(heap.begin(), heap.end(), later);
		auto b = heap.back();
		heap.pop_back();
		int32_t joined = int32_t(nodes.size());
		nodes.push_back({ a.first + b.first, -1 });
		nodes[size_t(a.second)].fParent = joined;
		nodes[size_t(b.second)].fParent = joined;
		heap.emplace_back(a.first + b.first, joined);
		std::push_heap(heap.begin(), heap.end(), later);
	}
	uint32_t counts[kMaxCodeLength + 2] = {};
	for (size_t leaf = 0; leaf < used.size(); ++leaf) {
		int32_t depth = 0;
		for (int32_t n = int32_t(leaf); nodes[size_t(n)].fParent >= 0; n = nodes[size_t(n)].fParent)
			++depth;
		++counts[std::min(depth, kMaxCodeLength)];
	}
	// Deeper leaves were lifted to 16 bits: push leaves down until the code is complete again.
	uint64_t kraft = 0;
	// In units of 1/65,536 a code of length l takes 2^(16 - l), and a complete code adds up to
	// 65,536.
	for (int32_t l = 1; l <= kMaxCodeLength; ++l)
		kraft += uint64_t(counts[l]) << (kMaxCodeLength - l);
	// Each pass drops one 16-bit leaf and splits a shorter one into two leaves a level down. The
	// split leaves the sum as it is and the drop lowers it by one, while the number of leaves
	// stays equal to the number of symbols.
	while (kraft > (uint64_t(1) << kMaxCodeLength)) {
		--counts[kMaxCodeLength];
		for (int32_t l = kMaxCodeLength - 1; l > 0; --l) {
			if (counts[l] != 0) {
				--counts[l];
				counts[l + 1] += 2;
				break;
			}
		}
		--kraft;
	}
	// The most frequent symbols take the shortest codes.
	std::stable_sort(used.begin(), used.end(), [&](int32_t a, int32_t b) { return inFreq[a] > inFreq[b]; });
	size_t next = 0;
	for (int32_t l = 1; l <= kMaxCodeLength; ++l)
		for (uint32_t k = 0; k < counts[l]; ++k)
			outLength[used[next++]] = uint8_t(l);
	return int32_t(used.size());
}

// Canonical codes: shorter codes first, symbols in order within a length.
void MakeCodes(const uint8_t* inLength, int32_t inCount, uint16_t* outCode)
{
	uint32_t counts[kMaxCodeLength + 2] = {};
	for (int32_t s = 0; s < inCount; ++s)
		++counts[inLength[s]];
	// Lengths 1, 2, 2 give start[1] = 0 and start[2] = (0 + 1) << 1 = 2, hence the codes 0, 10 and
	// 11. HuffmanDecoder numbers its codes the same way, so the lengths alone are enough to send.
	uint32_t start[kMaxCodeLength + 2] = {};
	for (int32_t l = 1; l <= kMaxCodeLength; ++l)
		start[l + 1] = (start[l] + counts[l]) << 1;
	for (int32_t s = 0; s < inCount; ++s)
		outCode[s] = inLength[s] ? uint16_t(start[inLength[s]]++) : 0;
}

// --- Compressing

class BitWriter {
public:
	BitWriter(uint8_t* outBytes, int32_t inCapacity)
		: fBytes(outBytes)
		, fCapacity(inCapacity)
	{}

	// The highest of the inCount bits goes first: Put(3, 5) writes 1, 0, 1.
	void Put(int32_t inCount, uint32_t inBits)
	{
		for (int32_t i = inCount - 1; i >= 0; --i) {
			fByte = uint8_t((fByte << 1) | ((inBits >> i) & 1));
			if (++fBitCount == 8)
				Flush();
		}
	}
	// Seven zero bits complete the last byte.
	void Finish()
	{
		if (fBitCount != 0)
			Put(8 - fBitCount, 0);
	}
	bool Overflowed() const { return fOverflow; }
	int32_t GetLength() const { return fLength; }

private:
	void Flush()
	{
		// Once full, further bytes are dropped and noted. Callers may go on writing and ask
		// Overflowed once at the end.
		if (fLength < fCapacity)
			fBytes[fLength++] = fByte;
		else
			fOverflow = true;
		fByte = 0;
		fBitCount = 0;
	}

	uint8_t* fBytes;
	int32_t fCapacity;
	int32_t fLength = 0;
	uint8_t fByte = 0;
	int32_t fBitCount = 0;
	bool fOverflow = false;
};

// 0 gives 0, 1 gives 1, 5 gives 3 and 8,191 gives 13.
int32_t BitLength(uint32_t inValue)
{
	int32_t bits = 0;
	while (inValue) {
		inValue >>= 1;
		++bits;
	}
	return bits;
}

// The lengths of a code-length or distance code; runs of zeros after position inSpecial are
// sent as a 2-bit count.
void WriteCodeLengths(BitWriter& ioOut, const uint8_t* inLength, int32_t inCount, int32_t inCountBits, int32_t inSpecial)
{
	// Zeros at the end are cut off; the reader fills them in again from the count.
	int32_t n = inCount;
	while (n > 0 && inLength[n - 1] == 0)
		--n;
	ioOut.Put(inCountBits, uint32_t(n));
	int32_t i = 0;
	while (i < n) {
		int32_t k = inLength[i++];
		// Lengths up to 6 take three bits. Longer ones are k - 4 ones and a closing zero: 7 is
		// 1110, 9 is 111110.
		if (k <= 6)
			ioOut.Put(3, uint32_t(k));
		else
			ioOut.Put(k - 3, (1u << (k - 3)) - 2);
		// Reached right after the third length when inSpecial is 3: up to three zero lengths at
		// positions 3 to 5 shrink to a count of 0 to 3. With -1 it does not happen.
		if (i == inSpecial) {
			while (i < 6 && inLength[i] == 0)
				++i;
			ioOut.Put(2, uint32_t(i - 3) & 3);
		}
	}
}

// The two lists run in step: the n-th code of 256 or more owns the n-th position, so each walk
// over the codes advances its own position index.
struct Block {
	std::vector<uint16_t> fCodes; // literal or 256 + length - 3
	std::vector<uint16_t> fPositions; // for each match, its position value
};

// The field order is the one Expander::Run reads: the code count, the code-length code, the
// literal and length code written with it, the distance code, then the symbols. ptLength and
// ptCode serve the first small code and are then reused for the distance code, so the literal
// lengths must be out by that time.
void SendBlock(BitWriter& ioOut, const Block& inBlock)
{
	uint32_t cFreq[kNC] = {};
	uint32_t pFreq[kNP] = {};
	size_t match = 0;
	for (uint16_t c : inBlock.fCodes) {
		++cFreq[c];
		if (c >= 256)
			++pFreq[BitLength(inBlock.fPositions[match++])];
	}
	uint8_t cLength[kNC];
	uint16_t cCode[kNC];
	uint8_t ptLength[kNT];
	uint16_t ptCode[kNT];
	ioOut.Put(16, uint32_t(inBlock.fCodes.size()));
	if (MakeLengths(cFreq, kNC, cLength) >= 2) {
		MakeCodes(cLength, kNC, cCode);
		// Frequencies of the code-length code over the literal-and-length lengths.
		int32_t n = kNC;
		while (n > 0 && cLength[n - 1] == 0)
			--n;
		uint32_t tFreq[kNT] = {};
		// This tally must split runs exactly as the sending loop below does; otherwise that loop
		// could need a symbol that was given no code.
		for (int32_t i = 0; i < n;) {
			int32_t k = cLength[i++];
			if (k != 0) {
				++tFreq[k + 2];
				continue;
			}
			int32_t run = 1;
			while (i < n && cLength[i] == 0) {
				++i;
				++run;
			}
			if (run <= 2)
				tFreq[0] += uint32_t(run);
			else if (run <= 18)
				++tFreq[1];
			else if (run == 19) {
				++tFreq[0];
				++tFreq[1];
			} else
				++tFreq[2];
		}
		if (MakeLengths(tFreq, kNT, ptLength) >= 2) {
			MakeCodes(ptLength, kNT, ptCode);
			WriteCodeLengths(ioOut, ptLength, kNT, kTBit, kTSpecial);
		} else {
			int32_t only = int32_t(std::find_if(tFreq, tFreq + kNT, [](uint32_t f) { return f != 0; }) - tFreq);
			std::fill(ptLength, ptLength + kNT, 0);
			std::fill(ptCode, ptCode + kNT, 0);
			// A count of zero followed by the symbol tells the reader that there is only this one.
			// Its length is zero, so each use costs no bits.
			ioOut.Put(kTBit, 0);
			ioOut.Put(kTBit, uint32_t(only == kNT ? 0 : only));
		}
		ioOut.Put(kCBit, uint32_t(n));
		for (int32_t i = 0; i < n;) {
			int32_t k = cLength[i++];
			if (k != 0) {
				ioOut.Put(ptLength[k + 2], ptCode[k + 2]);
				continue;
			}
			int32_t run = 1;
			while (i < n && cLength[i] == 0) {
				++i;
				++run;
			}
			if (run <= 2) {
				for (int32_t r = 0; r < run; ++r)
					ioOut.Put(ptLength[0], ptCode[0]);
			} else if (run <= 18) {
				ioOut.Put(ptLength[1], ptCode[1]);
				ioOut.Put(4, uint32_t(run - 3));
			} else if (run == 19) {
				// Symbol 1 covers runs of 3 to 18 and symbol 2 those from 20 up, so 19 goes out as
				// one single zero and a run of 18, sent as 18 - 3 = 15.
				ioOut.Put(ptLength[0], ptCode[0]);
				ioOut.Put(ptLength[1], ptCode[1]);
				ioOut.Put(4, 15);
			} else {
				ioOut.Put(ptLength[2], ptCode[2]);
				ioOut.Put(kCBit, uint32_t(run - 20));
			}
		}
	} else {
		int32_t only = int32_t(std::find_if(cFreq, cFreq + kNC, [](uint32_t f) { return f != 0; }) - cFreq);
		std::fill(cLength, cLength + kNC, 0);
		std::fill(cCode, cCode + kNC, 0);
		// The reader expects a code-length code here even when the block has a single literal or
		// length code, so an empty one goes first.
		ioOut.Put(kTBit, 0);
		ioOut.Put(kTBit, 0);
		ioOut.Put(kCBit, 0);
		ioOut.Put(kCBit, uint32_t(only == kNC ? 0 : only));
	}
	if (MakeLengths(pFreq, kNP, ptLength) >= 2) {
		MakeCodes(ptLength, kNP, ptCode);
		WriteCodeLengths(ioOut, ptLength, kNP, kPBit, -1);
	} else {
		int32_t only = int32_t(std::find_if(pFreq, pFreq + kNP, [](uint32_t f) { return f != 0; }) - pFreq);
		std::fill(ptLength, ptLength + kNP, 0);
		std::fill(ptCode, ptCode + kNP, 0);
		ioOut.Put(kPBit, 0);
		// A block without matches lands here too and sends symbol 0, which the reader then has no
		// occasion to use.
		ioOut.Put(kPBit, uint32_t(only == kNP ? 0 : only));
	}
	match = 0;
	for (uint16_t c : inBlock.fCodes) {
		ioOut.Put(cLength[c], cCode[c]);
		if (c < 256)
			continue;
		uint32_t p = inBlock.fPositions[match++];
		int32_t bits = BitLength(p);
		ioOut.Put(ptLength[bits], ptCode[bits]);
		// The top bit follows from the bit length and is left out. Distance 6 gives p = 5, binary
		// 101: the symbol is 3 and the extra bits are 01.
		if (bits > 1)
			ioOut.Put(bits - 1, p & ((1u << (bits - 1)) - 1));
	}
}

// Hash chains over the whole input; only the last 8,192 positions are candidates.
class MatchFinder {
public:
	static constexpr int32_t kHashBits = 15;
	// Limits the candidates tried for one position, so highly repetitive input does not make the
	// search crawl, at the price of some missed longer matches.
	static constexpr int32_t kMaxChain = 256;

	MatchFinder(const uint8_t* inInput, int32_t inLength)
		: fInput(inInput)
		, fLength(inLength)
		, fHead(size_t(1) << kHashBits, -1)
		, fPrevious(size_t(inLength), -1)
	{}

	// The longest earlier match at inPosition (length, distance); then enters the position.
	int32_t Search(int32_t inPosition, int32_t& outDistance)
	{
		outDistance = 0;
		// Hashing needs three bytes, and a shorter match could not be sent anyway.
		if (fLength - inPosition < kThreshold)
			return 0;
		uint32_t hash = Hash(inPosition);
		int32_t longest = std::min(kMaxMatch, fLength - inPosition);
		int32_t best = 0;
		int32_t chain = kMaxChain;
		const uint8_t* here = fInput + inPosition;
		// The chain runs from the newest position to the oldest. The distance limit keeps distance
		// - 1 within 13 bits.
		for (int32_t candidate = fHead[hash]; candidate >= 0 && inPosition - candidate <= kDicSize && chain-- > 0; candidate = fPrevious[size_t(candidate)]) {
			const uint8_t* there = fInput + candidate;
			// A candidate can beat the best match only if it agrees at offset best. The read stays
			// in the input because best is still below longest here.
			if (there[best] != here[best])
				continue;
			int32_t length = 0;
			while (length < longest && there[length] == here[length])
				++length;
			// The strict comparison keeps the nearest of equally long matches, whose distance
			// takes no more bits.
			if (length > best) {
				best = length;
				outDistance = inPosition - candidate;
				if (best == longest)
					break;
			}
		}
		// Entered after the search, so that a position does not find itself. Each position may be
		// entered once only: a second time would link it to itself.
		fPrevious[size_t(inPosition)] = fHead[hash];
		fHead[hash] = inPosition;
		return best;
	}
	void Enter(int32_t inPosition)
	{
		if (fLength - inPosition < kThreshold)
			return;
		uint32_t hash = Hash(inPosition);
		fPrevious[size_t(inPosition)] = fHead[hash];
		fHead[hash] = inPosition;
	}

private:
	uint32_t Hash(int32_t inPosition) const
	{
		const uint8_t* p = fInput + inPosition;
		// Mixes three bytes and keeps the top 15 bits. Different triples may share a chain, which
		// is harmless as Search compares the actual bytes.
		return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
	}

	const uint8_t* fInput;
	int32_t fLength;
	std::vector<int32_t> fHead;
	std::vector<int32_t> fPrevious;
};

// --- Expanding

class BitReader {
public:
	BitReader(const uint8_t* inBytes, int32_t inLength)
		: fBytes(inBytes)
		, fLength(inLength)
	{
		Fill();
	}

	// The unread bits sit at the top of the buffer; Fill keeps at least 57 there, more than one
	// read takes.
	uint32_t Peek16() const { return uint32_t(fBuffer >> 48); }
	void Skip(int32_t inCount)
	{
		fBuffer <<= inCount;
		fBits -= inCount;
		Fill();
	}
	uint32_t Get(int32_t inCount)
	{
		// A shift by 64 would be undefined, so zero bits are answered apart.
		if (inCount == 0)
			return 0;
		uint32_t value = uint32_t(fBuffer >> (64 - inCount));
		Skip(inCount);
		return value;
	}

private:
	// Bits past the end of the input read as zeros.
	void Fill()
	{
		while (fBits <= 56) {
			// Reading on past the end raises no error, so truncated input shows up as a broken
			// table, a bad distance or wrong bytes.
			uint64_t byte = fPosition < fLength ? fBytes[fPosition] : 0;
			++fPosition;
			fBuffer |= byte << (56 - fBits);
			fBits += 8;
		}
	}

	const uint8_t* fBytes;
	int32_t fLength;
	int32_t fPosition = 0;
	uint64_t fBuffer = 0;
	int32_t fBits = 0;
};

class HuffmanDecoder {
public:
	// False when the lengths do not make a complete code.
	bool Build(const uint8_t* inLength, int32_t inCount, int32_t inTableBits)
	{
		// The object is reused from block to block, so a single symbol left from an earlier one
		// must go.
		fSingle = -1;
		fTableBits = inTableBits;
		std::fill(fCounts, fCounts + kMaxCodeLength + 1, 0);
		for (int32_t s = 0; s < inCount; ++s)
			++fCounts[inLength[s]];
		fCounts[0] = 0;
		uint64_t kraft = 0;
		for (int32_t l = 1; l <= kMaxCodeLength; ++l)
			kraft += uint64_t(fCounts[l]) << (kMaxCodeLength - l);
		// Codes with gaps are refused as well as overfull ones; Decode depends on every bit
		// pattern leading to a symbol.
		if (kraft != (uint64_t(1) << kMaxCodeLength))
			return false;
		// Sorts the symbols by length and then by value, the order in which MakeCodes hands out
		// codes.
		uint32_t offsets[kMaxCodeLength + 2] = {};
		for (int32_t l = 1; l <= kMaxCodeLength; ++l)
			offsets[l + 1] = offsets[l] + fCounts[l];
		for (int32_t s = 0; s < inCount; ++s)
			if (inLength[s])
				fSymbols[offsets[inLength[s]]++] = uint16_t(s);
		// The short codes in a lookup table of inTableBits bits.
		std::fill(fTable, fTable + (1 << inTableBits), uint16_t(0xFFFF));
		uint32_t code = 0;
		int32_t index = 0;
		for (int32_t l = 1; l <= inTableBits; ++l) {
			for (uint32_t k = 0; k < fCounts[l]; ++k, ++code, ++index) {
				// Each short code fills all entries that begin with it: with 8 table bits the code
				// 10 covers 64 entries, 128 to 191. An entry holds the length above bit 10 and the
				// symbol below it; symbols stay under 510 and lengths under 13, so none equals the
				// 0xFFFF mark.
				uint32_t first = code << (inTableBits - l);
				uint32_t span = 1u << (inTableBits - l);
				for (uint32_t e = 0; e < span; ++e)
					fTable[first + e] = uint16_t(fSymbols[index] | (l << 10));
			}
			code <<= 1;
		}
		return true;
	}
	void SetSingle(int32_t inSymbol) { fSingle = inSymbol; }

	int32_t Decode(BitReader& ioIn) const
	{
		// A single symbol takes nothing from the input, just as the writer spent no bits on it.
		if (fSingle >= 0)
			return fSingle;
		uint32_t bits = ioIn.Peek16();
		uint16_t entry = fTable[bits >> (16 - fTableBits)];
		if (entry != 0xFFFF) {
			ioIn.Skip(entry >> 10);
			return entry & 0x3FF;
		}
		// The code is longer than the table. For each length, first is the lowest code of that
		// length and index the number of symbols with shorter codes, so code - first picks the
		// symbol within its length.
		uint32_t first = 0;
		uint32_t index = 0;
		for (int32_t l = 1; l <= kMaxCodeLength; ++l) {
			uint32_t code = bits >> (16 - l);
			if (code - first < fCounts[l]) {
				ioIn.Skip(l);
				return fSymbols[index + code - first];
			}
			index += fCounts[l];
			first = (first + fCounts[l]) << 1;
		}
		return -1; // unreachable for a complete code
	}

private:
	uint32_t fCounts[kMaxCodeLength + 1] = {};
	uint16_t fSymbols[kNC] = {};
	// Sized for the 12-bit table of the literal code; the small codes use 256 entries of it.
	uint16_t fTable[1 << 12] = {};
	int32_t fTableBits = 8;
	int32_t fSingle = -1;
};

class Expander {
public:
	Expander(const uint8_t* inInput, int32_t inLength)
		: fIn(inInput, inLength)
	{}

	int32_t Run(uint8_t* outOutput, int32_t inWanted)
	{
		int32_t position = 0;
		while (position < inWanted) {
			// fPtDecoder does double duty: it holds the code-length code while the literal lengths
			// are read, and the distance code from then on. The three reads must keep this order.
			if (fBlockCodes == 0) {
				fBlockCodes = fIn.Get(16);
				if (!ReadCodeLengths(kNT, kTBit, kTSpecial, fPtDecoder) || !ReadLiteralLengths() || !ReadCodeLengths(kNP, kPBit, -1, fPtDecoder))
					return kARDamaged;
			}
			// A stored count of 0 wraps to 65,535 after its first code and so stands for 65,536
			// codes.
			fBlockCodes = (fBlockCodes - 1) & 0xFFFF;
			int32_t c = fCDecoder.Decode(fIn);
			if (c < 0)
				return kARDamaged;
			if (c < 256) {
				outOutput[position++] = uint8_t(c);
				continue;
			}
			int32_t length = c - 256 + kThreshold;
			int32_t bits = fPtDecoder.Decode(fIn);
			if (bits < 0 || bits >= kNP)
				return kARDamaged;
			// Puts the implied top bit back: symbol 3 with extra bits 01 gives 4 + 1 = 5, that is
			// distance 6.
			int32_t p = bits == 0 ? 0 : int32_t((1u << (bits - 1)) + fIn.Get(bits - 1));
			int32_t from = position - p - 1;
			// The match would begin before the first output byte.
			if (from < 0)
				return kARDamaged;
			// The last match is cut so that nothing is written past inWanted.
			length = std::min(length, inWanted - position);
			// Copied singly and upwards because the ranges may overlap: distance 1 repeats the
			// last byte length times, which a block copy would not do.
			for (int32_t i = 0; i < length; ++i)
				outOutput[position + i] = outOutput[from + i];
			position += length;
		}
		return inWanted;
	}

private:
	// The code-length or distance code into the shared decoder; the literal code's lengths
	// are read with it before the distance code replaces it.
	bool ReadCodeLengths(int32_t inCount, int32_t inCountBits, int32_t inSpecial, HuffmanDecoder& outDecoder)
	{
		int32_t n = int32_t(fIn.Get(inCountBits));
		if (n == 0) {
			int32_t only = int32_t(fIn.Get(inCountBits));
			if (only >= inCount)
				return false;
			outDecoder.SetSingle(only);
			std::fill(fPtLength, fPtLength + kNT, 0);
			return true;
		}
		if (n > inCount)
			return false;
		std::fill(fPtLength, fPtLength + kNT, 0);
		int32_t i = 0;
		while (i < n) {
			uint32_t bits = fIn.Peek16();
			int32_t k = int32_t(bits >> 13);
			if (k == 7) {
				// Three ones mean 7 or more, and each further one adds 1. Sixteen ones shift the
				// mask out to zero and end at k = 20, refused below.
				uint32_t mask = 1u << 12;
				while (mask & bits) {
					mask >>= 1;
					++k;
				}
				if (k > kMaxCodeLength)
					return false;
			}
			fIn.Skip(k < 7 ? 3 : k - 3);
			fPtLength[i++] = uint8_t(k);
			if (i == inSpecial) {
				// The mirror of the 2-bit count in WriteCodeLengths; the bound keeps the zeros
				// inside fPtLength.
				int32_t zeros = int32_t(fIn.Get(2));
				if (i + zeros > inCount)
					return false;
				while (zeros-- > 0)
					fPtLength[i++] = 0;
			}
		}
		return outDecoder.Build(fPtLength, inCount, 8);
	}

	bool ReadLiteralLengths()
	{
		int32_t n = int32_t(fIn.Get(kCBit));
		if (n == 0) {
			int32_t only = int32_t(fIn.Get(kCBit));
			if (only >= kNC)
				return false;
			fCDecoder.SetSingle(only);
			return true;
		}
		if (n > kNC)
			return false;
		std::fill(fCLength, fCLength + kNC, 0);
		int32_t i = 0;
		while (i < n) {
			int32_t c = fPtDecoder.Decode(fIn);
			if (c < 0 || c >= kNT)
				return false;
			if (c > 2) {
				// Symbols 3 to 18 give lengths 1 to 16.
				fCLength[i++] = uint8_t(c - 2);
				continue;
			}
			int32_t zeros = c == 0 ? 1
				: c == 1           ? int32_t(fIn.Get(4)) + 3
								   : int32_t(fIn.Get(kCBit)) + 20;
			// A long run can claim up to 511 + 20 = 531 zeros, more than the table holds.
			if (i + zeros > kNC)
				return false;
			while (zeros-- > 0)
				fCLength[i++] = 0;
		}
		return fCDecoder.Build(fCLength, kNC, 12);
	}

	BitReader fIn;
	uint32_t fBlockCodes = 0;
	uint8_t fPtLength[kNT] = {};
	uint8_t fCLength[kNC] = {};
	HuffmanDecoder fPtDecoder;
	HuffmanDecoder fCDecoder;
};

} // namespace

int32_t CompressAR(const uint8_t* inInput, uint8_t* outOutput, int32_t inLength, int32_t inOutCapacity)
{
	if (inLength < 0 || inOutCapacity < 0)
		return kAROverflow;
	try {
		BitWriter out(outOutput, inOutCapacity);
		if (inLength == 0)
			return 0;
		MatchFinder finder(inInput, inLength);
		Block block;
		// 32,768 codes at most, which fits the 16-bit count at the head of a block.
		constexpr size_t kBlockCodes = 0x8000;
		block.fCodes.reserve(kBlockCodes);
		block.fPositions.reserve(kBlockCodes);
		auto flush = [&]() {
			if (block.fCodes.empty())
				return;
			SendBlock(out, block);
			block.fCodes.clear();
			block.fPositions.clear();
		};
		int32_t distance = 0;
		int32_t position = 0;
		// At the top of the loop length and distance already describe position, and position is
		// already in the chains. Each branch below restores this before it goes round.
		int32_t length = finder.Search(0, distance);
		while (position < inLength) {
			if (block.fCodes.size() >= kBlockCodes)
				flush();
			if (length < kThreshold) {
				block.fCodes.push_back(inInput[position]);
				++position;
				if (position < inLength)
					length = finder.Search(position, distance);
				continue;
			}
			// One position ahead: a longer match there makes this byte a literal.
			int32_t nextDistance = 0;
			int32_t next = position + 1 < inLength ? finder.Search(position + 1, nextDistance) : 0;
			if (next > length) {
				block.fCodes.push_back(inInput[position]);
				++position;
				// The look-ahead result is carried over, since searching this position again would
				// enter it twice. A match of 3 here and 5 at the next byte thus becomes one
				// literal and a match of 5.
				length = next;
				distance = nextDistance;
				continue;
			}
			block.fCodes.push_back(uint16_t(256 + length - kThreshold));
			block.fPositions.push_back(uint16_t(distance - 1));
			// position and position + 1 were entered by their searches, so the rest of the match
			// starts at + 2. These bytes are only entered, to serve later matches.
			for (int32_t p = position + 2; p < position + length; ++p)
				finder.Enter(p);
			position += length;
			if (position < inLength)
				length = finder.Search(position, distance);
		}
		flush();
		out.Finish();
		return out.Overflowed() ? kAROverflow : out.GetLength();
	} catch (const std::bad_alloc&) {
		return kARNoMemory;
	}
}

int32_t ExpandAR(const uint8_t* inInput, uint8_t* outOutput, int32_t inWanted, int32_t inLength)
{
	if (inWanted <= 0)
		return 0;
	// On the heap because its two decoders carry a 4,096-entry table each; nothrow turns a failed
	// allocation into a result code.
	auto expander = new (std::nothrow) Expander(inInput, std::max(inLength, 0));
	if (!expander)
		return kARNoMemory;
	int32_t result = expander->Run(outOutput, inWanted);
	delete expander;
	return result;
}
