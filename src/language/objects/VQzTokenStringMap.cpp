/*
 * Finds a Pascal string by its bytes and, on a miss, converts it and appends the VString to a
 * list. The map gives the index in that list; its keys read from one shared text buffer, or from
 * the caller's pointer during a lookup. Entries are only added.
 */
#include "language/objects/VQzTokenStringMap.h"

#include "language/objects/VQzVariables.h"

#include <cstring>
#include <new>

using namespace ulmo;

namespace {

constexpr size_t kTextGrowth = 8192;

} // namespace

size_t VQzTokenStringMap::KeyHash::operator()(const Key& inKey) const
{
	return HashPascalString(inKey.Bytes());
}

bool VQzTokenStringMap::KeyEqual::operator()(const Key& inA, const Key& inB) const
{
	const uBYTE* a = inA.Bytes();
	const uBYTE* b = inB.Bytes();
	return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

bool VQzTokenStringMap::Reserve(size_t inNeeded)
{
	// One growth step is enough, as an entry takes at most 256 bytes: with 8100 of 8192 used, a
	// 200-byte text needs 8301 and gets 16384.
	if (fCapacity >= inNeeded)
		return true;
	// Stored keys locate their bytes by offset, so moving the text keeps them valid.
	const size_t capacity = fCapacity + kTextGrowth;
	std::unique_ptr<uBYTE[]> text(new (std::nothrow) uBYTE[capacity]);
	if (!text)
		return false;
	if (fUsed > 0)
		std::memcpy(text.get(), fText.get(), fUsed);
	fText = std::move(text);
	fCapacity = capacity;
	return true;
}

const VString& VQzTokenStringMap::GetString(const uBYTE* inPascal)
{
	if (!inPascal)
		return VString::sEmpty;
	Key probe;
	probe.fProbe = inPascal;
	if (auto found = fMap.find(probe); found != fMap.end())
		return fStrings[found->second];
	const size_t length = inPascal[0];
	try {
		VString text;
		text.FromUTF8(reinterpret_cast<const char*>(inPascal + 1), length);
		if (!Reserve(fUsed + length + 1))
			return VString::sEmpty;
		// Room is made first so the push_back after the emplace needs no allocation; a failure
		// there would leave an index without its string.
		fStrings.reserve(fStrings.size() + 1);
		// The bytes must be in place before the emplace, which hashes the key through the buffer.
		std::memcpy(fText.get() + fUsed, inPascal, length + 1);
		Key stored;
		stored.fMap = this;
		stored.fOffset = fUsed;
		fMap.emplace(stored, fStrings.size());
		// Advanced only once the key is in, so after a failed emplace the next text overwrites
		// these bytes.
		fUsed += length + 1;
		fStrings.push_back(std::move(text));
	} catch (const std::bad_alloc&) {
		return VString::sEmpty;
	}
	return fStrings.back();
}
