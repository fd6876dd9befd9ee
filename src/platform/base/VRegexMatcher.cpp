#include "platform/base/VRegexMatcher.h"

#include "platform/base/VUnitSearch.h"

#include <unicode/regex.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ulmo {

namespace {

bool IsQuantifier(UniChar c)
{
	return c == u'?' || c == u'*' || c == u'+' || c == u'{';
}

// The literal units every match of the pattern (compiled without flags) begins with: the
// leading units that are neither syntax nor surrogates, less the last one when a quantifier
// follows it; nothing when the pattern has an alternative anywhere (conservatively, even an
// escaped or bracketed bar).
std::u16string LiteralPrefix(std::u16string_view inPattern)
{
	if (inPattern.find(u'|') != std::u16string_view::npos)
		return {};
	size_t n = 0;
	while (n < inPattern.size() && !VPlainRegex::IsSyntax(inPattern[n]) && !(inPattern[n] >= 0xD800 && inPattern[n] <= 0xDFFF))
		++n;
	if (n < inPattern.size() && n > 0 && IsQuantifier(inPattern[n]))
		--n;
	return std::u16string(inPattern.substr(0, n));
}

bool HasPreviousMatchAnchor(std::u16string_view inPattern)
{
	for (size_t i = 0; i + 1 < inPattern.size(); ++i) {
		if (inPattern[i] != u'\\')
			continue;
		if (inPattern[i + 1] == u'G')
			return true;
		++i; // the escaped unit
	}
	return false;
}

bool SameUnits(const UniChar* a, const UniChar* b, size_t inCount)
{
	return std::memcmp(a, b, inCount * sizeof(UniChar)) == 0;
}
} // namespace

VRegexMatcher::VRegexMatcher(const VString& inPattern)
	: fPattern(inPattern)
{}

VRegexMatcher* VRegexMatcher::Create(const VString& inPattern)
{
	UErrorCode status = U_ZERO_ERROR;
	UParseError where;
	const icu::UnicodeString pattern(false, inPattern.GetCPointer(), inPattern.GetLength());
	std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, where, status));
	if (U_FAILURE(status) || !compiled)
		return nullptr;
	std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
	if (U_FAILURE(status) || !matcher)
		return nullptr;
	matcher->setTimeLimit(kTimeLimit, status);
	matcher->setStackLimit(kStackLimit, status);
	const int32_t groups = matcher->groupCount();
	if (U_FAILURE(status))
		return nullptr;
	VRegexMatcher* made = new VRegexMatcher(inPattern);
	made->fCompiled = std::move(compiled);
	made->fMatcher = std::move(matcher);
	made->fGroupCount = groups;
	made->fPlain = VPlainRegex::Compile(inPattern.View(), groups);
	made->fPrefix = LiteralPrefix(inPattern.View());
	made->fPrefixMovesStart = !HasPreviousMatchAnchor(inPattern.View());
	return made;
}

VRegexMatcher::~VRegexMatcher()
{
	// The matcher refers to the pattern: it goes first.
	fMatcher.reset();
	fCompiled.reset();
}

bool VRegexMatcher::IsSamePattern(std::u16string_view inPattern) const
{
	return size_t(fPattern.GetLength()) == inPattern.size() && (inPattern.empty() || SameUnits(fPattern.GetCPointer(), inPattern.data(), inPattern.size()));
}

bool VRegexMatcher::Match(const VString& inText, VIndex inStart, Anchor inAnchor, std::vector<std::pair<VIndex, VIndex>>& outGroups, bool* outStopped)
{
	outGroups.resize(size_t(fGroupCount) + 1);
	const bool found = Match(inText.View(), inStart, inAnchor, outGroups.data(), int32_t(outGroups.size()), outStopped);
	if (!found)
		outGroups.clear();
	return found;
}

bool VRegexMatcher::Match(std::u16string_view inText, VIndex inStart, Anchor inAnchor, std::pair<VIndex, VIndex>* outGroups, int32_t inRoom, bool* outStopped)
{
	if (outStopped)
		*outStopped = false;
	if (inStart < 1)
		inStart = 1;
	if (inText.size() > size_t(INT32_MAX - 1) || size_t(inStart) > inText.size() + 1)
		return false;
	int32_t start = inStart - 1;
	// A start inside a surrogate pair is taken past the pair: a character is not split, and no
	// match begins before the start (ICU's engine started on the second unit steps back over
	// the pair when it gives back repetitions, reads before its start and answers at random).
	if (start > 0 && size_t(start) < inText.size() && U16_IS_TRAIL(inText[size_t(start)]) && U16_IS_LEAD(inText[size_t(start) - 1]))
		++start;
	if (fPlain) {
		const VPlainRegex::Result plain = fPlain->Match(inText, size_t(start), inAnchor != Anchor::kAnywhere, inAnchor == Anchor::kWholeText, outGroups, inRoom);
		if (plain != VPlainRegex::Result::kUndecided)
			return plain == VPlainRegex::Result::kMatch;
	}
	// Every match begins with the literal prefix: where it does not stand, nothing matches, and
	// no match begins before its first place.
	if (!fPrefix.empty()) {
		if (inAnchor == Anchor::kAnywhere) {
			const size_t at = FindUnits(inText, fPrefix, size_t(start));
			if (at == std::u16string_view::npos)
				return false;
			if (fPrefixMovesStart)
				start = int32_t(at);
		} else if (inText.size() - size_t(start) < fPrefix.size() || !SameUnits(inText.data() + start, fPrefix.data(), fPrefix.size()))
			return false;
	}
	UErrorCode status = U_ZERO_ERROR;
	static const UniChar kNoUnits[1] = { 0 };
	const UniChar* units = inText.empty() ? kNoUnits : inText.data();
	if (units != fTextUnits || inText.size() != fTextLength) {
		fText.setTo(false, units, int32_t(inText.size()));
		fMatcher->reset(fText);
		fTextUnits = units;
		fTextLength = inText.size();
	}
	bool found = false;
	switch (inAnchor) {
		case Anchor::kAnywhere:
			found = fMatcher->find(start, status);
			break;
		case Anchor::kAtStart:
			found = fMatcher->lookingAt(start, status);
			break;
		case Anchor::kWholeText:
			found = fMatcher->matches(start, status);
			break;
	}
	if (U_FAILURE(status)) {
		found = false;
		if (outStopped)
			*outStopped = status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW;
	}
	if (found) {
		const int32_t count = std::min(inRoom, fGroupCount + 1);
		for (int32_t g = 0; g < count; ++g) {
			UErrorCode groupStatus = U_ZERO_ERROR;
			const int32_t begin = fMatcher->start(g, groupStatus);
			const int32_t end = fMatcher->end(g, groupStatus);
			outGroups[g] = U_FAILURE(groupStatus) || begin < 0 ? std::pair<VIndex, VIndex>(0, 0) : std::pair<VIndex, VIndex>(begin + 1, end - begin);
		}
	}
	return found;
}

} // namespace ulmo
