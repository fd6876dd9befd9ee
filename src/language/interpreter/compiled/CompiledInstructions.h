#pragma once

// The instruction set of compiled expressions: one enum (Instruction) made from one table of
// rows, each with the kind of operand it reads and what it does. The compiler makes each
// operation as one of the general instructions (CompiledOperation::fCode: Clear, Load, Combine,
// Call, Element, Field, Member, Index, Dereference, Character, PointerTo) and then specialises
// it, by its operand's source and the kinds it expects, for each run that takes it: the cell
// evaluation (fStep, the cell rows), the reals run of an expression on reals alone (fRealStep,
// the real rows), the frames of a pure method (PureOperation::fStep, the pure rows).

#include <cstddef>
#include <cstdint>

enum class CompiledSource : uint8_t {
	kRegister,
	kVariable, // index: a variable slot of the method (local, process or interprocess)
	kConstant, // index: a constant of the method
	kParameter, // index: the parameter number
	kCallResult // index: the call's place among the calls of its line
};

struct CompiledOperand {
	CompiledSource fSource = CompiledSource::kRegister;
	uint16_t fIndex = 0;
};

// The operand a step reads: one source, a text constant, a variable or a parameter, a call
// (fOperand.fIndex: the method's call), any source, or none.
enum class StepOperand : uint8_t { kNone, kRegister, kVariable, kParameter, kCallResult, kConstant, kTextConstant, kVariableOrParameter, kCall, kAny };

// The cell rows: X(name, operand). A cell instruction is the operation's general instruction and
// operand source taken as one dense code, decided when its expression is compiled, so that the
// run does one dispatch an operation; the cell evaluation has a label for each row, and the
// general instructions are among them (their general road).
#define QZ_CELL_INSTRUCTIONS(X) \
	/* An operation made elsewhere: its specialisation decided when it is run. */ \
	X(Undecided, kAny) \
	/* A first operand (no sign, no operator before it) loaded by its source. */ \
	X(LoadRegister, kRegister) \
	X(LoadVariable, kVariable) \
	X(LoadParameter, kParameter) \
	X(LoadCallResult, kCallResult) \
	/* A constant that is no text, of a kind copied as its bytes. */ \
	X(LoadConstant, kConstant) \
	X(LoadTextConstant, kTextConstant) \
	/* A text constant loaded as a first operand that a text is added to by + next in its \
	   register: copied into a buffer of the register's own with room for what follows, which \
	   goes in in place (no reference to the constant's buffer taken and dropped again). */ \
	X(StartTextConstant, kTextConstant) \
	/* General: register fTarget takes the operand (the first operand of an expression), its sign \
	   applied; as a specialisation, any load no row above takes. */ \
	X(Load, kAny) \
	/* General: register fTarget combined with the operand by fOperator, as the token walk \
	   combines; specialised always, its cell label deciding it as Undecided does. */ \
	X(Combine, kAny) \
	/* A load the call or the line's store reads where it is (fLent). */ \
	X(Passed, kAny) \
	/* An operand combined into the register by its source (a constant that is no text). */ \
	X(CombineRegister, kRegister) \
	X(CombineVariable, kVariable) \
	X(CombineParameter, kParameter) \
	X(CombineCallResult, kCallResult) \
	X(CombineConstant, kConstant) \
	X(CombineTextConstant, kTextConstant) \
	/* A combination the compiler expects numbers on both sides of (an arithmetic operator, or \
	   + or a comparison with a number on one side), by the operand's source: two numbers are \
	   combined in place by the operators' kernels, any other kinds take the combination's road. */ \
	X(NumberRegister, kRegister) \
	X(NumberVariable, kVariable) \
	X(NumberParameter, kParameter) \
	X(NumberCallResult, kCallResult) \
	X(NumberConstant, kConstant) \
	/* A text constant added by + to the register, no join starting there (fJoinsNext): appended \
	   to a text there, the combination's road otherwise. */ \
	X(AppendTextConstant, kTextConstant) \
	/* An operand added the same way to a register the compiler expects a text in (a text \
	   constant loaded, or added, before), by the operand's source. */ \
	X(AppendRegister, kRegister) \
	X(AppendVariable, kVariable) \
	X(AppendParameter, kParameter) \
	X(AppendCallResult, kCallResult) \
	/* A comparison the compiler expects texts on both sides of (a text or a command's text on \
	   one side): two texts compared where they are, any other kinds take the combination's road. */ \
	X(CompareTexts, kAny) \
	/* General: a call of a method or command (fOperand.fIndex: the method's call) with the \
	   fOperator arguments in the registers from fTarget on. */ \
	X(Call, kCall) \
	/* A call of a command whose kernel takes its count of arguments (CompiledCall::fKernel): the \
	   kernel on the arguments where they are, kCall's road when it cannot give the result. */ \
	X(KernelCall, kCall) \
	/* A kKernelCall whose arguments its plan names (CompiledCall::fPlanKernelFirst: constants, \
	   lone variables and values in their registers): the plan's kernel road at once, kCall's \
	   road when it cannot give the result. */ \
	X(PlannedKernelCall, kCall) \
	/* A planned call of an array command on a lone array variable: run as a step on the bound \
	   array where it is, kCall's road when the step does not serve. */ \
	X(ArrayCall, kCall) \
	/* General: register fTarget becomes undefined. */ \
	X(Clear, kNone) \
	/* General: register fTarget, an index, becomes that element of the array variable fOperand. */ \
	X(Element, kVariable) \
	/* A kElement the next operation reads at once, as a plain first operand loaded into another \
	   register or as the text added to or compared with a text there: the element goes straight \
	   to that operation (CompiledRun::ReadElementForNext), the next operation with it. */ \
	X(ElementForNext, kVariable) \
	/* General: register fTarget becomes the value of a field of its table's current record, the \
	   method's field fOperand.fIndex (CompiledMethod::fFields). */ \
	X(Field, kAny) \
	/* General: register fTarget becomes the property fMember (CompiledMethod::fMemberNames) of \
	   the object the operand (a variable, or register fTarget for the next step of a path) holds. */ \
	X(Member, kAny) \
	/* General: register fTarget becomes the element or property "[index]" of the collection or \
	   object the operand holds, the index in register fMember. */ \
	X(Index, kAny) \
	/* General: register fTarget becomes the value of the variable the pointer in fOperand (a \
	   variable or a parameter) names. */ \
	X(Dereference, kAny) \
	/* General: register fTarget becomes the character "[[index]]" of the text in variable \
	   fOperand, the index in register fMember. */ \
	X(Character, kAny) \
	/* General: register fTarget becomes a pointer to the whole variable fOperand ("->$v", \
	   "->v", "-><>v"). */ \
	X(PointerTo, kAny) \
	/* A text constant loaded as an argument of a project method's call: a reference from the \
	   constant's reserve when there is one (CompiledRun::LendTextConstant), given back there \
	   once the call returns with the argument still the constant's text. */ \
	X(LendTextConstant, kTextConstant) \
	/* A parameter or local loaded as a first operand that nothing reads before the join of \
	   texts into its register (CompiledOperation::fJoinsNext, or a lone piece where the value \
	   does not read the line's target) begins: a text is viewed in its cell, its record copied \
	   without a reference (CompiledRun::fViewed), until the join copies it out; only loads, \
	   combinations of other registers and kernels' calls run meanwhile. */ \
	X(ViewForJoin, kVariableOrParameter) \
	/* The join that follows a kViewForJoin or a kViewResultForJoin (its operand by any \
	   source): a view copied out with the pieces, anything else the combination's road (a \
	   lone piece the append's). */ \
	X(JoinFromView, kAny) \
	/* A call's text result loaded as a first operand of the join of texts into its register, \
	   the join its first combination into the register (a lone piece too): viewed in its cell \
	   as kViewForJoin views a local, so that the join makes one text of the pieces and the \
	   result keeps its buffer; only loads, combinations of other registers and kernels' calls \
	   (each writing its own result) run meanwhile. */ \
	X(ViewResultForJoin, kCallResult)

// The real rows: X(name, operand). The reals run's (CompiledRun::RunReals), an fReals
// expression's operations on registers of reals; an operand that is no real (but a call's result
// combined in, a long taken as its real) gives the expression up to the cell rows. The loads and
// combinations by source keep CompiledSource's order, past their first row.
#define QZ_REAL_INSTRUCTIONS(X) \
	/* Register fTarget takes the operand's real, by its source. */ \
	X(RealLoadRegister, kRegister) \
	X(RealLoadVariable, kVariable) \
	X(RealLoadConstant, kConstant) \
	X(RealLoadParameter, kParameter) \
	X(RealLoadCallResult, kCallResult) \
	/* Combined with the register by fOperator (a remainder not by a constant, a comparison). */ \
	X(RealCombineRegister, kRegister) \
	X(RealCombineVariable, kVariable) \
	X(RealCombineConstant, kConstant) \
	X(RealCombineParameter, kParameter) \
	X(RealCombineCallResult, kCallResult) \
	/* A call whose result is a number, into the register. */ \
	X(RealCall, kCall) \
	/* A property of a variable's or parameter's object read into its register. */ \
	X(RealMember, kAny) \
	/* A remainder by a constant whose long is neither 0 nor -1: the register's long taken \
	   modulo the constant's, without the operator's switch nor the divisor's test. */ \
	X(RealModuloConstant, kConstant) \
	/* +, -, * and / by the operand's source: one dispatch an operation. */ \
	X(RealAddRegister, kRegister) \
	X(RealAddVariable, kVariable) \
	X(RealAddConstant, kConstant) \
	X(RealAddParameter, kParameter) \
	X(RealAddCallResult, kCallResult) \
	X(RealSubtractRegister, kRegister) \
	X(RealSubtractVariable, kVariable) \
	X(RealSubtractConstant, kConstant) \
	X(RealSubtractParameter, kParameter) \
	X(RealSubtractCallResult, kCallResult) \
	X(RealMultiplyRegister, kRegister) \
	X(RealMultiplyVariable, kVariable) \
	X(RealMultiplyConstant, kConstant) \
	X(RealMultiplyParameter, kParameter) \
	X(RealMultiplyCallResult, kCallResult) \
	X(RealDivideRegister, kRegister) \
	X(RealDivideVariable, kVariable) \
	X(RealDivideConstant, kConstant) \
	X(RealDivideParameter, kParameter) \
	X(RealDivideCallResult, kCallResult) \
	/* An element of a long, real or integer array at the register's index, into that register \
	   as a real: the operand of the combination that follows it, into a real (as the general \
	   operator takes a long there). */ \
	X(RealElement, kVariable) \
	/* A call of a command whose kernel takes its count of arguments (as KernelCall), its \
	   arguments the reals in their registers or cells read where they are (RealLent): the \
	   kernel's number result read by the combination that takes it, the cells' road otherwise. */ \
	X(RealKernelCall, kCall) \
	/* A load of an argument a kernel call reads where it is (fLent): nothing to do here. */ \
	X(RealLent, kAny)

// The pure rows: X(name, operand). A pure method's frames' (see CompiledMethod::fPure; parameters,
// registers and call results all reals), the operand read in place, and the usual pairs taken as
// one instruction; a parameter that is no real refuses the run, and the call takes the usual
// call's road, the callee no more tried pure (CompiledMethod::fPureRefused).
#define QZ_PURE_INSTRUCTIONS(X) \
	/* Register fTarget takes the operand: a parameter, the step's constant, another register or \
	   a call's result of the line. */ \
	X(PureLoadParameter, kParameter) \
	X(PureLoadConstant, kConstant) \
	X(PureLoadRegister, kRegister) \
	X(PureLoadResult, kCallResult) \
	/* Register fTarget combined with the operand by fOperator through the real kernel; a \
	   comparison, the expression's last step, gives the boolean. */ \
	X(PureCombineParameter, kParameter) \
	X(PureCombineConstant, kConstant) \
	X(PureCombineRegister, kRegister) \
	X(PureCombineResult, kCallResult) \
	/* A parameter combined with a constant, into the register. */ \
	X(PureParameterWithConstant, kParameter) \
	/* A call, its arguments in the registers from fTarget on. */ \
	X(PureCall, kCall) \
	/* A call of one argument: a parameter combined with a constant. */ \
	X(PureCallParameterWithConstant, kCall)

// Which run an instruction belongs to (the group of its row).
enum class InstructionRun : uint8_t { kCells, kReals, kPure };

enum class Instruction : uint8_t {
#define QZ_INSTRUCTION_NAME(inName, inOperand) k##inName,
	QZ_CELL_INSTRUCTIONS(QZ_INSTRUCTION_NAME)
	QZ_REAL_INSTRUCTIONS(QZ_INSTRUCTION_NAME)
	QZ_PURE_INSTRUCTIONS(QZ_INSTRUCTION_NAME)
#undef QZ_INSTRUCTION_NAME
};

// Each instruction's operand, by the table's rows.
constexpr StepOperand kStepOperands[] = {
#define QZ_INSTRUCTION_OPERAND(inName, inOperand) StepOperand::inOperand,
	QZ_CELL_INSTRUCTIONS(QZ_INSTRUCTION_OPERAND)
	QZ_REAL_INSTRUCTIONS(QZ_INSTRUCTION_OPERAND)
	QZ_PURE_INSTRUCTIONS(QZ_INSTRUCTION_OPERAND)
#undef QZ_INSTRUCTION_OPERAND
};

// Whether an instruction is one of the general ones the compiler makes an operation as.
constexpr bool IsGeneralInstruction(Instruction inInstruction)
{
	switch (inInstruction) {
		case Instruction::kClear:
		case Instruction::kLoad:
		case Instruction::kCombine:
		case Instruction::kCall:
		case Instruction::kElement:
		case Instruction::kField:
		case Instruction::kMember:
		case Instruction::kIndex:
		case Instruction::kDereference:
		case Instruction::kCharacter:
		case Instruction::kPointerTo: return true;
		default: return false;
	}
}

// Each instruction's run, by the group of its row.
constexpr InstructionRun kInstructionRuns[] = {
#define QZ_INSTRUCTION_RUN_CELLS(inName, inOperand) InstructionRun::kCells,
#define QZ_INSTRUCTION_RUN_REALS(inName, inOperand) InstructionRun::kReals,
#define QZ_INSTRUCTION_RUN_PURE(inName, inOperand) InstructionRun::kPure,
	QZ_CELL_INSTRUCTIONS(QZ_INSTRUCTION_RUN_CELLS)
	QZ_REAL_INSTRUCTIONS(QZ_INSTRUCTION_RUN_REALS)
	QZ_PURE_INSTRUCTIONS(QZ_INSTRUCTION_RUN_PURE)
#undef QZ_INSTRUCTION_RUN_CELLS
#undef QZ_INSTRUCTION_RUN_REALS
#undef QZ_INSTRUCTION_RUN_PURE
};

constexpr InstructionRun RunOf(Instruction inInstruction)
{
	return kInstructionRuns[size_t(inInstruction)];
}

// The real row of a load or combination by its source (CompiledSource's order), and of +, -, *
// or / (0 to 3) by its source.
constexpr Instruction RealLoadOrCombine(bool inCombine, CompiledSource inSource)
{
	return Instruction(uint8_t(inCombine ? Instruction::kRealCombineRegister : Instruction::kRealLoadRegister) + uint8_t(inSource));
}

constexpr Instruction RealArithmetic(unsigned inArithmetic, CompiledSource inSource)
{
	return Instruction(uint8_t(Instruction::kRealAddRegister) + 5 * inArithmetic + uint8_t(inSource));
}

static_assert(RealLoadOrCombine(true, CompiledSource::kCallResult) == Instruction::kRealCombineCallResult && RealLoadOrCombine(false, CompiledSource::kCallResult) == Instruction::kRealLoadCallResult &&
				  RealArithmetic(3, CompiledSource::kCallResult) == Instruction::kRealDivideCallResult && RealArithmetic(1, CompiledSource::kRegister) == Instruction::kRealSubtractRegister,
	"a real load, combination or arithmetic is its source past its first row");
static_assert(sizeof(kStepOperands) == sizeof(kInstructionRuns), "one operand and one run a row");

// Whether an instruction reads an operand of that source (a text constant is a constant, a
// call's operand its result).
constexpr bool StepTakesSource(Instruction inStep, CompiledSource inSource)
{
	switch (kStepOperands[size_t(inStep)]) {
		case StepOperand::kNone:
		case StepOperand::kAny: return true;
		case StepOperand::kRegister: return inSource == CompiledSource::kRegister;
		case StepOperand::kVariable: return inSource == CompiledSource::kVariable;
		case StepOperand::kParameter: return inSource == CompiledSource::kParameter;
		case StepOperand::kCallResult:
		case StepOperand::kCall: return inSource == CompiledSource::kCallResult;
		case StepOperand::kConstant:
		case StepOperand::kTextConstant: return inSource == CompiledSource::kConstant;
		case StepOperand::kVariableOrParameter: return inSource == CompiledSource::kVariable || inSource == CompiledSource::kParameter;
	}
	return false;
}
