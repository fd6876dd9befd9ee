#pragma once

// The parameters of the query commands: operators given as operator tokens or as texts,
// and formulas whose variables and method parameters are frozen into value cells before the
// query runs (an engine query or an expression evaluated per record must not see them
// change, nor read them in another process).

#include "language/registry/CommandCallBlock.h"

#include <cstdint>

class VLanguageParameterList;

// Parameter N as a query-line operator (QueryOperator): an operator token passed as a
// reference by its code, anything else read as text ("#", ">=", "<=", ">", "<", "%"); what
// is neither gives equal. Answers the number of the parameter after it.
int32_t ReadQueryOperatorParam(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t* outOperator);
// True when parameter N is an operator token passed as a reference; *outCode its operator code.
bool GetParamOperatorToken(const CommandCallBlock& ioBlock, int32_t inNumber, uint8_t* outCode);
// True when parameter N is a reference cell of that kind (kFieldReference,
// kOperatorReference, kMethodParameterReference ...).
bool IsParamReferenceOfKind(const CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inKind);

// Copies the formula into *outFormula (the caller disposes it) with every variable and
// every method parameter replaced by a parameter reference $1, $2 ... in order of
// appearance, each to a cell of outCells holding the value read now; cell 0 stays empty and
// *outCount is the number of cells after it. An indirect parameter ${expression} takes the
// number its expression gives now. A parameter number outside the calling method's
// parameters (-1), a variable that cannot be read (its error), memory running out (-3), an
// indirect number that is no number (-2) and a formula without tokens (-5) are raised on
// the block's frame, an expression that fails raises its own error; each answers false,
// with nothing made.
[[nodiscard]] bool FreezeFormulaValues(CommandCallBlock& ioBlock, MemHandle inFormula, MemHandle* outFormula, VLanguageParameterList& outCells, int32_t* outCount);

// Cells 1 to inCount of outCells (cell 0 empty) receive copies of the values of parameters
// inFirst to inFirst + inCount - 1; the first that cannot be read raises its error, empties
// the list and answers false.
[[nodiscard]] bool CopyCommandParamsToCells(CommandCallBlock& ioBlock, int32_t inFirst, int32_t inCount, VLanguageParameterList& outCells);

// True when parameter N's value is a pointer: an older pointer record (kind 23) or a
// pointer object (kind 40).
bool IsParamPointerOrObject(CommandCallBlock& ioBlock, int32_t inNumber);
// True when any of cells 1 to inCount holds a pointer that designates something: a pointer
// record naming a field or a variable, or a pointer object. A formula given such a
// parameter reaches records or variables through it when it runs.
bool ParamsReferToRecords(int32_t inCount, LanguageValue** inCells);
