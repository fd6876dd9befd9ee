// A command statement line calling its command's body straight on the argument cells
// (DirectBodies.h): the road for commands with effects whose arguments the call site's memo
// matched as values.

#include "language/interpreter/compiled/CompiledMethodInternal.h"

#include "language/registry/DirectBodies.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VInlineString.h"

#include <bit>
#include <new>

namespace compiled {

bool CompiledRun::CallDirectBody(const CompiledCommandLine& inCommand, LanguageValue& ioResult)
{
	constexpr int32_t kMost = CommandMatchMemo::kMemoArguments;
	const int32_t count = int32_t(inCommand.fArguments.size());
	const LanguageCommandProc body = FindDirectBody(inCommand.fCommand, fContext->GetCommandBody(inCommand.fCommand));
	// A debug log records each command as the generic road calls it.
	if (!body || count > kMost || !fRun.fFrame || !fContext->CanRunCommandBodyAlone())
		return false;
	const CompiledCommandLine::Argument* const planned = inCommand.fArguments.data();
	LanguageValue* cells[kMost];
	const LanguageValue* texts[kMost];
	LanguageValue values[kMost];
	// The shapes as the generic road keys them (a value's kind, a lone variable's with
	// kMemoVariableShape); a lone operator is the generic road's.
	uint64_t shapes = 0;
	uint32_t lent = 0;
	uint32_t lone = 0;
	uint32_t loneTexts = 0;
	for (int32_t i = 0; i < count; ++i) {
		const CompiledCommandLine::Argument& argument = planned[i];
		uBYTE shape;
		if (argument.fConstant != kNoSlot) {
			// A text constant's cell is taken at its first use, as View takes it.
			const CompiledConstant& source = fMethod.GetConstant(argument.fConstant);
			const LanguageValue* constant = !source.IsText()      ? &source.fValue
				: fTexts[argument.fConstant].fKind != lkUndefined ? &fTexts[argument.fConstant]
																  : TakeTextConstant(argument.fConstant);
			if (constant->fMode != kPassLiteral)
				return false;
			cells[i] = const_cast<LanguageValue*>(constant); // lent: the body neither takes nor writes it
			lent |= 1u << i;
			shape = constant->fKind;
			if (shape >= kMemoVariableShape)
				return false;
		} else if (argument.fOperator != CommandArgument::kNoOperatorArgument) {
			return false;
		} else if (argument.fSlot != kNoSlot) {
			const VQzVariable* variable = Bind(argument.fSlot);
			if (!variable)
				return false;
			// Read as the generic road reads it: a copy, of a kind it reads as it is (any other
			// kind it leaves to the arguments' match too). A number holds nothing to release
			// should the memo not answer; a text is copied once it did.
			const LanguageValue& cell = variable->GetCell();
			shape = cell.fKind;
			LanguageValue& value = values[i];
			cells[i] = &value;
			if (shape == lkReal || shape == lkLongInteger || shape == lkBoolean) {
				CopyCellBytes(value, cell);
				value.fMode = kPassLiteral;
			} else if (shape == lkUnicodeText) {
				texts[i] = &cell;
				loneTexts |= 1u << i;
			} else {
				return false;
			}
			lone |= 1u << i;
			shape |= kMemoVariableShape;
		} else {
			cells[i] = &fRegisters[argument.fRegister];
			shape = cells[i]->fKind;
			if (shape >= kMemoVariableShape)
				return false;
		}
		shapes |= uint64_t(shape) << (8 * i);
	}
	VDBLanguageRoot* const root = fContext->GetRoot();
	uint32_t references = 0;
	// Only arguments the syntax takes as values: a variable taken as a variable is the generic
	// road's.
	if (!ShapesMatchedAsTheyStand(inCommand.fMatch, ShapesMemoKeyBase(count, root ? root->IsUnicodeMode() : true) | shapes, references) || references != 0)
		return false;
	for (uint32_t pending = loneTexts; pending != 0; pending &= pending - 1) {
		const int i = std::countr_zero(pending);
		LanguageValue& value = values[i];
		value.fKind = lkUndefined;
		value.fMode = 0;
		if (!AssignLanguageValue(*texts[i], value)) {
			for (uint32_t read = loneTexts & ((1u << i) - 1); read != 0; read &= read - 1)
				ReleaseParameterCell(values[std::countr_zero(read)]);
			return false;
		}
		value.fMode = kPassLiteral;
	}
	// An evaluated value is the body's to read or take.
	for (uint32_t evaluated = ~(lent | lone) & ((1u << count) - 1); evaluated != 0; evaluated &= evaluated - 1)
		cells[std::countr_zero(evaluated)]->fMode = kPassLiteral;
	if (ioResult.fKind != lkUndefined)
		ClearLanguageValue(ioResult);
	CommandCallBlock block;
	block.result = &ioResult;
	block.frame = fRun.fFrame;
	block.params = count > 0 ? cells : nullptr;
	block.count = count;
	block.commandNumber = inCommand.fCommand;
	block.lent = lent;
	// The line is the frame's current one while the body runs: what it raises names it. The
	// errors are checked only when something was raised, as the generic road finds them.
	const ulmo::VErrorContext* const taskErrors = TaskErrors();
	MemHandle previous = fRun.fFrame->SwapCurrentTokens(fRun.fTokens);
	try {
		body(block);
	} catch (const std::bad_alloc&) {
		RaiseMemoryFull(block);
	}
	int16_t code = 0;
	if (!taskErrors || !taskErrors->IsEmpty() || GetEffectiveLanguageContext(fContext)->PeekOwnErrorCode() != 0)
		code = fContext->CheckErrorsAfterCommand(false);
	fRun.fFrame->SwapCurrentTokens(previous);
	if (code != 0)
		SetLanguageErrorCode(fContext, code);
	// What the call owned is released (a text its buffer); the lent cells stay their lender's,
	// and a number read from a variable holds nothing (taken or not, its cell is this call's).
	for (uint32_t owned = ~(lent | (lone & ~loneTexts)) & ((1u << count) - 1); owned != 0; owned &= owned - 1) {
		LanguageValue& cell = *cells[std::countr_zero(owned)];
		if (cell.fMode != kPassReference && cell.fKind == lkUnicodeText)
			VInlineString::Release(CellBytes(cell) + kInlineStringOffset);
		else if (cell.fMode != kPassReference && !IsPlainKind(cell.fKind))
			ClearLanguageValue(cell);
		cell.fKind = lkUndefined;
		cell.fMode = 0;
	}
	return true;
}

} // namespace compiled
