// The commands of web areas: opening URLs and content, moving in the history, the filter
// lists, the page's texts, scripts and functions, the engine's actions and options. The
// actions run on every designated web area of the running form (RunWebAreaAction); the
// queries read the first one (FindWebArea). Areas without an engine do nothing and answer
// empty texts, false and empty lists.

#include "forms/commands/FormObjectParams.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/objects/VFormObject_WebView.h"
#include "forms/objects/WebAreaURL.h"
#include "language/commands/CommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageArray.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"

#include <vector>

using namespace ulmo;

namespace {

// The selectors of RunWebAreaAction.
enum WebAreaAction : int32_t {
	// These numbers only steer the switches of RunWebAreaAction; the command numbers are in
	// kWebAreaRows.
	kOpenURL = 0,
	kBack = 1,
	kForward = 2,
	kRefresh = 3,
	kStop = 4,
	kSetURLFilters = 5,
	kGetURLFilters = 6,
	kSetLinkFilters = 7,
	kGetLinkFilters = 8,
	kSetContent = 9,
	kReloadFromOrigin = 10,
	kFirstPage = 11,
	kSetOption = 12
};

// The two arrays after the designation as a filter list: the patterns as texts, the flags as
// booleans, each array read for as many elements as it has.
bool ReadFilterArrays(CommandCallBlock& ioBlock, int32_t inFirst, std::vector<VString>& outPatterns, std::vector<bool>& outAllowed)
{
	StParamValue patterns(ioBlock, inFirst);
	StParamValue allowed(ioBlock, inFirst + 1);
	// Both arrays must be readable before anything is copied. On false the caller returns at once,
	// so the filters of the areas stay as they were.
	if (patterns.GetReadResult() != 0 || allowed.GetReadResult() != 0)
		return false;
	for (int32_t i = 1, count = GetLanguageArraySize(patterns.Get()); i <= count; ++i) {
		VString pattern;
		if (GetTextArrayElement(patterns.Get(), i, pattern) == kLvOK)
			outPatterns.push_back(pattern);
	}
	for (int32_t i = 1, count = GetLanguageArraySize(allowed.Get()); i <= count; ++i)
		outAllowed.push_back(GetBooleanArrayElement(allowed.Get(), i));
	return true;
}

// An array parameter emptied as an array of the kind, to be appended to; false (its error
// raised) when it cannot be.
struct StEmptiedArray {
	StEmptiedArray(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inKind)
		: fSource(GetParamDataSource(ioBlock, inNumber, false), false)
	{
		if (fSource) {
			fArray = std::make_unique<VDataSource_array_link>(fSource.Get(), &ioBlock);
			// An array that cannot be resized is dropped, so the bool operator answers false and
			// the destructor has nothing to flush.
			if (!fArray->ResizeChecked(0, inKind))
				fArray.reset();
		}
	}
	// Appended elements are flushed when the object goes out of scope, so every return path of a
	// command, early ones included, finishes the array. An error of this last write is dropped.
	~StEmptiedArray()
	{
		if (fArray)
			(void)fArray->Flush();
	}
	VDataSource_array_link* operator->() const { return fArray.get(); }
	explicit operator bool() const { return fArray != nullptr; }

	// Declared before fArray so that it is destroyed after it: the array link is built on this
	// source's bare pointer and is still used by the Flush in the destructor.
	VRefPtr<VDataSource> fSource;
	std::unique_ptr<VDataSource_array_link> fArray;
};

// Works in two phases. The first switch reads and checks the parameters once, and a failure there
// returns before an area is touched; the loop then applies the same values to each designated
// area.
void RunWebAreaAction(CommandCallBlock& ioBlock, WebAreaAction inSelector)
{
	const int32_t first = GetParamAfterDesignation(ioBlock);
	VString url, content, base;
	std::vector<VString> patterns;
	std::vector<bool> allowed;
	int32_t option = 0;
	bool value = false;
	std::unique_ptr<StEmptiedArray> readPatterns, readFlags;
	switch (inSelector) {
		case kOpenURL:
			(void)GetParamString(ioBlock, first, url);
			if (!NormalizeWebAreaURL(url, true, true, true)) {
				RaiseCommandError(kErrorBadWebAreaURL, ioBlock);
				return;
			}
			break;
		case kSetURLFilters:
		case kSetLinkFilters:
			if (!ReadFilterArrays(ioBlock, first, patterns, allowed))
				return;
			break;
		case kGetURLFilters:
		case kGetLinkFilters:
			// The arrays are emptied before an area is looked for, so with no area or no engine
			// the command leaves two empty lists rather than old contents. If only the second
			// array is refused, the first has already been emptied.
			readPatterns = std::make_unique<StEmptiedArray>(ioBlock, first, lkUnicodeTextArray);
			readFlags = std::make_unique<StEmptiedArray>(ioBlock, first + 1, lkBooleanArray);
			if (!*readPatterns || !*readFlags)
				return;
			break;
		case kSetContent:
			(void)GetParamString(ioBlock, first, content);
			(void)GetParamString(ioBlock, first + 1, base);
			break;
		case kSetOption:
			option = GetParamLong(ioBlock, first);
			value = GetParamBoolean(ioBlock, first + 1);
			break;
		default:
			break;
	}
	// Only the four filter selectors use this value; for the others it comes out as kLinkFilters
	// and is not read.
	const auto list = inSelector == kSetURLFilters || inSelector == kGetURLFilters ? IWebEngineArea::kURLFilters : IWebEngineArea::kLinkFilters;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		// A designation can also match objects of other kinds; those are passed over. A return
		// inside this lambda ends the work for one object, not the command.
		auto* area = dynamic_cast<VFormObject_WebView*>(&ioObject);
		if (!area)
			return;
		// The area opens and shows content itself: it follows what its engine shows.
		if (inSelector == kOpenURL) {
			area->OpenURL(url);
			return;
		}
		if (inSelector == kSetContent) {
			area->LoadContent(content, base);
			return;
		}
		// Opening a URL and loading content were handled above, so these two reach the area even
		// when it has no engine. All the actions below need one.
		IWebEngineArea* engine = area->GetEngine();
		if (!engine)
			return;
		switch (inSelector) {
			case kBack: engine->GoBack(); break;
			case kForward: engine->GoForward(); break;
			case kRefresh: engine->Reload(); break;
			case kStop: engine->StopLoading(); break;
			case kSetURLFilters:
			case kSetLinkFilters: engine->SetFilters(list, patterns, allowed); break;
			case kGetURLFilters:
			case kGetLinkFilters: {
				// The lists are read into fresh vectors for each area and then appended, so
				// several areas add up: one area with 2 patterns and another with 3 give an array
				// of 5, in the order the areas are visited.
				std::vector<VString> read;
				std::vector<bool> flags;
				engine->GetFilters(list, read, flags);
				for (const VString& pattern : read)
					(void)(*readPatterns)->AppendString(pattern);
				for (const bool flag : flags)
					(void)(*readFlags)->AppendBoolean(flag);
				break;
			}
			case kReloadFromOrigin: engine->ReloadFromOrigin(); break;
			case kFirstPage: engine->GoToFirstPage(); break;
			case kSetOption: engine->SetOption(option, value); break;
			default: break;
		}
	});
}

// The first designated web area; null when none. outNext: the parameter after the designation.
VFormObject_WebView* FindWebArea(CommandCallBlock& ioBlock, int32_t& outNext)
{
	// Only the object GetFirstDesignatedObject returns is tested. If it is of another kind the
	// result is null, and no later object is tried.
	return dynamic_cast<VFormObject_WebView*>(GetFirstDesignatedObject(ioBlock, outNext));
}

IWebEngineArea* FindWebEngine(CommandCallBlock& ioBlock, int32_t& outNext)
{
	VFormObject_WebView* area = FindWebArea(ioBlock, outNext);
	// Null stands for both cases, no web area and an area without an engine, so the callers need a
	// single test.
	return area ? area->GetEngine() : nullptr;
}

// For commands that read no parameter after the designation.
IWebEngineArea* FindWebEngine(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	return FindWebEngine(ioBlock, next);
}

// The command table holds functions that take the call block alone, so each action needs a small
// body of its own that supplies its selector.
void OpenWebAreaURL(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kOpenURL); }
void OpenWebAreaBackURL(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kBack); }
void OpenWebAreaForwardURL(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kForward); }
void RefreshWebAreaURL(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kRefresh); }
void StopWebAreaLoading(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kStop); }
void SetWebAreaFilters1(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kSetURLFilters); }
void GetWebAreaFilters1(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kGetURLFilters); }
void SetWebAreaFilters2(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kSetLinkFilters); }
void GetWebAreaFilters2(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kGetLinkFilters); }
void SetWebAreaTexts(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kSetContent); }
void WebAreaEngineAction1(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kReloadFromOrigin); }
void WebAreaEngineAction2(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kFirstPage); }
void SetWebAreaOption(CommandCallBlock& ioBlock) { RunWebAreaAction(ioBlock, kSetOption); }

void GetWebAreaCurrentURL(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FindWebEngine(ioBlock);
	SetResultString(ioBlock, engine ? engine->GetCurrentURL() : VString());
}

void CanOpenWebAreaBackURL(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FindWebEngine(ioBlock);
	// The engine is tested first, so without one the answer is false and CanGoBack is not called.
	SetResultBoolean(ioBlock, engine && engine->CanGoBack());
}

void CanOpenWebAreaForwardURL(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FindWebEngine(ioBlock);
	SetResultBoolean(ioBlock, engine && engine->CanGoForward());
}

void GetWebAreaText1(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FindWebEngine(ioBlock);
	SetResultString(ioBlock, engine ? engine->GetContent() : VString());
}

void GetWebAreaText2(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FindWebEngine(ioBlock);
	SetResultString(ioBlock, engine ? engine->GetTitle() : VString());
}

// 1034: the URL, the text and the code of the first designated area's loading error.
void GetWebAreaLastURLError(CommandCallBlock& ioBlock)
{
	int32_t first = 0;
	VString url, text;
	int32_t code = 0;
	// Without an area the two texts stay empty and the code 0; they are still written below, so
	// the variables do not keep the values of an earlier error.
	if (VFormObject_WebView* area = FindWebArea(ioBlock, first))
		area->GetLastLoadError(url, text, code);
	// Step 0 writes the URL, step 1 the text and step 2 the code as a long integer. A parameter
	// without a data source is skipped and the later ones are still written; a write whose report
	// answers false ends the command.
	for (int32_t i = 0; i < 3; ++i) {
		VDataSource* target = GetParamDataSource(ioBlock, first + i, false);
		if (!target)
			continue;
		const int32_t err = i == 2 ? target->SetLong(code) : target->SetString(i == 0 ? url : text);
		// Released before the error is looked at, so the early return below does not leak the
		// source.
		target->Release();
		if (!ReportDataSourceError(ioBlock.frame, err, i == 2 ? lkLongInteger : lkUnicodeText))
			return;
	}
}

void GetWebAreaLastFilteredURL(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject_WebView* area = FindWebArea(ioBlock, next);
	SetResultString(ioBlock, area ? area->GetLastFilteredURL() : VString());
}

// The engine's JSON answer as a value; null when it is none.
VJSONValue ParseAnswer(const VString& inJSON)
{
	VJSONValue value;
	// A parse error and an undefined value both become a JSON null, so callers have one "no value"
	// case to handle.
	if (VJSONImporter::ParseString(inJSON, value) != VE_OK || value.IsUndefined())
		value = VJSONValue(JSON_null);
	return value;
}

// 1029: the script's value in the kind asked (33, text, by default).
void EvaluateWebAreaScript(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	IWebEngineArea* engine = FindWebEngine(ioBlock, next);
	VString script;
	(void)GetParamString(ioBlock, next, script);
	// Stays the kind of the result when the parameter is left out.
	int32_t kind = lkUnicodeText;
	(void)GetOptionalParamLong(ioBlock, next + 1, kind);
	VJSONValue value = engine ? ParseAnswer(engine->EvaluateScript(script)) : VJSONValue(JSON_null);
	// No value is an empty text, not "null".
	if (value.IsNull() && IsTextKind(uBYTE(kind)))
		value = VJSONValue(VString());
	SetResultJSON(ioBlock, value, uBYTE(kind));
}

// 1043: function name; the result's variable, or * to drop it; the arguments as JSON values.
void CallWebAreaFunction(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	IWebEngineArea* engine = FindWebEngine(ioBlock, next);
	if (!engine)
		return;
	VString name;
	(void)GetParamString(ioBlock, next, name);
	VRefPtr<VJSONArray> arguments(new VJSONArray, false);
	// Arguments start two places after the name, behind the result parameter. With next = 3 and 6
	// parameters, 3 is the name, 4 the result, and 5 and 6 are the arguments. Without arguments
	// the function gets an empty array.
	for (int32_t n = next + 2; n <= ioBlock.count; ++n) {
		VJSONValue argument;
		GetParamJSON(ioBlock, n, argument);
		(void)arguments->Push(argument);
	}
	const VJSONValue answer = ParseAnswer(engine->CallFunction(name, VJSONValue(arguments.Get())));
	// Tested only after the call: the function runs even when its result is dropped, either by a
	// star or because the call ends with the name.
	if (ioBlock.count < next + 1 || IsParamStar(ioBlock, next + 1))
		return;
	VRefPtr<VDataSource> target(GetParamDataSource(ioBlock, next + 1, false), false);
	if (target)
		(void)ReportDataSourceError(ioBlock.frame, target->SetJSONValue(answer, 12), 12);
}

// The history the selector asks: 1 the pages after the current one, 2 every page, else those
// before it.
IWebEngineArea::HistoryCode HistoryCodeOf(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// Stays 0 when the parameter is left out, which selects the pages before the current one, as
	// does any number other than 1 and 2.
	int32_t selector = 0;
	(void)GetOptionalParamLong(ioBlock, inNumber, selector);
	return selector == 1 ? IWebEngineArea::kHistoryForward : selector == 2 ? IWebEngineArea::kHistoryAll : IWebEngineArea::kHistoryBack;
}

// 1048: the URLs' array; the selector; the titles' array.
void GetWebAreaHistory(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	IWebEngineArea* engine = FindWebEngine(ioBlock, next);
	// Emptied before the engine is tested, so an area without an engine gives an empty list
	// instead of the array's former elements.
	StEmptiedArray urls(ioBlock, next, lkUnicodeTextArray);
	if (!urls)
		return;
	std::unique_ptr<StEmptiedArray> titles;
	// The titles are optional. With next = 3 the URLs are parameter 3, the selector 4 and the
	// titles 5, so the array is prepared only from 5 parameters on.
	if (ioBlock.count >= next + 2) {
		titles = std::make_unique<StEmptiedArray>(ioBlock, next + 2, lkUnicodeTextArray);
		if (!*titles)
			return;
	}
	if (!engine)
		return;
	std::vector<VString> urlList, titleList;
	engine->GetHistory(HistoryCodeOf(ioBlock, next + 1), urlList, titleList);
	for (size_t i = 0; i < urlList.size(); ++i) {
		(void)urls->AppendString(urlList[i]);
		// A URL beyond the end of the title list gets an empty title, which keeps each title at
		// the index of its URL.
		if (titles)
			(void)(*titles)->AppendString(i < titleList.size() ? titleList[i] : VString());
	}
}

// 1049: a new menu of the history's pages (titles, each with its URL as the item's
// parameter); its reference.
void GetWebAreaHistoryMenu(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	// The area itself is kept, not just its engine, because the new menu is created for the area's
	// database.
	VFormObject_WebView* area = FindWebArea(ioBlock, next);
	IWebEngineArea* engine = area ? area->GetEngine() : nullptr;
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!engine || !manager) {
		SetResultString(ioBlock, VString());
		return;
	}
	std::vector<VString> urls, titles;
	// The selector comes right after the designation here, since this command takes no array
	// before it.
	engine->GetHistory(HistoryCodeOf(ioBlock, next), urls, titles);
	const VString reference = manager->CreateMenu(VString(), area->GetDatabase(), false, false);
	if (VTreeMenu* menu = manager->FindMenuBar(reference))
		for (size_t i = 0; i < urls.size(); ++i) {
			// A page with a missing or empty title shows its URL as the item's text, so no item is
			// blank. The URL goes into the parameter in either case, and a caller can open the
			// page from there whatever the text says.
			VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(i < titles.size() && !titles[i].IsEmpty() ? titles[i] : urls[i], 0, false), false);
			if (item)
				item->SetParameter(urls[i]);
		}
	SetResultString(ioBlock, reference);
}

// 1042: the option's number; the boolean's variable.
void GetWebAreaOption(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	IWebEngineArea* engine = FindWebEngine(ioBlock, next);
	const int32_t option = GetParamLong(ioBlock, next);
	// The variable is written even without an engine, so false can mean that the option is off or
	// that there is no engine to ask.
	SetParamBoolean(ioBlock, next + 1, engine && engine->GetOption(option));
}

} // namespace

// Ties each command number to its body; the numbers 1028 and 1044 to 1047 have no row here.
// Setters and getters of filters must stay paired: 1030 and 1031 work on the URL filters, 1032 and
// 1033 on the link filters.
const CommandRow kWebAreaRows[] = {
	{ 1020, &OpenWebAreaURL, 0 },
	{ 1021, &OpenWebAreaBackURL, 0 },
	{ 1022, &OpenWebAreaForwardURL, 0 },
	{ 1023, &RefreshWebAreaURL, 0 },
	{ 1024, &StopWebAreaLoading, 0 },
	{ 1025, &GetWebAreaCurrentURL, 0 },
	{ 1026, &CanOpenWebAreaBackURL, 0 },
	{ 1027, &CanOpenWebAreaForwardURL, 0 },
	{ 1029, &EvaluateWebAreaScript, 0 },
	{ 1030, &SetWebAreaFilters1, 0 },
	{ 1031, &GetWebAreaFilters1, 0 },
	{ 1032, &SetWebAreaFilters2, 0 },
	{ 1033, &GetWebAreaFilters2, 0 },
	{ 1034, &GetWebAreaLastURLError, 0 },
	{ 1035, &GetWebAreaLastFilteredURL, 0 },
	{ 1036, &GetWebAreaText1, 0 },
	{ 1037, &SetWebAreaTexts, 0 },
	{ 1038, &GetWebAreaText2, 0 },
	{ 1039, &WebAreaEngineAction1, 0 },
	{ 1040, &WebAreaEngineAction2, 0 },
	{ 1041, &SetWebAreaOption, 0 },
	{ 1042, &GetWebAreaOption, 0 },
	{ 1043, &CallWebAreaFunction, 0 },
	{ 1048, &GetWebAreaHistory, 0 },
	{ 1049, &GetWebAreaHistoryMenu, 0 },
};

QZ_REGISTER_COMMAND_ROWS(WebAreaCommands, kWebAreaRows);
