// Comparisons of texts in compiled lines: both texts are read where their cells keep them and
// answered by the general operator's own comparison, without copies of either; a text constant
// compared for equality is told a plain pattern once.

#include "language/interpreter/compiled/CompiledRun.h"

#include "language/context/VDBLanguageRoot.h"
#include "platform/base/VIntlMgr.h"

namespace compiled {

bool CompiledRun::CompareTexts(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator)
{
	operators::OperatorSettings settings;
	settings.fContext = fContext;
	if (fContext && fContext->GetRoot())
		settings.fUnicodeMode = fContext->GetRoot()->IsUnicodeMode();
	if (!settings.fUnicodeMode) {
		// The general operator's text kernel, with its settings, on the operands where they are.
		LanguageValue result{ lkUndefined, 0, {} };
		if (operators::ApplyTextOperator(ioAccumulated, inOperand, inOperator, result, settings) != 0) {
			ClearLanguageValue(result);
			return false;
		}
		ClearLanguageValue(ioAccumulated);
		CopyLanguageValue(result, ioAccumulated);
		return true;
	}
	const ulmo::VCollator& collator = *settings.IntlManager()->GetCollator();
	const bool answer = operators::CompareUnicodeTexts(ulmo::VInlineString::View(CellBytes(ioAccumulated) + kInlineStringOffset), ulmo::VInlineString::View(CellBytes(inOperand) + kInlineStringOffset), inOperator, collator);
	ulmo::VInlineString::Release(CellBytes(ioAccumulated) + kInlineStringOffset);
	operators::SetBoolean(ioAccumulated, answer);
	return true;
}

// A context's root keeps its Unicode mode, and a manager its collator: the serial moves when
// the context takes another manager.
const ulmo::VCollator* CompiledRun::FetchTextCollator(uint64_t inSerial)
{
	const VDBLanguageRoot* root = fContext ? fContext->GetRoot() : nullptr;
	const ulmo::VCollator* collator = nullptr;
	if (root && root->IsUnicodeMode()) {
		ulmo::VIntlMgr* manager = fContext->GetIntlManager();
		collator = (manager ? manager : ulmo::VIntlMgr::GetDefaultMgr())->GetCollator();
	}
	fOuter->fTextCollator = collator;
	fOuter->fTextCollatorSerial = inSerial;
	return collator;
}

namespace {

// Whether every unit is a plain character (ranked): no unit weighs nothing nor joins another.
[[gnu::always_inline]] inline bool AllRanked(const uint8_t* inRank, std::u16string_view inText)
{
	for (const UniChar c : inText)
		if (c >= 128 || inRank[c] == 0)
			return false;
	return true;
}

} // namespace

const CompiledRunScratch::PlainPattern* CompiledRun::TellPattern(uint16_t inConstant, std::u16string_view inPattern, const ulmo::VCollator& inCollator)
{
	std::vector<CompiledRunScratch::PlainPattern>& patterns = fScratch->fPlainPatterns;
	if (patterns.size() <= inConstant)
		patterns.resize(std::max<size_t>(fMethod.GetConstantCount(), size_t(inConstant) + 1));
	CompiledRunScratch::PlainPattern& known = patterns[inConstant];
	const uint8_t* rank = inCollator.GetPlainPrimaryRanks();
	known.fRanks = rank;
	known.fUnits = inPattern.data();
	known.fSize = uint32_t(inPattern.size());
	known.fWild = inCollator.GetWildChar();
	known.fTextsCleared = fScratch->fTextsCleared;
	known.fPlain = rank && AllRanked(rank, inPattern) && inPattern.find(inCollator.GetWildChar()) == std::u16string_view::npos;
	return &known;
}

int CompiledRun::CompareTextToPattern(std::u16string_view inText, uint16_t inConstant, std::u16string_view inPattern, bool inEqual, const ulmo::VCollator& inCollator)
{
	TellPattern(inConstant, inPattern, inCollator);
	return inCollator.EqualString_Like(inText, inPattern, false) == inEqual ? 1 : 0;
}

const CompiledRunScratch::ToldTextRun& CompiledRun::TellTextRun(size_t inAt, size_t inEnd, const ulmo::VCollator& inCollator)
{
	std::vector<CompiledRunScratch::ToldTextRun>& runs = fScratch->fToldTextRuns;
	if (runs.size() <= inAt)
		runs.resize(fMethod.fTextBranches.size());
	CompiledRunScratch::ToldTextRun& told = runs[inAt];
	const uint8_t* const rank = inCollator.GetPlainPrimaryRanks();
	const uint32_t wild = inCollator.GetWildChar();
	const CompiledLine::TextBranch* const texts = fMethod.fTextBranches.data();
	bool plain = rank != nullptr;
	for (size_t at = inAt; plain && at < inEnd; ++at) {
		const CompiledLine::TextBranch& test = texts[at];
		if (test.fSlot != texts[inAt].fSlot) {
			plain = false;
			break;
		}
		const std::vector<CompiledRunScratch::PlainPattern>& patterns = fScratch->fPlainPatterns;
		const CompiledRunScratch::PlainPattern* known = test.fConstant < patterns.size() ? &patterns[test.fConstant] : nullptr;
		if (!known || known->fRanks != rank || known->fWild != wild || known->fTextsCleared != fScratch->fTextsCleared) {
			const LanguageValue* pattern = &fTexts[test.fConstant];
			if (pattern->fKind == lkUndefined)
				pattern = TakeTextConstant(test.fConstant);
			if (!pattern || pattern->fKind != lkUnicodeText) {
				plain = false;
				break;
			}
			known = TellPattern(test.fConstant, ulmo::VInlineString::View(CellBytes(*pattern) + kInlineStringOffset), inCollator);
		}
		plain = known->fPlain;
	}
	told.fRanks = rank;
	told.fWild = wild;
	told.fTextsCleared = fScratch->fTextsCleared;
	told.fPlain = plain;
	return told;
}

} // namespace compiled
