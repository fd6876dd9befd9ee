// Error and assertion commands: throwing errors, reading the error stack, the method that
// handles the errors of the process, and assertions.

#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/VErrorQz.h"

#include <cstdio>

using namespace ulmo;

namespace {

const StPackedDictionaryKey kAssertionAttribute{ "assertion" };

// "host" for the host application, "C" and the component's three-digit number for a component.
OsType RunningDatabaseSignature(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetCommandContext(inBlock);
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	if (database && database->IsComponent()) {
		VQzDatabase* application = database->GetApplication();
		for (sLONG n = 1; n <= application->CountComponents(); ++n) {
			if (application->GetComponent(n) == database) {
				char code[5];
				std::snprintf(code, sizeof(code), "C%03d", int(n % 1000));
				return OsType((uLONG(uBYTE(code[0])) << 24) | (uLONG(uBYTE(code[1])) << 16) | (uLONG(uBYTE(code[2])) << 8) | uBYTE(code[3]));
			}
		}
	}
	return MakeOsType("host");
}

// Four characters of a text (padded with blanks), as a component signature.
OsType SignatureFromText(const VString& inText)
{
	std::string bytes = inText.ToUTF8();
	bytes.resize(4, ' ');
	return OsType((uLONG(uBYTE(bytes[0])) << 24) | (uLONG(uBYTE(bytes[1])) << 16) | (uLONG(uBYTE(bytes[2])) << 8) | uBYTE(bytes[3]));
}

void CopyPropertyToBag(const VString& inName, const VJSONValue& inValue, VValueBag& ioBag)
{
	StPackedDictionaryKey key(inName.ToUTF8());
	if (inValue.IsString())
		ioBag.SetString(key, inValue.GetString());
	else if (inValue.IsNumber())
		ioBag.SetReal(key, inValue.GetNumber());
	else if (inValue.IsBool())
		ioBag.SetBool(key, inValue.GetBool());
	else {
		VString text;
		if (inValue.Stringify(text) == VE_OK)
			ioBag.SetString(key, text);
	}
}

void ErrorThrow(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || !context->GetRoot() || !context->GetRoot()->IsThrowEnabled())
		return;
	if (ioBlock.count == 0) {
		// Inside the error method: the errors being handled are thrown again, deferred.
		if (!context->IsInErrorMethod())
			return;
		if (VErrorContext* errors = context->GetLastErrors()) {
			for (const auto& error : errors->GetErrorStack())
				context->PushDeferredError(error.Get());
			context->SetDeferredErrorFlag(true);
		}
		return;
	}
	OsType component = RunningDatabaseSignature(ioBlock);
	int32_t number = -1;
	VString description;
	bool deferred = false;
	VRefPtr<VValueBag> attributes(new VValueBag, false);
	if (GetOptionalParamLong(ioBlock, 1, number)) {
		GetParamStringIfText(ioBlock, 2, description);
	} else {
		VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
		if (!object)
			return;
		for (VJSONPropertyConstIterator i(object.Get()); i.IsValid(); i.Next()) {
			const VString& name = i.GetName();
			VJSONValue value = i.GetValue();
			if (name == VString("component")) {
				if (value.IsString())
					component = SignatureFromText(value.GetString());
			} else if (name == VString("code")) {
				if (value.IsNumber())
					number = int32_t(value.GetNumber());
			} else if (name == VString("description")) {
				if (value.IsString())
					description = value.GetString();
			} else if (name == VString("deferred")) {
				deferred = value.IsBool() && value.GetBool();
				CopyPropertyToBag(name, value, *attributes);
			} else {
				CopyPropertyToBag(name, value, *attributes);
			}
		}
	}
	// The database's error texts are not kept yet: an empty description stays empty.
	if (!description.IsEmpty())
		attributes->SetString(VErrorBase::kErrorDescription, description);
	VError code = MakeVError(component, number);
	VRefPtr<VErrorBase> error(new VErrorBase(code, attributes.Get()), false);
	if (deferred) {
		context->PushDeferredError(error.Get());
		context->SetDeferredErrorFlag(true);
	} else if (VErrorTaskContext* task = VErrorTaskContext::GetCurrent()) {
		task->PushError(error.Get());
	}
}

// Replaces the array of a parameter with new elements; false (the error reported) when the
// parameter holds no array of that kind.
template <class Fill>
bool FillArrayParameter(CommandCallBlock& ioBlock, int32_t inNumber, bool inTexts, int32_t inCount, Fill inFill)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, inTexts ? lkTextArray : lkLongArray);
		return false;
	}
	StLanguageValue current;
	int32_t err = source->GetValue(current.Get());
	uBYTE kind = current->fKind;
	bool fits = inTexts ? (kind == lkTextArray || kind == lkUnicodeTextArray) : kind == lkLongArray;
	if (err == kDsOK && !fits)
		err = kDsWrongKind;
	if (err == kDsOK) {
		StLanguageValue array;
		err = MakeLanguageArrayValue(array.Get(), kind, 0, inCount);
		for (int32_t i = 1; err == kLvOK && i <= inCount; ++i)
			err = inFill(array.Get(), i);
		if (err == kLvOK)
			err = source->SetValue(array.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	source->Release();
	return ReportDataSourceError(ioBlock.frame, err, inTexts ? lkTextArray : lkLongArray);
}

void ErrorStackToArrays(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VErrorContext* errors = context ? context->GetLastErrors() : nullptr;
	std::vector<VRefPtr<VErrorBase>> stack;
	if (errors)
		stack = errors->GetErrorStack();
	int32_t count = int32_t(stack.size());
	auto error = [&](int32_t inIndex) { return stack[size_t(inIndex - 1)].Get(); };
	if (!FillArrayParameter(ioBlock, 1, false, count, [&](LanguageValue& ioArray, int32_t i) {
			SetNumericArrayElementFromLong(ioArray, i, error(i)->GetErrorNumber());
			return int32_t(kLvOK);
		}))
		return;
	if (!FillArrayParameter(ioBlock, 2, true, count, [&](LanguageValue& ioArray, int32_t i) {
			uLONG signature = error(i)->GetComponentSignature();
			char text[8];
			std::snprintf(text, sizeof(text), "%c%c%c%c", char(signature >> 24), char(signature >> 16), char(signature >> 8), char(signature));
			return SetTextArrayElement(ioArray, i, VString(text));
		}))
		return;
	FillArrayParameter(ioBlock, 3, true, count, [&](LanguageValue& ioArray, int32_t i) {
		VString description;
		error(i)->GetErrorDescription(description);
		return SetTextArrayElement(ioArray, i, description);
	});
}

// The named method runs for each error of the process; an empty name stops that.
void ErrorMethodSet(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return;
	VString name;
	GetParamString(ioBlock, 1, name);
	context->SetErrorMethodName(name);
	context->SetCatchErrors(name.IsEmpty() ? 0 : 1);
}

void ErrorMethodGet(CommandCallBlock& ioBlock)
{
	VString name;
	if (VDBLanguageContext* context = GetCommandContext(ioBlock))
		context->GetErrorMethodName(name);
	SetResultString(ioBlock, name);
}

// The message, or the text of the statement that runs.
void RaiseAssertionFailure(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VString message;
	if (!GetParamStringIfText(ioBlock, 2, message) && context)
		context->GetCurrentLineText(message);
	VValueBag attributes;
	attributes.SetString(kAssertionAttribute, message);
	PushRuntimeError(context, new VErrorBase(MakeLanguageError(kErrorAssertionFailed), &attributes), false);
}

void AssertionCheck(CommandCallBlock& ioBlock)
{
	if (!GetParamBoolean(ioBlock, 1) && !HasPendingLanguageError(ioBlock))
		RaiseAssertionFailure(ioBlock);
}

void AssertionEvaluate(CommandCallBlock& ioBlock)
{
	bool condition = GetParamBoolean(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!condition && context && context->AreAssertionsEnabled())
		RaiseAssertionFailure(ioBlock);
	SetResultBoolean(ioBlock, condition);
}

void AssertionsAreEnabled(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	SetResultBoolean(ioBlock, !context || context->AreAssertionsEnabled());
}

void AssertionsEnabledSet(CommandCallBlock& ioBlock)
{
	bool enabled = GetParamBoolean(ioBlock, 1);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || HasPendingLanguageError(ioBlock))
		return;
	uint8_t marker = 0;
	if (GetParamMarker(ioBlock, 2, &marker) && marker == 3)
		context->SetAssertionsEnabled(enabled);
	else if (VDBLanguageRoot* root = context->GetRoot())
		root->SetAssertionsOfEveryContext(enabled);
}

} // namespace

const CommandRow kErrorRows[] = {
	{ 1520, &ErrorThrow, kCommandPreemptive, nullptr, 0, "_Qz THROW ERROR : 17 : X | (L ; a') | o" },
	{ 1015, &ErrorStackToArrays, kCommandPreemptive },
	{ 155, &ErrorMethodSet, kCommandPreemptive },
	{ 704, &ErrorMethodGet, kCommandPreemptive },
	{ 1129, &AssertionCheck, kCommandPreemptive },
	{ 1132, &AssertionEvaluate, kCommandPreemptive },
	{ 1130, &AssertionsAreEnabled, kCommandPreemptive },
	{ 1131, &AssertionsEnabledSet, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(ErrorCommands, kErrorRows);
