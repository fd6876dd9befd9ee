#pragma once

// What the code parser and the renderer ask of the language catalogue: command and keyword
// names both ways and the literal style. The command registry's catalogue (VLegacyLanguage)
// implements it.

#include "platform/base/VString.h"

using ulmo::uBYTE;
using ulmo::UniChar;

#include <cstdint>
#include <string>

class ILanguageCatalog {
public:
	virtual ~ILanguageCatalog() = default;

	// The highest command number.
	virtual int32_t GetCommandCount() const = 0;
	// 0 when no command has the name (compared without regard to case).
	virtual int32_t FindCommandNumber(const ulmo::VString& inName) const = 0;
	// Empty when out of range or unnamed.
	virtual void GetCommandName(int32_t inNumber, ulmo::VString& outName) const = 0;
	virtual bool IsCommandAvailable(int32_t inNumber) const = 0;
	virtual bool FindKeyword(const ulmo::VString& inName, uint8_t& outTokenKind) const = 0;
	// Empty for kinds that are no keyword.
	virtual void GetKeywordText(uint8_t inTokenKind, ulmo::VString& outText) const = 0;
	// "." as decimal separator and the ISO-like date and time literals.
	virtual bool UsesPortableLiterals() const = 0;
};

// The program's catalogue, used by parsers made without one. Not owned.
ILanguageCatalog* GetProgramLanguageCatalog();
void SetProgramLanguageCatalog(ILanguageCatalog* inCatalog);

// The folded form command names and keywords are looked up by (case does not count).
std::u16string FoldNameForLookup(const ulmo::VString& inName);

// Command numbers the parser and renderer know by number.
constexpr int32_t kCommandSqlText = 947;
constexpr int32_t kCommandSqlBegin = 948;
constexpr int32_t kCommandSqlEnd = 949;
