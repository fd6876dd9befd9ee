#pragma once

// A regular expression plain enough to be matched without ICU's engine: literal units, "."
// and classes (sets, \d \w \s and their negations), each alone or under one quantifier
// (greedy or lazy), capture and non-capture groups that are not quantified themselves, and
// "^" and "$" as ICU reads them without flags. The matcher backtracks in ICU's order, so on
// what it decides it answers as ICU does; it declines what it cannot tell for sure (a
// non-ASCII unit meeting a class, a surrogate meeting ".", a search too long or too costly
// for the same limits), and ICU answers those.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace ulmo {

class VPlainRegex {
public:
	enum class Result : uint8_t { kNoMatch, kMatch, kUndecided };

	// The plain form of a pattern that ICU compiled with inGroupCount capture groups; null when
	// the pattern holds anything else.
	static std::unique_ptr<VPlainRegex> Compile(std::u16string_view inPattern, int32_t inGroupCount);
	// Units that mean more than themselves in a pattern.
	static bool IsSyntax(UniChar inUnit);

	// Searches inText from the 0-based inStart: anywhere at or after it, or beginning there
	// (inAtStart), the match then ending at the text's end too (inToEnd). On a match,
	// outGroups receives up to inRoom pairs (1-based start, length): the whole match first,
	// then each group.
	Result Match(std::u16string_view inText, size_t inStart, bool inAtStart, bool inToEnd, std::pair<VIndex, VIndex>* outGroups, int32_t inRoom) const;

	// The most units a text may have for this pattern to be searched here: ICU's backtracking
	// stack, which grows with each repetition it saves, stays well inside its limit.
	size_t GetLongestText() const { return fLongestText; }

private:
	enum class Kind : uint8_t { kLiteral, kUnit, kClass, kDot, kOpen, kClose, kLineStart, kLineEnd };
	struct Node {
		Kind kind = Kind::kLiteral;
		bool lazy = false;
		UniChar unit = 0; // kUnit
		uint16_t group = 0; // kOpen, kClose: 1-based
		uint32_t least = 1, most = 1; // repetitions of kUnit, kClass, kDot
		uint32_t at = 0, count = 0; // kLiteral: units in fLiterals
		// kClass, kDot: the ASCII members, as ICU itself answers for the class alone.
		uint64_t low = 0, high = 0;
	};
	struct Search;

	VPlainRegex() = default;
	bool Run(Search& ioSearch, size_t inNode, size_t inAt) const;

	// Whether a match ending nowhere but at one of the places its end may take could stand in
	// the text: the literal units the pattern ends with, before a final "$" or at the text's
	// end (inToEnd), must stand right before one of them. For a pattern with such a literal.
	bool MayEndIn(std::u16string_view inText, size_t inStart, bool inToEnd) const;

	std::vector<Node> fNodes;
	std::u16string fLiterals;
	// The literal the pattern ends with, zero-width groups aside: at fSuffixAt in fLiterals,
	// fSuffixCount units (0: none), followed by "$" when fSuffixBeforeLineEnd.
	uint32_t fSuffixAt = 0, fSuffixCount = 0;
	bool fSuffixBeforeLineEnd = false;
	int32_t fGroupCount = 0;
	size_t fLongestText = 0;
};

} // namespace ulmo
