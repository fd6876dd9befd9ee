/*
 * Runs the tags of a page and writes their values as HTML. ProcessTagsInText sets up one frame,
 * one set of locals and one execution stack entry, then repeats passes over the text while a tag
 * asks for another. Formulas and code are evaluated in that setup, through fFrame and fLocals.
 * Formula tokens come from the parser's own map, then from a cache of the thread, then from
 * parsing. Values become text in AppendValueAsText and are escaped, where the tag calls for it, by
 * EscapeCharsForHTML.
 */
#include "web/tags/VQzTagsParser.h"

#include "database/application/ProjectMethodsStamp.h"
#include "database/application/VQzDatabase.h"
#include "database/access/VDBBaseContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/FormulaEntryPoints.h"
#include "values/tokens/TokenFormat.h"
#include "language/context/StLanguageContextErrorDisabler.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "platform/base/VUUID.h"
#include "platform/paint/VPicture.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "web/server/ExecuteURLMethod.h"
#include "web/server/PagePictures.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebSettingsKeys.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "web/tags/TagScanning.h"

#include <cmath>
#include <cstring>
#include <string_view>

using namespace ulmo;

namespace {

// A method missing, not published or not allowed answers -43, the not-found number.
constexpr int16_t kErrorMethodMissing = kErrorFileNotFound;

// A view, not a copy: it is valid only while inText lives unchanged, so the maps store a
// std::u16string of their own.
std::u16string_view KeyOf(const VString& inText) { return std::u16string_view(reinterpret_cast<const char16_t*>(inText.GetCPointer()), size_t(inText.GetLength())); }

// Tokenized formulas and QzCODE texts kept across runs on one thread: a page runs the same
// texts at every request. For one database while its project methods stay as they are;
// bounded, emptied whole when full. Parsers take copies of formulas and references to code.
class TagTokensAcrossRuns {
public:
	~TagTokensAcrossRuns() { Clear(); }

	static TagTokensAcrossRuns& ForCurrentThread()
	{
		// One cache per thread, so its maps need no lock. The destructor runs when the thread
		// ends.
		thread_local TagTokensAcrossRuns sCache;
		return sCache;
	}

	// A copy of the tokens of the formula (the caller's), or null.
	MemHandle CopyFormula(const VQzDatabase* inDatabase, const std::u16string& inKey)
	{
		Validate(inDatabase);
		auto found = fFormulas.find(inKey);
		MemHandle copy = nullptr;
		// A failed copy counts as a miss, and the caller parses the text again.
		if (found == fFormulas.end() || !CopyMemHandle(found->second, &copy))
			return nullptr;
		return copy;
	}
	void AddFormula(const VQzDatabase* inDatabase, const std::u16string& inKey, MemHandle inTokens)
	{
		Validate(inDatabase);
		MemHandle copy = nullptr;
		if (!inTokens || !CopyMemHandle(inTokens, &copy))
			return;
		// The entry that would be number 1025 empties both maps and then stands alone in its own.
		if (fFormulas.size() >= kMaxEntries)
			Clear();
		auto [at, added] = fFormulas.emplace(inKey, copy);
		// The key was there already: the map keeps its handle, and this copy would leak.
		if (!added)
			DisposeMemHandle(copy);
	}
	VRefPtr<VQzTokens> FindCode(const VQzDatabase* inDatabase, const std::u16string& inKey)
	{
		Validate(inDatabase);
		auto found = fCode.find(inKey);
		return found == fCode.end() ? VRefPtr<VQzTokens>() : found->second;
	}
	void AddCode(const VQzDatabase* inDatabase, const std::u16string& inKey, const VRefPtr<VQzTokens>& inTokens)
	{
		Validate(inDatabase);
		if (fCode.size() >= kMaxEntries)
			Clear();
		fCode.emplace(inKey, inTokens);
	}

private:
	static constexpr size_t kMaxEntries = 1024;

	void Validate(const VQzDatabase* inDatabase)
	{
		// Compared before each lookup or insertion. Another database on the same thread also
		// empties the cache, so two databases taking turns on it gain nothing from it.
		const uLONG stamp = GetProjectMethodsStamp();
		if (inDatabase == fDatabase && stamp == fStamp)
			return;
		Clear();
		fDatabase = inDatabase;
		fStamp = stamp;
	}
	void Clear()
	{
		// The map holds bare handles, which must be disposed before it is cleared; the references
		// in fCode release themselves.
		for (auto& [text, handle] : fFormulas)
			DisposeMemHandle(handle);
		fFormulas.clear();
		fCode.clear();
	}

	const VQzDatabase* fDatabase = nullptr;
	uLONG fStamp = 0;
	std::unordered_map<std::u16string, MemHandle> fFormulas;
	std::unordered_map<std::u16string, VRefPtr<VQzTokens>> fCode;
};

} // namespace

VString GetTagMessage(int32_t inList, int32_t inItem)
{
	VString text;
	(void)GetListStringOrId(inList, inItem, text);
	return text;
}

// --- Context

VQzTagsParserContext::VQzTagsParserContext(VDBLanguageContext* inContext, void* inTaskData)
	: fTaskData(inTaskData)
	, fContext(inContext)
{
	if (fContext)
		fContext->Retain();
	if (!fContext)
		return;
	// Asked only to learn whether there is a request: the reference is given back at once.
	if (IHTTPResponse* request = fContext->RetainWebRequest()) {
		fWebRequest = true;
		request->Release();
	}
	ReadTextConversion(fContext->GetDatabase());
}

void VQzTagsParserContext::ReadTextConversion(const VQzDatabase* inDatabase)
{
	if (!fWebRequest || !inDatabase)
		return;
	// The host database takes the web settings. A component or the internal dialogs continue below
	// with their own settings.
	if (!inDatabase->IsComponent() && !inDatabase->IsInternalDialogs()) {
		fCharSet = VWebSettings::Get().GetCharacterSet();
		fSendExtended = VWebSettings::Get().GetSendExtended() ? 1 : 0;
		return;
	}
	const VValueBag* settings = inDatabase->GetSettings();
	if (!settings)
		return;
	// The family the database was opened in: the remote one for a remote database.
	const bool remote = inDatabase->IsApplicationRemote();
	fSendExtended = websettings::ReadBool(settings, nullptr, remote, "options/text_conversion", "send_extended", false) ? 1 : 0;
	VString name = websettings::ReadString(settings, nullptr, remote, "options/text_conversion", "standard_set", "");
	if (name.IsEmpty())
		return;
	// An unknown name leaves fCharSet as it was, as does an empty one.
	CharSet charSet = VTextConverters::GetCharSetFromName(name);
	if (charSet != VTC_UNKNOWN)
		fCharSet = charSet;
}

VQzTagsParserContext::~VQzTagsParserContext()
{
	if (fContext)
		fContext->Release();
}

// --- Parser

VQzTagsParser::VQzTagsParser(VDBLanguageContext* inContext, const std::filesystem::path& inPagePath, bool inIncludesOff, void* inTaskData)
	: fRunContext(inContext, inTaskData)
	, fParameters(1, lkUndefined)
	, fPagePath(inPagePath)
	, fIncludesOff(inIncludesOff)
{
	fFormulas.reserve(10);
	fCode.reserve(10);
}

VQzTagsParser::~VQzTagsParser()
{
	// The handles belong to the parser, whether parsed by it or copied from the thread's cache.
	for (auto& [text, handle] : fFormulas)
		DisposeMemHandle(handle);
}

VError VQzTagsParser::GetTagError() const
{
	// The platform's error comes first; a language error is reported only as VE_UNKNOWN_ERROR,
	// without its number.
	VError err = vGetLastError();
	if (err != VE_OK)
		return err;
	VDBLanguageContext* effective = GetEffectiveLanguageContext(fRunContext.fContext);
	if (effective && effective->PeekLanguageErrorCode() != 0)
		return VE_UNKNOWN_ERROR;
	return VE_OK;
}

namespace {

// A tag's opening anywhere in the text, what tags wrote included; with inMarks, a mark of
// what tags wrote counts as one.
bool HoldsTagOpeningOrMark(const VString& inText, bool inDollarForms, bool inMarks)
{
	const UniChar* chars = inText.GetCPointer();
	const int32_t count = inText.GetLength();
	// Checks the bounds itself, so a text ending in "<!--#Q" holds no opening. Case does not
	// count: "qz" passes too.
	auto isQz = [&](int32_t inAt) { return inAt + 1 < count && qztags::FoldASCII(chars[inAt]) == 'Q' && qztags::FoldASCII(chars[inAt + 1]) == 'Z'; };
	for (int32_t i = 0; i < count; ++i) {
		const UniChar c = chars[i];
		if (c == '<') {
			if (i + 3 < count && chars[i + 1] == '!' && chars[i + 2] == '-' && chars[i + 3] == '-') {
				int32_t at = i + 4;
				// Both "<!--#Qz" and "<!--Qz" open a tag.
				if (at < count && chars[at] == '#')
					++at;
				if (isQz(at))
					return true;
			}
		} else if (c == '$') {
			if (inDollarForms && isQz(i + 1))
				return true;
		} else if (inMarks && (c == qztags::kFinalStart || c == qztags::kFinalEnd)) {
			return true;
		}
	}
	return false;
}

bool HoldsTagOpening(const VString& inText, bool inDollarForms) { return HoldsTagOpeningOrMark(inText, inDollarForms, false); }

} // namespace

// Marks count here because ProcessTagsInText would remove them: a text holding one comes out
// changed even without a tag.
bool VQzTagsParser::TextMayHoldTags(const VString& inText, bool inDollarForms) { return HoldsTagOpeningOrMark(inText, inDollarForms, true); }

VError VQzTagsParser::ProcessTagsInText(const VString& inInput, VString& outOutput)
{
	outOutput.Clear();
	VDBLanguageContext* context = fRunContext.fContext;
	auto* run = context ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext()) : nullptr;
	if (!run)
		return VE_INVALID_PARAMETER;
	VQzDatabase* database = context->GetDatabase();
	VString text = inInput;
	// Marks that came in with the page would hide the tags between them from FindTagOpen.
	qztags::RemoveFinalMarks(text);
	VString result;
	fPassCounter = 0;

	// One frame with the page's own locals and parameters, pushed for the whole run, so that
	// every formula and QzCODE of the run, included files too, sees the same variables.
	calcblock frame(context, nullptr, fParameters.GetCount() - 1, reinterpret_cast<LanguageValue**>(fParameters.GetCells()));
	VRefPtr<VTagParserDesc> descriptor(new VTagParserDesc(database), false);
	VRefPtr<VQzVariables> locals(new VQzVariables(database ? database->IsUnicodeMode() : true), false);
	// The frame was given these cells, so they must not move until the run is over.
	LockMemHandle(fParameters.GetCells());
	MethodExecState state;
	state.InitFromFrame(frame);
	state.fContext = run;
	state.fLocals = locals.Get();
	state.fInterpreted = run;
	// The entry points to the local state, so it must be popped before this function returns.
	// RunCodeTag reads its descriptor from the top of the stack.
	AStackEntry entry;
	entry.fState = &state;
	entry.fSerial = NextExecutionStackSerial();
	entry.fLocals = locals.Get();
	entry.fDescriptor = descriptor.Get();
	VRefPtr<AStack> stack(run->GetExecutionStack());
	stack->Push(entry);
	calcblock* previous = context->SwapCurrentFrame(&frame);
	// From here until it is reset, EvaluateInRun and RunCodeTag work; outside a run they turn back
	// on the null frame.
	fFrame = &frame;
	fLocals = locals.Get();

	VError code = VE_OK;
	do {
		++fPassCounter;
		// Cleared for each pass, so a further one needs a tag that asks for it again. Each further
		// pass works on the result of the one before.
		fReprocess = false;
		code = ProcessTagBlocks(text.GetCPointer(), text.GetLength(), result, 0);
		if (code == VE_OK && (fReprocess || !result.IsEmpty())) {
			text = result;
			result.Clear();
		}
		// A pass over a text without a tag's opening (dollar forms count in the first pass
		// only) would copy it as it is and ask for no other: it is not made.
	} while (fReprocess && fPassCounter < kMaxTagPasses && code == VE_OK && HoldsTagOpening(text, false));

	// The setup is undone here after an error too; there must be no return between the setup and
	// this point.
	fFrame = nullptr;
	fLocals = nullptr;
	context->SwapCurrentFrame(previous);
	stack->Pop();
	UnlockMemHandle(fParameters.GetCells());
	// On an error outOutput stays empty.
	if (code == VE_OK) {
		qztags::RemoveFinalMarks(text);
		outOutput = text;
	}
	return code;
}

int16_t VQzTagsParser::EvaluateInRun(MemHandle inTokens, LanguageValue* outResult)
{
	if (!fFrame)
		return kErrorMethodMissing;
	return fRunContext.fContext->EvaluateFormula(*fFrame, inTokens, outResult);
}

// Returns a handle that the parser keeps: callers must not dispose it. The thread's cache works
// with copies in both directions, so each side frees its own.
MemHandle VQzTagsParser::GetTokenizedFormula(const VString& inText)
{
	auto found = fFormulas.find(KeyOf(inText));
	if (found != fFormulas.end())
		return found->second;
	std::u16string key(KeyOf(inText));
	VDBLanguageContext* context = fRunContext.fContext;
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	TagTokensAcrossRuns& shared = TagTokensAcrossRuns::ForCurrentThread();
	MemHandle tokens = shared.CopyFormula(database, key);
	if (!tokens) {
		// A failure is not remembered: null is returned, and the same text is parsed again next
		// time.
		tokens = ParseFormulaText(nullptr, inText, database, false, 0);
		if (tokens)
			shared.AddFormula(database, key, tokens);
	}
	if (tokens)
		fFormulas.emplace(std::move(key), tokens);
	return tokens;
}

bool VQzTagsParser::EvaluateTagCondition(const VString& inText, bool& outFailed)
{
	// Failed until shown otherwise: only a Boolean result clears it, so a condition whose value is
	// the number 1 fails too, though without an error being added.
	outFailed = true;
	MemHandle formula = GetTokenizedFormula(inText);
	if (!formula)
		return false;
	StLanguageValue cell;
	int16_t code;
	{
		StLanguageContextErrorDisabler quiet(fRunContext.fContext);
		code = EvaluateInRun(formula, &cell.Get());
	}
	if (code != 0) {
		AddError(code);
		return false;
	}
	if (cell->fKind != lkBoolean)
		return false;
	outFailed = false;
	return cell->fPayload[0] != 0;
}

bool VQzTagsParser::CallLoopMethod(const VString& inName, int32_t inCounter, int32_t& outState)
{
	outState = 0;
	VDBLanguageContext* context = fRunContext.fContext;
	// The check is made only for a counter of 0, the first call; later rounds of the loop skip it.
	if (inCounter == 0 && fRunContext.fWebRequest) {
		if (!AuthenticateMethodCall(context, inName)) {
			MarkTaskRefusedByWebAuthentication(fRunContext.fTaskData);
			outState = 5;
			return false;
		}
	}
	// Cell 0 is the result, cell 1 the counter. The result starts as false, so a method that sets
	// none makes this function return false.
	VLanguageParameterList cells(2, lkBoolean);
	cells.SetBoolean(0, false);
	cells.SetLong(1, inCounter);
	MemHandle handle = cells.GetCells();
	LockMemHandle(handle);
	int16_t code = context->ExecuteMethodByName(inName, 1, reinterpret_cast<LanguageValue**>(handle), nullptr, nullptr, 0, 0);
	UnlockMemHandle(handle);
	// The call can report 0 while an error stands in the context, so that one is picked up.
	if (code == 0)
		code = context->PeekLanguageErrorCode();
	AddError(code);
	// The error has been recorded above; it must not stand for what runs next.
	if (code != 0)
		SetLanguageErrorCode(context, 0);
	// Error numbers above 32767 come back negative in int16_t: 55028 arrives as -10508, and the
	// cast restores it.
	const uint16_t number = uint16_t(code);
	outState = number == 55028 ? 4 : number == 55545 ? 5 : code != 0 ? 6 : 0;
	if (inCounter == 0 && fRunContext.fWebRequest)
		ClearCurrentProcessWebUser();
	return code == 0 && cells.GetBoolean(0);
}

void VQzTagsParser::WriteTagError(const char* inPrefix, const VString& inArgument, const VString& inMessage, VString& ioOutput) const
{
	// The prefix and the end are written with escaped brackets, so the browser shows the tag as
	// text; inMessage is added as it is.
	ioOutput.AppendCString(inPrefix);
	// The argument is the page's own text: escaped, so that the comment cannot end early.
	EscapeForHTML(inArgument.GetCPointer(), inArgument.GetLength(), ioOutput, true);
	ioOutput.AppendCString("--&gt; : ");
	ioOutput.AppendString(inMessage);
}

void VQzTagsParser::WriteTagValue(const VString& inArgument, int32_t inTagCode, VString& ioOutput)
{
	if (inArgument.IsEmpty())
		return;
	WriteTagValueOfFormula(inArgument, GetTokenizedFormula(inArgument), inTagCode, ioOutput);
}

void VQzTagsParser::WriteTagValueOfFormula(const VString& inArgument, MemHandle inFormula, int32_t inTagCode, VString& ioOutput)
{
	// Codes ending in 0, and 11, count as 10, the value of QzEVAL; others keep their last digit,
	// so 2 and 12 are both QzVAR.
	const int32_t base = inTagCode % 10 == 0 || inTagCode == 11 ? 10 : inTagCode % 10;
	const char* prefix = base == 2 ? "&lt;!--#QzVAR " : base == 3 ? "&lt;!--#QzHTML " : base == 4 ? "&lt;!--#QzTEXT " : base == 5 ? "&lt;!--#QzHTMLVAR " : "&lt;!--#QzEVAL ";
	VDBLanguageContext* context = fRunContext.fContext;
	MemHandle formula = inFormula;
	if (!formula) {
		WriteTagError(prefix, inArgument, GetTagMessage(50, 9), ioOutput);
		return;
	}
	// This and ReadTextArrayElement are shortcuts around the evaluation; QzEVAL takes the full
	// way.
	if (base != 10 && WriteArrayVariableElement(formula, ioOutput))
		return;
	StLanguageValue cell;
	int16_t code = 0;
	const bool readInPlace = base != 10 && ReadTextArrayElement(formula, cell.Get());
	if (!readInPlace) {
		StLanguageContextErrorDisabler quiet(context);
		// Index 9 marks an assignment here: it is run without a result cell and writes nothing
		// when it succeeds.
		bool assignment = base == 10 && GetFormulaCheckMessageIndex(formula, true) == 9;
		code = EvaluateInRun(formula, assignment ? nullptr : &cell.Get());
		if (assignment && code == 0)
			return;
	}
	if (code != 0) {
		AddError(code);
		VString message = GetTagMessage(852, 2);
		message.AppendLong(code);
		WriteTagError(prefix, inArgument, message, ioOutput);
		return;
	}
	if (cell->fKind == lkUndefined) {
		// An undefined value is silent in QzEVAL, an error in the other tags.
		if (base != 10)
			WriteTagError(prefix, inArgument, GetTagMessage(50, 9), ioOutput);
		return;
	}
	if (cell->fKind == lkPicture) {
		// Pictures are served from the page cache under an URL the page names; without a
		// web request there is nowhere to serve them from.
		if (base != 10)
			WriteTagPicture(cell.Get(), ioOutput);
		return;
	}
	VString text;
	AppendValueAsText(cell.Get(), text);
	// QzVAR and QzTEXT are escaped and differ in how they treat a leading character 1; the other
	// tags write the value as it is, markup included.
	if (base == 2)
		EscapeForHTML(text.GetCPointer(), text.GetLength(), ioOutput, false);
	else if (base == 4)
		EscapeForHTML(text.GetCPointer(), text.GetLength(), ioOutput, true);
	else
		ioOutput.AppendString(text);
}

const VQzTagsParser::PlainVariable& VQzTagsParser::ClassifyFormula(MemHandle inFormula)
{
	// Found once per formula (loops write the same tags again and again).
	auto found = fPlainVariables.find(inFormula);
	if (found != fPlainVariables.end())
		return found->second;
	PlainVariable plain;
	std::vector<TokenRecord> tokens;
	(void)VisitFormulaTokens(inFormula, [&](const TokenRecord& inToken) {
		// A fifth token is taken before stopping, so a longer formula such as a{i}+1 matches
		// neither form below; stopping at 4 would mistake it for a{i}.
		tokens.push_back(inToken);
		return tokens.size() <= 4;
	});
	auto isVariable = [](const TokenRecord& inToken) { return inToken.Kind() == TokenProcessVariable || inToken.Kind() == TokenLocalVariable || inToken.Kind() == TokenInterprocessVariable; };
	// 0 for local, 1 for process, 2 for interprocess variables.
	auto scopeOf = [](const TokenRecord& inToken) -> uint8_t { return inToken.Kind() == TokenLocalVariable ? 0 : inToken.Kind() == TokenInterprocessVariable ? 2 : 1; };
	if (tokens.size() == 1 && isVariable(tokens[0])) {
		VDataSource* source = MakeExpressionSource(fRunContext.fContext, inFormula, 0, -1, 0, fFrame);
		if (auto* named = dynamic_cast<VDataSource_variable*>(source); named && !named->IsElement()) {
			plain.fIsVariable = true;
			plain.fScope = named->GetScope();
			std::memcpy(plain.fName.data(), named->GetName(), plain.fName.size());
		}
		if (source)
			source->Release();
	} else if (tokens.size() == 4 && isVariable(tokens[0]) && tokens[1].Kind() == TokenOpenBrace && isVariable(tokens[2]) && tokens[3].Kind() == TokenCloseBrace) {
		plain.fIsElement = true;
		plain.fScope = scopeOf(tokens[0]);
		// Pascal strings: the first byte is the length, so length plus one bytes are copied.
		std::memcpy(plain.fName.data(), tokens[0].PascalAt(2), size_t(tokens[0].PascalAt(2)[0]) + 1);
		plain.fIndexScope = scopeOf(tokens[2]);
		std::memcpy(plain.fIndexName.data(), tokens[2].PascalAt(2), size_t(tokens[2].PascalAt(2)[0]) + 1);
	}
	// Keyed by the handle, so an entry holds only while that handle lives, as those from
	// GetTokenizedFormula do until the parser goes.
	return fPlainVariables.emplace(inFormula, plain).first->second;
}

bool VQzTagsParser::WriteArrayVariableElement(MemHandle inFormula, VString& ioOutput)
{
	// An array variable's value is the number of its current element: read in place, where
	// evaluating it would copy the whole array for one number.
	const PlainVariable& plain = ClassifyFormula(inFormula);
	if (!plain.fIsVariable)
		return false;
	const LanguageValue* cell = fRunContext.fContext->GetVariableCell(plain.fScope, plain.fName.data(), 0);
	const bool array = cell && IsArrayKind(cell->fKind);
	if (array)
		ioOutput.AppendLong(GetArrayCurrent(*cell));
	// False sends the caller on to the normal evaluation.
	return array;
}

// Reads elements such as names{i} from a text array without evaluating the formula. False is no
// error: the caller then evaluates, which also covers other kinds of array and indexes that are
// out of range.
bool VQzTagsParser::ReadTextArrayElement(MemHandle inFormula, LanguageValue& outValue)
{
	const PlainVariable& plain = ClassifyFormula(inFormula);
	if (!plain.fIsElement)
		return false;
	VDBLanguageContext* context = fRunContext.fContext;
	const LanguageValue* array = context->GetVariableCell(plain.fScope, plain.fName.data(), 0);
	const LanguageValue* index = context->GetVariableCell(plain.fIndexScope, plain.fIndexName.data(), 0);
	if (!array || !index || (array->fKind != lkTextArray && array->fKind != lkUnicodeTextArray))
		return false;
	// An array as the index stands for its current element; whole numbers as they are.
	int32_t element;
	if (IsArrayKind(index->fKind))
		element = GetArrayCurrent(*index);
	else if (index->fKind != lkLongInteger || !LanguageValueToLong(*index, &element, false))
		return false;
	// Element 0 is accepted as well: an array of 3 takes 0 to 3.
	if (element < 0 || element > GetArrayCount(*array))
		return false;
	VString text;
	if (GetTextArrayElement(*array, element, text) != 0)
		return false;
	SetLanguageValueFromString(text, outValue);
	return true;
}

bool VQzTagsParser::RunActionTag(const VString& inTagText, VString& ioOutput)
{
	if (inTagText.IsEmpty())
		return false;
	VString result;
	ExecuteURLMethodCall call;
	call.fContext = fRunContext.fContext;
	call.fURL = inTagText;
	call.fTextResult = &result;
	call.fTaskData = fRunContext.fTaskData;
	(void)ExecuteURLMethod(call);
	if (call.fErrorComment) {
		// Already escaped: written as every tag error is.
		ioOutput.AppendString(result);
	} else if (!result.IsEmpty()) {
		EscapeForHTML(result.GetCPointer(), result.GetLength(), ioOutput, false);
	}
	return true;
}

// Runs with the page's frame and locals, so a variable set here is seen by later tags.
void VQzTagsParser::RunCodeTag(const VString& inCode)
{
	if (!fFrame)
		return;
	VRefPtr<VQzTokens> tokens;
	auto found = fCode.find(KeyOf(inCode));
	std::u16string key;
	// Copied only after a miss, so a repeated text costs no allocation.
	if (found == fCode.end())
		key = KeyOf(inCode);
	VQzDatabase* database = fRunContext.fContext ? fRunContext.fContext->GetDatabase() : nullptr;
	TagTokensAcrossRuns& shared = TagTokensAcrossRuns::ForCurrentThread();
	if (found != fCode.end()) {
		tokens = found->second;
	} else if ((tokens = shared.FindCode(database, key))) {
		fCode.emplace(std::move(key), tokens);
	} else {
		VString text;
		const UniChar* chars = inCode.GetCPointer();
		for (VIndex i = 0; i < inCode.GetLength(); ++i) {
			// Line ends become a single CR: the CR of a CR LF pair is dropped and its LF is turned
			// into one; a lone CR stays.
			if (chars[i] == '\r' && i + 1 < inCode.GetLength() && chars[i + 1] == '\n')
				continue;
			text.AppendUniChar(chars[i] == '\n' ? UniChar('\r') : chars[i]);
		}
		int32_t result = 0;
		tokens = VRefPtr<VQzTokens>(TokenizeText(text, 0, &result), false);
		if (!tokens)
			return;
		// Must come before the move below, which gives key away.
		shared.AddCode(database, key, tokens);
		fCode.emplace(std::move(key), tokens);
	}
	auto* run = dynamic_cast<VDBLanguageContext_interpreted*>(fRunContext.fContext->GetInterpretedContext());
	AStackEntry* top = run ? run->GetExecutionStack()->Top() : nullptr;
	if (!run || !top)
		return;
	int16_t code = run->ExecuteMethodTokens(*fFrame, tokens.Get(), top->fDescriptor, 0, static_cast<VQzVariables*>(fLocals));
	AddError(code);
}

void VQzTagsParser::WriteTagPicture(const LanguageValue& inPicture, VString& ioOutput)
{
	// Served from the page cache for the request's host: without a request, nowhere to.
	const auto* picture = static_cast<const VPicture*>(GetCellPointer(inPicture));
	IHTTPResponse* request = fRunContext.fContext ? fRunContext.fContext->RetainWebRequest() : nullptr;
	if (!request)
		return;
	// Without a host or a picture nothing is written. Each call makes a new id, so the same
	// picture shown twice has two URLs.
	if (IVirtualHost* host = request->GetVirtualHost(); host && picture) {
		VString id;
		VUUID::Generate().GetString(id);
		VString url(kPagePictureURLPrefix);
		url.AppendString(id);
		ioOutput.AppendCString("<img src=\"");
		ioOutput.AppendString(url);
		ioOutput.AppendCString("\" alt=\"Image\" >");
		// A picture that cannot be encoded is not cached: the page keeps its URL.
		(void)CachePictureForURL(url, host->GetHostID(), picture);
	}
	request->Release();
}

// Only the first character is looked at, and only when inMarkerIsPlain is false; QzTEXT and tag
// errors pass true and keep it.
void VQzTagsParser::EscapeForHTML(const UniChar* inChars, int32_t inCount, VString& ioOutput, bool inMarkerIsPlain) const
{
	if (!inMarkerIsPlain && inCount > 0 && inChars[0] == 1) {
		// The raw mark would let stored or posted data write markup: dropped, the rest
		// escaped like any value.
		++inChars;
		--inCount;
	}
	qztags::EscapeCharsForHTML(inChars, inCount, ioOutput, fRunContext.fCharSet, fRunContext.fSendExtended != 0);
}

void VQzTagsParser::AppendValueAsText(const LanguageValue& inValue, VString& ioOutput)
{
	switch (inValue.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: {
			VString text;
			(void)LanguageValueToString(inValue, text);
			ioOutput.AppendString(text);
			break;
		}
		case lkReal: {
			double value = CellGet<double>(&inValue, kValueOffset);
			// Whole numbers below 1e15 go out as integers, 3.0 as "3"; doubles hold such values
			// exactly. 2.5, larger values and non-finite ones go through FormatRealText with a
			// point as separator.
			if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
				ioOutput.AppendLong8(sLONG8(value));
			else
				ioOutput.AppendString(FormatRealText(value, UniChar('.')));
			break;
		}
		case lkDate: {
			DateFields date;
			date.fDay = CellGet<int16_t>(&inValue, kDateDayOffset);
			date.fMonth = CellGet<int16_t>(&inValue, kDateMonthOffset);
			date.fYear = CellGet<int16_t>(&inValue, kDateYearOffset);
			VString text;
			FormatDateWithTime(date, 0, 1, text);
			ioOutput.AppendString(text);
			break;
		}
		case lkBoolean:
			ioOutput.AppendUniChar(inValue.fPayload[0] != 0 ? '1' : '0');
			break;
		case lkInteger:
			ioOutput.AppendLong(CellGet<int16_t>(&inValue, kValueOffset));
			break;
		case lkLongInteger:
			ioOutput.AppendLong(CellGet<int32_t>(&inValue, kValueOffset));
			break;
		case lkInt64:
			ioOutput.AppendLong8(CellGet<int64_t>(&inValue, kValueOffset));
			break;
		case lkTime: {
			VString text;
			// Widened before the multiplication: 2147484 times 1000 no longer fits in a signed
			// 32-bit number.
			FormatDurationText(sLONG8(CellGet<int32_t>(&inValue, kValueOffset)) * 1000, 1, text);
			ioOutput.AppendString(text);
			break;
		}
		case lkBlob: {
			VString text;
			if (LanguageValueToString(inValue, text))
				ioOutput.AppendString(text);
			break;
		}
		default:
			// An array gives the number of its current element, as in WriteArrayVariableElement;
			// other kinds write nothing.
			if (IsArrayKind(inValue.fKind))
				ioOutput.AppendLong(GetArrayCurrent(inValue));
			break;
	}
}

void qztags::EscapeCharsForHTML(const UniChar* inChars, int32_t inCount, VString& ioOutput, CharSet inCharSet, bool inSendExtended)
{
	if (inCharSet == 0)
		inCharSet = VTC_UTF_8;
	const bool references = !inSendExtended && inCharSet >= 1005 && inCharSet <= 1019;
	// run is the start of the text not yet copied. In "a<b" the "a" is copied when "<" is met, run
	// moves to 2, and "b" is copied after the loop.
	int32_t run = 0;
	for (int32_t i = 0; i < inCount; ++i) {
		UniChar c = inChars[i];
		std::u16string_view entity;
		switch (c) {
			case '"': entity = u"&quot;"; break;
			case '%': entity = u"&#37;"; break;
			case '&': entity = u"&amp;"; break;
			case '\'': entity = u"&#39;"; break;
			case '<': entity = u"&lt;"; break;
			case '=': entity = u"&#61;"; break;
			case '>': entity = u"&gt;"; break;
			default: break;
		}
		// Characters from 0x7E up are replaced only when references is set: then "~" becomes
		// "&#126;".
		if (entity.empty() && !(references && c >= 0x7E))
			continue;
		AppendRun(ioOutput, inChars, run, i);
		run = i + 1;
		if (!entity.empty()) {
			ioOutput.AppendUniChars(entity.data(), VIndex(entity.size()));
			continue;
		}
		// A surrogate pair is one character: one reference for its code point.
		uint32_t code = c;
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < inCount && inChars[i + 1] >= 0xDC00 && inChars[i + 1] <= 0xDFFF) {
			// For D83D DE00: 0x10000 + 0xF400 + 0x200 is 0x1F600, written as 128512. A half
			// without its partner keeps its own number.
			code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(inChars[i + 1]) - 0xDC00);
			// Steps over the low half, which would otherwise be written a second time.
			run = ++i + 1;
		}
		ioOutput.AppendCString("&#");
		ioOutput.AppendLong8(sLONG8(code));
		ioOutput.AppendUniChar(';');
	}
	AppendRun(ioOutput, inChars, run, inCount);
}
