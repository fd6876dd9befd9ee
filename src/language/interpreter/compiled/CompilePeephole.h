#pragma once

// The peephole pass: a line's expressions rewritten where neighbouring operations say the same
// in fewer (constant folding, before the line's roads, kinds, steps and shapes are decided from
// them), the updates of a variable by itself and the joins of texts marked to run in place, and
// the comparisons a branch reads fused with it.

struct CompiledExpression;
struct CompiledLine;
class CompiledMethod;

namespace compiled::compiler {

// Constant folding, through the general operator the walk combines by: a number constant
// loaded and combined at once with another by an arithmetic operator becomes the one constant
// they give ("60*60"), and a register loaded with a number constant only to be combined into
// another register takes the constant there ("$x+(60*60)" as "$x+3600"). An expression with
// calls or lent loads is left as it is.
void FoldConstants(CompiledMethod& ioMethod, CompiledExpression& ioExpression);

// FoldConstants on each expression of a line whose expressions give their values in register 0
// (an assignment, a condition, a For).
void FoldLineConstants(CompiledMethod& ioMethod, CompiledLine& ioLine);

// In place: an assignment "$x:=$x+y" of y neither a register nor $x appends to the variable's
// text where it is (CompiledLine::fAppendsToTarget; "$x:="text"" stores the constant in one step
// too), and "$x:=$x+n" (or -, *) updates a number in one step, by a number literal
// (fUpdatesNumber) or a parameter or another variable (kUpdateVariable). Also notes whether the
// value reads its target (CompiledExpression::fReadsTarget). For a kAssignVariable line whose
// slot is known.
void MarkInPlaceUpdates(const CompiledMethod& inMethod, CompiledLine& ioLine);

// The additions by + of a register that the next operation adds to by + again: the pieces of one
// join of texts, appended where the first one is (CompiledOperation::fJoinsNext).
void MarkJoins(CompiledExpression& ioExpression);

// Fused compare-and-branch, once the line's shapes are known: a condition of two operands (and a
// variable compared by = or # with a text constant) is answered in one step
// (CompiledLine::fTwoOperands, fComparesTextConstant), an If comparing a parameter with a
// constant becomes kIfParameter, one comparing a property kIfMemberCompared (kIfMembers for
// other conditions on properties alone).
void FuseLineComparison(const CompiledMethod& inMethod, CompiledLine& ioLine);

// A property read, maybe loaded into register 0, then compared with a number constant, a
// variable or a parameter ("$o.name<5", "$o.name>=$least"), on the reals' steps.
bool IsMemberCompared(const CompiledMethod& inMethod, const CompiledExpression& inExpression);

// A Case of's branches fused with their comparisons, by runs of branches that compare alike: a
// variable with a text constant (CompiledMethod::fTextBranches), an operand's real, or its
// remainder, with a number constant (fNumberBranches); each run is answered in one step.
void FuseCaseBranches(CompiledMethod& ioMethod);

// Fused appends, once the lines are linked and their call sites placed: an insert of one
// element at its array's count + 1 ("array_elements_insert($a;array_size($a)+1)") followed at
// once by the store of a lone variable or parameter at the new count ("$a{array_size($a)}:=$t")
// is dispatched as one append (CompiledLine::kAppendsElement, CompiledCommandLine::fAppend).
void FuseAppends(CompiledMethod& ioMethod);

} // namespace compiled::compiler
