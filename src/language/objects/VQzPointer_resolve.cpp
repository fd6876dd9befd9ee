// Pointers seen through the language contexts and the structure: names, texts, equality,
// the variables they designate, and pointers made from text.

#include "language/objects/VQzPointer.h"

#include "database/access/StructureAccess.h"
#include "language/context/VDBLanguageContext.h"
#include "language/parser/CParser.h"
#include "language/values/LanguageArray.h"
#include "language/values/LanguageConversions.h"
#include "language/values/LanguageValue.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

// Variable write option: a value of another kind is converted to the variable's kind.
constexpr int32_t kWriteConverting = 4;

void PascalUTF8ToString(const uint8_t* inPascal, VString& outText)
{
	outText.FromUTF8(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

VCollator* CollatorOf(VDBLanguageContext* inContext)
{
	VDBLanguageContext* effective = GetEffectiveLanguageContext(inContext);
	VCollator* collator = effective ? effective->GetCollator() : nullptr;
	return collator ? collator : VIntlMgr::GetDefaultMgr()->GetCollator();
}

// The context that holds a pointer's variable, taken to its host when it has one.
VDBLanguageContext* HoldingContext(VDBLanguageContext* inContext, const VQzPointer& inPointer)
{
	VDBLanguageContext* holder = inContext ? inContext->GetContextForCode(inPointer.GetKind(), inPointer.GetPascalName(), inPointer.GetOwnerID()) : nullptr;
	return holder && holder->GetHost() ? holder->GetHost() : holder;
}

} // namespace

bool VQzPointer::Resolve(VDBLanguageContext* inContext, uint8_t* outKind, VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) const
{
	bool resolved = false;
	if (fIsVariable) {
		if (inContext) {
			uint8_t name[256] = {};
			resolved = inContext->GetVariableName(fName, name, sizeof(name)) && name[0] != 0;
			if (resolved)
				PascalUTF8ToString(name, outName);
		} else if (!IsNameCoded()) {
			PascalUTF8ToString(fName, outName);
			resolved = true;
		}
	}
	if (!resolved)
		outName.Clear();
	if (outKind)
		*outKind = resolved ? fKind : kPointerProcess;
	if (outIndex1)
		*outIndex1 = resolved ? fIndex1 : -1;
	if (outIndex2)
		*outIndex2 = resolved ? fIndex2 : -1;
	if (outOwnerID)
		*outOwnerID = resolved ? fOwnerID : 0;
	return resolved;
}

void VQzPointer::GetText(VDBLanguageContext* inContext, VString& outText, bool inWithPrefix) const
{
	outText = inWithPrefix ? "->" : "";
	if (fIsVariable) {
		uint8_t kind = 0;
		VString name;
		int32_t index1 = -1, index2 = -1;
		if (!Resolve(inContext, &kind, name, &index1, &index2, nullptr)) {
			outText = "n/a";
			return;
		}
		if (kind == kPointerInterprocess)
			outText += "<>";
		else if (kind == kPointerLocal)
			outText += "$";
		outText += name;
		for (int32_t index : { index1, index2 }) {
			if (index == -1)
				continue;
			outText += "{";
			outText.AppendLong(index);
			outText += "}";
		}
		return;
	}
	if (fTable == 0) {
		outText += "[]";
		return;
	}
	VDBQzTableProxy* proxy = GetTableProxy(fTable);
	VString name;
	GetTableName(proxy, name);
	outText += "[";
	outText += name;
	outText += "]";
	if (fField == 0)
		return;
	GetFieldName(proxy, fField, name);
	outText += name;
	if (fPathCount <= 0 || !IsSubtableField(proxy, fField))
		return;
	VDBQzTableProxy* subtable = GetSubtableProxy(proxy, fField);
	for (int16_t i = 0; i < fPathCount && subtable; ++i) {
		GetFieldName(subtable, fPath[i], name);
		outText += "'";
		outText += name;
		if (!IsSubtableField(subtable, fPath[i]))
			break;
		subtable = GetSubtableProxy(subtable, fPath[i]);
	}
}

void GetPointerText(const VQzPointer* inPointer, VDBLanguageContext* inContext, VString& outText)
{
	if (!inPointer)
		outText = "Nil";
	else
		inPointer->GetText(inContext, outText, true);
}

bool ArePointersEqual(VDBLanguageContext* inContext, const VQzPointer* inA, const VQzPointer* inB)
{
	if (!inA || !inB)
		return inA == inB;
	if (inA->IsVariable() != inB->IsVariable())
		return false;
	if (inA->IsField()) {
		if (inA->GetTable() != inB->GetTable() || inA->GetField() != inB->GetField() || inA->GetPathCount() != inB->GetPathCount())
			return false;
		for (int16_t i = 0; i < inA->GetPathCount(); ++i) {
			if (inA->GetPathStep(i) != inB->GetPathStep(i))
				return false;
		}
		return true;
	}
	if (inA->GetIndex1() != inB->GetIndex1() || inA->GetIndex2() != inB->GetIndex2())
		return false;
	LanguageValue* cellA = GetPointerVariableCell(inContext, inA);
	LanguageValue* cellB = GetPointerVariableCell(inContext, inB);
	if (cellA || cellB)
		return cellA == cellB;
	// Neither variable exists yet: same holder, same kind and the same name for the process.
	if (inA->IsNameCoded() || inB->IsNameCoded())
		return false;
	if (HoldingContext(inContext, *inA) != HoldingContext(inContext, *inB) || inA->GetKind() != inB->GetKind())
		return false;
	VString nameA, nameB;
	PascalUTF8ToString(inA->GetPascalName(), nameA);
	PascalUTF8ToString(inB->GetPascalName(), nameB);
	return CollatorOf(inContext)->EqualString(nameA.View(), nameB.View(), false);
}

LanguageValue* GetPointerVariableCell(VDBLanguageContext* inContext, const VQzPointer* inPointer)
{
	if (!inContext || !inPointer || !inPointer->IsVariable())
		return nullptr;
	return inContext->GetVariableCellFor(inPointer->GetKind(), inPointer->GetPascalName(), inPointer->GetOwnerID());
}

int16_t ReadThroughPointer(VDBLanguageContext* inContext, const VQzPointer* inPointer, LanguageValue& outValue, uint32_t inOptions)
{
	outValue.fKind = lkUndefined;
	if (!inPointer || !inPointer->IsVariable() || !inContext)
		return kErrorUndefinedValue;
	StLanguageValue whole;
	if (inContext->CopyVariableValue(inPointer->GetKind(), inPointer->GetPascalName(), inPointer->GetOwnerID(), *whole) != 0)
		return kErrorUndefinedValue;
	const int32_t index1 = inPointer->GetIndex1(), index2 = inPointer->GetIndex2();
	if (index1 == -1) {
		CopyLanguageValue(*whole, outValue);
		whole->fKind = lkUndefined;
	} else if (whole->fKind == lkBlob && index2 == -1) {
		if (GetBlobByte(*whole, index1, outValue) != kLvOK)
			return kErrorParenthesisExpected;
	} else if (IsArrayKind(whole->fKind) && (index2 == -1 || whole->fKind == lkTwoDimArray)) {
		int32_t result = GetLanguageArrayElement(*whole, index1, index2, outValue, nullptr, true);
		if (result != kLvOK) {
			outValue.fKind = lkUndefined;
			return result == kLvOutOfRange ? kErrorParenthesisExpected : kErrorIncompatibleArguments;
		}
	} else
		return kErrorIncompatibleArguments;
	// The caller's copy is converted; the variable keeps its 64-bit value.
	if ((inOptions & kPointerReadLong64AsLong) && outValue.fKind == lkInt64) {
		int32_t value = 0;
		LanguageValueToLong(outValue, &value, false);
		outValue.fKind = lkLongInteger;
		CellSet<int32_t>(&outValue, kValueOffset, value);
	}
	return 0;
}

int16_t WriteThroughPointer(VDBLanguageContext* inContext, const VQzPointer* inPointer, const LanguageValue& inValue)
{
	if (!inPointer || !inPointer->IsVariable() || !inContext)
		return kErrorUndefinedValue;
	const uint8_t kind = inPointer->GetKind();
	const uint8_t* name = inPointer->GetPascalName();
	const uint32_t owner = inPointer->GetOwnerID();
	if (inPointer->GetIndex1() == -1)
		return inContext->ExecuteTokens(kind, name, owner, inValue, kWriteConverting) == 0 ? 0 : kErrorUndefinedValue;
	// An element: the array is read, changed and written back whole.
	StLanguageValue whole;
	if (inContext->CopyVariableValue(kind, name, owner, *whole) != 0)
		return kErrorUndefinedValue;
	if (!IsArrayKind(whole->fKind) || (inPointer->GetIndex2() != -1 && whole->fKind != lkTwoDimArray))
		return kErrorIncompatibleArguments;
	StLanguageValue element;
	if (!AssignLanguageValue(inValue, *element))
		return kErrorMemoryFull;
	int32_t result = SetLanguageArrayElement(*whole, inPointer->GetIndex1(), inPointer->GetIndex2(), *element, kSetElementConvert);
	if (result != kLvOK)
		return result == kLvOutOfRange ? kErrorParenthesisExpected : kErrorIncompatibleArguments;
	return inContext->ExecuteTokens(kind, name, owner, *whole, kWriteConverting) == 0 ? 0 : kErrorUndefinedValue;
}

VQzPointer* MakePointerFromText(VDBLanguageContext* inContext, const VString& inText, int16_t* outError)
{
	int16_t scratch = 0;
	int16_t& error = outError ? *outError : scratch;
	CParser parser(true, nullptr, false);
	parser.Parse(0, inText);
	MemHandle formula = parser.GetErrorCode() == 0 ? parser.MakeFormulaHandle() : nullptr;
	if (!formula) {
		error = kErrorMemoryFull;
		return nullptr;
	}
	TokenRecord token;
	int16_t offset = 0;
	ReadNextToken(formula, token, offset);
	uint8_t kind = 0;
	switch (token.Kind()) {
		case TokenEnd:
			DisposeMemHandle(formula);
			error = 0;
			return nullptr;
		case TokenProcessVariable: kind = kPointerProcess; break;
		case TokenLocalVariable: kind = kPointerLocal; break;
		case TokenInterprocessVariable: kind = kPointerInterprocess; break;
		default:
			DisposeMemHandle(formula);
			error = kErrorMalformedReference;
			return nullptr;
	}
	uint8_t name[256];
	std::memcpy(name, token.PascalAt(2), size_t(token.PascalAt(2)[0]) + 1);
	// "{" number "}" once or twice after the name.
	int32_t indexes[2] = { -1, -1 };
	bool malformed = name[0] == 0;
	for (int32_t& index : indexes) {
		int16_t next = offset;
		TokenRecord open;
		if (malformed || ReadNextToken(formula, open, next) != 0 || open.Kind() != TokenOpenBrace)
			break;
		TokenRecord number, close;
		if (ReadNextToken(formula, number, next) != 0 || number.Kind() != TokenLiteral || ReadNextToken(formula, close, next) != 0 || close.Kind() != TokenCloseBrace) {
			malformed = true;
			break;
		}
		if (number.LiteralType() == kLiteralLong)
			index = number.Get<int32_t>(4);
		else if (number.LiteralType() == kLiteralReal && std::isfinite(number.Get<double>(4)) && std::fabs(number.Get<double>(4)) < 2147483647.0)
			index = int32_t(std::lround(number.Get<double>(4)));
		else {
			malformed = true;
			break;
		}
		offset = next;
	}
	DisposeMemHandle(formula);
	VQzPointer* pointer = malformed ? nullptr : MakePointerFromDescription(kind, name, indexes[0], indexes[1], inContext);
	error = pointer ? 0 : kErrorMalformedReference;
	return pointer;
}
