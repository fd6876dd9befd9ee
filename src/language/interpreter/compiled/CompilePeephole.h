#pragma once

// The peephole pass: a line's expressions rewritten where neighbouring operations say the same
// in fewer, before the line's roads, kinds, steps and shapes are decided from them.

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

} // namespace compiled::compiler
