// Regular-expression match (1019). The process keeps its last compiled expressions, so a
// method that matches in a loop compiles each of its patterns once. Positions and lengths
// count UTF-16 units. A search that a limit of the matcher stops answers false like no match.

#include "language/commands/TextCommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VQzVariables.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "platform/base/VRegexMatcher.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

using Group = std::pair<VIndex, VIndex>;
using Groups = std::span<const Group>;

// How many compiled expressions a process keeps, most recently used first.
constexpr int kKeptMatchers = 8;

// The process's matcher for the pattern: a kept one when its pattern is the same (moved to the
// front), else a new one put in front of them, the least recently used one let go past
// kKeptMatchers. Null when the pattern does not compile.
VRefPtr<VRegexMatcher> RetainMatcher(CommandCallBlock& ioBlock, std::u16string_view inPattern)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VRegexMatcher* first = context ? context->GetRegexMatcher() : nullptr;
	VRegexMatcher* before = nullptr;
	for (VRegexMatcher* kept = first; kept; before = kept, kept = kept->GetPrevious()) {
		if (!kept->IsSamePattern(inPattern))
			continue;
		VRefPtr<VRegexMatcher> found(kept);
		if (before) {
			before->SetPrevious(kept->GetPrevious());
			kept->SetPrevious(first);
			context->SetRegexMatcher(kept);
		}
		return found;
	}
	VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString(inPattern)), false);
	if (matcher && context) {
		matcher->SetPrevious(first);
		context->SetRegexMatcher(matcher.Get());
		VRegexMatcher* last = matcher.Get();
		for (int i = 1; i < kKeptMatchers && last; ++i)
			last = last->GetPrevious();
		if (last)
			last->SetPrevious(nullptr);
	}
	return matcher;
}

// Writes the starts (inLengths false) or lengths of the groups into parameter N, of kind
// inKind: an array gets one element a group from element 0 (the whole match) and is emptied
// without a match; a variable gets the whole match's value, 0 without a match. inHeld: the
// variable's record when the call holds it.
void WriteGroups(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inKind, VariableRecord* inHeld, Groups inGroups, bool inLengths)
{
	auto valueOf = [&](size_t inGroup) { return inLengths ? inGroups[inGroup].second : inGroups[inGroup].first; };
	if (!IsArrayKind(inKind)) {
		SetParamLong(ioBlock, inNumber, inGroups.empty() ? 0 : valueOf(0));
		return;
	}
	// An array variable the call holds is written where it is kept.
	int32_t values[16];
	if (inHeld && inGroups.size() <= std::size(values)) {
		for (size_t g = 0; g < inGroups.size(); ++g)
			values[g] = valueOf(g);
		if (SetHeldNumericArray(*inHeld, values, int32_t(inGroups.size())))
			return;
	}
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkLongArray);
		return;
	}
	LanguageValue array;
	int32_t err = source->GetValue(array);
	if (err == kDsOK) {
		const uBYTE kind = array.fKind;
		if (kind != lkLongArray && kind != lkRealArray && kind != lkIntegerArray) {
			ClearLanguageValue(array);
			source->Release();
			RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
			return;
		}
		std::vector<int32_t> all(inGroups.size());
		for (size_t g = 0; g < inGroups.size(); ++g)
			all[g] = valueOf(g);
		err = SetNumericArrayFromLongs(array, all.data(), int32_t(all.size()));
		if (err == kLvOK)
			err = source->SetValue(array, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	ClearLanguageValue(array);
	source->Release();
	if (err != kDsOK)
		ReportDataSourceError(ioBlock.frame, err, lkLongArray);
}

void TextRegularExpressionMatch(CommandCallBlock& ioBlock)
{
	// Texts the cells hold are read where they are (the matcher keeps none of them).
	VString patternText, textText;
	std::u16string_view pattern = GetParamTextView(ioBlock, 1, patternText);
	std::u16string_view text = GetParamTextView(ioBlock, 2, textText);
	int32_t star = 0;
	for (int32_t n = 4; n <= std::min(ioBlock.count, 6) && !star; ++n)
		if (IsStarParam(ioBlock, n))
			star = n;
	const int32_t last = star ? star - 1 : ioBlock.count;
	int32_t start = 1;
	if (ioBlock.count > 2)
		start = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	// Variables the call holds tell their kind from their records (the match runs no method
	// code, so the records stand until the writes).
	VariableRecord* heldStarts = last >= 4 ? GetHeldParamRecord(ioBlock, 4) : nullptr;
	VariableRecord* heldLengths = last >= 5 ? GetHeldParamRecord(ioBlock, 5) : nullptr;
	const uint8_t startsKind = heldStarts ? heldStarts->fCell.fKind : last >= 4 ? GetParamKind(ioBlock, 4) : uint8_t(lkUndefined);
	const uint8_t lengthsKind = heldLengths ? heldLengths->fCell.fKind : last >= 5 ? GetParamKind(ioBlock, 5) : uint8_t(lkUndefined);

	VRegexMatcher::Anchor anchor = VRegexMatcher::Anchor::kWholeText;
	if (ioBlock.count > 2)
		anchor = star ? VRegexMatcher::Anchor::kAtStart : VRegexMatcher::Anchor::kAnywhere;
	// Every group for an array; the whole match alone for variables.
	// Room for the whole match and one group in place; more in a vector.
	Group few[2];
	std::vector<Group> all;
	Groups groups;
	bool found = false;
	if (VRefPtr<VRegexMatcher> matcher = RetainMatcher(ioBlock, pattern)) {
		Group* room = few;
		int32_t count = last >= 4 ? 1 : 0;
		if (IsArrayKind(startsKind) || IsArrayKind(lengthsKind)) {
			count = matcher->GetGroupCount() + 1;
			if (size_t(count) > std::size(few)) {
				all.resize(size_t(count));
				room = all.data();
			}
		}
		found = matcher->Match(text, ioBlock.count > 2 ? start : 1, anchor, room, count);
		if (found)
			groups = Groups(room, size_t(count));
	}
	if (last >= 4)
		WriteGroups(ioBlock, 4, startsKind, heldStarts, groups, false);
	if (last >= 5)
		WriteGroups(ioBlock, 5, lengthsKind, heldLengths, groups, true);
	SetResultBoolean(ioBlock, found);
}

} // namespace

const CommandRow kTextMatchRows[] = {
	{ 1019, &TextRegularExpressionMatch, kCommandPreemptive | kCommandWritesItsVariablesOnly },
};

QZ_REGISTER_COMMAND_ROWS(TextMatchCommands, kTextMatchRows);
