#include "values/tokens/VQzFormulaBuilder.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

bool VQzFormulaBuilder::Reserve(int32_t inExtra)
{
	int64_t needed = int64_t(fLength) + inExtra;
	if (needed > kMaxTokensLength) {
		fOverflow = true;
		return false;
	}
	if (needed <= fCapacity)
		return true;
	int64_t grow = needed / 2;
	if (needed > 2 * 1024 * 1024 && grow > 1024 * 1024)
		grow = 1024 * 1024;
	int64_t capacity = (needed + grow + 1023) / 1024 * 1024;
	void* p = std::realloc(fData, size_t(capacity));
	if (!p) {
		capacity = needed;
		p = std::realloc(fData, size_t(capacity));
		if (!p)
			return false;
	}
	fData = static_cast<uBYTE*>(p);
	fCapacity = int32_t(capacity);
	return true;
}

bool VQzFormulaBuilder::AppendBytes(const void* inBytes, int32_t inCount)
{
	if (!Reserve(inCount))
		return false;
	std::memcpy(fData + fLength, inBytes, size_t(inCount));
	fLength += inCount;
	return true;
}

bool VQzFormulaBuilder::AppendToken(const TokenRecord& inToken)
{
	int32_t size = GetTokenSize(inToken);
	if (size == 0)
		return true;
	if (inToken.Kind() == TokenLiteral && inToken.LiteralType() == kLiteralReal) {
		uBYTE stored[14];
		std::memcpy(stored, inToken.fBytes, 4);
		ConvertDoubleToExtended80(inToken.Get<double>(4), stored + 4);
		return AppendBytes(stored, 14);
	}
	return AppendBytes(inToken.fBytes, size);
}

bool VQzFormulaBuilder::AppendCommandToken(int16_t inCommand)
{
	TokenRecord t(TokenCommand);
	t.Set<int16_t>(2, inCommand);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendOperatorToken(uBYTE inCode)
{
	TokenRecord t(TokenOperator);
	t.fBytes[2] = inCode;
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendParameterToken(int16_t inNumber)
{
	TokenRecord t(TokenParameter);
	t.Set<int16_t>(2, inNumber);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendSimpleToken(uBYTE inKind)
{
	if (inKind <= 3 || (inKind >= 8 && inKind <= 11) || inKind == 13 || inKind == 22 || inKind == 23
		|| inKind == 26 || inKind == 27 || inKind == 35 || inKind == 36 || (inKind >= 39 && inKind <= 42)
		|| inKind == 45 || inKind == 48 || inKind > kLastTokenKind)
		return false;
	uBYTE bytes[2] = { inKind, 0 };
	return AppendBytes(bytes, 2);
}

bool VQzFormulaBuilder::AppendTextLiteral(const ulmo::VString& inText)
{
	TokenRecord t(TokenLiteral);
	t.fBytes[2] = kLiteralText;
	ConvertToPascalUTF8(inText, t.fBytes + 4, 256);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendRealLiteral(double inValue)
{
	TokenRecord t(TokenLiteral);
	t.fBytes[2] = kLiteralReal;
	t.Set<double>(4, inValue);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendValueLiteral(const LanguageValue& inValue)
{
	uBYTE kind = inValue.fKind;
	if (IsTextKind(kind)) {
		ulmo::VString text;
		if (!LanguageValueToString(inValue, text))
			return false;
		return AppendTextLiteral(text);
	}
	TokenRecord t(TokenLiteral);
	if (kind == kLiteralTime) {
		t.fBytes[2] = kLiteralTime;
		t.Set<int32_t>(4, CellGet<int32_t>(&inValue, kValueOffset));
		return AppendToken(t);
	}
	if (kind == kLiteralDate) {
		t.fBytes[2] = kLiteralDate;
		std::memcpy(t.fBytes + 4, reinterpret_cast<const uBYTE*>(&inValue) + 2, 6);
		return AppendToken(t);
	}
	if (IsNumericKind(kind)) {
		double value = 0;
		if (!LanguageValueToReal(inValue, &value, false))
			return false;
		return AppendRealLiteral(value);
	}
	return false;
}

bool VQzFormulaBuilder::AppendTableToken(int16_t inTable, int16_t inField)
{
	TokenRecord t(TokenFieldRef);
	t.Set<int16_t>(2, inField);
	t.Set<int16_t>(4, inTable);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendMemberToken(const ulmo::VString& inName)
{
	TokenRecord t(TokenMember);
	ConvertToPascalUTF8(inName, t.fBytes + 2, 256);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendCommentToken(const ulmo::VString& inText)
{
	TokenRecord t(TokenComment);
	ConvertToPascalUTF8(inText, t.fBytes + 4, 256);
	return AppendToken(t);
}

bool VQzFormulaBuilder::AppendVariableReference(uBYTE inScope, const uBYTE* inPascalName, int32_t inFirstIndex, int32_t inSecondIndex)
{
	static const uBYTE kKinds[3] = { TokenLocalVariable, TokenProcessVariable, TokenInterprocessVariable };
	if (inScope > 2)
		return false;
	TokenRecord t(kKinds[inScope]);
	std::memcpy(t.fBytes + 2, inPascalName, size_t(inPascalName[0]) + 1);
	if (!AppendToken(t))
		return false;
	for (int32_t index : { inFirstIndex, inSecondIndex }) {
		if (index == -1)
			break;
		if (!AppendSimpleToken(TokenOpenBrace) || !AppendRealLiteral(double(index)) || !AppendSimpleToken(TokenCloseBrace))
			return false;
	}
	return true;
}

bool VQzFormulaBuilder::AppendFormula(MemHandle inBuffer)
{
	int32_t length = GetCheckedTokensLength(inBuffer);
	if (length > 0)
		AppendBytes(*inBuffer + kTokenHeaderSize, length);
	return true;
}

MemHandle VQzFormulaBuilder::MakeFormulaHandle() const
{
	if (fOverflow || fLength > kMaxTokensLength)
		return nullptr;
	int32_t size = kTokenHeaderSize + fLength;
	if (size < kMinFormulaHandleSize)
		size = kMinFormulaHandleSize;
	MemHandle h = NewMemHandle(size);
	if (!h)
		return nullptr;
	uBYTE* p = reinterpret_cast<uBYTE*>(*h);
	std::memset(p, 0, kMinFormulaHandleSize);
	WriteTokenHeader(p, int16_t(fLength));
	if (fLength)
		std::memcpy(p + kTokenHeaderSize, fData, size_t(fLength));
	return h;
}
