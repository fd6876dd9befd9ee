/*
 * Keeps set membership as one bit per record number, with number n at bit n % 64 of word n / 64.
 * Bits at or past fCapacity must stay 0, because counting, searching and writing take whole words
 * and would otherwise report members outside the set. fCount is a cached total, so methods that
 * change words in bulk set it again before they return. SetOn, Union, SetCapacity and
 * SetFromNumbers grow the bitmap through Reserve, while stream and bit-array input is built in a
 * separate vector and moved in once complete.
 */
#include "platform/engine/CDBQzSet.h"

#include "platform/base/VStream.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzFaults.h"

#include <algorithm>
#include <bit>
#include <new>

using namespace ulmo;

namespace {

// Rounds up to whole words: 64 numbers take 1 word, 65 take 2. The widening to size_t comes before
// the addition, so the largest capacity does not overflow.
constexpr size_t WordsFor(sLONG inCapacity)
{
	return (size_t(inCapacity) + 63) / 64;
}

// The largest word count a stream may claim: the words of the largest capacity.
constexpr size_t kMaxWords = WordsFor(CDBQzSet::kMaxCapacity);

} // namespace

CDBQzSet::CDBQzSet(CDBQzTable* inTable)
	: fTable(inTable)
{
}

CDBQzSet::~CDBQzSet() = default;

// Only ever grows. The capacity becomes exactly what was asked, even when the words already
// suffice: going from 65 to 100 stays at 2 words. New words start at 0, so growth adds no members.
bool CDBQzSet::Reserve(sLONG inCapacity)
{
	if (inCapacity <= fCapacity)
		return true;
	size_t words = WordsFor(inCapacity);
	if (words > fWords.size()) {
		if (DBQzFaults::MemoryFails())
			return false;
		try {
			// Doubling keeps growth by single records linear.
			if (words > fWords.capacity())
				fWords.reserve(std::min(kMaxWords, std::max(words, fWords.capacity() * 2)));
			fWords.resize(words, 0);
		} catch (const std::bad_alloc&) {
			return false;
		}
	}
	fCapacity = inCapacity;
	return true;
}

// Counts every bit of every word, so it is right only while the bits past the capacity are 0.
void CDBQzSet::Recount()
{
	fCount = 0;
	for (uint64_t word : fWords)
		fCount += sLONG(std::popcount(word));
}

// --- Members

void CDBQzSet::Add(sLONG inNumber)
{
	(void)SetOn(inNumber, true);
}

void CDBQzSet::Remove(sLONG inNumber)
{
	(void)SetOn(inNumber, false);
}

VError CDBQzSet::SetOn(sLONG inNumber, bool inOn)
{
	// Number kMaxCapacity would need a capacity one larger, which sLONG cannot hold; inNumber + 1
	// below would overflow.
	if (inNumber < 0 || inNumber == kMaxCapacity)
		return VE_DBQZ_INVALID_RECORD_NUMBER;
	// A number past the capacity is already off. Returning here also keeps the word index below in
	// range.
	if (!inOn && inNumber >= fCapacity)
		return VE_OK;
	if (inOn && !Reserve(inNumber + 1))
		return VE_DBQZ_MEMORY_FULL;
	uint64_t& word = fWords[size_t(inNumber) / 64];
	uint64_t bit = uint64_t(1) << (size_t(inNumber) % 64);
	// The count moves only when the bit really changes, so adding a member twice counts it once.
	if (inOn && (word & bit) == 0) {
		word |= bit;
		++fCount;
	} else if (!inOn && (word & bit) != 0) {
		word &= ~bit;
		--fCount;
	}
	return VE_OK;
}

bool CDBQzSet::Contains(sLONG inNumber) const
{
	if (inNumber < 0 || inNumber >= fCapacity)
		return false;
	return (fWords[size_t(inNumber) / 64] >> (size_t(inNumber) % 64)) & 1;
}

void CDBQzSet::ClearAll()
{
	std::fill(fWords.begin(), fWords.end(), 0);
	fCount = 0;
}

sLONG CDBQzSet::FindNextOn(sLONG inFrom) const
{
	if (inFrom < 0)
		inFrom = 0;
	if (inFrom >= fCapacity)
		return kDBQzNoRecord;
	size_t word = size_t(inFrom) / 64;
	// Masks off the numbers below inFrom in its first word: from 70, the search starts in word 1
	// with bits 0 to 5 cleared.
	uint64_t bits = fWords[word] & (~uint64_t(0) << (size_t(inFrom) % 64));
	while (bits == 0) {
		if (++word >= fWords.size())
			return kDBQzNoRecord;
		bits = fWords[word];
	}
	return sLONG(word * 64 + size_t(std::countr_zero(bits)));
}

void CDBQzSet::GetRecordNumbers(std::vector<sLONG>& outNumbers) const
{
	outNumbers.clear();
	// The cached count sizes the buffer, so a stale fCount would cut members off or leave trailing
	// zeros.
	outNumbers.resize(size_t(fCount));
	(void)GetRecordNumbers(outNumbers.data(), fCount);
}

VError CDBQzSet::GetRecordNumbers(sLONG* outBuffer, sLONG inCount) const
{
	if (inCount < 0 || (inCount > 0 && !outBuffer))
		return VE_DBQZ_INVALID_ARGUMENT;
	sLONG at = 0;
	for (size_t word = 0; word < fWords.size() && at < inCount; ++word) {
		// bits &= bits - 1 clears the lowest bit that is set, so each pass yields the next member:
		// binary 1100 gives 2, then 3.
		for (uint64_t bits = fWords[word]; bits != 0 && at < inCount; bits &= bits - 1)
			outBuffer[at++] = sLONG(word * 64 + size_t(std::countr_zero(bits)));
	}
	return VE_OK;
}

// --- Capacity

VError CDBQzSet::SetCapacity(sLONG inCapacity)
{
	if (inCapacity < 0)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (inCapacity >= fCapacity)
		return Reserve(inCapacity) ? VE_OK : VE_DBQZ_MEMORY_FULL;
	fWords.resize(WordsFor(inCapacity));
	// The last word kept may hold numbers past the new capacity: with 70, only its low 6 bits (64
	// to 69) survive. A multiple of 64 needs no mask, and skipping it also avoids back() on an
	// empty vector at 0.
	if (inCapacity % 64 != 0)
		fWords.back() &= (uint64_t(1) << (inCapacity % 64)) - 1;
	fCapacity = inCapacity;
	Recount();
	return VE_OK;
}

void CDBQzSet::Compact()
{
	size_t words = fWords.size();
	while (words > 0 && fWords[words - 1] == 0)
		--words;
	if (words == fWords.size())
		return;
	fWords.resize(words);
	fWords.shrink_to_fit();
	// With members only in the first word, a capacity of 150 (3 words) shrinks to 64. The minimum
	// keeps a capacity that ends inside the last kept word from being rounded up.
	fCapacity = std::min(fCapacity, sLONG(std::min<size_t>(words * 64, size_t(kMaxCapacity))));
}

// --- Algebra

VError CDBQzSet::Intersect(const CDBQzSet& inOther)
{
	if (inOther.fTable != fTable)
		return VE_DBQZ_INVALID_ARGUMENT;
	size_t common = std::min(fWords.size(), inOther.fWords.size());
	const uint64_t* other = inOther.fWords.data();
	uint64_t* words = fWords.data();
	sLONG count = 0;
	for (size_t i = 0; i < common; ++i) {
		words[i] &= other[i];
		count += sLONG(std::popcount(words[i]));
	}
	// The other set has no members past its own words, so ours there go too. The capacity stays as
	// it was.
	std::fill(fWords.begin() + ptrdiff_t(common), fWords.end(), 0);
	fCount = count;
	return VE_OK;
}

VError CDBQzSet::Union(const CDBQzSet& inOther)
{
	if (inOther.fTable != fTable)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (&inOther == this)
		return VE_OK;
	if (!Reserve(inOther.fCapacity))
		return VE_DBQZ_MEMORY_FULL;
	// After Reserve this set has at least as many words as the other, so the loop covers all of
	// the other's members.
	size_t common = std::min(fWords.size(), inOther.fWords.size());
	const uint64_t* other = inOther.fWords.data();
	uint64_t* words = fWords.data();
	for (size_t i = 0; i < common; ++i)
		words[i] |= other[i];
	Recount();
	return VE_OK;
}

void CDBQzSet::Subtract(const CDBQzSet& inOther)
{
	if (&inOther == this) {
		ClearAll();
		return;
	}
	// Words past the other's end hold none of its members and need no change.
	size_t common = std::min(fWords.size(), inOther.fWords.size());
	const uint64_t* other = inOther.fWords.data();
	uint64_t* words = fWords.data();
	for (size_t i = 0; i < common; ++i)
		words[i] &= ~other[i];
	Recount();
}

void CDBQzSet::Invert()
{
	for (uint64_t& word : fWords)
		word = ~word;
	// The flip also turned on the unused bits of the last word: with capacity 70, bits 6 to 63 of
	// word 1 are cleared again here.
	if (fCapacity % 64 != 0 && !fWords.empty())
		fWords.back() &= (uint64_t(1) << (fCapacity % 64)) - 1;
	// No recount is needed: 3 members under a capacity of 70 become 67.
	fCount = fCapacity - fCount;
}

VError CDBQzSet::CopyFrom(const CDBQzSet& inOther)
{
	if (&inOther == this)
		return VE_OK;
	if (inOther.fTable != fTable)
		return VE_DBQZ_INVALID_ARGUMENT;
	if (inOther.fWords.size() > fWords.size() && DBQzFaults::MemoryFails())
		return VE_DBQZ_MEMORY_FULL;
	try {
		fWords = inOther.fWords;
	} catch (const std::bad_alloc&) {
		return VE_DBQZ_MEMORY_FULL;
	}
	// Capacity and count follow only once the words have been copied, so the three stay in step.
	fCapacity = inOther.fCapacity;
	fCount = inOther.fCount;
	return VE_OK;
}

VError CDBQzSet::SetFromNumbers(const sLONG* inNumbers, size_t inCount)
{
	// Starting at -1 makes an empty list, or one of negative numbers only, reserve 0 and give an
	// empty set.
	sLONG highest = -1;
	for (size_t i = 0; i < inCount; ++i)
		highest = std::max(highest, inNumbers[i]);
	if (highest == kMaxCapacity)
		return VE_DBQZ_INVALID_RECORD_NUMBER;
	ClearAll();
	if (!Reserve(highest + 1))
		return VE_DBQZ_MEMORY_FULL;
	uint64_t* words = fWords.data();
	for (size_t i = 0; i < inCount; ++i) {
		if (inNumbers[i] >= 0)
			words[size_t(inNumbers[i]) / 64] |= uint64_t(1) << (size_t(inNumbers[i]) % 64);
	}
	// Counted from the bits rather than from inCount, since duplicates share a bit and negative
	// numbers set none.
	Recount();
	return VE_OK;
}

CDBQzSet* CDBQzSet::Clone(VError* outError) const
{
	VRefPtr<CDBQzSet> clone;
	if (!DBQzFaults::MemoryFails())
		clone = VRefPtr<CDBQzSet>(new (std::nothrow) CDBQzSet(fTable.Get()), false);
	VError err = clone ? clone->CopyFrom(*this) : VE_DBQZ_MEMORY_FULL;
	if (outError)
		*outError = err;
	// Forget hands the reference to the caller; after a failed copy the smart pointer releases the
	// half-made clone instead.
	return err == VE_OK ? clone.Forget() : nullptr;
}

// --- Selections

CDBQzSelection* CDBQzSet::MakeSelection() const
{
	if (DBQzFaults::MemoryFails())
		return nullptr;
	try {
		std::vector<sLONG> numbers;
		GetRecordNumbers(numbers);
		auto* selection = new CDBQzSelection(fTable.Get());
		selection->SetRecordNumbers(std::move(numbers));
		return selection;
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

// --- Streams

VError CDBQzSet::WriteToStream(VStream& ioStream) const
{
	ioStream.PutLong(sLONG(fWords.size()));
	// When the byte order matches, the words go out as one block; otherwise they are written one
	// at a time so that the stream can swap them.
	if (!ioStream.NeedSwap())
		return ioStream.PutData(fWords.data(), fWords.size() * sizeof(uint64_t));
	for (uint64_t word : fWords)
		ioStream.PutLong8(sLONG8(word));
	return ioStream.GetLastError();
}

VError CDBQzSet::ReadFromStream(VStream& ioStream)
{
	sLONG count = 0;
	VError err = ioStream.GetLong(count);
	if (err != VE_OK)
		return err;
	// A count the stream cannot hold is refused before anything is allocated.
	sLONG8 available = ioStream.GetAvailableBytes();
	if (count < 0 || size_t(count) > kMaxWords || (available >= 0 && sLONG8(count) * 8 > available))
		return VE_DBQZ_BAD_SET_DATA;
	if (available < 0 && count > 0)
		return VE_DBQZ_BAD_SET_DATA; // a stream of unknown length could claim anything
	if (count > 0 && DBQzFaults::MemoryFails())
		return VE_DBQZ_MEMORY_FULL;
	std::vector<uint64_t> words;
	try {
		words.resize(size_t(count));
	} catch (const std::bad_alloc&) {
		return VE_DBQZ_MEMORY_FULL;
	}
	if ((err = ioStream.GetData(words.data(), words.size() * sizeof(uint64_t))) != VE_OK)
		return err;
	if (ioStream.NeedSwap()) {
		for (uint64_t& word : words)
			word = SwapLong8(word);
	}
	// The last word past the largest capacity would name numbers that do not exist.
	if (size_t(count) == kMaxWords && (words.back() >> (kMaxCapacity % 64)) != 0)
		return VE_DBQZ_BAD_SET_DATA;
	fWords = std::move(words);
	// The stream holds words, not the capacity, so this comes back rounded up: a set of capacity
	// 70 is read as 128.
	fCapacity = sLONG(std::min<size_t>(fWords.size() * 64, size_t(kMaxCapacity)));
	Recount();
	return VE_OK;
}

// --- Bit arrays

VError CDBQzSet::SetFromBits(const void* inBits, sLONG inBitCount)
{
	if (inBitCount < 0 || (inBitCount > 0 && !inBits))
		return VE_DBQZ_INVALID_ARGUMENT;
	if (DBQzFaults::MemoryFails())
		return VE_DBQZ_MEMORY_FULL;
	std::vector<uint64_t> words;
	try {
		words.resize(WordsFor(inBitCount), 0);
	} catch (const std::bad_alloc&) {
		return VE_DBQZ_MEMORY_FULL;
	}
	const auto* bytes = static_cast<const uint8_t*>(inBits);
	for (sLONG bit = 0; bit < inBitCount; bit += 8) {
		uint8_t byte = bytes[bit / 8];
		if (byte == 0)
			continue;
		// The buffer's bit order is the reverse of the words': byte 0x81 at the start names
		// records 0 and 7. The test against inBitCount ignores the padding of the last byte; with
		// 10 bits, only the top two of byte 1 count.
		for (sLONG i = 0; i < 8 && bit + i < inBitCount; ++i) {
			if (byte & (0x80 >> i))
				words[size_t(bit + i) / 64] |= uint64_t(1) << (size_t(bit + i) % 64);
		}
	}
	fWords = std::move(words);
	fCapacity = inBitCount;
	Recount();
	return VE_OK;
}

void CDBQzSet::GetBits(void* outBits, sLONG inBitCount) const
{
	if (inBitCount <= 0 || !outBits)
		return;
	auto* bytes = static_cast<uint8_t*>(outBits);
	std::fill(bytes, bytes + (size_t(inBitCount) + 7) / 8, 0);
	// Only members are visited, over a buffer already zeroed, so records past the capacity read as
	// off.
	for (sLONG number = FindNextOn(0); number != kDBQzNoRecord && number < inBitCount; number = FindNextOn(number + 1))
		bytes[number / 8] |= uint8_t(0x80 >> (number % 8));
}
