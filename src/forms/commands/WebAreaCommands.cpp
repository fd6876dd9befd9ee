// The commands of web areas: opening URLs and content, moving in the history, the URL filters. Each acts
// on every designated web area of the running form; the getters read the first one. Areas
// without an engine do nothing and answer empty texts and false.

#include "forms/commands/FormObjectParams.h"
#include "forms/objects/VFormObject_WebView.h"
#include "forms/objects/WebAreaURL.h"
#include "language/commands/CommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageArray.h"

#include <vector>

using namespace ulmo;

namespace {

void ForEachEngine(CommandCallBlock& ioBlock, void (IWebEngineArea::*inStep)())
{
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (auto* area = dynamic_cast<VFormObject_WebView*>(&ioObject); area && area->GetEngine())
			(area->GetEngine()->*inStep)();
	});
}

// The first designated area's engine; null without one.
IWebEngineArea* FirstEngine(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	auto* area = dynamic_cast<VFormObject_WebView*>(GetFirstDesignatedObject(ioBlock, next));
	return area ? area->GetEngine() : nullptr;
}

// 1020
void WebAreaURLOpen(CommandCallBlock& ioBlock)
{
	VString url;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), url);
	if (!NormalizeWebAreaURL(url, true, true, true)) {
		RaiseCommandError(kErrorBadWebAreaURL, ioBlock);
		return;
	}
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (auto* area = dynamic_cast<VFormObject_WebView*>(&ioObject))
			area->OpenURL(url);
	});
}

void WebAreaBack(CommandCallBlock& ioBlock) { ForEachEngine(ioBlock, &IWebEngineArea::GoBack); }
void WebAreaForward(CommandCallBlock& ioBlock) { ForEachEngine(ioBlock, &IWebEngineArea::GoForward); }
void WebAreaRefresh(CommandCallBlock& ioBlock) { ForEachEngine(ioBlock, &IWebEngineArea::Reload); }
void WebAreaStop(CommandCallBlock& ioBlock) { ForEachEngine(ioBlock, &IWebEngineArea::StopLoading); }

void WebAreaCurrentURL(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FirstEngine(ioBlock);
	SetResultString(ioBlock, engine ? engine->GetCurrentURL() : VString());
}

void WebAreaCanGoBack(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FirstEngine(ioBlock);
	SetResultBoolean(ioBlock, engine && engine->CanGoBack());
}

void WebAreaCanGoForward(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FirstEngine(ioBlock);
	SetResultBoolean(ioBlock, engine && engine->CanGoForward());
}

// 1030: a text array of patterns and a boolean array of what each allows; a pattern without
// its flag refuses.
void WebAreaURLFiltersSet(CommandCallBlock& ioBlock)
{
	const int32_t first = GetParamAfterDesignation(ioBlock);
	StParamValue patterns(ioBlock, first);
	StParamValue allowed(ioBlock, first + 1);
	if (patterns.GetReadResult() != 0 || allowed.GetReadResult() != 0)
		return;
	std::vector<VString> texts;
	std::vector<bool> flags;
	const int32_t count = GetLanguageArraySize(patterns.Get());
	const int32_t flagCount = GetLanguageArraySize(allowed.Get());
	for (int32_t i = 1; i <= count; ++i) {
		VString pattern;
		if (GetTextArrayElement(patterns.Get(), i, pattern) != kLvOK)
			continue;
		texts.push_back(pattern);
		flags.push_back(i <= flagCount && GetBooleanArrayElement(allowed.Get(), i));
	}
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (auto* area = dynamic_cast<VFormObject_WebView*>(&ioObject); area && area->GetEngine())
			area->GetEngine()->SetURLFilters(texts, flags);
	});
}

void WebAreaContentGet(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FirstEngine(ioBlock);
	SetResultString(ioBlock, engine ? engine->GetContent() : VString());
}

// 1037: the HTML text, and the base URL its relative links resolve against.
void WebAreaContentSet(CommandCallBlock& ioBlock)
{
	const int32_t first = GetParamAfterDesignation(ioBlock);
	VString content, base;
	(void)GetParamString(ioBlock, first, content);
	(void)GetParamString(ioBlock, first + 1, base);
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (auto* area = dynamic_cast<VFormObject_WebView*>(&ioObject))
			area->LoadContent(content, base);
	});
}

// 1034: the URL, the text and the code of the first designated area's loading error.
void WebAreaLastURLError(CommandCallBlock& ioBlock)
{
	const int32_t first = GetParamAfterDesignation(ioBlock);
	int32_t next = 0;
	VString url, text;
	int32_t code = 0;
	if (auto* area = dynamic_cast<VFormObject_WebView*>(GetFirstDesignatedObject(ioBlock, next)))
		area->GetLastLoadError(url, text, code);
	for (int32_t i = 0; i < 3; ++i) {
		VDataSource* target = GetParamDataSource(ioBlock, first + i, false);
		if (!target)
			continue;
		const int32_t err = i == 2 ? target->SetLong(code) : target->SetString(i == 0 ? url : text);
		target->Release();
		if (!ReportDataSourceError(ioBlock.frame, err, i == 2 ? lkLongInteger : lkUnicodeText))
			return;
	}
}

void WebAreaLastFilteredURL(CommandCallBlock& ioBlock)
{
	IWebEngineArea* engine = FirstEngine(ioBlock);
	SetResultString(ioBlock, engine ? engine->GetLastFilteredURL() : VString());
}

} // namespace

const CommandRow kWebAreaRows[] = {
	{ 1020, &WebAreaURLOpen, 0 },
	{ 1021, &WebAreaBack, 0 },
	{ 1022, &WebAreaForward, 0 },
	{ 1023, &WebAreaRefresh, 0 },
	{ 1024, &WebAreaStop, 0 },
	{ 1025, &WebAreaCurrentURL, 0 },
	{ 1026, &WebAreaCanGoBack, 0 },
	{ 1027, &WebAreaCanGoForward, 0 },
	{ 1030, &WebAreaURLFiltersSet, 0 },
	{ 1034, &WebAreaLastURLError, 0 },
	{ 1035, &WebAreaLastFilteredURL, 0 },
	{ 1036, &WebAreaContentGet, 0 },
	{ 1037, &WebAreaContentSet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(WebAreaCommands, kWebAreaRows);
