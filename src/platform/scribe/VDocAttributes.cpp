/*
 * Keeps one attribute map per stretch of text in step with edits, by counting separators. An edit
 * is located by the ends both texts share, and only the maps of the changed middle are erased or
 * inserted. Lookups count the separators before a position, so they need the same text the maps
 * were last matched to.
 */
#include "platform/scribe/VDocAttributes.h"

#include "platform/scribe/VDocParagraph.h"

#include <algorithm>

namespace {

size_t CountOf(std::u16string_view inText, char16_t inCharacter)
{
	return size_t(std::count(inText.begin(), inText.end(), inCharacter));
}

} // namespace

void VDocBlockAttributes::Follow(std::u16string_view inBefore, std::u16string_view inAfter)
{
	// Maps that do not match the old text cannot be followed, so the new text starts plain.
	if (fBlocks.size() != CountOf(inBefore, fSeparator) + 1) {
		Reset(inAfter);
		return;
	}
	size_t prefix = 0, suffix = 0;
	GetSharedEnds(inBefore, inAfter, prefix, suffix);
	const size_t first = CountOf(inBefore.substr(0, prefix), fSeparator);
	const size_t removed = CountOf(inBefore.substr(prefix, inBefore.size() - suffix - prefix), fSeparator);
	const size_t added = CountOf(inAfter.substr(prefix, inAfter.size() - suffix - prefix), fSeparator);
	fBlocks.erase(fBlocks.begin() + std::ptrdiff_t(first + 1), fBlocks.begin() + std::ptrdiff_t(first + 1 + removed));
	// A copy, because a vector's counted insert must not be given a reference to its own element.
	const VDocAttributeMap source = fBlocks[first];
	fBlocks.insert(fBlocks.begin() + std::ptrdiff_t(first + 1), added, source);
}

void VDocBlockAttributes::Reset(std::u16string_view inText)
{
	fBlocks.assign(CountOf(inText, fSeparator) + 1, VDocAttributeMap());
}

size_t VDocBlockAttributes::GetBlockAt(std::u16string_view inText, size_t inCharPos) const
{
	return std::min(CountOf(inText.substr(0, std::min(inCharPos, inText.size())), fSeparator), fBlocks.size() - 1);
}

std::pair<size_t, size_t> VDocBlockAttributes::GetBlocksOf(std::u16string_view inText, size_t inStart, size_t inEnd) const
{
	const size_t first = GetBlockAt(inText, inStart);
	// A range ending right after a separator does not reach into the next stretch.
	const size_t last = inEnd > inStart ? GetBlockAt(inText, inEnd - 1) : first;
	return { first, std::max(first, last) };
}
