#pragma once

// The instruction set of compiled expressions: the operations the compiler makes (CompiledOpCode),
// their operands, and the steps the cell evaluation runs them by (CompiledStep), one row a step
// with the kind of operand it reads and what it does.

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

enum class CompiledOpCode : uint8_t {
	kClear, // register fTarget becomes undefined
	kLoad, // register fTarget takes the operand (the first operand of an expression)
	kCombine, // register fTarget combined with the operand, as the token walk combines
	// Calls a method (fOperand.fIndex: the method's call) with the fOperator arguments in the
	// registers from fTarget on.
	kCall,
	// Register fTarget, an index, becomes that element of the array variable fOperand.
	kElement,
	// Register fTarget becomes the value of a field of its table's current record: the
	// method's field fOperand.fIndex (CompiledMethod::fFields).
	kField,
	// The reads of parts of a value, last: the cell path takes them from kMember on.
	// Register fTarget becomes the property fMember (CompiledMethod::fMemberNames) of the object
	// the operand (a variable, or register fTarget for the next step of a path) holds.
	kMember,
	// Register fTarget becomes the element or property "[index]" of the collection or object the
	// operand holds, the index in register fMember.
	kIndex,
	// Register fTarget becomes the value of the variable the pointer in fOperand (a variable or a
	// parameter) names.
	kDereference,
	// Register fTarget becomes the character "[[index]]" of the text in variable fOperand, the
	// index in register fMember.
	kCharacter,
	// Register fTarget becomes a pointer to the whole variable fOperand ("->$v", "->v", "-><>v").
	kPointerTo
};

// The operand a step reads: one source, a text constant, a variable or a parameter, a call
// (fOperand.fIndex: the method's call), any source, or none.
enum class StepOperand : uint8_t { kNone, kRegister, kVariable, kParameter, kCallResult, kConstant, kTextConstant, kVariableOrParameter, kCall, kAny };

// The steps of the cell evaluation, one row a step: X(name, operand). A step is the operation's
// code and operand source taken as one dense code, decided when its expression is compiled,
// so that the run does one dispatch an operation; the evaluation has a label for each row.
#define QZ_COMPILED_STEPS(X) \
	/* An operation made elsewhere: its step decided when it is run. */ \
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
	/* Any other load: the general road. */ \
	X(Load, kAny) \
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
	/* A call of a method or command, its arguments in the registers from fTarget on. */ \
	X(Call, kCall) \
	/* A call of a command whose kernel takes its count of arguments (CompiledCall::fKernel): the \
	   kernel on the arguments where they are, kCall's road when it cannot give the result. */ \
	X(KernelCall, kCall) \
	/* A planned call of an array command on a lone array variable: run as a step on the bound \
	   array where it is, kCall's road when the step does not serve. */ \
	X(ArrayCall, kCall) \
	/* The register becomes undefined. */ \
	X(Clear, kNone) \
	/* The element of the array variable at the register's index. */ \
	X(Element, kVariable) \
	/* A kElement the next operation reads at once, as a plain first operand loaded into another \
	   register or as the text added to or compared with a text there: the element goes straight \
	   to that operation (CompiledRun::ReadElementForNext), the next operation with it. */ \
	X(ElementForNext, kVariable) \
	/* A field of its table's current record, a property, an element or property by an index, \
	   the variable a pointer names, a character of a text, a pointer to a variable. */ \
	X(Field, kAny) \
	X(Member, kAny) \
	X(Index, kAny) \
	X(Dereference, kAny) \
	X(Character, kAny) \
	X(PointerTo, kAny) \
	/* A text constant loaded as an argument of a project method's call: a reference from the \
	   constant's reserve when there is one (CompiledRun::LendTextConstant), given back there \
	   once the call returns with the argument still the constant's text. */ \
	X(LendTextConstant, kTextConstant) \
	/* A parameter or local loaded as a first operand that nothing reads before the join of \
	   texts into its register (CompiledOperation::fJoinsNext) begins: a text is viewed in its \
	   cell, its record copied without a reference (CompiledRun::fViewed), until the join copies \
	   it out; only loads, combinations of other registers and kernels' calls run meanwhile. */ \
	X(ViewForJoin, kVariableOrParameter) \
	/* The join that follows a kViewForJoin (its operand by any source): a view copied out with \
	   the pieces, anything else the combination's road. */ \
	X(JoinFromView, kAny)

enum class CompiledStep : uint8_t {
#define QZ_STEP_NAME(inName, inOperand) k##inName,
	QZ_COMPILED_STEPS(QZ_STEP_NAME)
#undef QZ_STEP_NAME
};

// Each step's operand, by the table's rows.
constexpr StepOperand kStepOperands[] = {
#define QZ_STEP_OPERAND(inName, inOperand) StepOperand::inOperand,
	QZ_COMPILED_STEPS(QZ_STEP_OPERAND)
#undef QZ_STEP_OPERAND
};

// Whether a step reads an operand of that source (a text constant is a constant, a call's
// operand its result).
constexpr bool StepTakesSource(CompiledStep inStep, CompiledSource inSource)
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
