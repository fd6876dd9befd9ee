#pragma once

// Assembles a formula token by token in its stored form and makes the token buffer.
// A formula's tokens are limited to 32,767 bytes (readers keep 16-bit offsets): an append
// that would pass the limit is refused and remembered, and no buffer is made from it.

#include "values/tokens/TokenFormat.h"

#include <cstdlib>

struct LanguageValue;

class VQzFormulaBuilder {
public:
	VQzFormulaBuilder() = default;
	~VQzFormulaBuilder() { std::free(fData); }
	VQzFormulaBuilder(const VQzFormulaBuilder&) = delete;
	VQzFormulaBuilder& operator=(const VQzFormulaBuilder&) = delete;

	bool AppendToken(const TokenRecord& inToken);
	bool AppendCommandToken(int16_t inCommand);
	bool AppendOperatorToken(uBYTE inCode);
	bool AppendParameterToken(int16_t inNumber);
	bool AppendSimpleToken(uBYTE inKind);
	bool AppendTextLiteral(const ulmo::VString& inText);
	bool AppendRealLiteral(double inValue);
	bool AppendValueLiteral(const LanguageValue& inValue);
	bool AppendTableToken(int16_t inTable, int16_t inField);
	bool AppendMemberToken(const ulmo::VString& inName);
	bool AppendCommentToken(const ulmo::VString& inText);
	// Scope 0 local, 1 process, 2 interprocess; an index of -1 is absent.
	bool AppendVariableReference(uBYTE inScope, const uBYTE* inPascalName, int32_t inFirstIndex, int32_t inSecondIndex);
	bool AppendFormula(MemHandle inBuffer);

	void Clear()
	{
		fLength = 0;
		fOverflow = false;
	}
	// Null when memory is short or when an append was refused for passing the size limit.
	MemHandle MakeFormulaHandle() const;

	int32_t GetLength() const { return fLength; }
	const uBYTE* GetData() const { return fData; }
	// True once an append was refused because the formula would pass 32,767 bytes.
	bool HasOverflowed() const { return fOverflow; }

private:
	bool Reserve(int32_t inExtra);
	bool AppendBytes(const void* inBytes, int32_t inCount);

	uBYTE* fData = nullptr;
	int32_t fLength = 0;
	int32_t fCapacity = 0;
	bool fOverflow = false;
};
