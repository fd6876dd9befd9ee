#pragma once

// The language's two-operand operators over value cells, shared by interpreted and
// compiled code. Operator codes are those of tokens (OperatorCode in TokenFormat.h).

#include "platform/base/VTypes.h"

#include <cstdint>

struct LanguageValue;
class VDBLanguageContext;

// Error numbers ApplyOperator answers.
constexpr int16_t kErrorBooleanOperator = 11;	// not "=", "#", "&", "|" on two booleans
constexpr int16_t kErrorNumberOperator = 12;	// not defined for two numbers or two times
constexpr int16_t kErrorTextOperator = 13;	// not defined for two texts
constexpr int16_t kErrorDateOperator = 14;	// not defined for two dates
constexpr int16_t kErrorOperandKinds = 15;	// kinds that do not go together
constexpr int16_t kErrorPictureOperator = 70;	// not "+", "/", "&", "|" on two pictures
constexpr int16_t kErrorOperandCopy = -108;	// copying the first operand ran out of memory

// Combines inLeft and ioRight under inOperator into outResult (set undefined first) and
// answers 0 or an error number. ioRight may be changed (negation, conversions); inLeft is
// not. With inUnaryMinus the right operand is negated first. An undefined left operand
// under "*" makes outResult a copy of the right one (how an evaluation takes its first
// operand). inContext gives the Unicode mode, the real comparison precision and the
// international settings; null means Mac text mode, the default precision and the
// default international settings.
int16_t ApplyOperator(const LanguageValue& inLeft, LanguageValue& ioRight, ulmo::uBYTE inOperator, LanguageValue& outResult, bool inUnaryMinus, VDBLanguageContext* inContext);

// The precision of real comparisons for a context: its root's when it has one, else the
// default below.
double GetOperatorComparisonPrecision(VDBLanguageContext* inContext);
// The precision used without a root (1e-6 until set).
double GetDefaultComparisonPrecision();
void SetDefaultComparisonPrecision(double inPrecision);
