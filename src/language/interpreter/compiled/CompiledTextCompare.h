#pragma once

// Texts compared with text constants in compiled lines, inline where conditions take them: a
// constant's pattern is told once under the collator's plain ranks and wildcard
// (CompareTextToPattern), and a text of plain characters is matched with a plain pattern unit
// for unit, as EqualString_Like matches them.

#include "language/interpreter/compiled/CompiledRun.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"

#include <cstring>

namespace compiled {

// Whether every unit is a plain character under the ranks: none weighs nothing nor joins another.
[[gnu::always_inline]] inline bool AllPlainUnits(const uint8_t* inRank, const UniChar* inUnits, size_t inSize)
{
	for (size_t i = 0; i < inSize; ++i)
		if (inUnits[i] >= 128 || inRank[inUnits[i]] == 0)
			return false;
	return true;
}

// Whether two runs of units are the same, compared eight bytes at a time.
[[gnu::always_inline]] inline bool SameUnits(const UniChar* inLeft, const UniChar* inRight, size_t inSize)
{
	size_t i = 0;
	for (; i + 4 <= inSize; i += 4) {
		uint64_t left;
		uint64_t right;
		std::memcpy(&left, inLeft + i, sizeof left);
		std::memcpy(&right, inRight + i, sizeof right);
		if (left != right)
			return false;
	}
	for (; i < inSize; ++i)
		if (inLeft[i] != inRight[i])
			return false;
	return true;
}

// The comparisons of texts with constants, a static function each taking the run.
struct CompiledRun::TextCompareSteps {
	// The collator texts compare under, null outside the Unicode mode: read once for the
	// outermost run and the runs it calls directly, and again when the collators' settings
	// serial moves (a context took another collator or manager).
	[[gnu::always_inline]] static const ulmo::VCollator* TextCollator(CompiledRun& ioRun)
	{
		const uint64_t serial = ulmo::VCollator::GetSettingsSerial();
		if (serial == ioRun.fOuter->fTextCollatorSerial) [[likely]]
			return ioRun.fOuter->fTextCollator;
		return ioRun.FetchTextCollator(serial);
	}

	// A line's comparisons under the collator texts compare under (fCollator null outside the
	// Unicode mode).
	[[gnu::always_inline]] static TextComparisons Comparisons(CompiledRun& ioRun)
	{
		const ulmo::VCollator* const collator = TextCollator(ioRun);
		return { collator, collator ? collator->GetPlainPrimaryRanks() : nullptr, collator ? uint32_t(collator->GetWildChar()) : 0, nullptr, 0 };
	}

	// The constant's pattern as told under the collator's ranks and wildcard, null when it was
	// not (or for other ones).
	[[gnu::always_inline]] static const CompiledRunScratch::PlainPattern* ToldPattern(const CompiledRun& inRun, uint16_t inConstant, const TextComparisons& inComparisons)
	{
		const std::vector<CompiledRunScratch::PlainPattern>& patterns = inRun.fScratch->fPlainPatterns;
		if (inConstant >= patterns.size()) [[unlikely]]
			return nullptr;
		const CompiledRunScratch::PlainPattern& known = patterns[inConstant];
		if (known.fRanks != inComparisons.fRanks || known.fWild != inComparisons.fWild || known.fTextsCleared != inRun.fScratch->fTextsCleared) [[unlikely]]
			return nullptr;
		return &known;
	}

	// A text and a pattern of plain characters without the wildcard, as EqualString_Like matches
	// them: equal exactly when their ranks are the same unit for unit (texts of other lengths
	// differ), when the text is plain too. A unit the same as the pattern's is plain as the
	// pattern's is; the text found plain is noted for the line's next comparisons.
	[[gnu::always_inline]] static bool EqualsToldPattern(std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern, TextComparisons& ioComparisons)
	{
		if (inPattern.fPlain) [[likely]] {
			const uint8_t* const rank = inPattern.fRanks;
			const UniChar* const text = inText.data();
			const UniChar* const pattern = inPattern.fUnits;
			const size_t size = inPattern.fSize;
			size_t from = 0; // the units before are plain
			// One unit against one (a character read from a text): the same unit, or a plain one,
			// answers at once.
			if (size == 1 && inText.size() == 1) {
				const UniChar unit = text[0];
				if (unit == pattern[0])
					return true;
				if (unit < 128 && rank[unit] != 0)
					return rank[unit] == rank[pattern[0]];
			}
			if (inText.size() == size) {
				while (from < size && (text[from] == pattern[from] || (text[from] < 128 && rank[text[from]] == rank[pattern[from]])))
					++from;
				if (from == size)
					return true;
			}
			if (text == ioComparisons.fPlainUnits && inText.size() == ioComparisons.fPlainSize)
				return false;
			if (AllPlainUnits(rank, text + from, inText.size() - from)) {
				ioComparisons.fPlainUnits = text;
				ioComparisons.fPlainSize = inText.size();
				return false;
			}
		}
		return ioComparisons.fCollator->EqualString_Like(inText, std::u16string_view(inPattern.fUnits, inPattern.fSize), false);
	}

	// CompareVariableToTextConstant under the line's comparisons.
	[[gnu::always_inline]] static int CompareVariableToConstantUnder(CompiledRun& ioRun, const CompiledExpression& inExpression, TextComparisons& ioComparisons)
	{
		const CompiledOperation* const operations = inExpression.fOperations.data();
		const VQzVariable* variable = ioRun.Bind(operations[0].fOperand.fIndex);
		if (!variable || variable->GetCell().fKind != lkUnicodeText)
			return -1;
		const std::u16string_view text = ulmo::VInlineString::View(CellBytes(variable->GetCell()) + kInlineStringOffset);
		const uint16_t constant = operations[1].fOperand.fIndex;
		const bool equal = operations[1].fOperator == OpEqual;
		// A told pattern holds the constant's characters: its cell need not be read.
		if (const CompiledRunScratch::PlainPattern* known = ToldPattern(ioRun, constant, ioComparisons)) [[likely]]
			return EqualsToldPattern(text, *known, ioComparisons) == equal ? 1 : 0;
		return ioRun.CompareToUntoldPattern(text, constant, equal, *ioComparisons.fCollator);
	}
};

} // namespace compiled
