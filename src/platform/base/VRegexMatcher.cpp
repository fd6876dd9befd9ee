#include "platform/base/VRegexMatcher.h"

#include <unicode/uregex.h>

#include <algorithm>
#include <climits>

namespace ulmo {

VRegexMatcher* VRegexMatcher::Create(const VString& inPattern)
{
	UErrorCode status = U_ZERO_ERROR;
	UParseError where;
	URegularExpression* regex = uregex_open(inPattern.GetCPointer(), inPattern.GetLength(), 0, &where, &status);
	if (U_FAILURE(status) || !regex) {
		if (regex)
			uregex_close(regex);
		return nullptr;
	}
	uregex_setTimeLimit(regex, kTimeLimit, &status);
	uregex_setStackLimit(regex, kStackLimit, &status);
	const int32_t groups = uregex_groupCount(regex, &status);
	if (U_FAILURE(status)) {
		uregex_close(regex);
		return nullptr;
	}
	return new VRegexMatcher(regex, inPattern, groups);
}

VRegexMatcher::~VRegexMatcher()
{
	uregex_close(fRegex);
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
	UErrorCode status = U_ZERO_ERROR;
	static const UniChar kNoUnits[1] = { 0 };
	const UniChar* units = inText.empty() ? kNoUnits : inText.data();
	if (units != fTextUnits || inText.size() != fTextLength) {
		fTextUnits = nullptr;
		uregex_setText(fRegex, units, int32_t(inText.size()), &status);
		if (U_SUCCESS(status)) {
			fTextUnits = units;
			fTextLength = inText.size();
		}
	}
	const int32_t start = inStart - 1;
	bool found = false;
	if (U_SUCCESS(status)) {
		switch (inAnchor) {
			case Anchor::kAnywhere:
				found = uregex_find(fRegex, start, &status);
				break;
			case Anchor::kAtStart:
				found = uregex_lookingAt(fRegex, start, &status);
				break;
			case Anchor::kWholeText:
				found = uregex_matches(fRegex, start, &status);
				break;
		}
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
			const int32_t begin = uregex_start(fRegex, g, &groupStatus);
			const int32_t end = uregex_end(fRegex, g, &groupStatus);
			outGroups[g] = U_FAILURE(groupStatus) || begin < 0 ? std::pair<VIndex, VIndex>(0, 0) : std::pair<VIndex, VIndex>(begin + 1, end - begin);
		}
	}
	return found;
}

} // namespace ulmo
