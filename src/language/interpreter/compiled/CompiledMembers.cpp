// The compiled steps on objects and collections: properties and elements written through a path
// ("$o.a[i].b:=value", "$c[i]:=value"), in the value the variable holds, and member functions
// called ("$c.push(x)", "$n:=$c.indexOf(x)", "$o.f(a;b)").

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"

#include "language/commands/ObjectCommands.h"
#include "language/objects/CollectionMembers.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/registry/DirectBodies.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace compiled {

namespace {

// Whether a collection member's body reads nothing of the frame it is called on but its
// context, and runs no method: the members that call one (for each element, or to order) are
// not among them, nor a member a project defines.
bool MemberRunsAlone(const VQzMemberFunction& inFunction)
{
	using namespace CollectionMembers;
	static constexpr VQzMemberFunctionBody kAlone[] = { &Join, &Extract, &Concat, &LastIndexOf, &IndexOf, &Slice, &Equal, &Distinct, &CountValues, &Sum, &Average, &Count, &Min,
		&Max, &Copy, &OrderBy, &Push, &Unshift, &Pop, &Shift, &Insert, &Remove, &Combine, &Reverse, &Clear, &Resize, &Fill };
	const VQzMemberFunctionBody body = inFunction.GetBody();
	return body && std::find(std::begin(kAlone), std::end(kAlone), body) != std::end(kAlone);
}

// A number of the number path as a JSON value's type and number; false for another kind.
bool JSONOfNumber(const NumberValue& inNumber, JSONType& outType, Real& outReal)
{
	outReal = 0;
	switch (inNumber.fKind) {
		case lkReal: outType = JSON_number; outReal = Real(inNumber.fReal); return true;
		case lkLongInteger: outType = JSON_number; outReal = Real(inNumber.fLong); return true;
		case lkBoolean: outType = inNumber.fBoolean ? JSON_true : JSON_false; return true;
		default: return false;
	}
}

// A path step's key as the walk's ReadMemberName reads it: a name (a text), or an index (a
// number, rounded as the walk rounds it). False for what the walk refuses.
struct PathKey {
	const VString* fName = nullptr; // null: by index; else a member name or the text read
	int32_t fIndex = -1;
};

bool KeyOfCell(const LanguageValue& inValue, VString& ioText, PathKey& outKey)
{
	if (IsNumericValueKind(inValue.fKind)) {
		double number = 0;
		LanguageValueToReal(inValue, &number, false);
		return ObjectNotationIndex(number, outKey.fIndex);
	}
	if (IsTextKind(inValue.fKind) && LanguageValueToString(inValue, ioText)) {
		outKey.fName = &ioText;
		return true;
	}
	return false;
}

[[gnu::always_inline]] inline bool KeyOfNumber(const NumberValue& inValue, PathKey& outKey)
{
	if (inValue.fKind == lkLongInteger) {
		outKey.fIndex = inValue.fLong;
		return true;
	}
	return inValue.fKind == lkReal && ObjectNotationIndex(inValue.fReal, outKey.fIndex);
}

// A value of the number path as its JSON form, as LanguageValueToJSON makes it of its cell.
VJSONValue NumberToJSON(const NumberValue& inValue)
{
	switch (inValue.fKind) {
		case lkReal: return VJSONValue(Real(inValue.fReal));
		case lkLongInteger: return VJSONValue(Real(inValue.fLong));
		case lkBoolean: return VJSONValue(inValue.fBoolean);
		default: return VJSONValue();
	}
}

} // namespace

// "$o.a[i].b:=value" as the walk writes it (ExecuteObjectPathLine): the path read before the
// value, the property or element set in the object or collection the path ends on, a collection
// grown with nulls to an index past its end. False, nothing changed nor raised, for what the
// walk refuses or does otherwise: a variable that holds no object or collection (or a null one),
// an index that is no number or text of the step's kind, below 0 or past the end on the way, an
// object of its own implementation, a shared or read-only target, a value with no JSON form.
bool CompiledRun::StoreMember(const CompiledLine& inLine)
{
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	const LanguageValue& cell = variable->GetCell();
	// "$o.name:=number": a property the object has written where it stands.
	if (inLine.fPath.size() == 1 && !(inLine.fPath[0] & kPathIndexStep) && !inLine.fValueInCells && cell.fKind == lkObject)
		if (auto* const object = static_cast<VJSONObject*>(GetCellReference(cell)); object && StoreNamedNumber(inLine, *object))
			return true;
	// A fStoresIndexedNumber line's number path was tried before (StoreIndexedNumber).
	return StoreMemberGenerally(inLine, cell);
}

bool CompiledRun::StoreNamedNumber(const CompiledLine& inLine, VJSONObject& ioObject)
{
	// A plain object (one that is not shared is writable); the value on the number path, which
	// runs nothing (the general road may evaluate it again), a number or a boolean (nothing
	// removes the property).
	if (ioObject.GetImplementation() || ioObject.IsShared())
		return false;
	NumberValue number;
	if (!EvaluateNumbersApart(inLine.fValue, number))
		return false;
	JSONType type;
	Real real;
	if (!JSONOfNumber(number, type, real))
		return false;
	// Found once the value is read (which changes nothing): a property missing is made by the
	// general road.
	const sLONG at = FindProperty(ioObject, inLine.fPath[0]);
	if (at < 0)
		return false;
	ioObject.SetPlainAt(VIndex(at), type, real);
	if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
		EndCalls();
	return true;
}

namespace {

// Whether a "$o[$k]:=value" line's value starts with "$o[$k]" and goes on: its key loaded from
// the line's key variable, the line's own variable indexed by it.
bool UpdatesOwnProperty(const CompiledLine& inLine)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	if (operations.size() < 3)
		return false;
	const CompiledOperation& key = operations[0];
	const CompiledOperation& index = operations[1];
	return key.fCode == Instruction::kLoad && !key.fMinus && key.fOperand.fSource == CompiledSource::kVariable && key.fOperand.fIndex == inLine.fEnd.fOperations[0].fOperand.fIndex
		&& index.fCode == Instruction::kIndex && index.fMember == key.fTarget && index.fOperand.fSource == CompiledSource::kVariable && index.fOperand.fIndex == inLine.fSlot;
}

} // namespace

// The parts of the member steps inline in them, which read the run's state.
struct CompiledRun::MemberSteps {
	// "$c[i]:=number" into a plain collection, the element written where it is; false, nothing
	// changed nor raised, for the general road.
	[[gnu::always_inline]] static bool StoreCollectionNumber(CompiledRun& ioRun, const CompiledLine& inLine, VJSONArray& ioCollection)
	{
		if (ioCollection.IsShared() || !ioCollection.IsWritable())
			return false;
		PathKey key;
		// A lone variable's number read where it is (a For counter's real, a long); the rest on the
		// number path.
		const CompiledOperand& operand = inLine.fEnd.fOperations[0].fOperand;
		NumberValue index;
		if (inLine.fEnd.fShape == CompiledExpression::Shape::kOperand && operand.fSource == CompiledSource::kVariable) {
			const VQzVariable* counter = ioRun.Bind(operand.fIndex);
			if (!counter)
				return false;
			const LanguageValue& held = counter->GetCell();
			if (held.fKind == lkReal) {
				index.fKind = lkReal;
				index.fReal = CellGet<double>(&held, kValueOffset);
			} else if (held.fKind == lkLongInteger) {
				index.fKind = lkLongInteger;
				index.fLong = CellGet<int32_t>(&held, kValueOffset);
			} else {
				return false;
			}
		} else if (!ioRun.EvaluateNumbersApart(inLine.fEnd, index)) {
			return false;
		}
		NumberValue number;
		if (!KeyOfNumber(index, key) || key.fIndex < 0 || !ioRun.EvaluateNumbersApart(inLine.fValue, number))
			return false;
		// The value's JSON form (a long a real), written over the element.
		bool written;
		switch (number.fKind) {
			case lkReal: written = ioCollection.SetNthPlain(VSize(key.fIndex), JSON_number, number.fReal); break;
			case lkLongInteger: written = ioCollection.SetNthPlain(VSize(key.fIndex), JSON_number, Real(number.fLong)); break;
			case lkBoolean: written = ioCollection.SetNthPlain(VSize(key.fIndex), number.fBoolean ? JSON_true : JSON_false, 0); break;
			default: written = ioCollection.SetNthPlain(VSize(key.fIndex), JSON_null, 0); break;
		}
		// A collection that cannot grow so far: the walk raises it.
		if (!written)
			return false;
		// Nothing was called on the number path.
		if (ioRun.fMadeCalls != 0 || ioRun.fCallFailed) [[unlikely]]
			ioRun.EndCalls();
		return true;
	}

	// "$o[$k]:=$o[$k] op constant" or "... op $p.name" (inOperations: the value's inCount): the
	// property's number ioNumber combined with the constant or the property's number; false,
	// ioNumber as it is, for any other steps past the read.
	[[gnu::always_inline]] static bool UpdatesByOperand(CompiledRun& ioRun, const CompiledOperation* inOperations, size_t inCount, double& ioNumber)
	{
		// The read's real in register 0 combined with a number constant, or with a property's number
		// a kMember reads into another register, as CombineNumbers combines a real with it: +, -, *,
		// / and %; a comparison or another operand is RunNumbersFrom's.
		const CompiledOperation& combine = inOperations[inCount - 1];
		if (combine.fCode != Instruction::kCombine || inOperations[1].fTarget != 0 || combine.fTarget != 0)
			return false;
		double by;
		if (inCount == 3 && combine.fOperand.fSource == CompiledSource::kConstant) {
			const CompiledConstant& constant = ioRun.fMethod.GetConstant(combine.fOperand.fIndex);
			if (constant.fKind == lkReal)
				by = operators::Signed(constant.fReal, combine.fMinus);
			else if (constant.fKind == lkLongInteger)
				by = double(operators::Signed(constant.fLong, combine.fMinus));
			else
				return false;
		} else if (inCount == 4 && combine.fOperand.fSource == CompiledSource::kRegister) {
			const CompiledOperation& member = inOperations[2];
			if (member.fCode != Instruction::kMember || member.fTarget == 0 || combine.fOperand.fIndex != member.fTarget || !ioRun.ReadNumberMember(member))
				return false;
			const NumberValue& read = ioRun.fNumbers[member.fTarget];
			if (read.fKind == lkReal)
				by = operators::Signed(read.fReal, combine.fMinus);
			else if (read.fKind == lkLongInteger)
				by = double(operators::Signed(read.fLong, combine.fMinus));
			else
				return false;
		} else {
			return false;
		}
		return operators::CombineReals(ioNumber, by, combine.fOperator);
	}

	// "$c.push(x...)" on the collection of the variable itself, the member kept under the last
	// generation being Push (the usual case after the first call): the values evaluated and moved
	// in without the member's target made. 1 done, 0 the line's evaluation failed (as
	// EndFailedEvaluation answers: the walk takes it), -1 nothing done (the general road).
	[[gnu::always_inline]] static int PushOnLine(CompiledRun& ioRun, const CompiledLine& inLine)
	{
		const VQzVariable* variable = ioRun.Bind(inLine.fSlot);
		if (!variable || variable->GetCell().fKind != lkCollection)
			return -1;
		auto* const collection = static_cast<VJSONArray*>(GetCellReference(variable->GetCell()));
		const CompiledRunScratch::KeptMember& kept = ioRun.fScratch->fMembers[inLine.fPath[0]];
		if (!collection || kept.fEpoch != command_memo::ReadSyntaxGeneration() || !kept.fFunction || kept.fFunction->GetBody() != &CollectionMembers::Push)
			return -1;
		// Held while the values are evaluated, as the general road's target holds it, unless they
		// run no code (fMemberUnheld): the variable holds it then, unchanged.
		VRefPtr<IRefCountable> hold(inLine.fMemberUnheld ? nullptr : collection);
		if (!ioRun.Evaluate(inLine.fValue))
			return ioRun.EndFailedEvaluation() ? 1 : 0;
		// A value that is a call's result alone ("$c.push(object_create(...))") taken from the call:
		// an object or a collection moved in line into its register (empty: its load was passed over).
		for (const uint16_t at : inLine.fCommand->fMovedResults) {
			const CompiledOperation& load = inLine.fValue.fOperations[at];
			LanguageValue& result = ioRun.fCallResults[load.fOperand.fIndex];
			LanguageValue& target = ioRun.fRegisters[load.fTarget];
			if ((result.fKind == lkObject || result.fKind == lkCollection) && target.fKind == lkUndefined) [[likely]] {
				CopyCellBytes(target, result);
				target.fMode = 0;
				result.fKind = lkUndefined; // its mode stays, for a put back
			} else if (!ioRun.TakeMemberArgument(load)) {
				ioRun.PutBackMemberArguments(inLine);
				return ioRun.EndFailedEvaluation() ? 1 : 0;
			}
		}
		const size_t count = inLine.fCommand->fArguments.size();
		if (CollectionMembers::PushCells(*collection, &ioRun.fRegisters[1], int32_t(count))) {
			ioRun.ClearRegisters();
			ioRun.EndCalls();
			return 1;
		}
		// Values Push does not take as they stand: the member called with them, on the line.
		MemberTarget target;
		if (!ioRun.FindMemberOf(lkCollection, collection, inLine.fPath[0], false, target)) {
			ioRun.ClearRegisters();
			return 0;
		}
		return ioRun.CallFoundMember(inLine, target) ? 1 : 0;
	}
	// The member called with the inCount values of ioValues: in a callee not made, a collection's
	// member that runs alone on the frame the run would be made on, the run made only for what it
	// raises; otherwise on the run's own frame, the line bound. CallMemberWithValues' answer.
	[[gnu::always_inline]] static bool CallMemberWhereItRuns(CompiledRun& ioRun, MemberTarget& ioTarget, LanguageValue* ioValues, size_t inCount, LanguageValue& outResult, int16_t& outCode)
	{
		calcblock* const frame = !ioRun.fMade && ioRun.fCaller && ioTarget.fCollection && MemberRunsAlone(*ioTarget.fFunction) ? ioRun.FrameForBody() : nullptr;
		if (!frame) {
			ioRun.EnsureBound();
			ioRun.Materialize();
			return ioRun.CallMember(ioTarget, ioValues, inCount, outResult, outCode);
		}
		ioRun.ForgetReadings(); // the member may run code
		auto makeFrame = [](void* inRun) { static_cast<CompiledRun*>(inRun)->BindLine(); };
		return CallMemberWithValuesOnFrame(*ioTarget.fFunction, ioTarget.fCollection, ioValues, int32_t(inCount), outResult, ioRun.fContext, *frame, ioRun.fLineHandles[ioRun.fRun.fLine - 1],
			makeFrame, &ioRun, outCode, ioTarget.fMatched, ioRun.TaskErrors());
	}
};

bool CompiledRun::StoreObjectNumber(const CompiledLine& inLine, VJSONObject& ioObject)
{
	const CompiledOperation& load = inLine.fEnd.fOperations[0];
	if (inLine.fEnd.fOperations.size() != 1 || load.fCode != Instruction::kLoad || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kVariable)
		return false;
	// A plain object is writable; a shared one is the general road's.
	if (ioObject.GetImplementation() || ioObject.IsShared())
		return false;
	const VQzVariable* keyVariable = Bind(load.fOperand.fIndex);
	if (!keyVariable || keyVariable->GetCell().fKind != lkUnicodeText)
		return false;
	const std::u16string_view key = KeyUnits(keyVariable->GetCell());
	NumberValue number;
	sLONG at = -1;
	if (UpdatesOwnProperty(inLine)) {
		// "$o[$k]:=$o[$k]...": the property read is the one stored, found once (nothing on the
		// number path changes the object). Its number is the read's register; the rest of the
		// value from there, else the whole path again.
		const sLONG read = FindKeyPlace(ioObject, key);
		if (read < 0 || !ioObject.GetValueAt(VIndex(read)).IsNumber())
			return false;
		const CompiledOperation* const operations = inLine.fValue.fOperations.data();
		const size_t count = inLine.fValue.fOperations.size();
		const double property = ioObject.GetValueAt(VIndex(read)).GetNumber();
		double updated = property;
		if (MemberSteps::UpdatesByOperand(*this, operations, count, updated)) {
			number.fKind = lkReal;
			number.fReal = updated;
			at = read;
		} else {
			NumberValue& indexed = fNumbers[operations[1].fTarget];
			indexed.fKind = lkReal;
			indexed.fReal = property;
			if (RunNumbersFrom(inLine.fValue, 2)) {
				number = fNumbers[0];
				at = read;
			}
		}
	}
	if (at < 0 && !EvaluateNumbersApart(inLine.fValue, number))
		return false;
	// A property made, or taken away by an undefined value, is the general road's.
	JSONType type;
	Real real;
	if (!JSONOfNumber(number, type, real))
		return false;
	if (at < 0)
		at = FindKeyPlace(ioObject, key);
	if (at < 0)
		return false;
	ioObject.SetPlainAt(VIndex(at), type, real);
	if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
		EndCalls();
	return true;
}

bool CompiledRun::StoreIndexedNumber(const CompiledLine& inLine)
{
	// "$c[i]:=number", "$o[$k]:=number": one index into the variable's own collection or
	// object, index and value on the number path. Nothing runs on that path, so the general
	// road may read them again.
	fBindPending = true;
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	const LanguageValue& cell = variable->GetCell();
	// A fUpdatesOwnKey line's update of a number property a plain object has, in place; false,
	// nothing changed, for StoreObjectNumber's road.
	auto updateOwnKey = [&](VJSONObject& ioObject) __attribute__((always_inline)) -> bool {
		// The steps are known (the key's load, the read, a number constant combined): the read
		// property is the one written, found once, as StoreObjectNumber finds it.
		if (ioObject.GetImplementation() || ioObject.IsShared())
			return false;
		const CompiledOperation* const operations = inLine.fValue.fOperations.data();
		const VQzVariable* const key = Bind(operations[0].fOperand.fIndex);
		if (!key || key->GetCell().fKind != lkUnicodeText)
			return false;
		const sLONG at = FindKeyPlace(ioObject, KeyUnits(key->GetCell()));
		if (at < 0)
			return false;
		const VJSONValue& property = ioObject.GetValueAt(VIndex(at));
		if (!property.IsNumber())
			return false;
		const CompiledOperation& combine = operations[2];
		const CompiledConstant& constant = fMethod.GetConstant(combine.fOperand.fIndex);
		const double by = constant.fKind == lkReal ? operators::Signed(constant.fReal, combine.fMinus) : double(operators::Signed(constant.fLong, combine.fMinus));
		double number = property.GetNumber();
		if (!operators::CombineReals(number, by, combine.fOperator))
			return false;
		ioObject.SetPlainAt(VIndex(at), JSON_number, Real(number));
		if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
			EndCalls();
		return true;
	};
	if (cell.fKind == lkCollection) {
		auto* collection = static_cast<VJSONArray*>(GetCellReference(cell));
		if (!collection || !MemberSteps::StoreCollectionNumber(*this, inLine, *collection))
			return false;
	} else if (cell.fKind == lkObject) {
		auto* object = static_cast<VJSONObject*>(GetCellReference(cell));
		if (!object || (!(inLine.fUpdatesOwnKey && updateOwnKey(*object)) && !StoreObjectNumber(inLine, *object)))
			return false;
	} else {
		return false;
	}
	CheckStop();
	if (inLine.fBeforeEndFor)
		StepForAfter(fRun.fLine);
	return true;
}

bool CompiledRun::StoreMemberGenerally(const CompiledLine& inLine, const LanguageValue& inCell)
{
	const LanguageValue& cell = inCell;
	if ((cell.fKind != lkObject && cell.fKind != lkCollection) || !GetCellReference(cell))
		return false;
	auto declined = [&] { return EndFailedEvaluation(); };
	const std::vector<uint16_t>& path = inLine.fPath;
	// The indexes into registers 0, 1... of fEnd; a lone index of the number path in its own.
	NumberValue lone;
	bool loneNumber = false;
	bool cellIndexes = false;
	// One index that is a variable alone, holding a text or a number: its key read in its cell
	// (nothing runs before the key is taken), no register evaluated nor cleared.
	const LanguageValue* loneCell = nullptr;
	if (inLine.fEnd.fOperations.size() == 1) {
		const CompiledOperation& load = inLine.fEnd.fOperations[0];
		if (load.fCode == Instruction::kLoad && !load.fMinus && load.fOperator == OpMultiply && load.fOperand.fSource == CompiledSource::kVariable)
			if (const VQzVariable* variable = Bind(load.fOperand.fIndex); variable && (variable->GetCell().fKind == lkUnicodeText || IsTextKind(variable->GetCell().fKind) || IsNumericValueKind(variable->GetCell().fKind)))
				loneCell = &variable->GetCell();
	}
	if (!inLine.fEnd.IsEmpty() && !loneCell) {
		const bool oneIndex = path.size() == 1 ? (path[0] & kPathIndexStep) != 0 : std::count_if(path.begin(), path.end(), [](uint16_t inStep) { return (inStep & kPathIndexStep) != 0; }) == 1;
		loneNumber = oneIndex && !inLine.fEnd.fHasCalls && EvaluateNumbersApart(inLine.fEnd, lone);
		if (!loneNumber && !Evaluate(inLine.fEnd))
			return declined();
		cellIndexes = !loneNumber;
	}
	// The object or collection the path is at, held while the line writes it.
	VJSONObject* object = cell.fKind == lkObject ? static_cast<VJSONObject*>(GetCellReference(cell)) : nullptr;
	VJSONArray* collection = object ? nullptr : static_cast<VJSONArray*>(GetCellReference(cell));
	VRefPtr<IRefCountable> holdBase(GetCellReference(cell));
	VJSONValue held; // a step's object or collection
	VString text; // the name a text index gives
	PathKey key;
	// A last step's key that is a lone variable's Unicode text, read where it is while nothing
	// the value runs could change the variable: a name made of it only for a new property.
	std::u16string_view keyUnits;
	bool unitsKey = false;
	for (size_t i = 0;; ++i) {
		const uint16_t step = path[i];
		key = PathKey();
		if (!(step & kPathIndexStep)) {
			key.fName = &fMethod.fMemberNames[step];
		} else if (loneCell && loneCell->fKind == lkUnicodeText && i + 1 == path.size() && !inLine.fValue.fHasCalls) {
			keyUnits = VInlineString::View(CellBytes(*loneCell) + kInlineStringOffset);
			unitsKey = true;
			key.fName = &text;
		} else if (loneCell ? !KeyOfCell(*loneCell, text, key) : loneNumber ? !KeyOfNumber(lone, key) : !KeyOfCell(fRegisters[step & ~kPathIndexStep], text, key))
			return declined();
		if (i + 1 == path.size())
			break;
		VJSONValue next;
		if (object) {
			if (!key.fName || object->GetImplementation())
				return declined();
			next = object->GetProperty(*key.fName);
		} else {
			if (key.fName || key.fIndex < 0 || VSize(key.fIndex) >= collection->GetCount())
				return declined();
			next = collection->GetNth(VSize(key.fIndex));
		}
		if (!next.IsObject() && !next.IsArray())
			return declined();
		held = std::move(next);
		object = held.GetObject();
		collection = held.GetArray();
	}
	if (object ? !key.fName || object->GetImplementation() || object->IsShared() || !object->IsWritable()
			   : key.fName || key.fIndex < 0 || collection->IsShared() || !collection->IsWritable())
		return declined();
	if (cellIndexes)
		ClearRegistersBelow(inLine.fEnd.fRegisters);
	// The value, on the number path when it takes it.
	NumberValue number;
	const bool onNumbers = !inLine.fValueInCells && EvaluateNumbersApart(inLine.fValue, number);
	VJSONValue value = onNumbers ? NumberToJSON(number) : VJSONValue();
	if (!onNumbers) {
		if (!Evaluate(inLine.fValue))
			return declined();
		const LanguageValue& result = fRegisters[0];
		// A number or a boolean as LanguageValueToJSON gives it, without the context's options.
		bool converted = true;
		switch (result.fKind) {
			case lkReal: value.SetPlain(JSON_number, Real(CellGet<double>(&result, kValueOffset))); break;
			case lkLongInteger: value.SetPlain(JSON_number, Real(CellGet<int32_t>(&result, kValueOffset))); break;
			case lkBoolean: value.SetPlain(result.fPayload[0] != 0 ? JSON_true : JSON_false, 0); break;
			default: converted = LanguageValueToJSON(result, value, fContext->GetCodeModeFlags()) == 0; break;
		}
		ClearRegistersBelow(inLine.fValue.fRegisters);
		if (!converted)
			return declined();
	}
	if (object) {
		// A property the object has takes the value in place (a name step's place kept).
		const uint16_t last = path.back();
		const sLONG at = value.IsUndefined() ? -1 : (last & kPathIndexStep) ? FindKeyPlace(*object, unitsKey ? keyUnits : key.fName->View()) : FindProperty(*object, last);
		if (at < 0 && unitsKey)
			LanguageValueToString(*loneCell, text);
		if (at >= 0)
			object->SetValueAt(VIndex(at), std::move(value));
		else if (value.IsUndefined())
			object->RemoveProperty(*key.fName);
		else
			object->SetProperty(*key.fName, std::move(value));
	} else {
		if (value.IsUndefined())
			value.SetNull();
		// A collection that cannot grow so far: the walk raises it.
		if (!collection->SetNth(VSize(key.fIndex), std::move(value)))
			return false;
	}
	EndCalls();
	// Only a call of the line may have raised something: the indexes, the value's numbers and
	// its JSON form, and the store raise nothing (a refused store goes to the walk). A line
	// whose binding is put off is bound for the check only when something was raised.
	if ((inLine.fEnd.fHasCalls || inLine.fValue.fHasCalls) && (!fBindPending || !NothingRaisedBeforeKernel())) {
		EnsureBound();
		fContext->CheckErrorsAfterCommand(false);
	}
	return true;
}

bool CompiledRun::MakeObjectOfPairs(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
{
	// As the kernel's step: no register a view of a text it does not hold; a pair for every
	// name; the command's own body and no debug log, as the site's verdict keeps them (a list
	// longer than a memo key holds keeps none, as on the kernel's road); nothing raised waiting.
	if (fViewed != 0 || (inCount & 1) != 0)
		return false;
	const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
	CompiledRunScratch::CommandSite& site = fScratch->fKernelSites[inIndex];
	if (!(site.fEpoch == epoch && *site.fEntry == inCall.fKernelBody)) [[unlikely]] {
		VDBLanguageRoot* const root = fContext->GetRoot();
		if ((root && root->IsDebugLogOn()) || fContext->GetCommandBody(inCall.fCommand) != inCall.fKernelBody)
			return false;
		// No kinds matched under it yet (the kernel's road matches them).
		if (inCount <= uint32_t(CommandMatchMemo::kMemoArguments))
			site = { epoch, fContext->GetCommandBodyEntry(inCall.fCommand), 0 };
	}
	if (!NothingRaisedBeforeKernel())
		return false;
	LanguageValue& result = fCallResults[inCall.fOrdinal];
	if (result.fKind != lkUndefined)
		ClearLanguageValue(result);
	// The object is the only allocation, made before anything moves (a kernel's count of pairs
	// stays within the room it is made with).
	try {
		if (!MakeObjectMovingPairs(ioArguments, int32_t(inCount), result))
			return false;
	} catch (const std::bad_alloc&) {
		return false;
	}
	// A call nested in a maker's values is made with its maker.
	if (inCall.fNested)
		fNestedMade = true;
	else
		fMadeCalls = inCall.fOrdinal + 1;
	return true;
}

// The usual test first, with no frame of saved registers: a property found by a bound key
// variable's text where the key's hint has it; AnswerKindTestOtherwise for the rest, from the
// start (nothing is changed before the answer).
int CompiledRun::AnswerKindTest(const CompiledKindTest& inTest)
{
	if (inTest.fShape != CompiledKindTest::Shape::kKeyVariable || (fReadings & kNothingRaisedRead) == 0)
		return AnswerKindTestOtherwise(inTest);
	const CompiledCall& call = *fMethod.fCalls[inTest.fCall];
	VDBLanguageRoot* const root = fContext->GetRoot();
	LanguageValue& result = fRun.fResult;
	if (!IsPlainKind(result.fKind) || (root && VDBLanguageRoot::AnyDebugLogOn()) || fContext->GetCommandBody(call.fCommand) != call.fKernelBody)
		return AnswerKindTestOtherwise(inTest);
	const VQzVariable* const variable = BoundVariable(inTest.fSlot);
	const VQzVariable* const key = BoundVariable(inTest.fKey);
	if (!variable || !key || variable->GetCell().fKind != lkObject || key->GetCell().fKind != lkUnicodeText)
		return AnswerKindTestOtherwise(inTest);
	const auto* const object = static_cast<const VJSONObject*>(GetCellReference(variable->GetCell()));
	if (!object || object->GetImplementation())
		return AnswerKindTestOtherwise(inTest);
	const sLONG at = HintedKeyPlace(*object, KeyUnits(key->GetCell()));
	if (at < 0)
		return AnswerKindTestOtherwise(inTest);
	const bool undefined = object->GetValueAt(VIndex(at)).IsUndefined();
	fBindPending = true;
	operators::SetBoolean(result, undefined);
	return undefined ? 1 : 0;
}

int CompiledRun::AnswerKindTestOtherwise(const CompiledKindTest& inTest)
{
	// The call's kernel would answer: the command's body is the built-in one, no debug log
	// records calls, nothing raised waits.
	const CompiledCall& call = *fMethod.fCalls[inTest.fCall];
	VDBLanguageRoot* const root = fContext->GetRoot();
	LanguageValue& result = fRun.fResult;
	if (!IsPlainKind(result.fKind) || (root && root->IsDebugLogOn()) || fContext->GetCommandBody(call.fCommand) != call.fKernelBody)
		return -1;
	if (!NothingRaisedBeforeKernel())
		return -1;
	const VQzVariable* const variable = Bind(inTest.fSlot);
	if (!variable)
		return -1;
	const LanguageValue& cell = variable->GetCell();
	bool undefined;
	if (inTest.fShape == CompiledKindTest::Shape::kVariable) {
		// The kinds a value of its own holds as it stands (no array, pointer, picture, blob).
		const uBYTE kind = cell.fKind;
		if (cell.fMode != kPassLiteral || !(IsPlainKind(kind) || kind == lkUnicodeText || kind == lkObject || kind == lkCollection))
			return -1;
		undefined = kind == lkUndefined;
	} else {
		// A property of a plain object, found by its name or by the key variable's text.
		if (cell.fKind != lkObject)
			return -1;
		const auto* const object = static_cast<const VJSONObject*>(GetCellReference(cell));
		if (!object || object->GetImplementation())
			return -1;
		sLONG at;
		if (inTest.fShape == CompiledKindTest::Shape::kMember) {
			at = FindProperty(*object, inTest.fKey);
		} else {
			const VQzVariable* const key = Bind(inTest.fKey);
			if (!key || key->GetCell().fKind != lkUnicodeText)
				return -1;
			at = FindKeyPlace(*object, KeyUnits(key->GetCell()));
		}
		undefined = at < 0 || object->GetValueAt(VIndex(at)).IsUndefined();
	}
	// It raises nothing and reads nothing of the line: bound when something reads it.
	fBindPending = true;
	operators::SetBoolean(result, undefined);
	return undefined ? 1 : 0;
}

namespace {

// The bytes of a register a read writes its value into: a plain value, a text's record, a
// reference, and the lent constant's hint past them (left 0: none).
constexpr size_t kReadHeadBytes = 32;
static_assert(kPlainBytes <= kReadHeadBytes && kTextCellBytes <= kReadHeadBytes && size_t(kLentConstantOffset) + sizeof(uint32_t) <= kReadHeadBytes);

// What a read's target held let go, the kinds a read leaves there in line: the target is
// written whole next.
[[gnu::always_inline]] inline void LetGoReadTarget(LanguageValue& ioTarget)
{
	switch (ioTarget.fKind) {
		case lkUndefined: return;
		case lkUnicodeText: VInlineString::Release(CellBytes(ioTarget) + kInlineStringOffset); return;
		case lkObject:
		case lkCollection:
			if (IRefCountable* const reference = GetCellReference(ioTarget))
				reference->Release();
			return;
		default:
			if (!IsPlainKind(ioTarget.fKind))
				ClearLanguageValue(ioTarget);
			return;
	}
}

} // namespace

bool CompiledRun::ReadNumberByKey(const VJSONObject& inObject, const LanguageValue& inKey, LanguageValue& ioTarget)
{
	if (inKey.fKind != lkUnicodeText || inObject.GetImplementation())
		return false;
	// The key and the object are read before the target is cleared: it may be either register.
	const sLONG at = FindKeyPlace(inObject, KeyUnits(inKey));
	if (at >= 0)
		return ReadPlainWhereItIs(inObject.GetValueAt(at), ioTarget);
	LetGoReadTarget(ioTarget);
	ioTarget.fKind = lkUndefined;
	ioTarget.fMode = 0;
	return true;
}

bool CompiledRun::ReadNumberIndex(const CompiledOperation* inAt, const CompiledOperation* inFirst)
{
	const CompiledOperation& operation = *inAt;
	const LanguageValue* base = operation.fOperand.fSource == CompiledSource::kRegister ? nullptr : PathBase(operation.fOperand);
	if (!base)
		return false;
	// The key's variable when the operation before loaded it alone into the key's register.
	const CompiledOperation* load = inAt != inFirst ? inAt - 1 : nullptr;
	const LanguageValue* keyCell = nullptr;
	if (load && load->fCode == Instruction::kLoad && load->fTarget == operation.fMember && !load->fMinus && load->fOperand.fSource == CompiledSource::kVariable) {
		const VQzVariable* variable = Bind(load->fOperand.fIndex);
		if (!variable)
			return false;
		keyCell = &variable->GetCell();
	}
	const VJSONValue* element;
	if (base->fKind == lkObject) {
		const auto* object = static_cast<const VJSONObject*>(GetCellReference(*base));
		if (!keyCell || keyCell->fKind != lkUnicodeText || !object || object->GetImplementation())
			return false;
		const sLONG at = FindKeyPlace(*object, KeyUnits(*keyCell));
		if (at < 0)
			return false;
		element = &object->GetValueAt(at);
	} else if (base->fKind == lkCollection) {
		const auto* collection = static_cast<const VJSONArray*>(GetCellReference(*base));
		// The index as ReadIndex reads a real or a long integer.
		NumberValue index;
		if (keyCell) {
			if (keyCell->fKind == lkReal) {
				index.fKind = lkReal;
				index.fReal = CellGet<double>(keyCell, kValueOffset);
			} else if (keyCell->fKind == lkLongInteger) {
				index.fKind = lkLongInteger;
				index.fLong = CellGet<int32_t>(keyCell, kValueOffset);
			} else {
				return false;
			}
		} else {
			index = fNumbers[operation.fMember];
		}
		int32_t at = -1;
		if (index.fKind == lkReal) {
			if (!ObjectNotationIndex(index.fReal, at))
				return false;
		} else if (index.fKind == lkLongInteger) {
			at = index.fLong;
		} else {
			return false;
		}
		if (!collection || at < 0 || VSize(at) >= collection->GetCount())
			return false;
		element = &collection->GetValues()[VSize(at)];
	} else {
		return false;
	}
	if (!element->IsNumber())
		return false;
	NumberValue& target = fNumbers[operation.fTarget];
	target.fKind = lkReal;
	target.fReal = element->GetNumber();
	return true;
}

bool CompiledRun::ReadPlainWhereItIs(const VJSONValue& inValue, LanguageValue& ioTarget)
{
	// Everything the value gives is read (a reference taken) before the target, which may hold
	// what holds the value, is let go.
	switch (inValue.GetType()) {
		case JSON_string: {
			// The text shares the value's buffer.
			const UniChar* const buffer = inValue.GetStringBuffer();
			const sLONG length = buffer ? sLONG(inValue.GetStringView().size()) : 0;
			VString::RetainBuffer(buffer);
			LetGoReadTarget(ioTarget);
			std::memset(&ioTarget, 0, kReadHeadBytes);
			ioTarget.fKind = lkUnicodeText;
			VInlineString::InitWithBuffer(CellBytes(ioTarget) + kInlineStringOffset, buffer, length);
			return true;
		}
		case JSON_number: {
			const double number = inValue.GetNumber();
			LetGoReadTarget(ioTarget);
			std::memset(&ioTarget, 0, kPlainBytes);
			ioTarget.fKind = lkReal;
			CellSet<double>(&ioTarget, kValueOffset, number);
			return true;
		}
		case JSON_object:
		case JSON_array: {
			// A plain object (no pointer nor picture: those have implementations) or a collection.
			VJSONObject* const object = inValue.GetObject();
			IRefCountable* const reference = object ? static_cast<IRefCountable*>(object) : inValue.GetArray();
			if (!reference || (object && object->GetImplementation()))
				return false;
			reference->Retain();
			LetGoReadTarget(ioTarget);
			std::memset(&ioTarget, 0, kReadHeadBytes);
			ioTarget.fKind = object ? lkObject : lkCollection;
			SetCellReference(ioTarget, reference);
			return true;
		}
		default: return false;
	}
}

bool CompiledRun::FindMember(uint16_t inSlot, uint16_t inName, bool inReadOnly, MemberTarget& outTarget)
{
	const VQzVariable* variable = Bind(inSlot);
	if (!variable)
		return false;
	const LanguageValue& cell = variable->GetCell();
	if (cell.fKind != lkCollection && cell.fKind != lkObject)
		return false;
	return FindMemberOf(cell.fKind, GetCellReference(cell), inName, inReadOnly, outTarget);
}

bool CompiledRun::FindMemberOnPath(const CompiledLine& inLine, MemberTarget& outTarget)
{
	const VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	const LanguageValue& cell = variable->GetCell();
	if ((cell.fKind != lkObject && cell.fKind != lkCollection) || !GetCellReference(cell))
		return false;
	// The indexes into registers 0, 1... of fEnd (no calls there), read as the walk reads them.
	if (!inLine.fEnd.IsEmpty() && !Evaluate(inLine.fEnd)) {
		ClearRegisters();
		return false;
	}
	// Nothing runs while the path is read: each step is held by the one before, the receiver
	// by the target (FindMemberOf).
	VJSONObject* object = cell.fKind == lkObject ? static_cast<VJSONObject*>(GetCellReference(cell)) : nullptr;
	VJSONArray* collection = object ? nullptr : static_cast<VJSONArray*>(GetCellReference(cell));
	VString text;
	bool found = true;
	for (size_t i = 0; found && i + 1 < inLine.fPath.size(); ++i) {
		const uint16_t step = inLine.fPath[i];
		PathKey key;
		if (!(step & kPathIndexStep))
			key.fName = &fMethod.fMemberNames[step];
		else if (!KeyOfCell(fRegisters[step & ~kPathIndexStep], text, key)) {
			found = false;
			break;
		}
		const VJSONValue* next = nullptr;
		if (object) {
			if (key.fName && !object->GetImplementation()) {
				const sLONG at = object->FindPropertyIndex(*key.fName);
				next = at < 0 ? &VJSONValue::sUndefined : &object->GetValueAt(at);
			}
		} else if (!key.fName && key.fIndex >= 0 && VSize(key.fIndex) < collection->GetCount()) {
			next = &collection->GetValues()[VSize(key.fIndex)];
		}
		found = next && (next->IsObject() || next->IsArray());
		if (found) {
			object = next->GetObject();
			collection = next->GetArray();
		}
	}
	ClearRegisters();
	return found && FindMemberOf(object ? lkObject : lkCollection, object ? static_cast<IRefCountable*>(object) : collection, inLine.fPath.back(), false, outTarget);
}

bool CompiledRun::FindMemberOf(uBYTE inKind, IRefCountable* inReceiver, uint16_t inName, bool inReadOnly, MemberTarget& outTarget)
{
	IRefCountable* receiver = inReceiver;
	if (!receiver)
		return false;
	if (inKind == lkCollection) {
		CompiledRunScratch::KeptMember& kept = fScratch->fMembers[inName];
		// Any change of a finder's answers, and any install of a finder, hands out a new
		// generation: a member kept under the last one is current. Read before the answer: an
		// answer changed after it is kept under the older one.
		const uint64_t last = command_memo::ReadSyntaxGeneration();
		if (kept.fEpoch == last) [[likely]] {
			outTarget.fFunction = kept.fFunction.Get();
			outTarget.fMatched = &kept.fMatched;
			outTarget.fCollection = static_cast<VJSONArray*>(receiver);
			if (!outTarget.fFunction || (inReadOnly && !outTarget.fFunction->IsReadOnly()))
				return false;
			if (!outTarget.fUnheld)
				outTarget.fHoldReceiver.Set(receiver);
			return true;
		}
		ICollectionMemberFinder& finder = CollectionMemberFinderSlot().Get();
		if (finder.GetMemberGeneration() != 0) {
			kept.fFunction.Set(finder.FindMemberFunction(fMethod.fMemberNames[inName]));
			kept.fEpoch = last;
			kept.fMatched = 0;
			outTarget.fFunction = kept.fFunction.Get();
			outTarget.fMatched = &kept.fMatched;
		} else {
			outTarget.fHoldFunction.Set(finder.FindMemberFunction(fMethod.fMemberNames[inName]));
			outTarget.fFunction = outTarget.fHoldFunction.Get();
		}
		outTarget.fCollection = static_cast<VJSONArray*>(receiver);
	} else {
		// The member function a property of a plain object holds; the walk reads the rest.
		auto* object = static_cast<VJSONObject*>(receiver);
		if (object->GetImplementation())
			return false;
		const VJSONObject* property = object->GetProperty(fMethod.fMemberNames[inName]).GetObject();
		auto* function = property ? dynamic_cast<VQzMemberFunction*>(property->GetImplementation()) : nullptr;
		outTarget.fHoldFunction.Set(function);
		outTarget.fFunction = function;
	}
	if (!outTarget.fFunction || (inReadOnly && !outTarget.fFunction->IsReadOnly()))
		return false;
	if (!outTarget.fUnheld || inKind != lkCollection)
		outTarget.fHoldReceiver.Set(receiver);
	return true;
}

bool CompiledRun::CallMember(MemberTarget& ioTarget, LanguageValue* ioValues, size_t inCount, LanguageValue& outResult, int16_t& outCode)
{
	// The registers are the arguments themselves: passed in place, cleared by the call (a
	// callback the member runs works on registers of its own run).
	ForgetReadings(); // the member may run code
	return CallMemberWithValues(*ioTarget.fFunction, ioTarget.fCollection, ioValues, int32_t(inCount), outResult, fRun, outCode, ioTarget.fMatched, TaskErrors());
}

void CompiledRun::PutBackMemberArguments(const CompiledLine& inLine)
{
	for (const uint16_t at : inLine.fCommand->fMovedResults)
		PutBackMovedResult(inLine.fValue.fOperations[at]);
}

bool CompiledRun::RunPushLine(const CompiledLine& inLine)
{
	// Bound when something reads the line: a call among the values, the member called, the
	// walk (a callee's push then makes no frame).
	fBindPending = true;
	const int pushed = MemberSteps::PushOnLine(*this, inLine);
	if (pushed < 0)
		return false;
	if (pushed == 0) {
		EnsureBound();
		WalkUnstoredLine();
	}
	CheckStop();
	if (pushed > 0 && inLine.fBeforeEndFor)
		StepForAfter(fRun.fLine);
	return true;
}

bool CompiledRun::CallMemberLine(const CompiledLine& inLine)
{
	MemberTarget target;
	target.fUnheld = inLine.fMemberUnheld;
	if (inLine.fPath.size() == 1 ? !FindMember(inLine.fSlot, inLine.fPath[0], false, target) : !FindMemberOnPath(inLine, target))
		return false;
	if (!Evaluate(inLine.fValue))
		return EndFailedEvaluation();
	// The arguments are in registers 1, 2... in their order; those that are a call's result
	// alone taken from the call.
	for (const uint16_t at : inLine.fCommand->fMovedResults) {
		if (!TakeMemberArgument(inLine.fValue.fOperations[at])) {
			PutBackMemberArguments(inLine);
			return EndFailedEvaluation();
		}
	}
	const size_t count = inLine.fCommand->fArguments.size();
	// "$c.push(x)" of values it takes as they stand: moved in, no call staged (nothing runs
	// nor is raised).
	if (count != 0 && target.fCollection && target.fFunction->GetBody() == &CollectionMembers::Push && CollectionMembers::PushCells(*target.fCollection, &fRegisters[1], int32_t(count))) {
		ClearRegisters();
		EndCalls();
		return true;
	}
	// The member may run code: the collection held from here.
	if (target.fCollection && !target.fHoldReceiver)
		target.fHoldReceiver.Set(target.fCollection);
	return CallFoundMember(inLine, target);
}

bool CompiledRun::CallFoundMember(const CompiledLine& inLine, MemberTarget& ioTarget)
{
	const size_t count = inLine.fCommand->fArguments.size();
	LanguageValue result;
	result.fKind = lkUndefined;
	result.fMode = 0;
	int16_t code = 0;
	const bool called = MemberSteps::CallMemberWhereItRuns(*this, ioTarget, &fRegisters[1], count, result, code);
	// The line drops the result: most often the receiver itself ("$c.push(x)"), given back.
	if (result.fKind == lkCollection || result.fKind == lkObject) {
		if (IRefCountable* reference = GetCellReference(result))
			reference->Release();
	} else {
		ClearLanguageValue(result);
	}
	// Not called, the values left as they were: the walk takes the moved results where they were.
	if (!called)
		PutBackMemberArguments(inLine);
	ClearRegisters();
	if (!called)
		return false;
	EndCalls();
	return true;
}

bool CompiledRun::MakeMemberCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const double* inReals)
{
	MemberTarget target;
	if (inCall.fReceiverInRegister) {
		const LanguageValue& receiver = fRegisters[inCall.fReceiver];
		if ((receiver.fKind != lkObject && receiver.fKind != lkCollection) || !FindMemberOf(receiver.fKind, GetCellReference(receiver), inCall.fMemberName, inCall.fAfterReads, target))
			return false;
	} else if (!FindMember(inCall.fReceiver, inCall.fMemberName, inCall.fAfterReads, target)) {
		return false;
	}
	fRegistersUsed = true;
	const size_t count = inOperation.fOperator;
	LanguageValue* values = &fRegisters[inOperation.fTarget];
	if (inReals)
		for (size_t i = 0; i < count; ++i)
			SetNumberCell({ lkReal, false, 0, inReals[i] }, values[i]);
	LanguageValue result;
	result.fKind = lkUndefined;
	result.fMode = 0;
	int16_t code = 0;
	if (!MemberSteps::CallMemberWhereItRuns(*this, target, values, count, result, code))
		return false;
	LanguageValue& made = fCallResults[inCall.fOrdinal];
	ClearLanguageValue(made);
	made.fMode = 0;
	const bool plainObject = result.fKind == lkObject && GetCellReference(result) && !static_cast<VJSONObject*>(GetCellReference(result))->GetImplementation();
	if (code == 0 && (result.fKind == lkCollection || result.fKind == lkReal || result.fKind == lkBoolean || result.fKind == lkUnicodeText || plainObject)) {
		// Kinds whose JSON form reads back as the very value: kept as they are.
		std::memcpy(&made, &result, sizeof(LanguageValue));
		made.fMode = 0;
		result.fKind = lkUndefined;
	} else if (code == 0 && result.fKind != lkUndefined) {
		// As the walk takes a member's result: through its JSON form (a long becomes a real).
		const uint32_t options = fContext->GetCodeModeFlags();
		VJSONValue json;
		bool owned = false;
		if (LanguageValueToJSON(result, json, options) == 0 && !json.IsUndefined() && SetLanguageValueFromJSON(json, made, options, &owned) != 0)
			ClearLanguageValue(made);
		made.fMode = 0;
	}
	ClearLanguageValue(result);
	fMadeCalls = inCall.fOrdinal + 1;
	if (code != 0 || HasError()) {
		fCallFailed = true;
		return false;
	}
	return true;
}

} // namespace compiled
