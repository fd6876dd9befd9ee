#pragma once

// Expression evaluation over a token buffer: strictly left to right, no precedence (2 + 3 * 4
// gives 20). An accumulated value and one pending operator; each operand, once read with the
// accesses that follow it, is combined into the accumulated value by ApplyOperator.

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"

#include <cstdint>

using ulmo::uBYTE;

namespace ulmo {
class VString;
}
class calcblock;
class calculLink;
class VDBLanguageContext;
class VQzPointer;
struct LanguageValue;

// Below this much free stack an evaluation stops with the stack error (-9996).
constexpr int32_t kMinimumStackForEvaluation = 32768;

// Evaluates from the cursor's read offset into outResult (the accumulated value, made empty
// first). With inStopBeforeAssignment it stops in front of ":=" and "->", leaving the read
// offset before them. Answers the effective context's language error code; the cursor's
// stopped-at-separator and stopped-at-close flags tell whether it ended on ";" or ")".
int16_t EvaluateExpression(LanguageValue& outResult, calculLink& ioCursor, bool inStopBeforeAssignment, bool* outEndedOnOperand = nullptr);

// An element, second element or character index that is not given. Any other value, a
// negative one included, is an index (out of range when negative).
constexpr int32_t kNoElementIndex = -1;

// When the next token is of inKind, consumes it and evaluates the index that follows: true
// with the index in outIndex. A non-numeric index raises 7, -1 raises 53 (false then). When
// the next token is of another kind, outIndex is kNoElementIndex and nothing is read.
bool ReadIndexExpression(uBYTE inKind, int32_t& outIndex, calculLink& ioCursor);

// The value of a literal token. The context (may be null) tells the text mode of the
// database: Unicode texts (kind 33) in Unicode mode, else fixed texts (kind 24).
void LiteralTokenToValue(const uBYTE* inToken, LanguageValue& outCell, VDBLanguageContext* inContext);

// Element inIndex (inIndex, inIndex2 of a two-dimensional array; inIndex2 -1 otherwise) of an
// array, or byte inIndex (0-based) of a BLOB as a long integer. Out of range: error 53 against
// the frame (may be null) and an empty outCell; false then.
bool GetArrayElementValue(const LanguageValue& inArray, int32_t inIndex, int32_t inIndex2, LanguageValue& outCell, calcblock* inFrame);

// The pointer that "->" followed by a field reference or a variable at the cursor makes (one
// reference); null with error 56 for any other token, or for a field of the cursor's table
// when the cursor has none.
VQzPointer* MakePointerFromTokens(calculLink& ioCursor);

// A pointer to the variable a text names: "$" local, "<>" or U+25CA interprocess, else process;
// "{digits}" an element index. 0 and the pointer (null for an empty name), or 77 for a brace
// not closed, no pointer then.
[[nodiscard]] int16_t ParseVariableDesignator(VDBLanguageContext* inContext, const ulmo::VString& inText, VQzPointer** outPointer);

// Applies a pointer dereference ("->" after a pointer operand) when one follows; false with an
// error raised when it failed. Shared with the statement executor and the calls.
bool ApplyDereference(LanguageValue& ioOperand, calculLink& ioCursor);
// Applies "[[n]]" to a text operand or "{n}" to a BLOB operand when one follows.
bool ApplyCharacterIndex(LanguageValue& ioOperand, calculLink& ioCursor);
