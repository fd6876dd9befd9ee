// The compiled runner's pointers: making one to a variable, following one to read or store
// the variable or an element it names.

#include "language/interpreter/compiled/CompiledMethodInternal.h"
#include "language/interpreter/compiled/CompiledElementReads.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/objects/VQzPointer.h"
#include "language/objects/VariableReferenceCells.h"

#include <typeinfo>

namespace compiled {

[[gnu::always_inline]] inline VQzPointer* CompiledRun::VariablePointer(const CompiledOperand& inOperand, bool inElementToo)
{
	const LanguageValue* cell = nullptr;
	if (inOperand.fSource == CompiledSource::kParameter) {
		cell = ParameterCell(inOperand.fIndex);
	} else if (const VQzVariable* variable = Bind(inOperand.fIndex)) {
		cell = &variable->GetCell();
	}
	VQzPointer* pointer = cell && cell->fKind == lkPointer ? static_cast<VQzPointer*>(GetCellReference(*cell)) : nullptr;
	if (!pointer || !pointer->IsVariable() || (pointer->GetIndex1() >= 0 && (!inElementToo || pointer->GetIndex2() >= 0)))
		return nullptr;
	// A local pointer with no owner names the top entry's locals: this run's, made first. One
	// with an owner names a run made when it was made (or one that ended), and the other
	// scopes name contexts: the chain is made only for the general roads.
	if (pointer->GetScope() == kPointerLocal && pointer->GetOwnerID() == 0)
		Materialize();
	return pointer;
}

namespace {

// Whether a context holding variables answers for them with the interpreted context's own
// tables (a wrapper in interpreted mode hands every variable operation to it).
bool HandsVariablesTo(VDBLanguageContext* inHolder, VDBLanguageContext_interpreted& inInterpreted)
{
	return inHolder && typeid(*inHolder) == typeid(VDBLanguageContext_modeinterp) && inHolder->GetInterpretedContext() == &inInterpreted;
}

size_t PointeeSlot(const VQzPointer& inPointer)
{
	static_assert(CompiledRunScratch::kKeptPointees % 2 == 0, "places go in pairs");
	return (reinterpret_cast<uintptr_t>(&inPointer) >> 6) % CompiledRunScratch::kKeptPointees;
}

} // namespace

[[gnu::always_inline]] inline VQzVariable* CompiledRun::PointedVariable(const VQzPointer& inPointer, const uBYTE*& outName, VQzVariables*& outTable)
{
	// Two places a pointer may be kept in: two pointers followed in turn (a callee's pointer
	// parameters) whose places are the same both stay.
	CompiledRunScratch::KeptPointee* const pointees = fScratch->Kept().fPointees;
	const size_t slot = PointeeSlot(inPointer);
	CompiledRunScratch::KeptPointee* found = &pointees[slot];
	if (found->fPointer.Get() != &inPointer) [[unlikely]] {
		CompiledRunScratch::KeptPointee& other = pointees[slot ^ 1];
		if (other.fPointer.Get() == &inPointer)
			found = &other;
		else if (found->fPointer)
			other = *found;
	}
	CompiledRunScratch::KeptPointee& kept = *found;
	if (kept.fPointer.Get() != &inPointer) {
		kept.fPointer = VRefPtr<VQzPointer>(const_cast<VQzPointer*>(&inPointer));
		kept.fTable = nullptr;
		kept.fVariable = nullptr;
		kept.fHolderSerial = 0;
		PointerNameToPascal(inPointer, kept.fName);
	}
	outName = kept.fName;
	outTable = nullptr;
	// The variable operations' road: the context holding the name, then its table. Only this
	// context's own tables are kept; another context's variables are read by name. A context
	// answers the same holder for the same pointer while it is the same (its serial), so a
	// verdict of this context's own is kept.
	const uBYTE scope = inPointer.GetScope();
	const uint32_t owner = inPointer.GetOwnerID();
	const uint64_t serial = fContext->GetSerial();
	if (kept.fHolderSerial != serial) [[unlikely]] {
		if (VDBLanguageContext* holder = fContext->GetContextForCode(scope, kept.fName, owner); holder != &fInterpreted && !HandsVariablesTo(holder, fInterpreted))
			return nullptr;
		kept.fHolderSerial = serial;
	}
	// A local of the run on top (the caller of a callee not made) without the stack's search.
	const AStackEntry* const top = scope == kPointerLocal ? fInterpreted.GetExecutionStack()->Top() : nullptr;
	VQzVariables* table = top && top->fSerial == owner ? top->fLocals : fInterpreted.GetScopeVariables(scope, owner);
	if (!table)
		return nullptr;
	outTable = table;
	const VCollator* collator = fInterpreted.GetCollator();
	if (kept.fVariable && kept.fTable == table && kept.fGeneration == table->GetGeneration() && kept.fCollator == collator) [[likely]]
		return kept.fVariable;
	kept.fVariable = table->FindVariable(collator, kept.fName);
	kept.fTable = table;
	kept.fGeneration = table->GetGeneration();
	kept.fCollator = collator;
	return kept.fVariable;
}

bool CompiledRun::StorePointed(const CompiledLine& inLine)
{
	VQzPointer* pointer = VariablePointer(inLine.fPointer);
	if (!pointer)
		return false;
	const uBYTE* name = nullptr;
	VQzVariables* table = nullptr;
	VQzVariable* variable = PointedVariable(*pointer, name, table);
	// The cell the pointer was read from holds it, and so does the kept place: only a value with
	// calls (which may take that place) or the context's road runs anything meanwhile.
	VRefPtr<VQzPointer> hold;
	if (!variable || inLine.fValue.fHasCalls)
		hold = VRefPtr<VQzPointer>(pointer);
	if (!variable) {
		Materialize();
		if (IsPointerFrameEnded(fContext, *pointer))
			return false;
	}
	// What the variable holds now, read where it is.
	uBYTE current;
	bool declared = false;
	if (variable) {
		current = variable->GetCell().fKind;
		declared = variable->IsDeclared();
	} else {
		LanguageValue shallow;
		ReadVariableShallow(fContext, pointer->GetScope(), name, shallow, &declared, pointer->GetOwnerID());
		current = shallow.fKind;
	}
	if (current == lkUndefined || declared || (!IsValueInCellKind(current) && (IsArrayKind(current) || current == lkTextHandle)))
		return false;
	if (!Evaluate(inLine.fValue))
		return EndFailedEvaluation();
	const uBYTE kind = fRegisters[0].fKind;
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText) {
		ClearRegisters();
		return false;
	}
	int32_t result;
	// A value with calls may have made or dropped variables, and other pointers may have taken
	// the kept place: the pointer is followed again (a kept target costs a compare). Without
	// calls no variable comes or goes. The table takes a copy, as the assignment gives it.
	const VQzVariable* const before = variable;
	if (inLine.fValue.fHasCalls)
		variable = PointedVariable(*pointer, name, table);
	if (variable && variable == before) {
		// A plain value is its own copy: the register's is handed over.
		StLanguageValue copy;
		if (IsPlainKind(kind))
			result = table->StoreFoundVariable(*variable, fRegisters[0]);
		else if (!AssignLanguageValue(fRegisters[0], copy.Get()))
			result = kVariableFailed;
		else
			result = table->StoreFoundVariable(*variable, copy.Get());
	} else {
		Materialize();
		result = fContext->AssignVariableFor(pointer->GetScope(), name, pointer->GetOwnerID(), fRegisters[0]);
	}
	ClearRegisters();
	EndCalls();
	if (result == -3)
		RaiseError(kErrorMemoryFull);
	return true;
}

bool CompiledRun::StorePointedElement(const CompiledLine& inLine)
{
	VQzPointer* pointer = VariablePointer(inLine.fPointer);
	if (!pointer)
		return false;
	VRefPtr<VQzPointer> hold(pointer);
	Materialize(); // the context's road
	uBYTE name[256];
	PointerNameToPascal(*pointer, name);
	// The array's own cell, written in place as the walk writes an element; the index and the
	// value call only commands that change nothing, so it stays where it is meanwhile.
	LanguageValue* array = fContext->GetVariableCellFor(pointer->GetScope(), name, pointer->GetOwnerID());
	if (!array || !IsArrayKind(array->fKind))
		return false;
	return StoreElementIn<true>(inLine, array);
}

bool CompiledRun::ReadDereference(const CompiledOperation& inOperation)
{
	const bool braced = inOperation.fMember == kDereferenceElement;
	VQzPointer* pointer = VariablePointer(inOperation.fOperand, !braced);
	if (!pointer)
		return false;
	// The element: the one the pointer names, or (a pointer to a whole variable) the braces'.
	int32_t position = pointer->GetIndex1();
	if (braced && (position >= 0 || !ElementPosition(fRegisters[inOperation.fTarget], position)))
		return false;
	const uBYTE* name = nullptr;
	VQzVariables* table = nullptr;
	LanguageValue value;
	value.fKind = lkUndefined;
	value.fMode = 0;
	// Reading a variable found runs nothing: the cell holding the pointer holds it meanwhile.
	if (const VQzVariable* variable = PointedVariable(*pointer, name, table)) {
		if (position >= 0) {
			if (!ReadElementAt(variable->GetCell(), position, value)) {
				ClearLanguageValue(value);
				return false;
			}
		} else if (const LanguageValue& cell = variable->GetCell(); IsValueInCellKind(cell.fKind)) [[likely]] {
			// A value whole in its cell: its bytes are the copy ReadWholeVariable makes.
			std::memcpy(&value, &cell, kPlainBytes);
			value.fMode = 0;
		} else {
			LanguageValue shallow;
			VQzVariables::ReadFound(*variable, shallow);
			if (!ReadWholeVariable(shallow, value)) {
				ClearLanguageValue(value);
				return false;
			}
		}
	} else {
		// The general road reads through the frame.
		VRefPtr<VQzPointer> hold(pointer);
		Materialize();
		if (position >= 0 || IsPointerFrameEnded(fContext, *pointer) || !ReadIndexedVariable(fContext, pointer->GetScope(), name, -1, -1, value, fRun.fFrame, pointer->GetOwnerID())) {
			// An element of what is not found is the walk's to read (or to raise).
			ClearLanguageValue(value);
			return false;
		}
	}
	const uBYTE kind = value.fKind;
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText && kind != lkUndefined) {
		ClearLanguageValue(value);
		return false;
	}
	LanguageValue& target = fRegisters[inOperation.fTarget];
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	MoveCellHead(target, value); // each kind taken is whole in those bytes
	return true;
}

bool CompiledRun::MakePointerTo(const CompiledOperation& inOperation)
{
	// A pointer to a local names its run by the stack's serials: the chain is made first.
	Materialize();
	const uint16_t slot = inOperation.fOperand.fIndex;
	VQzPointer* pointer = nullptr;
	if (fContext == &fInterpreted) [[likely]] {
		// As the context's MakeVariablePointer makes it: a local's owned by the top entry, which
		// notes that its locals are pointed to.
		const uBYTE scope = fSlotScopes[slot];
		uint32_t serial = 0;
		if (scope == kPointerLocal) {
			if (AStackEntry* top = fInterpreted.GetExecutionStack()->Top()) {
				if (top->fState)
					top->fState->fLocalsPointed = true;
				serial = top->fSerial;
			}
		}
		CompiledRunScratch::MadePointer& made = fScratch->Kept().fMadePointers[slot % CompiledRunScratch::kMadePointers];
		if (made.fPointer && made.fSlot == slot && made.fSerial == serial && made.fContext == fContext) [[likely]] {
			pointer = made.fPointer.Get();
			pointer->Retain();
		} else {
			pointer = MakePointerFromDescription(scope, fMethod.GetSlotName(slot), -1, -1, fContext);
			if (!pointer)
				return false;
			made.fPointer = VRefPtr<VQzPointer>(pointer);
			made.fContext = fContext;
			made.fSerial = serial;
			made.fSlot = slot;
		}
	} else {
		pointer = MakePointerFromDescription(fSlotScopes[slot], fMethod.GetSlotName(slot), -1, -1, fContext);
		if (!pointer)
			return false;
	}
	LanguageValue& target = fRegisters[inOperation.fTarget];
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	MakePointerValue(pointer, target);
	return true;
}

} // namespace compiled
