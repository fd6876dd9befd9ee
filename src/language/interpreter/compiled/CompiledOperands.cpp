// The operands of a compiled expression on the cell path: constants, loads, combinations
// and texts joined in place.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/compiled/CompiledTextCompare.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "values/LanguageArray.h"
#include "values/LanguageValueJSON.h"
#include "language/objects/VQzMemberFunctions.h"
#include "values/VQzPointer.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/DirectBodies.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONIter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <bit>
#include <typeinfo>
#include <new>

namespace compiled {

const LanguageValue* CompiledRun::TakeTextConstant(uint16_t inIndex)
{
	const CompiledConstant& constant = fMethod.GetConstant(inIndex);
	LanguageValue& text = fTexts[inIndex];
	const VString& shared = fInterpreted.GetTokenStrings().GetString(constant.fPascal.data());
	if (shared.IsEmpty() && constant.fPascal[0] != 0)
		return nullptr;
	text.fMode = 0;
	SetLanguageValueFromString(shared, text);
	CellSet<uint32_t>(&text, kTextReserveOffset, 0);
	fScratch->fTextsContext = &fInterpreted;
	return &text;
}

bool CompiledRun::LendTextConstant(LanguageValue& outTarget, const LanguageValue& inText, uint16_t inIndex)
{
	if (!LoadOperand(outTarget, inText))
		return false;
	CellSet<uint32_t>(&outTarget, kLentConstantOffset, uint32_t(inIndex) + 1);
	return true;
}

bool CompiledRun::LoadOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand)
{
	if (inOperand.fKind != lkUnicodeText)
		return CopyOperand(outAccumulated, inOperand);
	// A text shares its buffer.
	outAccumulated.fKind = lkUnicodeText;
	outAccumulated.fMode = 0;
	VInlineString::InitCopy(CellBytes(outAccumulated) + kInlineStringOffset, CellBytes(inOperand) + kInlineStringOffset);
	return true;
}

// Two booleans, or two dates, under an operator their rows take (what the general operator
// gives, without its copies); false, nothing done, for the rest.
[[gnu::noinline]] static bool CombineBooleansOrDates(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator)
{
	if (ioAccumulated.fKind == lkBoolean) {
		const bool a = ioAccumulated.fPayload[0] != 0;
		const bool b = inOperand.fPayload[0] != 0;
		switch (inOperator) {
			case OpEqual: operators::SetBoolean(ioAccumulated, a == b); return true;
			case OpNotEqual: operators::SetBoolean(ioAccumulated, a != b); return true;
			case OpAnd: operators::SetBoolean(ioAccumulated, a && b); return true;
			case OpOr: operators::SetBoolean(ioAccumulated, a || b); return true;
			default: return false;
		}
	}
	// Their difference in days, or their order by year, month and day.
	const int16_t leftDay = CellGet<int16_t>(&ioAccumulated, kDateDayOffset), leftMonth = CellGet<int16_t>(&ioAccumulated, kDateMonthOffset), leftYear = CellGet<int16_t>(&ioAccumulated, kDateYearOffset);
	const int16_t rightDay = CellGet<int16_t>(&inOperand, kDateDayOffset), rightMonth = CellGet<int16_t>(&inOperand, kDateMonthOffset), rightYear = CellGet<int16_t>(&inOperand, kDateYearOffset);
	if (inOperator == OpMinus) {
		double days = double(DaysSince1904(leftDay, leftMonth, leftYear));
		operators::CombineReals(days, double(DaysSince1904(rightDay, rightMonth, rightYear)), OpMinus);
		operators::SetReal(ioAccumulated, days);
		return true;
	}
	if (!operators::IsComparisonOperator(inOperator))
		return false;
	auto key = [](int16_t inDay, int16_t inMonth, int16_t inYear) { return (int64_t(inYear) * 65536 + inMonth) * 65536 + inDay; };
	operators::SetBoolean(ioAccumulated, operators::CompareOrdered(key(leftDay, leftMonth, leftYear), key(rightDay, rightMonth, rightYear), inOperator));
	return true;
}

// The token walk's combination of an operand into the value so far, past a first operand.
bool CompiledRun::CombineOperand(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	uBYTE left = ioAccumulated.fKind;
	uBYTE right = inOperand.fKind;
	if ((left == lkReal || left == lkLongInteger) && (right == lkReal || right == lkLongInteger) && !(left == lkLongInteger && right == lkLongInteger)) {
		double a = left == lkReal ? CellGet<double>(&ioAccumulated, kValueOffset) : double(CellGet<int32_t>(&ioAccumulated, kValueOffset));
		double b = right == lkReal ? CellGet<double>(&inOperand, kValueOffset) : double(CellGet<int32_t>(&inOperand, kValueOffset));
		if (inMinus)
			b = right == lkReal ? operators::Negated(b) : double(operators::Negated(CellGet<int32_t>(&inOperand, kValueOffset)));
		if (operators::CombineReals(a, b, inOperator)) {
			operators::SetReal(ioAccumulated, a);
			return true;
		}
		if (operators::IsComparisonOperator(inOperator)) {
			operators::SetBoolean(ioAccumulated, operators::CompareReals(a, b, inOperator, Precision()));
			return true;
		}
	} else if (left == lkLongInteger && right == lkLongInteger) {
		int32_t a = CellGet<int32_t>(&ioAccumulated, kValueOffset);
		int32_t b = CellGet<int32_t>(&inOperand, kValueOffset);
		if (inMinus)
			b = operators::Negated(b);
		if (operators::CombineLongs(a, b, inOperator)) {
			operators::SetLong(ioAccumulated, a);
			return true;
		}
		if (operators::IsComparisonOperator(inOperator)) {
			operators::SetBoolean(ioAccumulated, operators::CompareOrdered(a, b, inOperator));
			return true;
		}
	} else if (left == lkUnicodeText && right == lkUnicodeText && inOperator == OpPlus && !inMinus) {
		if (fAppendTarget && VInlineString::AppendPastSharer(CellBytes(ioAccumulated) + kInlineStringOffset, CellBytes(*fAppendTarget) + kInlineStringOffset, VInlineString::View(CellBytes(inOperand) + kInlineStringOffset)))
			return true;
		// The value so far is this run's own: extended in place when its buffer is not shared.
		if (VInlineString::AppendInPlace(CellBytes(ioAccumulated) + kInlineStringOffset, VInlineString::View(CellBytes(inOperand) + kInlineStringOffset)))
			return true;
		return AppendToSharedText(ioAccumulated, inOperand);
	} else if (left == lkUnicodeText && right == lkUnicodeText && !inMinus && operators::IsComparisonOperator(inOperator)) {
		return CompareTexts(ioAccumulated, inOperand, inOperator);
	} else if (left == right && (left == lkBoolean || left == lkDate) && !inMinus && CombineBooleansOrDates(ioAccumulated, inOperand, inOperator)) {
		return true;
	}
	return CombineGenerally(ioAccumulated, inOperand, inOperator, inMinus);
}

bool CompiledRun::LoadReference(const CompiledOperation& inOperation, LanguageValue& outTarget)
{
	if (inOperation.fCode != Instruction::kLoad)
		return false;
	const LanguageValue* cell = nullptr;
	switch (inOperation.fOperand.fSource) {
		case CompiledSource::kRegister: cell = &fRegisters[inOperation.fOperand.fIndex]; break;
		case CompiledSource::kVariable:
			if (const VQzVariable* variable = Bind(inOperation.fOperand.fIndex))
				cell = &variable->GetCell();
			break;
		case CompiledSource::kParameter: cell = ParameterCell(inOperation.fOperand.fIndex); break;
		case CompiledSource::kCallResult: cell = &fCallResults[inOperation.fOperand.fIndex]; break;
		case CompiledSource::kConstant: break;
	}
	if (!cell || (cell->fKind != lkObject && cell->fKind != lkCollection && cell->fKind != lkPointer) || &outTarget == cell)
		return false;
	outTarget.fKind = lkUndefined;
	if (!AssignLanguageValue(*cell, outTarget)) {
		ClearLanguageValue(outTarget);
		return false;
	}
	outTarget.fMode = 0;
	return true;
}

bool CompiledRun::TakeMovedResult(const CompiledOperation& inLoad)
{
	LanguageValue& target = fRegisters[inLoad.fTarget];
	if (MoveCallResult(inLoad.fOperand.fIndex, target))
		return true;
	// A kind the load reads otherwise: read as the evaluation reads it.
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	const LanguageValue* operand = View(inLoad.fOperand);
	if (operand ? Combine(target, *operand, inLoad.fOperator, inLoad.fMinus) : LoadReference(inLoad, target))
		return true;
	ClearRegisters();
	return false;
}

bool CompiledRun::TakeMemberArgument(const CompiledOperation& inLoad)
{
	LanguageValue& result = fCallResults[inLoad.fOperand.fIndex];
	LanguageValue& target = fRegisters[inLoad.fTarget];
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	if (result.fKind == lkObject || result.fKind == lkCollection) {
		CopyCellBytes(target, result);
		target.fMode = 0;
		result.fKind = lkUndefined; // its mode stays, for a put back
		return true;
	}
	const LanguageValue* operand = View(inLoad.fOperand);
	return operand ? Combine(target, *operand, inLoad.fOperator, inLoad.fMinus) : LoadReference(inLoad, target);
}

// The cold ends of Combine, apart so that its own paths stay light.
bool CompiledRun::CopyOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand)
{
	outAccumulated.fKind = lkUndefined;
	if (!AssignLanguageValue(inOperand, outAccumulated)) {
		ClearLanguageValue(outAccumulated);
		return false;
	}
	outAccumulated.fMode = 0;
	return true;
}

bool CompiledRun::AppendToSharedText(LanguageValue& ioAccumulated, const LanguageValue& inOperand)
{
	const std::u16string_view right = VInlineString::View(CellBytes(inOperand) + kInlineStringOffset);
	const JoinPiece piece{ right.data(), right.size() };
	return JoinInNewBuffer(ioAccumulated, &piece, 1);
}

bool CompiledRun::MoveJoined(uBYTE* ioRecord, size_t inLength, const JoinPiece* inPieces, size_t inCount, VIndex inRoom)
{
	// Every holder of the buffer must be known, to follow it where it moves: this register
	// alone, or with the line's append target (the variable the line stores into, whose own
	// text, shorter, stays as it is); and no piece may be read from it.
	UniChar* const buffer = const_cast<UniChar*>(VInlineString::GetBuffer(ioRecord));
	const sLONG count = VString::GetBufferRefCount(buffer);
	// The variable's cell: its record is the run's to write, as EndAppendTarget does.
	uBYTE* const sharer = fAppendTarget ? CellBytes(*const_cast<LanguageValue*>(fAppendTarget)) + kInlineStringOffset : nullptr;
	if (count != 1 && !(count == 2 && sharer && VInlineString::GetBuffer(sharer) == buffer && size_t(VInlineString::GetLength(sharer)) <= inLength))
		return false;
	const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
	const uintptr_t end = reinterpret_cast<uintptr_t>(buffer + VString::GetBufferCapacity(buffer) + 1);
	for (size_t i = 0; i < inCount; ++i) {
		const uintptr_t from = reinterpret_cast<uintptr_t>(inPieces[i].fUnits);
		if (inPieces[i].fCount > 0 && from < end && from + inPieces[i].fCount * sizeof(UniChar) > start)
			return false;
	}
	UniChar* const moved = VString::MoveBuffer(buffer, VIndex(inLength), inRoom);
	if (!moved)
		return false;
	UniChar* at = moved + inLength;
	for (size_t i = 0; i < inCount; ++i) {
		VInlineString::CopyUnits(at, inPieces[i].fUnits, inPieces[i].fCount);
		at += inPieces[i].fCount;
	}
	*at = 0;
	if (count == 2)
		VInlineString::Rebuffer(sharer, moved);
	// The reference moved with the buffer: the record takes it over.
	VInlineString::InitWithBuffer(ioRecord, moved, sLONG(at - moved));
	return true;
}

namespace {

// JoinInNewBuffer's work once the whole length is known (inLength units, the text so far
// and every piece): a copy of each in one buffer of the value's own. inMoveJoined first
// joins a large text where its buffer is (CompiledRun::MoveJoined), false for any other.
// Inlined in both joins, so that a chain of pieces found one by one (JoinTexts) costs no
// second count of its length nor a call.
template <class Piece, class MoveJoined>
[[gnu::always_inline]] inline bool WriteJoin(LanguageValue& ioAccumulated, const Piece* inPieces, size_t inCount, sLONG8 inLength, bool inViewed, KernelTextSpares* ioSpares, MoveJoined&& inMoveJoined)
{
	uBYTE* const record = CellBytes(ioAccumulated) + kInlineStringOffset;
	const std::u16string_view left = VInlineString::View(record);
	// Nothing to append: the value so far stays what it is, buffer shared (a view takes a
	// reference of its own).
	if (inLength == sLONG8(left.size())) {
		if (inViewed) {
			VString::RetainBuffer(VInlineString::GetBuffer(record));
			CellSet<uLONG>(&ioAccumulated, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
		}
		return true;
	}
	// One buffer of the value's own takes every piece, each copied once, with half as much
	// room again as the joined length, so that the next pieces of the chain go in place. The
	// room follows the length, not the shared buffer's size: a text shared anew before each
	// append would otherwise grow its buffer by half on every line, whatever it holds.
	constexpr sLONG8 kLargest = std::numeric_limits<VIndex>::max() - 1;
	sLONG8 room = inLength + inLength / 2;
	if (room < 15)
		room = 15;
	if (!inViewed && inLength <= kLargest && inMoveJoined(record, left.size(), VIndex(std::min(room, kLargest))))
		return true;
	UniChar* const chars = inLength > kLargest ? nullptr : NewTextResultBuffer(VIndex(std::min(room, kLargest)), ioSpares);
	if (!chars) {
		if (!inViewed)
			VInlineString::Release(record);
		ioAccumulated.fKind = lkUndefined;
		return false;
	}
	// An empty view may have no characters at all to copy from.
	UniChar* at = chars;
	VInlineString::CopyUnits(at, left.data(), left.size());
	at += left.size();
	for (size_t i = 0; i < inCount; ++i) {
		VInlineString::CopyUnits(at, inPieces[i].fUnits, inPieces[i].fCount);
		at += inPieces[i].fCount;
	}
	*at = 0;
	if (!inViewed)
		VInlineString::Release(record);
	VInlineString::InitWithBuffer(record, chars, sLONG(inLength));
	return true;
}

} // namespace

bool CompiledRun::JoinInNewBuffer(LanguageValue& ioAccumulated, const JoinPiece* inPieces, size_t inCount, bool inViewed)
{
	sLONG8 length = sLONG8(VInlineString::View(CellBytes(ioAccumulated) + kInlineStringOffset).size());
	for (size_t i = 0; i < inCount; ++i)
		length += sLONG8(inPieces[i].fCount);
	return WriteJoin(ioAccumulated, inPieces, inCount, length, inViewed, &fOuter->fTextSpares, [&](uBYTE* ioRecord, size_t inLeft, VIndex inRoom) { return inLeft >= kMovedTextUnits && MoveJoined(ioRecord, inLeft, inPieces, inCount, inRoom); });
}

// A text the next operations add to, begun with a copy of inText in a buffer of its own, so
// that they append in place: with room for the units the compiler expects and half as much
// again, as JoinInNewBuffer makes room. A long text is shared as LoadOperand shares it.
bool CompiledRun::StartText(LanguageValue& outTarget, const LanguageValue& inText, size_t inUnits)
{
	const std::u16string_view text = VInlineString::View(CellBytes(inText) + kInlineStringOffset);
	constexpr size_t kLongest = 1024;
	const size_t units = std::max(inUnits, text.size());
	UniChar* const chars = text.size() > kLongest ? nullptr : NewTextResultBuffer(VIndex(std::max<size_t>(units + units / 2, 15)), &fOuter->fTextSpares);
	if (!chars)
		return LoadOperand(outTarget, inText);
	VInlineString::CopyUnits(chars, text.data(), text.size());
	chars[text.size()] = 0;
	outTarget.fKind = lkUnicodeText;
	outTarget.fMode = 0;
	VInlineString::InitWithBuffer(CellBytes(outTarget) + kInlineStringOffset, chars, sLONG(text.size()));
	return true;
}

const CompiledOperation* CompiledRun::JoinTexts(LanguageValue& ioAccumulated, const LanguageValue& inFirst, const CompiledOperation* inOperation, const CompiledOperation* inEnd, bool inViewed)
{
	// The pieces: this operand and the texts the next operations add to the same register.
	// Nothing runs between them, so each is read where it is.
	constexpr size_t kMostPieces = 16;
	JoinPiece pieces[kMostPieces]; // set only as they are found
	const std::u16string_view first = VInlineString::View(CellBytes(inFirst) + kInlineStringOffset);
	pieces[0] = { first.data(), first.size() };
	size_t count = 1;
	sLONG8 length = sLONG8(VInlineString::View(CellBytes(ioAccumulated) + kInlineStringOffset).size()) + sLONG8(first.size());
	const uint16_t target = inOperation->fTarget;
	const CompiledOperation* last = inOperation;
	for (const CompiledOperation* next = inOperation + 1; last->fJoinsNext && next != inEnd && count < kMostPieces; ++next) {
		if (next->fOperand.fSource == CompiledSource::kRegister && next->fOperand.fIndex == target)
			break;
		const LanguageValue* operand = View(next->fOperand);
		if (!operand || operand->fKind != lkUnicodeText)
			break;
		const std::u16string_view piece = VInlineString::View(CellBytes(*operand) + kInlineStringOffset);
		pieces[count++] = { piece.data(), piece.size() };
		length += sLONG8(piece.size());
		last = next;
	}
	const bool joined = WriteJoin(ioAccumulated, pieces, count, length, inViewed, &fOuter->fTextSpares, [&](uBYTE* ioRecord, size_t inLeft, VIndex inRoom) { return inLeft >= kMovedTextUnits && MoveJoined(ioRecord, inLeft, pieces, count, inRoom); });
	return joined ? last : nullptr;
}

// Two cells of plain kinds (dates and times among numbers): the general operator on their
// bytes, with no copy to make or free.
bool CompiledRun::CombinePlainCells(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	LanguageValue right;
	std::memcpy(&right, &inOperand, kPlainBytes);
	right.fMode = 0;
	LanguageValue result{ lkUndefined, 0, {} };
	if (ApplyOperator(ioAccumulated, right, inOperator, result, inMinus, fContext) != 0) {
		ClearLanguageValue(result);
		return false;
	}
	if (IsPlainKind(result.fKind)) {
		std::memcpy(&ioAccumulated, &result, kPlainBytes);
		ioAccumulated.fMode = 0;
	} else {
		CopyLanguageValue(result, ioAccumulated);
	}
	return true;
}

bool CompiledRun::CombineGenerally(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	if (IsPlainKind(ioAccumulated.fKind) && IsPlainKind(inOperand.fKind))
		return CombinePlainCells(ioAccumulated, inOperand, inOperator, inMinus);
	if (ioAccumulated.fKind == lkUnicodeText && inOperand.fKind == lkUnicodeText && !inMinus && operators::IsComparisonOperator(inOperator))
		return CompareTexts(ioAccumulated, inOperand, inOperator);
	// Every other pair: the general operator on a copy of the operand (it may change it).
	LanguageValue right2{ lkUndefined, 0, {} };
	if (!AssignLanguageValue(inOperand, right2)) {
		ClearLanguageValue(right2);
		return false;
	}
	LanguageValue result{ lkUndefined, 0, {} };
	int16_t error = ApplyOperator(ioAccumulated, right2, inOperator, result, inMinus, fContext);
	ClearLanguageValue(right2);
	if (error != 0) {
		ClearLanguageValue(result);
		return false;
	}
	ClearLanguageValue(ioAccumulated);
	CopyLanguageValue(result, ioAccumulated);
	return true;
}

} // namespace compiled
