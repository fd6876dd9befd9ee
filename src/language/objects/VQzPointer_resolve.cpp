// Pointers seen through the language contexts and the structure: names, texts, equality,
// the variables they designate, and pointers made from text.

#include "language/objects/VQzPointerContexts.h"

#include "database/access/StructureAccess.h"
#include "language/context/VDBLanguageContext.h"
#include "language/parser/CParser.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "runtime/text/VariablePrefix.h"

#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

// Variable write option: a value of another kind is converted to the variable's kind.
constexpr int32_t kWriteConverting = 4;

// The first byte counts UTF-8 bytes, not characters: "é" is stored as 2, 0xC3, 0xA9. No
// terminating zero is needed.
void PascalUTF8ToString(const uint8_t* inPascal, VString& outText)
{
	outText.FromUTF8(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

// Falls back to the default manager's collator both when there is no effective context and when
// that context has none, so names can be compared without a running process.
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
	// Contexts that share a host give the same answer here, which lets DesignateSameVariable match
	// pointers that reach one holder by different contexts.
	return holder && holder->GetHost() ? holder->GetHost() : holder;
}

} // namespace

// --- What the values' pointers ask of the language

VLanguagePointerContexts& VLanguagePointerContexts::Get()
{
	static VLanguagePointerContexts contexts;
	return contexts;
}

// With a context, the context translates the stored name, and an empty answer counts as
// unresolved. Without one, the stored name is usable only if it isn't coded. A field pointer skips
// both branches and reaches AnswerPointerResolution with resolved still false.
bool VLanguagePointerContexts::Resolve(const VQzPointer& inPointer, VDBLanguageContext* inContext, uint8_t* outKind, VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID)
{
	bool resolved = false;
	if (inPointer.IsVariable()) {
		if (inContext) {
			uint8_t name[256] = {};
			resolved = inContext->GetVariableName(inPointer.GetPascalName(), name, sizeof(name)) && name[0] != 0;
			if (resolved)
				PascalUTF8ToString(name, outName);
		} else if (!inPointer.IsNameCoded()) {
			PascalUTF8ToString(inPointer.GetPascalName(), outName);
			resolved = true;
		}
	}
	return AnswerPointerResolution(inPointer, resolved, outKind, outName, outIndex1, outIndex2, outOwnerID);
}

// Field texts are built from left to right and end where the designation ends. With a table
// "Orders", a subtable field "Lines" and one path step "Qty", the result is "->[Orders]Lines'Qty".
// Field 0 stops after "[Orders]", and table 0 gives "[]" after the optional prefix.
void VLanguagePointerContexts::GetText(const VQzPointer& inPointer, VDBLanguageContext* inContext, VString& outText, bool inWithPrefix)
{
	if (inPointer.IsVariable()) {
		GetVariablePointerText(inPointer, inContext, outText, inWithPrefix);
		return;
	}
	outText = inWithPrefix ? "->" : "";
	if (inPointer.GetTable() == 0) {
		outText += "[]";
		return;
	}
	VDBQzTableProxy* proxy = GetTableProxy(inPointer.GetTable());
	VString name;
	GetTableName(proxy, name);
	outText += "[";
	outText += name;
	outText += "]";
	const int16_t field = inPointer.GetField();
	if (field == 0)
		return;
	GetFieldName(proxy, field, name);
	outText += name;
	if (inPointer.GetPathCount() <= 0 || !IsSubtableField(proxy, field))
		return;
	VDBQzTableProxy* subtable = GetSubtableProxy(proxy, field);
	for (int16_t i = 0; i < inPointer.GetPathCount() && subtable; ++i) {
		const int16_t step = inPointer.GetPathStep(i);
		GetFieldName(subtable, step, name);
		outText += "'";
		outText += name;
		// A step that isn't a subtable has nothing below it, so later path steps are ignored
		// instead of being looked up in the wrong table.
		if (!IsSubtableField(subtable, step))
			break;
		subtable = GetSubtableProxy(subtable, step);
	}
}

bool VLanguagePointerContexts::GetTargetJSON(VDBLanguageContext* inContext, const VQzPointer& inPointer, VJSONValue& outValue)
{
	StLanguageValue value;
	if (ReadThroughPointer(inContext, &inPointer, *value) != 0)
		return false;
	// Without a context there are no data source mode flags to read, so the conversion runs with
	// options 0.
	uint32_t options = inContext ? GetJSONConversionOptions(inContext->GetDataSourceModeFlags()) : 0;
	return LanguageValueToJSON(*value, outValue, options) == kLvOK;
}

void VLanguagePointerContexts::RaiseUnreachableTarget(VDBLanguageContext* inContext)
{
	// With no effective context there is nowhere to record the error, and the call does nothing.
	if (VDBLanguageContext* effective = GetEffectiveLanguageContext(inContext))
		SetLanguageErrorCode(effective, kErrorInvalidExpression);
}

VQzPointer* VLanguagePointerContexts::MakeStoredFieldPointer(int16_t inTable, int16_t inField)
{
	VDBQzTableProxy* proxy = inTable > 0 ? GetTableProxy(inTable) : nullptr;
	// Field 0 is accepted and leads to a pointer to the table itself. Other numbers must lie
	// within the field count and also exist, since a number in range may belong to no field.
	if (!proxy || inField < 0 || inField > CountFields(proxy) || (inField > 0 && !FieldExists(proxy, inField)))
		return nullptr;
	return MakePointerToField(proxy, inField);
}

bool VLanguagePointerContexts::DesignateSameVariable(VDBLanguageContext* inContext, const VQzPointer& inA, const VQzPointer& inB)
{
	LanguageValue* cellA = GetPointerVariableCell(inContext, &inA);
	LanguageValue* cellB = GetPointerVariableCell(inContext, &inB);
	// Once either cell exists, identity of storage decides: one existing and one missing variable
	// are different, and names aren't consulted.
	if (cellA || cellB)
		return cellA == cellB;
	// Neither variable exists yet: same holder, same kind and the same name for the process.
	if (inA.IsNameCoded() || inB.IsNameCoded())
		return false;
	// The same name may stand for separate variables in two holders or under two kinds, so both
	// must match before the names count.
	if (HoldingContext(inContext, inA) != HoldingContext(inContext, inB) || inA.GetKind() != inB.GetKind())
		return false;
	VString nameA, nameB;
	PascalUTF8ToString(inA.GetPascalName(), nameA);
	PascalUTF8ToString(inB.GetPascalName(), nameB);
	return CollatorOf(inContext)->EqualString(nameA.View(), nameB.View(), false);
}

// --- Making pointers

VQzPointer* MakePointerToTable(VDBQzTableProxy* inProxy)
{
	return MakePointerToField(inProxy, 0);
}

VQzPointer* MakePointerToField(VDBQzTableProxy* inProxy, int16_t inField)
{
	if (!inProxy)
		return nullptr;
	// The proxy may be a subtable's own. MakeFieldPath expresses it as a main table, a field of
	// that table and the steps below it, which is the form a pointer stores.
	VFieldPath path;
	if (!MakeFieldPath(inProxy, inField, path))
		return nullptr;
	// A path deeper than a pointer keeps is refused rather than cut to another field.
	if (path.fDepth > kMaxPointerPathSteps)
		return nullptr;
	return MakeFieldPointerWithPath(path.fTable, path.fField, path.fDepth, path.fSubfields.data());
}

VQzPointer* MakePointerFromDescription(uint8_t inKind, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2, VDBLanguageContext* inContext)
{
	if (!inPascalName || inPascalName[0] == 0)
		return nullptr;
	if (inContext) {
		// The context binds the pointer (a running method's locals by its stack entry). A kind
		// that makes none of its own and has no compiled side, which alone may refuse a name,
		// gets the pointer bound to the context that holds the variable.
		if (VQzPointer* pointer = inContext->MakeVariablePointer(inKind, inPascalName, inIndex1, inIndex2))
			return pointer;
		return inContext->GetCompiledContext() ? nullptr : MakeVariablePointerInContext(inContext, inKind, inPascalName, inIndex1, inIndex2);
	}
	if (inKind > kPointerInterprocess)
		return nullptr;
	// Without a context there is no holder to look for, so the owner stays 0.
	return MakeBoundVariablePointer(inKind, inPascalName, inIndex1, inIndex2, 0);
}

VQzPointer* MakePointerFromDescription(uint8_t inKind, const VString& inName, int32_t inIndex1, int32_t inIndex2, VDBLanguageContext* inContext)
{
	uint8_t name[256];
	PointerNameFromText(inName, name);
	return MakePointerFromDescription(inKind, name, inIndex1, inIndex2, inContext);
}

// The owner is chosen in three ways: 0 for a local variable or a missing context, the holder's id
// when a context already holds the variable, and otherwise inContext's own id, so that a variable
// not created yet is still tied to a context.
VQzPointer* MakeVariablePointerInContext(VDBLanguageContext* inContext, uint8_t inKind, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2)
{
	if (!inPascalName || inPascalName[0] == 0 || inKind > kPointerInterprocess)
		return nullptr;
	uint32_t owner = 0;
	if (inContext && inKind != kPointerLocal) {
		VDBLanguageContext* holder = inContext->GetContextForCode(inKind, inPascalName, 0);
		owner = holder ? holder->GetID() : inContext->GetID();
	}
	return MakeBoundVariablePointer(inKind, inPascalName, inIndex1, inIndex2, owner);
}

// Each path step first requires the current field to be a subtable, then moves into it. For table
// 3, field 5 and path {2}, field 5 of table 3 must be a subtable, and the answer is that
// subtable's proxy with field 2. On failure outField keeps the last field number reached while
// outProxy stays null. The last field's own existence is not tested here.
bool ResolveFieldDesignator(const VQzPointer* inPointer, VDBQzTableProxy** outProxy, int16_t* outField)
{
	*outProxy = nullptr;
	*outField = 0;
	if (!inPointer || inPointer->IsVariable())
		return false;
	VDBQzTableProxy* proxy = GetTableProxy(inPointer->GetTable());
	int16_t field = inPointer->GetField();
	*outField = field;
	if (!proxy)
		return false;
	for (int16_t i = 0; i < inPointer->GetPathCount(); ++i) {
		if (!IsSubtableField(proxy, field))
			return false;
		proxy = GetSubtableProxy(proxy, field);
		field = inPointer->GetPathStep(i);
		*outField = field;
		if (!proxy)
			return false;
	}
	*outProxy = proxy;
	return true;
}

// --- Texts, equality and the designated variables

void GetPointerText(const VQzPointer* inPointer, VDBLanguageContext* inContext, VString& outText)
{
	if (!inPointer)
		outText = "Nil";
	else
		inPointer->GetText(inContext, outText, true);
}

LanguageValue* GetPointerVariableCell(VDBLanguageContext* inContext, const VQzPointer* inPointer)
{
	if (!inContext || !inPointer || !inPointer->IsVariable())
		return nullptr;
	return inContext->GetVariableCellFor(inPointer->GetKind(), inPointer->GetPascalName(), inPointer->GetOwnerID());
}

// The kind of outValue is overwritten before anything is read, without disposing of earlier
// content, so callers pass a cell that owns nothing. Field pointers are refused with the same code
// as a missing variable.
int16_t ReadThroughPointer(VDBLanguageContext* inContext, const VQzPointer* inPointer, LanguageValue& outValue, uint32_t inOptions)
{
	outValue.fKind = lkUndefined;
	if (!inPointer || !inPointer->IsVariable() || !inContext)
		return kErrorUndefinedValue;
	StLanguageValue whole;
	if (inContext->CopyVariableValue(inPointer->GetKind(), inPointer->GetPascalName(), inPointer->GetOwnerID(), *whole) != 0)
		return kErrorUndefinedValue;
	const int32_t index1 = inPointer->GetIndex1(), index2 = inPointer->GetIndex2();
	// An index1 of -1 means the whole variable. Marking the working cell undefined after the copy
	// leaves outValue as the one cell that carries the value.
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
		// The conversion has to come before the kind changes, because it goes by the kind to know
		// how the stored number is laid out.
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
	// The setter gets an element cell of its own, since inValue is constant and still belongs to
	// the caller.
	if (!AssignLanguageValue(inValue, *element))
		return kErrorMemoryFull;
	int32_t result = SetLanguageArrayElement(*whole, inPointer->GetIndex1(), inPointer->GetIndex2(), *element, kSetElementConvert);
	if (result != kLvOK)
		return result == kLvOutOfRange ? kErrorParenthesisExpected : kErrorIncompatibleArguments;
	// The variable itself is stored only here, so a refused index or a failed conversion returns
	// earlier and leaves it as it was.
	return inContext->ExecuteTokens(kind, name, owner, *whole, kWriteConverting) == 0 ? 0 : kErrorUndefinedValue;
}

// Parses the text into a token formula, takes the variable's kind and name from the first token,
// then reads up to two indexes. "$v{2}" gives a local pointer to v with indexes 2 and -1;
// "v{2}{3}" gives a process pointer with 2 and 3. The formula handle is disposed of on each way
// out once it has been made.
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
	// The length byte is copied along with the name; it is at most 255, so the 256 bytes of name
	// are enough.
	std::memcpy(name, token.PascalAt(2), size_t(token.PascalAt(2)[0]) + 1);
	// "{" number "}" once or twice after the name.
	int32_t indexes[2] = { -1, -1 };
	bool malformed = name[0] == 0;
	for (int32_t& index : indexes) {
		// Reading goes through a trial offset, and offset moves on only after a complete
		// "{number}", so each round starts just behind the last accepted index.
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
		else if (number.LiteralType() == kLiteralReal && std::isfinite(number.Get<double>(4)) && std::fabs(number.Get<double>(4)) < 2147483647.0) {
			const double real = number.Get<double>(4);
			index = RoundRealToLong(&real);
		} else {
			malformed = true;
			break;
		}
		offset = next;
	}
	DisposeMemHandle(formula);
	VQzPointer* pointer = malformed ? nullptr : MakePointerFromDescription(kind, name, indexes[0], indexes[1], inContext);
	// A null from MakePointerFromDescription is reported like a malformed text, so a zero error at
	// this point comes with a pointer.
	error = pointer ? 0 : kErrorMalformedReference;
	return pointer;
}
