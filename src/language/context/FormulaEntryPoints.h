#pragma once

// What editors, dialogs, list boxes and commands call to turn a formula text into tokens,
// check it, show it again as text, evaluate it quietly and keep it in streams.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <functional>

namespace ulmo {
class VStream;
}
class ACommandEnabler;
struct TokenRecord;
class calcblock;
class VDBLanguageContext;
class VDBQzTableProxy;
class VQzDatabase;
struct LanguageValue;

// Parser options of ParseFormulaText.
constexpr uint8_t kFormulaVirtualStructure = 1; // table and field names as users see them
// Command names and literals in their English, portable forms, whatever language the program
// runs in (TokensToText's kRenderInternational reads them back).
constexpr uint8_t kFormulaInternational = 2;

// The tokens of a formula text (a new handle the caller disposes), or null when it does not
// parse. inRestricted: a method name calls only the methods that allow it. With a filter,
// a formula that names anything the filter refuses gives null too.
MemHandle ParseFormulaText(VDBQzTableProxy* inTable, const ulmo::VString& inText, VQzDatabase* inDatabase, bool inRestricted, uint8_t inOption, const ACommandEnabler* inFilter = nullptr);

// The kind of the formula's one token: the text parsed as a formula, the kind of its token when
// it holds exactly one, else TokenEnd (8). For a process or interprocess variable (9, 35) its
// name, a Pascal string of UTF-8, is copied into outName, cut to inCapacity - 1 bytes; outName
// is emptied first.
uint8_t GetSingleTokenOfText(VQzDatabase* inDatabase, const ulmo::VString& inText, uint8_t* outName, int32_t inCapacity);

// Hands every token to inVisit, in order, until it answers false; false too when the buffer
// is malformed (a token the readers cannot read), true when the end was reached.
bool VisitFormulaTokens(MemHandle inTokens, const std::function<bool(const TokenRecord& inToken)>& inVisit);

// The tokens as text (renderer flags of CTokens2Text.h, and kRenderInternational); without a
// database context the text is emptied.
void TokensToText(MemHandle inTokens, VDBLanguageContext* inContext, uint8_t inOptions, ulmo::VString& outText);
// An option of TokensToText beside the renderer's flags: the names and literals of
// kFormulaInternational.
constexpr uint8_t kRenderInternational = 0x80;

// True when the formula passes; otherwise false with the message (list 872) set.
bool CheckFormulaTokens(MemHandle inTokens, bool inRefuseAssignments, ulmo::VString& outMessage);
// The index in list 872 of the first rule the formula breaks; 0 when it passes.
int32_t GetFormulaCheckMessageIndex(MemHandle inTokens, bool inRefuseAssignments);
// True when evaluating the formula changes nothing: only allowed commands, no assignment,
// keyword or method call.
bool IsSideEffectFreeFormula(MemHandle inTokens);
// Whether the command is one such a formula may call (its row says it changes nothing).
bool IsSideEffectFreeCommand(int32_t inCommand);
// Whether a call of the command is in the tokens; outNoCommand tells that no command call
// was met at all.
bool FindCommandInTokens(MemHandle inTokens, int32_t inCommand, bool* outNoCommand);

// Evaluations that never show an error: the out cell is first made undefined; the answer is
// the evaluation's error code. In a frame: through the context's frame evaluator (0 without).
int16_t ExecuteFormulaQuietly(calcblock* inFrame, MemHandle inTokens, LanguageValue& outResult);
int16_t ExecuteFormulaInContextQuietly(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, void* inObject, MemHandle inTokens, LanguageValue& outResult);
int16_t EvaluateFormulaQuietly(VDBLanguageContext* inContext, calcblock* inFrame, VDBQzTableProxy* inTable, void* inHost, MemHandle inTokens, LanguageValue* outResult);

// Stream form: a 32-bit size (0 for no formula), then the buffer's bytes, swapped to the
// stream's byte order. Reading checks the size against the bytes left and the formula limit
// and the tokens as the token readers do.
ulmo::VError ReadTokensFromStream(ulmo::VStream& ioStream, MemHandle* outTokens);
ulmo::VError WriteTokensToStream(ulmo::VStream& ioStream, MemHandle inTokens);
