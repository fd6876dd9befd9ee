#pragma once

// Verification of the tokenized code of methods before repair or conversion: every token
// readable and of a known kind, every command, operator, literal type, table, field and
// parameter possible. Also lists the variables whose names hold ".", "[" or "]", which object
// notation would read differently.

#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <map>
#include <string>

class ICodeDatabase;
class ILanguageCatalog;
class VQzDatabase;
class VQzTokens;

constexpr int32_t kVerifySound = 0;
constexpr int32_t kVerifyUnreadable = 32700; // the code or one of its tokens could not be read
constexpr int32_t kVerifyUnknownCommand = 32701; // a command beyond the language catalogue
constexpr int32_t kVerifyUnknownKind = 32702; // a token kind above 50
constexpr int32_t kVerifyUnknownOperator = 32703; // an operator code of 25 or more
constexpr int32_t kVerifyUnknownLiteral = 32704; // a literal of a value type no literal has
constexpr int32_t kVerifyNoSuchField = 32705; // a table, field or subtable path that does not exist
constexpr int32_t kVerifyBadParameter = 32706; // a parameter number below -1
constexpr int32_t kVerifyNoCode = 32707; // no code, or a line of it missing

// Variable names as written in code ("$" before a local, "<>" before an interprocess
// variable), each with the first line that uses it.
using VerifyNameList = std::map<std::string, int32_t>;

// Adds the name with the line unless the list holds it already.
void AddUniqueName(VerifyNameList& ioNames, const std::string& inName, int32_t inLine);

// One line: 0 or the code of the first fault. Bare field references belong to inTable (0
// none). Null structure or catalogue: the host database's and the program's.
int32_t VerifyTokenLine(const ICodeDatabase* inStructure, int16_t inTable, MemHandle inLine, VerifyNameList& ioNames, int32_t inLineNumber,
	const ILanguageCatalog* inCatalog = nullptr);
// Every line is verified (so every dotted name is listed); the first non-zero code is the result.
int32_t VerifyTokens(const ICodeDatabase* inStructure, int16_t inTable, const VQzTokens* inTokens, VerifyNameList& ioNames,
	const ILanguageCatalog* inCatalog = nullptr);
// The method's code read through its database.
int32_t VerifyMethodTokens(VQzDatabase* inDatabase, const ICodeDatabase* inStructure, int16_t inTable, int32_t inMethodID, VerifyNameList& ioNames);

// The tokens of the first argument of the call at the offset (after its "(", up to the ";" or
// ")" at its depth) as a new formula the caller owns; null when there is none.
MemHandle CopyFirstArgumentTokens(MemHandle inBuffer, int16_t inOffset);
