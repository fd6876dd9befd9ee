// The compiled runner's pointers: making one to a variable, following one to read or store
// the variable or an element it names.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/objects/VariableReferenceCells.h"

#include <typeinfo>

namespace compiled {


namespace {

// Whether a context holding variables answers for them with the interpreted context's own
// tables (a wrapper in interpreted mode hands every variable operation to it).
bool HandsVariablesTo(VDBLanguageContext* inHolder, VDBLanguageContext_interpreted& inInterpreted)
{
	return inHolder && typeid(*inHolder) == typeid(VDBLanguageContext_modeinterp) && inHolder->GetInterpretedContext() == &inInterpreted;
}

size_t PointeeSlot(const VQzPointer& inPointer)
{
	static_assert(CompiledRunScratch::kKeptPointees == 4, "the place next to each is tried second; two bits");
	// The top bits of a multiplicative hash: every bit of the address counts, so pointers made
	// together (a few blocks apart, or at the same place in blocks of a power of two apart)
	// spread over the places rather than falling in one.
	return size_t((uint64_t(reinterpret_cast<uintptr_t>(&inPointer)) * 0x9E3779B97F4A7C15ull) >> 62);
}

// A variable's long or real (ioRecord) combined with another number (inBy, a long or a real
// cell) by +, - or * (inOperator), as the operators combine them, stored as a number over a
// number is: a long by a long stays a long (wrapping), anything else gives a real; the change
// counted. The operator is taken apart here so that each kernel's step is inlined on its own.
[[gnu::always_inline]] inline void UpdatePointedNumber(VariableRecord& ioRecord, const LanguageValue& inBy, uBYTE inOperator)
{
	LanguageValue& cell = ioRecord.fCell;
	++ioRecord.fCounter;
	if (cell.fKind == lkLongInteger && inBy.fKind == lkLongInteger) {
		int32_t result = CellGet<int32_t>(&cell, kValueOffset);
		operators::CombineLongs(result, CellGet<int32_t>(&inBy, kValueOffset), inOperator);
		CellSet<int32_t>(&cell, kValueOffset, result);
		cell.fMode = 0;
		return;
	}
	double result = cell.fKind == lkReal ? CellGet<double>(&cell, kValueOffset) : double(CellGet<int32_t>(&cell, kValueOffset));
	const double by = inBy.fKind == lkReal ? CellGet<double>(&inBy, kValueOffset) : double(CellGet<int32_t>(&inBy, kValueOffset));
	if (inOperator == OpPlus)
		operators::CombineReals(result, by, OpPlus);
	else if (inOperator == OpMinus)
		operators::CombineReals(result, by, OpMinus);
	else
		operators::CombineReals(result, by, OpMultiply);
	cell.fKind = lkReal;
	cell.fMode = 0;
	CellSet<double>(&cell, kValueOffset, result);
}

// PointedVariable's place for a pointer whose address gives inSlot, taken by another: where
// it is kept, else a free place (the one next to inSlot first), else inSlot's.
[[gnu::noinline]] CompiledRunScratch::KeptPointee* OtherPointeePlace(CompiledRunScratch::KeptPointee* ioPointees, const VQzPointer& inPointer, size_t inSlot)
{
	CompiledRunScratch::KeptPointee* free = ioPointees[inSlot ^ 1].fPointer ? nullptr : &ioPointees[inSlot ^ 1];
	for (size_t i = 0; i < CompiledRunScratch::kKeptPointees; ++i) {
		CompiledRunScratch::KeptPointee& each = ioPointees[i];
		if (each.fPointer.Get() == &inPointer)
			return &each;
		if (!free && !each.fPointer)
			free = &each;
	}
	return free ? free : &ioPointees[inSlot];
}

} // namespace

struct CompiledRun::PointerSteps {
	// The pointer an operand holds when it names a whole variable whose run (for a local) is
	// there, the chain made, or with inElementToo an element of a one-dimensional array; null
	// for any other.
	[[gnu::always_inline]] static VQzPointer* VariablePointer(CompiledRun& ioRun, const CompiledOperand& inOperand, bool inElementToo = false)
	{
		const LanguageValue* cell = nullptr;
		if (inOperand.fSource == CompiledSource::kParameter) {
			cell = ioRun.ParameterCell(inOperand.fIndex);
		} else if (const VQzVariable* variable = ioRun.Bind(inOperand.fIndex)) {
			cell = &variable->GetCell();
		}
		VQzPointer* pointer = cell && cell->fKind == lkPointer ? static_cast<VQzPointer*>(GetCellReference(*cell)) : nullptr;
		if (!pointer || !pointer->IsVariable() || (pointer->GetIndex1() >= 0 && (!inElementToo || pointer->GetIndex2() >= 0)))
			return nullptr;
		// An index below -1 (none) names no element: the walk raises it.
		if (pointer->GetIndex1() < kNoElementIndex || pointer->GetIndex2() < kNoElementIndex) [[unlikely]]
			return nullptr;
		// A local pointer with no owner names the top entry's locals: this run's, made first. One
		// with an owner names a run made when it was made (or one that ended), and the other
		// scopes name contexts: the chain is made only for the general roads.
		if (pointer->GetScope() == kPointerLocal && pointer->GetOwnerID() == 0)
			ioRun.Materialize();
		return pointer;
	}

	// The variable a pointer of VariablePointer designates, in this context's tables, found once
	// and kept (fPointees); null when it does not exist or is reached otherwise (a local whose
	// method ended, another process's variable): then outName is the name to look it up by.
	// outName is the kept place's: good until the next pointer is followed.
	[[gnu::always_inline]] static VQzVariable* PointedVariable(CompiledRun& ioRun, const VQzPointer& inPointer, const uBYTE*& outName, VQzVariables*& outTable)
	{
		// Looked for at the place its address gives, the one next to it, then the others; one not
		// kept takes a free place, else the first: pointers followed in turn (a callee's pointer
		// parameters) stay kept while they are no more than the places, whatever their addresses.
		CompiledRunScratch::KeptTargets* const targets = ioRun.fScratch->fKeptTargets.get();
		CompiledRunScratch::KeptPointee* const pointees = targets ? targets->fPointees : ioRun.fScratch->Kept().fPointees;
		const size_t slot = PointeeSlot(inPointer);
		CompiledRunScratch::KeptPointee* found = &pointees[slot];
		if (found->fPointer.Get() != &inPointer) [[unlikely]] {
			if (CompiledRunScratch::KeptPointee& next = pointees[slot ^ 1]; next.fPointer.Get() == &inPointer)
				found = &next;
			else if (found->fPointer)
				found = OtherPointeePlace(pointees, inPointer, slot);
		}
		CompiledRunScratch::KeptPointee& kept = *found;
		if (kept.fPointer.Get() != &inPointer) {
			kept.fPointer = VRefPtr<VQzPointer>(const_cast<VQzPointer*>(&inPointer));
			kept.fTable = nullptr;
			kept.fVariable = nullptr;
			kept.fHolderSerial = 0;
			// A pointer never changes: what KeptPointedVariable asks of it is read once.
			const bool ownedLocal = inPointer.IsVariable() && inPointer.GetIndex1() == kNoElementIndex && inPointer.GetScope() == kPointerLocal;
			kept.fLocalOwner = ownedLocal ? inPointer.GetOwnerID() : 0;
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
		const uint64_t serial = ioRun.fContext->GetSerial();
		if (kept.fHolderSerial != serial) [[unlikely]] {
			if (VDBLanguageContext* holder = ioRun.fContext->GetContextForCode(scope, kept.fName, owner); holder != &ioRun.fInterpreted && !HandsVariablesTo(holder, ioRun.fInterpreted))
				return nullptr;
			kept.fHolderSerial = serial;
		}
		// A local of the run on top (the caller of a callee not made) without the stack's search.
		const AStackEntry* const top = scope == kPointerLocal ? ioRun.fInterpreted.GetExecutionStack()->Top() : nullptr;
		VQzVariables* table = top && top->fSerial == owner ? top->fLocals : ioRun.fInterpreted.GetScopeVariables(scope, owner);
		if (!table)
			return nullptr;
		outTable = table;
		// The effective context direct calls read is the interpreted context's, for the whole run.
		const VDBLanguageContext* const effective = ioRun.fOuter->fEffective;
		const VCollator* collator = effective ? effective->PeekOwnCollator() : ioRun.fInterpreted.GetCollator();
		if (kept.fVariable && kept.fTable == table && kept.fGeneration == table->GetGeneration() && kept.fCollator == collator) [[likely]]
			return kept.fVariable;
		kept.fVariable = table->FindVariable(collator, kept.fName);
		kept.fTable = table;
		kept.fGeneration = table->GetGeneration();
		kept.fCollator = collator;
		return kept.fVariable;
	}

	// The variable a pointer operand names as PointedVariable kept it, for a local of the run on
	// top of the stack while all it was found under holds; null for the rest (StorePointed).
	[[gnu::always_inline]] static VQzVariable* KeptPointedVariable(CompiledRun& ioRun, const CompiledOperand& inOperand)
	{
		// PointedVariable's answer, read where it keeps it, under the same checks (a pointer given
		// as an argument to the caller's local, the caller on top while the callee is not made).
		const LanguageValue* cell = nullptr;
		if (inOperand.fSource == CompiledSource::kParameter) {
			cell = ioRun.ParameterCellInline(inOperand.fIndex);
		} else if (const VQzVariable* variable = ioRun.Bind(inOperand.fIndex)) {
			cell = &variable->GetCell();
		}
		if (!cell || cell->fKind != lkPointer)
			return nullptr;
		const VQzPointer* const pointer = static_cast<const VQzPointer*>(GetCellReference(*cell));
		CompiledRunScratch::KeptTargets* const targets = ioRun.fScratch->fKeptTargets.get();
		if (!pointer || !targets)
			return nullptr;
		const size_t slot = PointeeSlot(*pointer);
		const CompiledRunScratch::KeptPointee* kept = &targets->fPointees[slot];
		if (kept->fPointer.Get() != pointer) {
			kept = &targets->fPointees[slot ^ 1];
			if (kept->fPointer.Get() != pointer)
				return nullptr;
		}
		// Only a pointer to a whole local with an owner.
		const uint32_t owner = kept->fLocalOwner;
		if (owner == 0)
			return nullptr;
		const AStackEntry* const top = ioRun.fInterpreted.GetExecutionStack()->Top();
		const VDBLanguageContext* const effective = ioRun.fOuter->fEffective;
		if (kept->fHolderSerial != ioRun.fContext->GetSerial() || !top || top->fSerial != owner || !effective)
			return nullptr;
		VQzVariables* const table = top->fLocals;
		VQzVariable* const variable = kept->fVariable;
		if (!variable || kept->fTable != table || kept->fGeneration != table->GetGeneration() || kept->fCollator != effective->PeekOwnCollator())
			return nullptr;
		return variable;
	}

	// StorePointed's one step for "$p->:=$p->+x" on a number, the variable found; false, nothing
	// done, for the rest.
	[[gnu::always_inline]] static bool UpdatePointed(CompiledRun& ioRun, const CompiledLine& inLine, VQzVariable& ioVariable)
	{
		const uBYTE current = ioVariable.GetCell().fKind;
		if ((current != lkLongInteger && current != lkReal) || ioVariable.IsDeclared())
			return false;
		// The number the variable is combined with, read in its cell (a constant's is its value).
		const CompiledOperand& operand = inLine.fValue.fOperations[1].fOperand;
		const LanguageValue* by;
		if (operand.fSource == CompiledSource::kParameter) {
			by = ioRun.ParameterCellInline(operand.fIndex);
		} else if (operand.fSource == CompiledSource::kConstant) {
			by = &ioRun.fMethod.GetConstant(operand.fIndex).fValue;
		} else {
			const VQzVariable* const other = ioRun.Bind(operand.fIndex);
			by = other ? &other->GetCell() : nullptr;
		}
		if (!by || (by->fKind != lkReal && by->fKind != lkLongInteger)) [[unlikely]]
			return false;
		UpdatePointedNumber(ioVariable.GetRecord(), *by, inLine.fUpdateOperator);
		return true;
	}
};



int CompiledRun::UpdatePointedKept(const CompiledLine& inLine)
{
	// "$p->:=$p->+x" on a number by a number, the variable found: what the value and its store
	// give, in one step, before anything the other stores hold or release.
	VQzVariable* const variable = PointerSteps::KeptPointedVariable(*this, inLine.fPointer);
	if (!variable)
		return -1;
	return PointerSteps::UpdatePointed(*this, inLine, *variable) ? 1 : 0;
}

bool CompiledRun::StorePointed(const CompiledLine& inLine, bool inUpdateTried)
{
	VQzPointer* pointer = PointerSteps::VariablePointer(*this, inLine.fPointer);
	if (!pointer)
		return false;
	// The variable the kept road found, found again, declines the step again.
	if (inLine.fUpdatesPointed && !inUpdateTried) {
		const uBYTE* name = nullptr;
		VQzVariables* table = nullptr;
		if (VQzVariable* variable = PointerSteps::PointedVariable(*this, *pointer, name, table); variable && PointerSteps::UpdatePointed(*this, inLine, *variable))
			return true;
	}
	return StorePointedValue(inLine, *pointer);
}


bool CompiledRun::StorePointedValue(const CompiledLine& inLine, VQzPointer& ioPointer)
{
	VQzPointer* pointer = &ioPointer;
	const uBYTE* name = nullptr;
	VQzVariables* table = nullptr;
	VQzVariable* variable = PointerSteps::PointedVariable(*this, *pointer, name, table);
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
	bool evaluated;
	if (variable && !inLine.fValue.fHasCalls) {
		// "$p->:=$p->*$p->-1": the value's reads of the same pointer take the variable found here.
		struct LinePointee {
			CompiledRun& fRun;
			~LinePointee() { fRun.fLinePointer = nullptr; }
		} linePointee{ *this };
		fLinePointer = pointer;
		fLinePointee = variable;
		evaluated = Evaluate(inLine.fValue);
	} else {
		evaluated = Evaluate(inLine.fValue);
	}
	if (!evaluated)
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
		variable = PointerSteps::PointedVariable(*this, *pointer, name, table);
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
	VQzPointer* pointer = PointerSteps::VariablePointer(*this, inLine.fPointer);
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
	VQzPointer* pointer;
	if (!braced && fLinePointer) {
		// The pointer the line stores through, read in its value: a whole variable, found.
		const LanguageValue* cell = nullptr;
		if (inOperation.fOperand.fSource == CompiledSource::kParameter) {
			cell = ParameterCell(inOperation.fOperand.fIndex);
		} else if (const VQzVariable* variable = Bind(inOperation.fOperand.fIndex)) {
			cell = &variable->GetCell();
		}
		// A number or a boolean is copied whole from its cell; the rest is read below.
		const LanguageValue& found = fLinePointee->GetCell();
		if (cell && cell->fKind == lkPointer && GetCellReference(*cell) == fLinePointer && (found.fKind == lkReal || found.fKind == lkLongInteger || found.fKind == lkBoolean)) [[likely]] {
			LanguageValue& target = fRegisters[inOperation.fTarget];
			if (target.fKind != lkUndefined)
				ClearLanguageValue(target);
			std::memcpy(&target, &found, kPlainBytes);
			target.fMode = 0;
			return true;
		}
	}
	pointer = PointerSteps::VariablePointer(*this, inOperation.fOperand, !braced);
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
	if (const VQzVariable* variable = PointerSteps::PointedVariable(*this, *pointer, name, table)) {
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

bool CompiledRun::MakePointerToOtherwise(const CompiledOperation& inOperation)
{
	// A pointer to a local names its run by the stack's serials: the chain is made first.
	Materialize();
	const uint16_t slot = inOperation.fOperand.fIndex;
	// Cleared first: the road to a kept pointer then calls nothing.
	LanguageValue& target = fRegisters[inOperation.fTarget];
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	VQzPointer* pointer = nullptr;
	if (fContext == &fInterpreted && fScratch->fKeptTargets) [[likely]] {
		const uint32_t serial = MadePointerSerial( fSlotScopes[slot]);
		CompiledRunScratch::MadePointer& made = fScratch->fKeptTargets->fMadePointers[slot % CompiledRunScratch::kMadePointers];
		if (made.fSlot == slot && made.fSerial == serial && made.fContext == fContext && made.fPointer) [[likely]] {
			pointer = made.fPointer.Get();
			if (made.fReserve != 0)
				--made.fReserve;
			else
				pointer->Retain();
		}
	}
	if (!pointer) [[unlikely]] {
		pointer = MakePointerOtherwise(slot);
		if (!pointer)
			return false;
	}
	target.fKind = lkPointer;
	target.fMode = 0;
	SetCellReference(target, pointer);
	CellSet<uint8_t>(&target, kMadePointerOffset, uint8_t(slot % CompiledRunScratch::kMadePointers));
	return true;
}

VQzPointer* CompiledRun::MakePointerOtherwise(uint16_t inSlot)
{
	const uint16_t slot = inSlot;
	const uBYTE scope = fSlotScopes[slot];
	if (fContext != &fInterpreted)
		return MakePointerFromDescription(scope, fMethod.GetSlotName(slot), -1, -1, fContext);
	const uint32_t serial = MadePointerSerial( scope);
	CompiledRunScratch::MadePointer& made = fScratch->Kept().fMadePointers[slot % CompiledRunScratch::kMadePointers];
	if (made.fPointer && made.fSlot == slot && made.fSerial == serial && made.fContext == fContext) {
		if (made.fReserve != 0)
			--made.fReserve;
		else
			made.fPointer->Retain();
		return made.fPointer.Get();
	}
	VQzPointer* pointer = MakePointerFromDescription(scope, fMethod.GetSlotName(slot), -1, -1, fContext);
	if (!pointer)
		return nullptr;
	made.LetGoReserve();
	made.fPointer = VRefPtr<VQzPointer>(pointer);
	made.fContext = fContext;
	made.fSerial = serial;
	made.fSlot = slot;
	return pointer;
}

} // namespace compiled
