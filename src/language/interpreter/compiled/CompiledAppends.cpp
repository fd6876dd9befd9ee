// A text array grown by one element at its end and that element stored at once, the way lists
// are built ("array_elements_insert($a;array_size($a)+1)" then "$a{array_size($a)}:=$t"): the
// two lines run as one append where each line's own step would run, the array and the sites'
// verdicts read once for both.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"

#include "language/commands/ArrayCommandBodies.h"
#include "language/registry/DirectBodies.h"
#include "values/LanguageArray.h"
#include "values/LanguageArrayAppend.h"

namespace compiled {

bool CompiledRun::AppendTextElement(const CompiledLine& inInsert)
{
	const CompiledCommandLine& command = *inInsert.fCommand;
	const CompiledCommandLine::Append& append = command.fAppend;
	// Each count read in place (OneSizeInPlace; the compiler took no call that checks first).
	if (append.fAfterLocals && fRun.fLocalsPointed)
		return false;
	// The verdicts of the edit's site and of both counts' hold under the epoch read now, in the
	// run's context, for the commands' own bodies (ArrayEditAtOwnSize's and StoreTextAtOwnSize's
	// tests), nothing raised before.
	const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
	const std::vector<CompiledRunScratch::CommandSite>& sites = fScratch->fArraySites;
	VDBLanguageContext* const context = fRun.fContext;
	if (context != fContext || !context || sites.size() < append.fSitesEnd)
		return false;
	const CompiledRunScratch::CommandSite& edit = sites[command.fArraySite];
	const CompiledRunScratch::CommandSite& size = sites[append.fSizeSite];
	const CompiledRunScratch::CommandSite& index = sites[append.fIndexSite];
	if (edit.fEpoch != epoch || size.fEpoch != epoch || index.fEpoch != epoch || *edit.fEntry != kArrayEditBody || *size.fEntry != kArraySizeBody || *index.fEntry != kArraySizeBody)
		return false;
	// Keyed as each call keys its memo: the array of texts taken as a variable, and the edit's
	// position the count plus the constant, of the constant's kind.
	const bool unicode = context->GetRoot()->IsUnicodeMode();
	constexpr uint64_t kShape = uint64_t(kMemoVariableShape | lkUnicodeTextArray);
	const uint64_t sizeKey = ShapesMemoKeyBase(1, unicode) | kShape;
	if (size.fKey != sizeKey || index.fKey != sizeKey || edit.fKey != (ShapesMemoKeyBase(2, unicode) | kShape | uint64_t(append.fPositionKind) << 8) || !NothingRaisedBeforeKernel())
		return false;
	VQzVariable* const variable = Bind(command.fArguments[0].fSlot);
	if (!variable || variable->GetRecord().fCell.fKind != lkUnicodeTextArray)
		return false;
	// The text stored, found before anything changes.
	const CompiledOperand& appended = append.fAppended;
	const LanguageValue* text;
	if (appended.fSource == CompiledSource::kVariable) {
		const VQzVariable* const holder = Bind(appended.fIndex);
		text = holder ? &holder->GetCell() : nullptr;
	} else {
		text = ParameterCell(appended.fIndex);
	}
	if (!text || text->fKind != lkUnicodeText)
		return false;
	// The insert as the edit's body makes it (refused only for want of memory, the array as it
	// was), counted as a write of the variable; then the new element shares the text.
	LanguageValue& array = variable->GetRecord().fCell;
	const int32_t count = GetArrayCount(array);
	if (count == INT32_MAX || (!AppendElementInRoom(array, count + 1) && InsertLanguageArrayElements(array, count + 1, 1) != kLvOK))
		return false;
	++variable->GetRecord().fCounter;
	uBYTE* const element = reinterpret_cast<uBYTE*>(*GetArrayHandle(array)) + size_t(count + 1) * ulmo::VInlineString::kSize;
	// (The element made is the empty text: nothing of its own to let go.)
	ulmo::VInlineString::InitCopy(element, CellBytes(*text) + kInlineStringOffset);
	// (No call made: EndCalls only for what was left before.)
	if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
		EndCalls();
	return true;
}

} // namespace compiled
