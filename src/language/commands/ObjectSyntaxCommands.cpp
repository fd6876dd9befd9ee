// The commands behind rewritten object notation (member reads, writes and calls, For each
// iterators, Use blocks) and the internal commands that check the object-syntax parser.
// The object commands stand in for the compiler front end's own until it is built; they
// follow what the interpreter does with the same notation.

#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/objectsyntax/ObjectMemberAccess.h"
#include "language/objectsyntax/ObjectSyntaxChecks.h"
#include "language/objectsyntax/VQzObjectSyntaxToCommandsTransform.h"
#include "language/objectsyntax/VQzParser.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONIter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

using namespace ulmo;

namespace {

// An object made on a native implementation; the object takes the caller's reference.
void SetResultImplementedObject(CommandCallBlock& ioBlock, IJSONObject* inImplementation)
{
	VRefPtr<VJSONObject> holder(new VJSONObject(inImplementation), false);
	inImplementation->Release();
	SetResultObject(ioBlock, holder.Get());
}

// The native implementation of kind T behind an object parameter (held by outHolder), or null.
template <typename T>
T* GetParamImplementation(CommandCallBlock& ioBlock, int32_t inNumber, VRefPtr<VJSONObject>& outHolder)
{
	outHolder = VRefPtr<VJSONObject>(GetParamObject(ioBlock, inNumber, true), false);
	return outHolder ? dynamic_cast<T*>(outHolder->GetImplementation()) : nullptr;
}

bool Failed(CommandCallBlock& ioBlock, int16_t inError)
{
	if (inError == 0)
		return false;
	RaiseCommandError(inError, ioBlock);
	return true;
}

void ObjectGet(CommandCallBlock& ioBlock)
{
	StParamValue target(ioBlock, 1);
	StParamValue key(ioBlock, 2);
	VJSONValue value;
	if (Failed(ioBlock, ReadObjectMember(target.Get(), key.Get(), value)) || value.IsUndefined())
		return;
	SetResultJSON(ioBlock, value, 12);
}

void ObjectSet(CommandCallBlock& ioBlock)
{
	StParamValue target(ioBlock, 1);
	StParamValue key(ioBlock, 2);
	VJSONValue value;
	GetParamJSON(ioBlock, 3, value);
	if (HasPendingLanguageError(ioBlock))
		return;
	Failed(ioBlock, WriteObjectMember(target.Get(), key.Get(), value));
}

// Calls the member named by parameter 2 with the parameters from 3 on; 1500 drops the result.
void ObjectCall(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 2, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	StParamValue target(ioBlock, 1);
	const LanguageValue& cell = target.Get();
	VRefPtr<VJSONObject> object(cell.fKind == lkObject ? static_cast<VJSONObject*>(GetCellReference(cell)) : nullptr);
	VRefPtr<VJSONArray> collection(cell.fKind == lkCollection ? static_cast<VJSONArray*>(GetCellReference(cell)) : nullptr);
	VRefPtr<VQzMemberFunction> function;
	if (object) {
		VJSONObject* property = object->GetProperty(name).GetObject();
		function = VRefPtr<VQzMemberFunction>(property ? dynamic_cast<VQzMemberFunction*>(property->GetImplementation()) : nullptr);
		if (!function) {
			RaiseCommandError(kErrorNotFunction, ioBlock);
			return;
		}
	} else if (collection) {
		function = VRefPtr<VQzMemberFunction>(CollectionMemberFinderSlot().Get().FindMemberFunction(name));
		if (!function) {
			RaiseCommandError(kErrorNoCollectionFunction, ioBlock);
			return;
		}
	} else {
		RaiseCommandError(cell.fKind == lkCollection ? kErrorNullCollection : kErrorNotObject, ioBlock);
		return;
	}
	StLanguageValue dropped;
	CommandCallBlock call = ioBlock;
	call.params = ioBlock.count > 2 ? ioBlock.params + 2 : nullptr;
	call.count = ioBlock.count > 2 ? ioBlock.count - 2 : 0;
	call.lent = ioBlock.lent >> 2; // the member's parameters are the command's from 3 on
	if (ioBlock.commandNumber == kCommandObjectCallNoReturn || !call.result)
		call.result = &dropped.Get();
	if (function->GetBody()) {
		call.commandNumber = -1;
		function->GetBody()(collection.Get(), call);
	} else if (function->GetCommandNumber() > 0) {
		call.commandNumber = function->GetCommandNumber();
		if (VDBLanguageContext* context = GetCommandContext(ioBlock))
			(void)context->CallCommand(call);
	} else {
		RaiseCommandError(kErrorUnknownCommand, ioBlock);
	}
}

void ObjectSetCharacter(CommandCallBlock& ioBlock)
{
	StParamValue target(ioBlock, 1);
	StParamValue key(ioBlock, 2);
	int32_t position = GetParamLong(ioBlock, 3);
	VString replacement;
	GetParamString(ioBlock, 4, replacement);
	if (HasPendingLanguageError(ioBlock))
		return;
	VJSONValue current;
	if (Failed(ioBlock, ReadObjectMember(target.Get(), key.Get(), current)) || !current.IsString())
		return;
	VString text;
	current.GetString(text);
	if (position < 1 || position > text.GetLength() || replacement.IsEmpty())
		return;
	VString changed;
	text.GetSubString(1, position - 1, changed);
	changed.AppendUniChar(replacement.GetUniChar(1));
	VString rest;
	text.GetSubString(position + 1, text.GetLength() - position, rest);
	changed.AppendString(rest);
	Failed(ioBlock, WriteObjectMember(target.Get(), key.Get(), VJSONValue(changed)));
}

// The iterator of a For each: a walk over a collection's elements or an object's values
// from a begin (0-based) to an end (excluded), to the end when none is given.
void MakeIterator(CommandCallBlock& ioBlock)
{
	StParamValue target(ioBlock, 1);
	const LanguageValue& cell = target.Get();
	int32_t begin = 0;
	int32_t end = 0;
	GetOptionalParamLong(ioBlock, 2, begin);
	bool toEnd = !GetOptionalParamLong(ioBlock, 3, end);
	if (HasPendingLanguageError(ioBlock))
		return;
	VJSONIter* iterator = nullptr;
	if (cell.fKind == lkCollection && GetCellReference(cell))
		iterator = new VJSONIter(static_cast<VJSONArray*>(GetCellReference(cell)), begin, end, toEnd);
	else if (cell.fKind == lkObject && GetCellReference(cell))
		iterator = new VJSONIter(static_cast<VJSONObject*>(GetCellReference(cell)), begin, end, toEnd);
	if (!iterator) {
		RaiseCommandError(kErrorNotIterable, ioBlock);
		return;
	}
	SetResultImplementedObject(ioBlock, iterator);
}

// The next value into the loop variable (unless parameter 3 is false); false at the end.
void NextIterator(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> holder;
	auto* iterator = GetParamImplementation<VJSONIter>(ioBlock, 1, holder);
	bool assign = true;
	GetOptionalParamBoolean(ioBlock, 3, assign);
	if (!iterator) {
		if (!HasPendingLanguageError(ioBlock))
			RaiseCommandError(kErrorNotIterable, ioBlock);
		return;
	}
	VJSONValue next;
	if (!iterator->NextValue(next)) {
		SetResultBoolean(ioBlock, false);
		return;
	}
	if (assign) {
		VDataSource* variable = GetParamDataSource(ioBlock, 2, false);
		if (!variable) {
			RaiseCommandError(kErrorNotAssignable, ioBlock);
			return;
		}
		// The loop variable takes each value's own kind, as in an interpreted For each.
		LanguageValue cell;
		cell.fKind = lkUndefined;
		bool owned = false;
		int32_t result = SetLanguageValueFromJSON(next, cell, GetCommandCodeModeFlags(ioBlock), &owned);
		if (result == 0 && !owned) {
			// A view of the JSON value's storage: the variable needs its own copy.
			LanguageValue copy;
			copy.fKind = lkUndefined;
			CopyLanguageValue(cell, copy);
			cell = copy;
		}
		if (result == 0)
			result = variable->SetValue(cell, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
		else
			ClearLanguageValue(cell);
		variable->Release();
		if (!ReportDataSourceError(ioBlock.frame, result, lkUndefined))
			return;
	}
	SetResultBoolean(ioBlock, true);
}

// What a rewritten Use block keeps in its variable: the object or collection in use, whose
// use ends with _Qz_END_USE, or when the token goes (a method that stopped on an error).
class VObjectUseToken : public IJSONObject {
public:
	explicit VObjectUseToken(const VJSONValue& inUsed)
		: fUsed(inUsed)
	{}

	void End()
	{
		if (!fEnded)
			EndUseJSONValue(fUsed);
		fEnded = true;
	}
	bool IsEnded() const { return fEnded; }
	bool IJSON_IsEmpty(const VJSONObject&) const override { return false; }

protected:
	~VObjectUseToken() override { End(); }

private:
	VJSONValue fUsed;
	bool fEnded = false;
};

void UseObject(CommandCallBlock& ioBlock)
{
	StParamValue target(ioBlock, 1);
	VJSONValue used;
	if (target.Get().fKind == lkObject || target.Get().fKind == lkCollection)
		LanguageValueToJSON(target.Get(), used, GetCommandCodeModeFlags(ioBlock));
	if (!UseJSONValue(used)) {
		RaiseCommandError(kErrorNotShared, ioBlock);
		return;
	}
	SetResultImplementedObject(ioBlock, new VObjectUseToken(used));
}

void EndUseObject(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> holder;
	auto* token = GetParamImplementation<VObjectUseToken>(ioBlock, 1, holder);
	if (!token || token->IsEnded()) {
		RaiseCommandError(kErrorEndUseWithoutUse, ioBlock);
		return;
	}
	token->End();
}

VQzDatabase* CommandDatabase(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? context->GetDatabase() : nullptr;
}

void SyntaxParseString(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzParser parser;
	VQzParseTreeNode* root = parser.ParseText(text);
	SetResultBoolean(ioBlock, root && parser.GetConfig()->GetParseErrors().empty());
}

void SyntaxPreprocessString(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	VString result;
	PreprocessObjectSyntaxText(text, result);
	SetResultString(ioBlock, result);
}

void SyntaxParseMethod(CommandCallBlock& ioBlock)
{
	VString name;
	GetParamString(ioBlock, 1, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	bool transform = ioBlock.commandNumber == 1499;
	SetResultBoolean(ioBlock, CheckMethodObjectSyntax(CommandDatabase(ioBlock), name, transform));
}

void SyntaxParseAll(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, CheckAllMethodsObjectSyntax(CommandDatabase(ioBlock), ioBlock.commandNumber == 1532));
}

} // namespace

const CommandRow kObjectSyntaxRows[] = {
	{ 1490, &SyntaxParseString, kCommandPreemptive },
	{ 1492, &SyntaxPreprocessString, kCommandPreemptive },
	{ 1493, &SyntaxParseAll, kCommandPreemptive },
	{ 1494, &SyntaxParseMethod, kCommandPreemptive },
	{ 1496, &ObjectGet, kCommandPreemptive },
	{ 1497, &ObjectSet, kCommandPreemptive },
	{ 1498, &ObjectCall, kCommandPreemptive },
	{ 1499, &SyntaxParseMethod, kCommandPreemptive },
	{ 1500, &ObjectCall, kCommandPreemptive },
	{ 1510, &MakeIterator, kCommandPreemptive },
	{ 1511, &NextIterator, kCommandPreemptive },
	{ 1529, &UseObject, kCommandPreemptive },
	{ 1530, &EndUseObject, kCommandPreemptive },
	{ 1532, &SyntaxParseAll, kCommandPreemptive },
	{ 1591, &ObjectSetCharacter, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(ObjectSyntaxCommands, kObjectSyntaxRows);
