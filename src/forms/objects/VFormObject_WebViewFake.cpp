/*
 * Stands in for a browser: a web engine that keeps its own history list and records what is asked
 * of it, next to the filter and option stores that the WebKit engine uses as well. Opening a URL
 * or following a link first consults the filters, then either notifies the callback or moves the
 * history through GoTo. The Play methods act the part of the page towards the callback, while
 * scripts and input are merely logged, scripts being answered from a prepared table. MakeReport
 * gathers the recorded state as JSON, and InstallWebEngine decides which engine later web areas
 * are made with.
 */
#include "forms/objects/VFormObject_WebViewEngines.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"

#include <cstdio>
#include <string_view>

using namespace ulmo;

// --- Filters and options

void VWebAreaFilters::Set(IWebEngineArea::FilterList inList, const std::vector<VString>& inPatterns, const std::vector<bool>& inAllowed)
{
	// Patterns and flags are parallel lists matched by index, and each call replaces both lists
	// whole instead of adding to them.
	fPatterns[inList] = inPatterns;
	fFlags[inList] = inAllowed;
}

void VWebAreaFilters::Get(IWebEngineArea::FilterList inList, std::vector<VString>& outPatterns, std::vector<bool>& outAllowed) const
{
	outPatterns = fPatterns[inList];
	outAllowed = fFlags[inList];
}

// The whole text has to match, byte by byte and with case, and '*' stands for any run including an
// empty one. For "*ab" on "aab" the star first takes nothing, 'b' then fails against the second
// 'a', so the star takes one byte more and "ab" matches the rest.
bool VWebAreaFilters::Matches(const std::string& inPattern, const std::string& inText)
{
	// Greedy with one step back per star: linear in practice, never exponential.
	size_t p = 0, t = 0, star = std::string::npos, resume = 0;
	while (t < inText.size()) {
		if (p < inPattern.size() && inPattern[p] == '*') {
			star = p++;
			resume = t;
		} else if (p < inPattern.size() && inPattern[p] == inText[t]) {
			++p;
			++t;
		} else if (star != std::string::npos) {
			// Mismatch after a star: the star swallows one more byte and the pattern restarts just
			// behind it. Only the latest star is remembered, as an earlier one never needs to be
			// widened again.
			p = star + 1;
			t = ++resume;
		} else {
			return false;
		}
	}
	// The text is used up, so what remains of the pattern may consist of stars only.
	while (p < inPattern.size() && inPattern[p] == '*')
		++p;
	return p == inPattern.size();
}

bool VWebAreaFilters::Decide(IWebEngineArea::FilterList inList, const VString& inURL, bool inNone) const
{
	const std::string url = inURL.ToUTF8();
	// The loop does not stop at a match, so the last matching pattern decides. With "*" denied
	// followed by "*.pdf" allowed, "a.pdf" gives true and "a.html" false. inNone stands when
	// nothing matches, and a pattern that has no flag counts as false.
	bool decision = inNone;
	for (size_t i = 0; i < fPatterns[inList].size(); ++i)
		if (Matches(fPatterns[inList][i].ToUTF8(), url))
			decision = i < fFlags[inList].size() && fFlags[inList][i];
	return decision;
}

// The two lists differ in their default: a URL that matches no URL filter is let through, and a
// link that matches no link filter stays in the area. In the link list a true flag means the link
// goes outside.
bool VWebAreaFilters::Refuses(const VString& inURL) const { return !Decide(IWebEngineArea::kURLFilters, inURL, true); }
bool VWebAreaFilters::IsExternal(const VString& inURL) const { return Decide(IWebEngineArea::kLinkFilters, inURL, false); }

bool VWebAreaOptions::IsKnown(int32_t inOption)
{
	return inOption == kWebOptionJavaScript || inOption == kWebOptionImages || inOption == kWebOptionDeveloperTools || inOption == kWebOptionContextMenu;
}

void VWebAreaOptions::Set(int32_t inOption, bool inValue)
{
	// Unknown options are dropped silently, so Get goes on answering false for them, as it does
	// for a known option that was never set.
	if (IsKnown(inOption))
		fValues[inOption] = inValue;
}

bool VWebAreaOptions::Get(int32_t inOption) const
{
	auto found = fValues.find(inOption);
	return found != fValues.end() && found->second;
}

// --- The fake engine

void VFakeWebEngine::OpenURL(const VString& inURL)
{
	// The filters come first, so a refused URL enters neither fOpened nor the history and the
	// current page stays.
	if (fFilters.Refuses(inURL)) {
		fLastFiltered = inURL;
		if (fCallback)
			fCallback->OnURLFiltering(inURL);
		return;
	}
	fOpened.push_back(inURL.ToUTF8());
	GoTo(inURL);
}

// Plays a click on a link. Only the link filters are asked, and the URL is not added to fOpened,
// which lists what was opened through OpenURL.
void VFakeWebEngine::FollowLink(const VString& inURL)
{
	if (fFilters.IsExternal(inURL)) {
		fLastFiltered = inURL;
		if (fCallback)
			fCallback->OnOpenExternalLink(inURL);
		return;
	}
	GoTo(inURL);
}

void VFakeWebEngine::PlayBridgeCall(const VString& inPayload, const VString& inPageURL, bool inTopFrame)
{
	// The answer may be given after this returns, and the lambda holds this, so the engine must
	// still exist when it comes.
	if (fCallback)
		fCallback->CallBridge(inPayload, inPageURL, inTopFrame, [this](const VBridgeAnswer& inAnswer) { fReplies.push_back(inAnswer.GetJSONReply().ToUTF8()); });
}

void VFakeWebEngine::PlayBridgeMethodCall(const VString& inPayload, const VString& inPageURL, bool inTopFrame)
{
	if (!fCallback)
		return;
	// The number is taken before the call, so it follows the order of the calls even if answers
	// arrive in another order. An answer that is neither a result nor an empty result uses up its
	// number without leaving an entry.
	const int32_t call = ++fMethodCalls;
	fCallback->CallBridge(inPayload, inPageURL, inTopFrame, [this, call](const VBridgeAnswer& inAnswer) {
		if (inAnswer.fKind == VBridgeAnswer::kResult)
			fCallbacks.emplace_back(call, inAnswer.fJSON.ToUTF8());
		else if (inAnswer.fKind == VBridgeAnswer::kNoResult)
			fCallbacks.emplace_back(call, std::nullopt);
	});
}

void VFakeWebEngine::PlayLoading()
{
	if (!fCallback)
		return;
	fCallback->OnBeginURLLoading();
	fCallback->OnURLResourceLoading(0.5);
	fCallback->OnURLResourceLoading(1);
	fCallback->OnEndURLLoading();
}

namespace {

// The caller takes charge of the new array; MakeReport puts it straight into a VRefPtr.
VJSONArray* TextArray(const std::vector<std::string>& inTexts)
{
	auto* array = new VJSONArray;
	for (const std::string& text : inTexts)
		array->Push(VJSONValue(VString(text.c_str())));
	return array;
}

} // namespace

// Builds a new object at each call and hands it to the caller, changing nothing in the engine.
VJSONObject* VFakeWebEngine::MakeReport() const
{
	auto* report = new VJSONObject;
	VRefPtr<VJSONArray> opened(TextArray(fOpened), false);
	report->SetProperty(VString("opened"), VJSONValue(opened.Get()));
	report->SetPropertyAsString(VString("current"), GetCurrentURL());
	report->SetPropertyAsBool(VString("canGoBack"), CanGoBack());
	VRefPtr<VJSONArray> replies(new VJSONArray, false);
	for (const std::string& reply : fReplies) {
		VJSONValue value;
		// A reply that parses is reported as a JSON value, anything else as plain text, so no
		// reply is lost.
		if (VJSONImporter::ParseUTF8(reply.c_str(), value) != VE_OK)
			value = VJSONValue(VString(reply.c_str()));
		replies->Push(value);
	}
	report->SetProperty(VString("replies"), VJSONValue(replies.Get()));
	VRefPtr<VJSONArray> callbacks(new VJSONArray, false);
	for (const auto& [call, argument] : fCallbacks) {
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetProperty(VString("call"), VJSONValue(sLONG(call)));
		VJSONValue value;
		// The "argument" property is left out when the call had no result or its text does not
		// parse, which keeps it distinct from an argument that is JSON null.
		if (argument && VJSONImporter::ParseUTF8(argument->c_str(), value) == VE_OK)
			entry->SetProperty(VString("argument"), value);
		callbacks->Push(VJSONValue(entry.Get()));
	}
	report->SetProperty(VString("callbacks"), VJSONValue(callbacks.Get()));
	VRefPtr<VJSONArray> log(TextArray(fLog), false);
	report->SetProperty(VString("log"), VJSONValue(log.Get()));
	VRefPtr<VJSONArray> methods(new VJSONArray, false);
	for (const VString& method : fBridge.fMethods)
		methods->Push(VJSONValue(method));
	report->SetProperty(VString("bridge"), VJSONValue(methods.Get()));
	return report;
}

void VFakeWebEngine::LoadContent(const VString& inContent, const VString& inBaseURL)
{
	// Loaded content gets a history entry under its base URL but passes no filter and is not
	// listed in fOpened.
	fContentURL = inBaseURL.ToUTF8();
	fContent = inContent;
	GoTo(inBaseURL);
}

// Only the latest content is kept, and it is given only while its base URL is the current one:
// going back hides it, going forward again brings it back.
VString VFakeWebEngine::GetContent() const { return GetCurrentURL().ToUTF8() == fContentURL ? fContent : VString(); }

VString VFakeWebEngine::GetCurrentURL() const { return fIndex < fHistory.size() ? VString(fHistory[fIndex].fURL.c_str()) : VString(); }

VString VFakeWebEngine::GetTitle() const { return fIndex < fHistory.size() ? fHistory[fIndex].fTitle : VString(); }

void VFakeWebEngine::SetTitle(const VString& inTitle)
{
	if (fIndex < fHistory.size())
		fHistory[fIndex].fTitle = inTitle;
}

void VFakeWebEngine::GoBack()
{
	if (CanGoBack())
		--fIndex;
}

void VFakeWebEngine::GoForward()
{
	if (CanGoForward())
		++fIndex;
}

void VFakeWebEngine::GoToFirstPage()
{
	if (!fHistory.empty())
		fIndex = 0;
}

void VFakeWebEngine::GoTo(const VString& inURL)
{
	// A new page discards the pages ahead: with A, B, C and B current, going to D leaves A, B, D
	// with D current. The test for empty keeps the resize from creating a blank first entry.
	if (!fHistory.empty())
		fHistory.resize(fIndex + 1);
	fHistory.push_back({ inURL.ToUTF8(), VString() });
	fIndex = fHistory.size() - 1;
}

void VFakeWebEngine::GetLastError(VString& outURL, VString& outText, int32_t& outCode) const
{
	// This engine has no failing loads, so the outputs are reset to say that there is no error.
	outURL.Clear();
	outText.Clear();
	outCode = 0;
}

void VFakeWebEngine::GetHistory(HistoryCode inCode, std::vector<VString>& outURLs, std::vector<VString>& outTitles) const
{
	outURLs.clear();
	outTitles.clear();
	auto add = [&](size_t inIndex) {
		outURLs.emplace_back(fHistory[inIndex].fURL.c_str());
		outTitles.push_back(fHistory[inIndex].fTitle);
	};
	if (fHistory.empty())
		return;
	if (inCode == kHistoryBack)
		for (size_t i = fIndex; i-- > 0;)
			add(i);
	else if (inCode == kHistoryForward)
		for (size_t i = fIndex + 1; i < fHistory.size(); ++i)
			add(i);
	else
		for (size_t i = 0; i < fHistory.size(); ++i)
			add(i);
}

void VFakeWebEngine::SetAnswer(const VString& inScriptOrFunction, const VString& inJSON) { fAnswers[inScriptOrFunction] = inJSON; }

// Scripts are looked up by their full text and functions by their name alone, in one shared table;
// a key without a prepared answer gives JSON null.
VString VFakeWebEngine::Answer(const VString& inKey) const
{
	auto found = fAnswers.find(inKey);
	return found != fAnswers.end() ? found->second : VString("null");
}

VString VFakeWebEngine::EvaluateScript(const VString& inScript)
{
	fLog.push_back("script " + inScript.ToUTF8());
	return Answer(inScript);
}

VString VFakeWebEngine::CallFunction(const VString& inName, const VJSONValue& inArguments)
{
	VString arguments;
	(void)inArguments.Stringify(arguments);
	fLog.push_back("call " + inName.ToUTF8() + " " + arguments.ToUTF8());
	return Answer(inName);
}

void VFakeWebEngine::SendMouse(int32_t inKind, double inX, double inY, int32_t inClicks)
{
	char text[96];
	// Kind 1 at 10.5, 20 with two clicks is logged as "mouse 1 10.5,20 2"; %g drops trailing
	// zeros, which keeps the log text short.
	std::snprintf(text, sizeof(text), "mouse %d %g,%g %d", inKind, inX, inY, inClicks);
	fLog.push_back(text);
}

void VFakeWebEngine::SendWheel(double inX, double inY, double inDeltaX, double inDeltaY)
{
	char text[96];
	std::snprintf(text, sizeof(text), "wheel %g,%g %g,%g", inX, inY, inDeltaX, inDeltaY);
	fLog.push_back(text);
}

void VFakeWebEngine::SendKey(bool inPress, uint32_t inCharacter, uint32_t inKeyCode)
{
	char text[64];
	std::snprintf(text, sizeof(text), "key %s %u %u", inPress ? "down" : "up", inCharacter, inKeyCode);
	fLog.push_back(text);
}

// --- The choice

void InstallWebEngine(const char* inChoice, bool inOnDisplay)
{
	// An explicit choice wins over the display test, which counts only when inChoice is null.
	const std::string_view choice = inChoice ? inChoice : (inOnDisplay ? "webkit" : "none");
	if (choice == "fake")
		SetWebEngineMaker([](const VString&, const WebAreaBridgeSetup& inBridge) { return std::make_unique<VFakeWebEngine>(inBridge); });
	else if (choice == "webkit")
		SetWebEngineMaker([](const VString&, const WebAreaBridgeSetup& inBridge) { return MakeWebKitEngineArea(inBridge); });
	else {
		// An unknown name is reported and then treated like "none", which clears the maker without
		// a message.
		if (choice != "none")
			std::fprintf(stderr, "qz: QZ_WEBENGINE=%s is none of webkit, fake, none: web areas have no engine\n", std::string(choice).c_str());
		SetWebEngineMaker(nullptr);
	}
}
