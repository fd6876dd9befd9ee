#pragma once

// The language's two-operand operators over value cells, shared by interpreted and
// compiled code. Operator codes are those of tokens (OperatorCode in TokenFormat.h).

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"

#include <cstdint>

struct LanguageValue;
class VDBLanguageContext;

// Combines inLeft and ioRight under inOperator into outResult (set undefined first) and
// answers 0 or an error number. ioRight may be changed (negation, conversions); inLeft is
// not. With inUnaryMinus the right operand is negated first. An undefined left operand
// under "*" makes outResult a copy of the right one (how an evaluation takes its first
// operand). inContext gives the Unicode mode, the real comparison precision and the
// international settings; null means Mac text mode, the default precision and the
// default international settings.
// Nothing traps: integer quotients and remainders by 0 give 0, the smallest value divided
// by -1 gives itself (remainder 0), shift counts and bit numbers outside 0 to 31 select
// nothing, and reals taken to long integers saturate at the long range (NaN gives 0).
[[nodiscard]] int16_t ApplyOperator(const LanguageValue& inLeft, LanguageValue& ioRight, ulmo::uBYTE inOperator, LanguageValue& outResult, bool inUnaryMinus, VDBLanguageContext* inContext);

// "+" of two Unicode texts as an assignment's value accumulates it: ioText grows by inText in
// its own buffer when nothing else holds it, or, when only inTarget (the variable the value
// is for, whose text ioText began as) shares it, past the target's characters; else in a
// new buffer with room to grow, so that appending line by line stays linear. False, nothing
// changed, when the operands or the context's text mode are not those (ApplyOperator then
// combines them); inTarget may be null.
[[nodiscard]] bool AppendTextInPlace(LanguageValue& ioText, const LanguageValue& inText, const LanguageValue* inTarget, VDBLanguageContext* inContext);

// The precision of real comparisons for a context: its root's when it has one, else the
// default below.
double GetOperatorComparisonPrecision(VDBLanguageContext* inContext);
// The precision used without a root (1e-6 until set).
double GetDefaultComparisonPrecision();
void SetDefaultComparisonPrecision(double inPrecision);
