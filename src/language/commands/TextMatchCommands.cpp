// Regular-expression match (1019). The process keeps its last compiled expression, so a
// method that matches in a loop compiles its pattern once. Positions and lengths count UTF-16
// units. A search that a limit of the matcher stops answers false like no match.

#include "language/commands/TextCommands.h"

#include "forms/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/LanguageArray.h"
#include "platform/base/VRegexMatcher.h"
#include "runtime/errors/LanguageErrors.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

using Groups = std::vector<std::pair<VIndex, VIndex>>;

// The process's matcher for the pattern: the cached one when its pattern is the same, else a
// new one that replaces it. Null when the pattern does not compile.
VRefPtr<VRegexMatcher> RetainMatcher(CommandCallBlock& ioBlock, const VString& inPattern)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VRegexMatcher* cached = context ? context->GetRegexMatcher() : nullptr;
	if (cached && cached->IsSamePattern(inPattern))
		return VRefPtr<VRegexMatcher>(cached);
	VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(inPattern), false);
	if (matcher && context)
		context->SetRegexMatcher(matcher.Get());
	return matcher;
}

// Writes the starts (inLengths false) or lengths of the groups into parameter N: an array
// gets one element a group from element 0 (the whole match) and is emptied without a match;
// a variable gets the whole match's value, 0 without a match.
void WriteGroups(CommandCallBlock& ioBlock, int32_t inNumber, const Groups& inGroups, bool inLengths)
{
	auto valueOf = [&](size_t inGroup) { return inLengths ? inGroups[inGroup].second : inGroups[inGroup].first; };
	if (!IsArrayKind(GetParamKind(ioBlock, inNumber))) {
		SetParamLong(ioBlock, inNumber, inGroups.empty() ? 0 : valueOf(0));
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
		const int32_t size = inGroups.empty() ? 0 : int32_t(inGroups.size()) - 1;
		err = ResizeLanguageArrayValue(array, lkUndefined, 0, size, false);
		for (size_t g = 0; err == kLvOK && g < inGroups.size(); ++g)
			SetNumericArrayElementFromLong(array, int32_t(g), valueOf(g));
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
	VString pattern, text;
	GetParamString(ioBlock, 1, pattern);
	GetParamString(ioBlock, 2, text);
	int32_t star = 0;
	for (int32_t n = 4; n <= 6 && !star; ++n)
		if (IsStarParam(ioBlock, n))
			star = n;
	const int32_t last = star ? star - 1 : ioBlock.count;
	int32_t start = 1;
	if (ioBlock.count > 2)
		start = GetParamLong(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;

	VRegexMatcher::Anchor anchor = VRegexMatcher::Anchor::kWholeText;
	if (ioBlock.count > 2)
		anchor = star ? VRegexMatcher::Anchor::kAtStart : VRegexMatcher::Anchor::kAnywhere;
	Groups groups;
	bool found = false;
	if (VRefPtr<VRegexMatcher> matcher = RetainMatcher(ioBlock, pattern))
		found = matcher->Match(text, ioBlock.count > 2 ? start : 1, anchor, groups);
	if (!found)
		groups.clear();
	if (last >= 4)
		WriteGroups(ioBlock, 4, groups, false);
	if (last >= 5)
		WriteGroups(ioBlock, 5, groups, true);
	SetResultBoolean(ioBlock, found);
}

} // namespace

void RegisterTextMatchCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 1019, &TextRegularExpressionMatch, kCommandPreemptive },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
