// Code for plug-ins: a statement run and an expression evaluated in the caller's context (or
// in a new frame of the running plug-in's process), from
// the text of the uniString record (30, 31) or from a token handle in `handle` (83, 84). The
// result cell is at pointer1 (a classic caller gives it in textHandle) and comes in the form
// of the caller's block. Texts made tokens and tokens made texts. Project methods found by name and number and called with the
// plug-in's cells, the language's commands by name and number, the installed event-call method
// run once (220) and pointer records of fields and formulas (513).

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/PluginTokens.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VMethodInfo_resource.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandByNumber.h"
#include "forms/editors/FormulaEditor.h"
#include "language/commands/QueryEditors.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "runtime/errors/ErrorRaisers.h"
#include "resources/CPseudoResManager.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/tasks/VOnEventCallBackController.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/text/MacText.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "values/VQzPointer.h"
#include "values/tokens/VQzTokens.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "runtime/memory/MemHandleRooms.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// The formula editor's options for 248: subfields accepted, tables and fields as users see
// them (and bit 1, which the editor does not read).
constexpr sLONG kPluginFormulaEditorFlags = 14;

// The language context the code runs in: the caller's frame's, else the running plug-in's
// (a process a plug-in started runs no method).
VDBLanguageContext* GetCodeContext(const PluginCall& inCall, calcblock*& outFrame)
{
	outFrame = inCall.fFrame ? inCall.fFrame : GetCurrentFrame();
	if (outFrame)
		return outFrame->GetLanguageContext();
	VQzPluginContext* running = VQzPluginContext::GetCurrent();
	return running ? running->GetLanguageContext() : nullptr;
}

// Runs the tokens in the caller's frame, or in a new frame of the context: as a statement, or
// as an expression into outResult. Answers the run's code; -1 without a context.
int16_t RunTokens(PluginCall& ioCall, MemHandle inTokens, LanguageValue* outResult)
{
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	if (!context)
		return -1;
	const int16_t code = frame ? context->EvaluateFormula(*frame, inTokens, outResult) : context->ExecuteInFrame(inTokens, nullptr, nullptr, 0, outResult, 0, nullptr);
	if (code == 0 && outResult && ioCall.fFromClassic)
		(void)ConvertLanguageValueTextForm(*outResult, false, true, nullptr);
	return code;
}

// Parses the text and runs it; -1 without a context or when the text does not parse.
int16_t RunCodeText(PluginCall& ioCall, const VString& inText, LanguageValue* outResult)
{
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	if (!context)
		return -1;
	MemHandle tokens = ParseFormulaText(nullptr, inText, context->GetDatabase(), false, 0);
	if (!tokens)
		return -1;
	const int16_t code = RunTokens(ioCall, tokens, outResult);
	DisposeMemHandle(tokens);
	return code;
}

// The record's text run.
int16_t RunCode(PluginCall& ioCall, LanguageValue* outResult)
{
	return RunCodeText(ioCall, InlineStringToString(ioCall.Unicode().uniString), outResult);
}

// The prepared copy of the plug-in's token handle run; its code, or the preparation's.
int16_t RunTokenHandle(PluginCall& ioCall, LanguageValue* outResult)
{
	MemHandle prepared = nullptr;
	if (int16_t code = PrepareTokensForExecution(static_cast<MemHandle>(ioCall.Unicode().classic.handle), &prepared))
		return code;
	const int16_t code = RunTokens(ioCall, prepared, outResult);
	DisposeMemHandle(prepared);
	return code;
}

LanguageValue* ResultCell(const PluginCall& inCall)
{
	const UnicodeParamBlock& block = inCall.Unicode();
	return static_cast<LanguageValue*>(inCall.fFromClassic ? block.classic.textHandle : block.pointer1);
}

template <int16_t (*Run)(PluginCall&, LanguageValue*)>
void Evaluate(PluginCall& ioCall)
{
	LanguageValue* cell = ResultCell(ioCall);
	ioCall.Unicode().classic.error = cell ? Run(ioCall, cell) : int16_t(-1);
}

// --- Tokens

// 82: the tokens of the text of uniString (the classic entry: of the text handle in `handle`)
// for the caller's database, a new handle into `textHandle` that the plug-in disposes of;
// null and -1 when the text does not parse. 697 reads English command names and portable
// literals whatever the program's language.
void TextToTokens(PluginCall& ioCall, uint8_t inOption)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	VQzDatabase* database = context ? context->GetDatabase() : VQzDatabase::GetHostDatabase();
	MemHandle tokens = ParseFormulaText(nullptr, InlineStringToString(block.uniString), database, false, inOption);
	block.classic.textHandle = tokens;
	block.classic.error = tokens ? 0 : int16_t(-1);
}

// 116, 185: the text of the token handle in `textHandle` into uniString (the classic entry: a
// new handle of Mac text in `handle`); the check's code, with `handle` null, for tokens that
// do not read. 698 writes what 697 reads.
void TokensToSourceText(PluginCall& ioCall, uint8_t inOptions)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	MemHandle prepared = nullptr;
	if (int16_t code = PrepareTokensForExecution(static_cast<MemHandle>(block.classic.textHandle), &prepared)) {
		block.classic.error = code;
		block.classic.handle = nullptr;
		return;
	}
	calcblock* frame = nullptr;
	VString text;
	TokensToText(prepared, GetCodeContext(ioCall, frame), inOptions, text);
	DisposeMemHandle(prepared);
	if (!ioCall.fFromClassic) {
		if (!FillInlineString(block.uniString, text))
			block.classic.error = -108;
		return;
	}
	MemHandle handle = nullptr;
	if (text.IsEmpty())
		handle = NewMemHandle(0);
	else if (NewMacTextHandleFromString(text, &handle) != 0)
		handle = nullptr;
	block.classic.handle = handle;
	block.classic.error = handle ? 0 : int16_t(-108);
}

// 162: the token handle in `handle` turned, in place, from the other byte order: a headered
// one's tag, version and mark and its tokens, by the header's own order; bare tokens read as
// coming from the other order, else, on a fresh copy, as going to it. -50 when the tokens do
// not read either way (the handle is left as it was), -108 without memory.
void SwapTokenHandle(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const auto handle = static_cast<MemHandle>(block.handle);
	const int32_t size = GetMemHandleSize(handle);
	if (!handle) {
		block.error = -109;
		return;
	}
	uint32_t tag = 0;
	if (size >= 4)
		std::memcpy(&tag, *handle, sizeof tag);
	const bool headered = size >= kTokenHandleHeaderSize && (tag == kTokenHeaderTag || tag == kTokenHeaderSwappedTag);
	const int32_t start = headered ? kTokenHandleHeaderSize : 0;
	const auto attempt = [&](int inDirection, MemHandle& outCopy) {
		if (DuplicateMemHandle(handle, &outCopy) != 0 || !outCopy)
			return false;
		if (headered) {
			// The tag and mark are 32-bit words, the version 16-bit; the UTF-8 flag a byte.
			for (const int32_t at : { 0, 8 }) {
				uint32_t word = 0;
				std::memcpy(&word, *outCopy + at, sizeof word);
				word = __builtin_bswap32(word);
				std::memcpy(*outCopy + at, &word, sizeof word);
			}
			for (const int32_t at : { 4, 6 }) {
				uint16_t half = 0;
				std::memcpy(&half, *outCopy + at, sizeof half);
				half = __builtin_bswap16(half);
				std::memcpy(*outCopy + at, &half, sizeof half);
			}
		}
		return SwapFormulaBuffer(inDirection, size - start, *outCopy + start);
	};
	MemHandle swapped = nullptr;
	bool done = attempt(headered && tag == kTokenHeaderTag ? 0 : 1, swapped);
	if (!done && !headered) {
		DisposeMemHandleAndClear(&swapped);
		done = attempt(0, swapped);
	}
	if (!swapped) {
		block.error = -108;
		return;
	}
	if (done)
		std::memcpy(*handle, *swapped, size_t(size));
	DisposeMemHandle(swapped);
	block.error = done ? 0 : -50;
}

// --- Project methods and commands

// One reference, or null: the host application's own method of that name or number.
VMethodInfo_resource* FindOwnMethod(const VString& inName)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database ? database->FindOwnMethodByName(inName) : nullptr;
}

VMethodInfo_resource* FindOwnMethod(int32_t inNumber)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database && inNumber > 0 ? database->GetMethodInfo(inNumber) : nullptr;
}

// 117, 508: the number of the project method named in uniText1 into long1; 0 when none.
void GetMethodNumber(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VRefPtr<VMethodInfo_resource> method(FindOwnMethod(GetUniText(ioCall.Unicode().uniText1)), false);
	block.long1 = method ? method->GetMethodID() : 0;
	block.error = 0;
}

// 509: the name of project method long5 into uniText2 (the classic entry: name); empty when
// there is none.
void GetMethodName(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VRefPtr<VMethodInfo_resource> method(FindOwnMethod(block.classic.long5), false);
	SetUniText(method ? method->GetName() : VString(), block.uniText2);
}

// A Pascal text of the classic block as a string.
VString PascalToString(const uint8_t* inPascal, int32_t inMaxLength)
{
	VString text;
	(void)CopyMacTextToString(inPascal + 1, std::min<int32_t>(inPascal[0], inMaxLength), text);
	return text;
}

// 506: the number of the command named in text into long1; 0 when none.
void GetCommandNumber(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long1 = GetLanguageCatalogue().GetCommandNumber(PascalToString(block.text, 255));
}

// 507: the name of command long5 into name (80 characters at most); empty when none.
void GetCommandName(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VString name;
	GetLanguageCatalogue().GetCommandName(block.long5, name);
	uint8_t pascal[256] = {};
	CopyStringToPascal(name, pascal, 81);
	std::memcpy(block.name, pascal, size_t(pascal[0]) + 1);
}

// 118, 670: the method run in the caller's context with the cells at handle: the result, then
// long2 parameters; no cells, no parameters. A classic caller's texts go in and come back in
// its Mac form. The run's error code.
void CallMethod(PluginCall& ioCall, VMethodInfo_resource* inMethod)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	if (!context) {
		block.error = -1;
		return;
	}
	auto* cells = static_cast<LanguageValue*>(block.handle);
	const int32_t count = cells ? std::max<int32_t>(block.long2, 0) : 0;
	// A method takes its result and parameters as the cells of one memory handle: the
	// plug-in's cells move into a list's for the run and back after it.
	VLanguageParameterList list(count + 1, lkUndefined);
	if (list.GetCount() != count + 1) {
		block.error = -108;
		return;
	}
	const auto move = [](LanguageValue& ioFrom, LanguageValue& outTo) {
		CopyLanguageValue(ioFrom, outTo);
		outTo.fMode = 0;
		ioFrom.fKind = lkUndefined;
	};
	for (int32_t i = 0; cells && i <= count; ++i) {
		move(cells[i], *list.GetCell(i));
		if (ioCall.fFromClassic)
			(void)ConvertLanguageValueTextForm(*list.GetCell(i), true, true, nullptr);
	}
	LockMemHandleInLine(list.GetCells());
	block.error = context->ExecuteMethodByRef(inMethod, count, reinterpret_cast<LanguageValue**>(list.GetCells()), nullptr, nullptr, 0, 0);
	UnlockMemHandleInLine(list.GetCells());
	for (int32_t i = 0; cells && i <= count; ++i) {
		if (ioCall.fFromClassic)
			(void)ConvertLanguageValueTextForm(*list.GetCell(i), false, true, nullptr);
		move(*list.GetCell(i), cells[i]);
	}
}

void CallMethodByNumber(PluginCall& ioCall)
{
	VRefPtr<VMethodInfo_resource> method(FindOwnMethod(ioCall.Unicode().classic.long1), false);
	CallMethod(ioCall, method.Get());
}

void CallMethodByName(PluginCall& ioCall)
{
	VRefPtr<VMethodInfo_resource> method(FindOwnMethod(GetUniText(ioCall.Unicode().uniText1)), false);
	CallMethod(ioCall, method.Get());
}

// 220: the installed event-call method run once in the caller's context, without parameters;
// nothing when none is installed, while 220 runs it (a call from inside it) or in the
// event-call process itself; -9991 raised when the application has no method of that name.
void RunEventCallMethod(PluginCall& ioCall)
{
	static std::atomic<bool> sRunning{ false };
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VOnEventCallBackController* controller = database ? database->GetEventCallController() : nullptr;
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	VString name;
	if (controller)
		controller->GetRunningMethodName(name);
	if (name.IsEmpty() || !context || controller->GetProcessNumber() == GetCurrentProcessNumber() || sRunning.exchange(true))
		return;
	VRefPtr<VMethodInfo_resource> method(FindOwnMethod(name), false);
	if (!method) {
		(void)ThrowLanguageError(context, kMessageMethodNotRun, kErrorMethodAccessDenied);
	} else {
		VLanguageParameterList list(1, lkUndefined);
		LockMemHandleInLine(list.GetCells());
		(void)context->ExecuteMethodByRef(method.Get(), 0, reinterpret_cast<LanguageValue**>(list.GetCells()), nullptr, nullptr, 0, 0);
		UnlockMemHandleInLine(list.GetCells());
	}
	sRunning.store(false);
}

// 636: command long1 run in the caller's frame with the long2 cells whose addresses are at
// pointer1, the result into the cell at pointer2 (none: the result is dropped; what the cell
// held is not freed). The cells move
// into one handle for the run and back after it. error: the run's code; -1 without a frame or
// with a missing cell; a number that names no command the formulas allow raises 33.
void ExecuteCommandByNumber(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& classic = block.classic;
	calcblock* frame = ioCall.fFrame ? ioCall.fFrame : GetCurrentFrame();
	auto* const* parameters = static_cast<LanguageValue* const*>(block.pointer1);
	const int32_t count = parameters ? std::max<int32_t>(classic.long2, 0) : 0;
	if (!frame || !frame->GetLanguageContext() || std::any_of(parameters, parameters + count, [](const LanguageValue* inCell) { return !inCell; })) {
		classic.error = -1;
		return;
	}
	VLanguageParameterList list(count + 1, lkUndefined);
	if (list.GetCount() != count + 1) {
		classic.error = -108;
		return;
	}
	const auto move = [](LanguageValue& ioFrom, LanguageValue& outTo) {
		CopyLanguageValue(ioFrom, outTo);
		outTo.fMode = 0;
		ioFrom.fKind = lkUndefined;
	};
	for (int32_t i = 1; i <= count; ++i)
		move(*parameters[i - 1], *list.GetCell(i));
	LanguageValue result{};
	result.fKind = lkUndefined;
	LockMemHandleInLine(list.GetCells());
	const int16_t code = RunCommandInFrame(*frame, classic.long1, count, reinterpret_cast<LanguageValue**>(list.GetCells()), &result);
	UnlockMemHandleInLine(list.GetCells());
	for (int32_t i = 1; i <= count; ++i)
		move(*list.GetCell(i), *parameters[i - 1]);
	if (auto* cell = static_cast<LanguageValue*>(block.pointer2)) {
		// As 703: what the plug-in's cell held is not the runtime's to free.
		std::memset(static_cast<void*>(cell), 0, sizeof(LanguageValue));
		move(result, *cell);
	} else {
		ClearLanguageValue(result);
	}
	if (code == kErrorUnknownCommand)
		(void)ThrowSyntaxError(frame->GetLanguageContext(), kErrorUnknownCommand, 0);
	classic.error = code;
}

// 136: the caller's method is aborted as the language's abort does, unless the application
// is quitting.
void AbortCallerMethod(PluginCall& ioCall)
{
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (context && !EventProcessHostSlot().Get().IsApplicationQuitting())
		context->BeginAbort(false);
}

// 513: a new 42-byte pointer record in `handle`. With a table in `tableNumber`, the field
// form: that table and field `fieldNumber` (0 none; 4001 for a table the structure lacks,
// 4003 for a field). Without one, what the formula of the Pascal `text` designates, as the
// language's pointer to it (`->`) in the caller's context: `error` the run's code, the record
// cleared when the formula designates nothing.
void MakeFieldOrFormulaReference(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	VRefPtr<VQzPointer> pointer;
	if (block.tableNumber != 0) {
		VQzDatabase* database = VQzDatabase::GetHostDatabase();
		const VDBQzTableProxy* table = database && block.tableNumber > 0 && block.tableNumber <= database->CountTableSlots() ? database->GetTableProxy(block.tableNumber) : nullptr;
		if (!table) {
			block.error = 4001;
			return;
		}
		const int16_t field = block.fieldNumber;
		if (field != 0 && (field < 1 || field > CountFields(table) || !FieldExists(table, field))) {
			block.error = 4003;
			return;
		}
		pointer = VRefPtr<VQzPointer>(MakeFieldPointerWithPath(block.tableNumber, field, 0, nullptr), false);
		block.error = 0;
	} else {
		VString formula;
		(void)CopyMacTextToString(block.text + 1, block.text[0], formula);
		StLanguageValue value;
		block.error = RunCodeText(ioCall, VString("->") + formula, &value.Get());
		VQzPointer* designated = nullptr;
		if (block.error == 0 && LanguageValueToPointer(value.Get(), &designated))
			pointer = VRefPtr<VQzPointer>(designated, false);
	}
	MemHandle record = NewMemHandleFilled(kPointerRecordSize, 0);
	if (!record) {
		block.error = -108;
		return;
	}
	MakePointerRecord(pointer.Get(), *record);
	block.handle = record;
}

// 442 through the Unicode entry: the host's project methods plug-ins may see, after an empty
// first entry: their names as string records in a new handle at `handle` (the plug-in gives
// each back with 614), their 16-bit numbers in a new handle at `textHandle` (the 32-bit
// `long1` holds no address), long2 the count without the first entry; -108 when memory is
// short.
void ListProjectMethods(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.handle = nullptr;
	block.textHandle = nullptr;
	block.long2 = 0;
	std::vector<VRefPtr<VMethodInfo_resource>> methods;
	if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
		for (VMethodListIterator it(database, false); it.GetCurrent(); (void)it.Next())
			if (it.GetCurrent()->IsVisible(true))
				methods.emplace_back(it.GetCurrent());
	const int32_t entries = int32_t(std::min<size_t>(methods.size(), 32767)) + 1;
	MemHandle names = NewMemHandleFilled(entries * int32_t(sizeof(QzInlineString)), 0);
	MemHandle numbers = NewMemHandleFilled(entries * int32_t(sizeof(int16_t)), 0);
	bool filled = names && numbers;
	for (int32_t i = 1; filled && i < entries; ++i) {
		QzInlineString record{};
		filled = FillInlineString(record, methods[size_t(i - 1)]->GetName());
		std::memcpy(*names + size_t(i) * sizeof record, &record, sizeof record);
		const int16_t number = int16_t(methods[size_t(i - 1)]->GetMethodID());
		std::memcpy(*numbers + size_t(i) * sizeof number, &number, sizeof number);
	}
	if (!filled) {
		for (int32_t i = 1; names && i < entries; ++i) {
			QzInlineString record;
			std::memcpy(&record, *names + size_t(i) * sizeof record, sizeof record);
			ReleaseInlineString(record);
		}
		DisposeMemHandle(names);
		DisposeMemHandle(numbers);
		block.error = -108;
		return;
	}
	block.handle = names;
	block.textHandle = numbers;
	block.long2 = entries - 1;
	block.error = 0;
}

void ExecuteStatement(PluginCall& ioCall) { ioCall.Unicode().classic.error = RunCode(ioCall, nullptr); }
void EvaluateExpression(PluginCall& ioCall) { Evaluate<RunCode>(ioCall); }
void ExecuteTokenHandle(PluginCall& ioCall) { ioCall.Unicode().classic.error = RunTokenHandle(ioCall, nullptr); }
void EvaluateTokenHandle(PluginCall& ioCall) { Evaluate<RunTokenHandle>(ioCall); }
void TextToTokensInternational(PluginCall& ioCall) { TextToTokens(ioCall, kFormulaInternational); }
void TokensToTextInternational(PluginCall& ioCall) { TokensToSourceText(ioCall, kRenderInternational); }

constexpr SelectorHandlerRow kCodeSelectors[] = {
	{ 30, &ExecuteStatement },
	{ 31, &EvaluateExpression },
	{ 83, &ExecuteTokenHandle },
	{ 82, [](PluginCall& ioCall) { TextToTokens(ioCall, 0); } },
	{ 84, &EvaluateTokenHandle },
	{ 116, [](PluginCall& ioCall) { TokensToSourceText(ioCall, 0); } },
	{ 117, &GetMethodNumber },
	{ 118, &CallMethodByNumber },
	{ 136, &AbortCallerMethod },
	{ 162, &SwapTokenHandle },
	{ 185, [](PluginCall& ioCall) { TokensToSourceText(ioCall, 0); } },
	{ 220, &RunEventCallMethod },
	{ 442, &ListProjectMethods },
	{ 506, &GetCommandNumber },
	{ 507, &GetCommandName },
	{ 508, &GetMethodNumber },
	{ 509, &GetMethodName },
	{ 513, &MakeFieldOrFormulaReference },
	{ 636, &ExecuteCommandByNumber },
	{ 670, &CallMethodByName },
	{ 697, &TextToTokensInternational },
	{ 698, &TokensToTextInternational },
};

const StSelectorFamily sCodeFamily(kCodeSelectors);

} // namespace

// 248 through the Unicode entry: the formula of uniString, parsed for table `tableNumber`, in
// the formula editor (its query mode);
// accepted, the edited formula's text back into uniString and `long1` 1, else `long1` 0 and
// the text left. 4001 and no editor for a table there is not.
void EditFormula(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.long1 = 0;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const int16_t number = block.classic.tableNumber;
	VDBQzTableProxy* table = database && number >= 1 && number <= database->CountTableSlots() ? database->GetTableProxy(number) : nullptr;
	if (!table) {
		block.classic.error = 4001;
		return;
	}
	MemHandle formula = ParseFormulaText(table, InlineStringToString(block.uniString), database, false, 0);
	if (!::EditFormula(table, &formula, kFormulaPurposeQuery, kPluginFormulaEditorFlags, nullptr)) {
		DisposeMemHandle(formula);
		return;
	}
	calcblock* frame = nullptr;
	VString text;
	TokensToText(formula, GetCodeContext(ioCall, frame), 0, text);
	DisposeMemHandle(formula);
	// The edited text takes the place of the plug-in's, which goes.
	const QzInlineString old = block.uniString;
	if (!FillInlineString(block.uniString, text)) {
		block.uniString = old;
		block.classic.error = -108;
		return;
	}
	ReleaseInlineString(old);
	block.classic.long1 = 1;
}
