/*
 * Connects a web engine to a form area. The engine's notices and page script's calls go into a
 * locked queue held by a reference-counted document, and the area empties that queue in its idle
 * pass, where form events are signalled and bridge calls run. A URL variable is followed both
 * ways: a change stamp and the last followed text tell a new URL from one the area wrote itself.
 * Activation makes the engine, then the document and the variables, so methods test the engine
 * pointer and without it fall back to the plugin base class or do nothing.
 */
#include "forms/objects/VFormObject_WebView.h"

#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/WebAreaURL.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/text/VariablePrefix.h"
#include "runtime/windows/WindowSeams.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "values/_qzMethodRunner.h"
#include "values/tokens/TokenFormat.h"
#include "widgets/painters/VPictureData_Animator.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

using namespace ulmo;

namespace {

// The form events of the engine's notices.
enum : int32_t {
	// These values reach SignalEvent unchanged through fKind, so they must stay equal to the form
	// event codes. 0 is taken: it marks a bridge call in ExecuteEvent.
	kWebEventBeginLoading = 47,
	kWebEventResourceLoading = 48,
	kWebEventEndLoading = 49,
	kWebEventLoadingError = 50,
	kWebEventFiltering = 51,
	kWebEventExternalLink = 52
};

// Built at the first call, so a maker can be set even from another file's static initialiser. An
// empty maker means no engine.
WebEngineMaker& EngineMaker()
{
	static WebEngineMaker maker;
	return maker;
}

const VValueBag* SettingsOf(const ObjectDescriptionRecord* inRecord) { return inRecord && inRecord->fParts ? inRecord->fParts->fBag.Get() : nullptr; }

// A null bag gives an empty text, so the result of SettingsOf can be passed without a test.
VString BagString(const VValueBag* inBag, const char* inKey)
{
	VString text;
	if (inBag)
		(void)inBag->GetString(inKey, text);
	return text;
}

// The path with its %XX escapes read; false for a bad escape or an escaped NUL.
bool DecodePercents(const std::string& inText, std::string& outText)
{
	outText.clear();
	for (size_t i = 0; i < inText.size(); ++i) {
		if (inText[i] != '%') {
			outText += inText[i];
			continue;
		}
		// The length test comes first: in "a%4" the escape starts at 1, and 1 + 2 reaches the size
		// 3, so no character past the end is read. The casts keep bytes above 127 from reaching
		// isxdigit as negative values.
		if (i + 2 >= inText.size() || !std::isxdigit(static_cast<unsigned char>(inText[i + 1])) || !std::isxdigit(static_cast<unsigned char>(inText[i + 2])))
			return false;
		// Both digits were checked, so stoi cannot throw: "%41" gives 0x41, the letter A. The text
		// is read once: "%2541" becomes "%41" and stays so.
		const char c = char(std::stoi(inText.substr(i + 1, 2), nullptr, 16));
		if (c == '\0')
			return false;
		outText += c;
		i += 2;
	}
	return true;
}

// Whether a file URL (without query or fragment) names a file inside the folder, once its
// escapes are read and its "." and ".." steps taken.
bool IsFileURLInside(const std::string& inURL, const std::filesystem::path& inFolder)
{
	std::string path;
	if (!inURL.starts_with("file:///") || inURL.find_first_of("?#") != std::string::npos || inFolder.empty() || !DecodePercents(inURL.substr(7), path))
		return false;
	// Normalised after decoding, so "%2e%2e" counts as "..": with the folder /apps/demo,
	// /apps/demo/%2e%2e/x becomes /apps/x and is outside.
	const std::filesystem::path page = std::filesystem::path(path).lexically_normal();
	std::error_code error;
	const std::filesystem::path folder = std::filesystem::absolute(inFolder, error).lexically_normal();
	// Whole path components are compared, not characters: /apps/demo2/x differs at "demo2"
	// although its text begins like /apps/demo. Giving both end iterators stops the walk when the
	// page has fewer components than the folder.
	auto mismatch = std::mismatch(folder.begin(), folder.end(), page.begin(), page.end());
	return mismatch.first == folder.end();
}

} // namespace

void SetWebEngineMaker(WebEngineMaker inMaker) { EngineMaker() = std::move(inMaker); }

// Null when no maker is set or when the maker gives none; LoadEngine treats both alike.
std::unique_ptr<IWebEngineArea> MakeWebEngineArea(const VString& inType, const WebAreaBridgeSetup& inBridge)
{
	return EngineMaker() ? EngineMaker()(inType, inBridge) : nullptr;
}

// --- The document

bool VWebDocument::AppendWebViewEvent(std::unique_ptr<VWebViewEvent> inEvent)
{
	{
		// The lock is held for this block alone: the reply below calls outside code, which could
		// come back to the queue. The event is still whole there, as it is moved from just on the
		// path that returns true.
		std::lock_guard lock(fLock);
		if (fEvents.size() < kMaxPendingEvents) {
			fEvents.push_back(std::move(inEvent));
			return true;
		}
		if (fDropped++ == 0)
			std::fprintf(stderr, "qz: a web area's page sends more than %zu notices at once; the ones past it are dropped\n", kMaxPendingEvents);
	}
	if (inEvent->fReply)
		inEvent->fReply(VBridgeAnswer::Failed());
	return false;
}

// The event leaves the queue under the lock and runs without it, so the engine can go on appending
// while a form method runs.
std::unique_ptr<VWebViewEvent> VWebDocument::TakeFirst()
{
	std::lock_guard lock(fLock);
	if (fEvents.empty())
		return nullptr;
	std::unique_ptr<VWebViewEvent> first = std::move(fEvents.front());
	fEvents.pop_front();
	return first;
}

size_t VWebDocument::GetDroppedCount() const
{
	std::lock_guard lock(fLock);
	return fDropped;
}

void VWebDocument::Queue(int32_t inKind, double inProgress, const VString& inURL, const VString& inText, int32_t inCode)
{
	// Unlike CallBridge, this does not go through PostWebViewEvent, so no process is woken. fReply
	// stays empty: a notice dropped by a full queue has nobody to answer.
	auto event = std::make_unique<VWebViewEvent>();
	event->fKind = inKind;
	event->fProgress = inProgress;
	event->fURL = inURL;
	event->fText = inText;
	event->fCode = inCode;
	// Run at the area's next idle pass, the engine's state settled by then.
	(void)AppendWebViewEvent(std::move(event));
}

void VWebDocument::OnBeginURLLoading() { Queue(kWebEventBeginLoading, 0, VString(), VString(), 0); }
void VWebDocument::OnURLResourceLoading(double inProgress) { Queue(kWebEventResourceLoading, inProgress, VString(), VString(), 0); }
void VWebDocument::OnEndURLLoading() { Queue(kWebEventEndLoading, 0, VString(), VString(), 0); }
void VWebDocument::OnURLLoadingError(const VString& inURL, const VString& inText, int32_t inCode) { Queue(kWebEventLoadingError, 0, inURL, inText, inCode); }
void VWebDocument::OnURLFiltering(const VString& inURL) { Queue(kWebEventFiltering, 0, inURL, VString(), 0); }
void VWebDocument::OnOpenExternalLink(const VString& inURL) { Queue(kWebEventExternalLink, 0, inURL, VString(), 0); }

void VWebDocument::CallBridge(const VString& inPayload, const VString& inPageURL, bool inTopFrame, std::function<void(const VBridgeAnswer&)> inReply)
{
	// fKind keeps its default 0, which sends the event to RunBridgeCall. The reply travels with
	// the event and is called when it runs, or at once with a failed answer when the queue is
	// full.
	auto event = std::make_unique<VWebViewEvent>();
	event->fPayload = inPayload;
	event->fPageURL = inPageURL;
	event->fTopFrame = inTopFrame;
	event->fReply = std::move(inReply);
	if (VFormObject_WebView* owner = GetOwner())
		owner->PostWebViewEvent(std::move(event));
	else
		(void)AppendWebViewEvent(std::move(event));
}

// --- The area

VFormObject_WebView::VFormObject_WebView(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_CPlugin(inContext, inDescription, inPage, inSource)
{
	bool allow = false;
	if (const VValueBag* settings = SettingsOf(GetRecord()))
		(void)settings->GetBool("allowMethodAccess", allow);
	fAllowMethodAccess = allow;
	SetWantsIdle(true);
}

VFormObject_WebView::~VFormObject_WebView()
{
	// Members are destroyed in reverse order of declaration, so fDocument is released before
	// fEngine; without this call the engine would be left with a pointer to a document that may be
	// gone.
	if (fEngine)
		fEngine->SetCallback(nullptr);
	if (fDocument)
		fDocument->ClearOwner();
}

// The caller owns the new object and takes it with Adopt. Null means an empty name or no language
// context, and the area then works without that variable.
VDataSource* VFormObject_WebView::MakeNamedVariable(const VString& inName) const
{
	VDBLanguageContext* language = fContext ? fContext->GetLanguageContext() : nullptr;
	if (inName.IsEmpty() || !language)
		return nullptr;
	VString name = inName;
	// Must run before the Pascal conversion, which needs the name without its prefix. The buffer
	// holds one length byte and up to 255 bytes of text.
	const uint8_t scope = StripVariablePrefix(name) ? 2 : 1;
	uBYTE pascal[256];
	StringToPascalUTF8(name, pascal);
	return new VDataSource_variable(language, scope, pascal, language->GetDataSourceModeFlags() | VDataSource::kConvert);
}

void VFormObject_WebView::LoadEngine()
{
	if (fLoaded)
		return;
	// Set before the engine is made: a failed attempt is not repeated, and Draw takes "loaded, but
	// no engine" as the case for the fixed picture.
	fLoaded = true;
	const ObjectDescriptionRecord* record = GetRecord();
	// Positions count from 1: "!webk" has length 5, so GetSubString(2, 4) gives "webk". An empty
	// name, or the mark alone, asks for the empty type.
	const VString name = record && record->fParts ? record->fParts->GetEngineName() : VString();
	// "!webk" or "!webv": the engine's type follows the mark.
	fEngine = MakeWebEngineArea(name.GetLength() > 1 ? name.GetSubString(2, name.GetLength() - 1) : VString(), MakeBridgeSetup());
	if (!fEngine)
		return;
	// From here on an engine implies a document; RefreshAfterChange relies on that when it reports
	// a bad URL.
	fDocument.Adopt(new VWebDocument(this));
	fEngine->SetCallback(fDocument.Get());
	const VValueBag* settings = SettingsOf(record);
	fURLVariable.Adopt(MakeNamedVariable(BagString(settings, "url")));
	fProgressVariable.Adopt(MakeNamedVariable(BagString(settings, "progression")));
}

// Built once, when the engine is loaded: an origin added to the setting later does not reach the
// engine's prefixes, while IsBridgePageAllowed reads the setting again for a call. Without method
// access the setup stays empty.
WebAreaBridgeSetup VFormObject_WebView::MakeBridgeSetup() const
{
	WebAreaBridgeSetup bridge;
	VQzDatabase* database = GetDatabase();
	if (!fAllowMethodAccess || !database)
		return bridge;
	std::vector<VRefPtr<VMethodInfo_resource>> methods;
	database->GetMethods(methods);
	for (const auto& method : methods)
		if (method && method->IsPublishedWeb())
			bridge.fMethods.push_back(method->GetName());
	if (!database->GetStructureFilePath().IsEmpty()) {
		std::error_code error;
		const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(database->GetStructureFilePath().ToUTF8()).parent_path(), error).lexically_normal();
		// Joining an empty name adds the closing slash: /apps/demo gives a prefix ending in
		// "demo/", which a sibling folder demo2 does not match.
		bridge.fAllowedPrefixes.emplace_back(("file://" + (folder / "").string()).c_str());
	}
	for (const VString& origin : GetAllowedOrigins())
		bridge.fAllowedPrefixes.push_back(origin + VString("/"));
	return bridge;
}

std::vector<VString> VFormObject_WebView::GetAllowedOrigins() const
{
	std::vector<VString> origins;
	VQzDatabase* database = GetDatabase();
	const VValueBag* settings = database && database->GetSettings() ? database->GetSettings()->GetUniqueElementByPath(VString("com.qz/web_area")) : nullptr;
	const std::string text = BagString(settings, "bridge_origins").ToUTF8();
	size_t start = 0;
	while (start < text.size()) {
		// min turns "not found" into the end of the text. Two separators in a row, as in "; ",
		// give an empty piece, which the test for "://" drops.
		const size_t end = std::min(text.find_first_of("; \t\n", start), text.size());
		std::string origin = text.substr(start, end - start);
		while (!origin.empty() && origin.back() == '/')
			origin.pop_back();
		// An origin is a scheme and a host: "file:" pages have their own rule.
		if (origin.find("://") != std::string::npos && !origin.starts_with("file:"))
			origins.emplace_back(origin.c_str());
		start = end + 1;
	}
	return origins;
}

uint32_t VFormObject_WebView::GetURLStamp() const { return fURLVariable ? fURLVariable->GetVariableInfo() : 0; }

// Once the variable was followed, or without one, the engine opens the URL here, and the stamp is
// read after SetString so that the area's own write is no change. While fURLStamp is still 0, just
// the variable is written, and RefreshAfterChange opens the URL on finding a different stamp.
void VFormObject_WebView::OpenURL(const VString& inURL)
{
	if (!fEngine)
		return;
	fEngine->WillOpenURL(inURL);
	// The content loaded before is gone, whatever the new page's URL.
	fContentPageURL.Clear();
	// Without a URL variable there is nothing to follow first.
	const bool followed = fURLStamp != 0 || !fURLVariable;
	if (followed)
		fEngine->OpenURL(inURL);
	if (fURLVariable)
		(void)fURLVariable->SetString(inURL);
	// Opened now: the variable's change is no news to the next refresh.
	if (followed) {
		fURLStamp = GetURLStamp();
		fFollowedURL = inURL;
	}
}

bool VFormObject_WebView::RefreshAfterChange()
{
	if (!fEngine || !fURLVariable)
		return false;
	const uint32_t stamp = GetURLStamp();
	if (stamp == fURLStamp)
		return false;
	// Stored before the text is examined, so a bad or repeated text is not looked at again at the
	// next idle pass.
	fURLStamp = stamp;
	VString text;
	// The same text written again is no new page.
	if (fURLVariable->GetString(text) != 0 || text == fFollowedURL)
		return false;
	// The raw text is kept, not the normalised URL, because the next comparison is with what the
	// variable holds. An empty text is remembered too, but opens nothing.
	fFollowedURL = text;
	if (!text.IsEmpty()) {
		VString url = text;
		if (NormalizeWebAreaURL(url, true, false, false)) {
			fContentPageURL.Clear();
			fEngine->OpenURL(url);
		}
		else
			fDocument->OnURLLoadingError(text, VString("bad request"), 400);
	}
	Invalidate();
	return true;
}

void VFormObject_WebView::ExecuteEvent(const VWebViewEvent& inEvent)
{
	switch (inEvent.fKind) {
		case 0:
			if (inEvent.fReply)
				inEvent.fReply(RunBridgeCall(inEvent));
			return;
		case kWebEventBeginLoading:
			// The page the engine goes to: the URL variable follows it.
			if (fURLVariable && fEngine) {
				// Done before SignalEvent, so the event's method reads the new URL. Keeping the
				// stamp and the text stops RefreshAfterChange from opening the same page a second
				// time.
				VString shown;
				const VString current = fEngine->GetCurrentURL();
				if (fURLVariable->GetString(shown) != 0 || shown != current) {
					(void)fURLVariable->SetString(current);
					fURLStamp = GetURLStamp();
				}
				fFollowedURL = current;
			}
			break;
		case kWebEventResourceLoading:
			// A fraction becomes a percentage: 0.4 is written as 40.
			if (fProgressVariable)
				(void)fProgressVariable->SetReal(inEvent.fProgress * 100);
			break;
		default:
			break;
	}
	(void)SignalEvent(inEvent.fKind);
}

// exchange returns the old flag: of three calls posted before the idle pass, the first gets false
// and wakes the process, the other two get true and return. A full queue returns before the flag
// is touched.
void VFormObject_WebView::PostWebViewEvent(std::unique_ptr<VWebViewEvent> inEvent)
{
	// The area's process is woken once until it ran the queue: its idle pass, which only its
	// own event wait makes, runs the events (never in the middle of one of its methods).
	if (!fDocument->AppendWebViewEvent(std::move(inEvent)) || fCheckPending.exchange(true))
		return;
	ProcessEventsSlot().Get().WakeProcess(fContext ? fContext->GetProcessNumber() : 0);
}

void VFormObject_WebView::ProcessPendingWebEvents(bool inClearPending)
{
	// Cleared before the queue is emptied, so a call posted during the loop wakes the process
	// again. Cleared afterwards, a call arriving between the last TakeFirst and the store would
	// find the flag set and cause no wake.
	if (inClearPending)
		fCheckPending.store(false);
	// The document outlives this object for the loop: a method that closes the form clears
	// its owner, and the loop stops.
	VRefPtr<VWebDocument> document = fDocument;
	if (!document)
		return;
	bool ran = false;
	// ExecuteEvent may end this object's life, so the owner is read through the local reference
	// and compared as a pointer before a member is touched again.
	while (document->GetOwner() == this) {
		std::unique_ptr<VWebViewEvent> event = document->TakeFirst();
		if (!event)
			break;
		ran = true;
		fCurrentEvent = event.get();
		ExecuteEvent(*event);
		if (document->GetOwner() == this)
			fCurrentEvent = nullptr;
	}
	if (ran && document->GetOwner() == this)
		Invalidate();
}

// Events run later than the engine raised them, so the engine may hold a newer error by then. The
// 400 made by RefreshAfterChange is known from its event alone, as the engine was not asked to
// open that text.
void VFormObject_WebView::GetLastLoadError(VString& outURL, VString& outText, int32_t& outCode) const
{
	if (fCurrentEvent && fCurrentEvent->fKind == kWebEventLoadingError) {
		outURL = fCurrentEvent->fURL;
		outText = fCurrentEvent->fText;
		outCode = fCurrentEvent->fCode;
	} else if (fEngine) {
		fEngine->GetLastError(outURL, outText, outCode);
	} else {
		outURL.Clear();
		outText.Clear();
		outCode = 0;
	}
}

VString VFormObject_WebView::GetLastFilteredURL() const
{
	if (fCurrentEvent && (fCurrentEvent->fKind == kWebEventFiltering || fCurrentEvent->fKind == kWebEventExternalLink))
		return fCurrentEvent->fURL;
	return fEngine ? fEngine->GetLastFilteredURL() : VString();
}

void VFormObject_WebView::LoadContent(const VString& inContent, const VString& inBaseURL)
{
	if (!fEngine)
		return;
	// An empty fContentPageURL means no loaded content, so an empty base is replaced.
	// IsBridgePageAllowed compares this same text with the calling page's URL.
	fContentPageURL = inBaseURL.IsEmpty() ? VString("about:blank") : inBaseURL;
	fEngine->LoadContent(inContent, fContentPageURL);
	// The variable shows no other page: nothing for the next refresh to open.
	fURLStamp = GetURLStamp();
}

bool VFormObject_WebView::IsBridgePageAllowed(const VString& inPageURL) const
{
	if (!fContentPageURL.IsEmpty() && inPageURL == fContentPageURL)
		return true;
	const std::string page = inPageURL.ToUTF8();
	for (const VString& origin : GetAllowedOrigins()) {
		const std::string prefix = origin.ToUTF8();
		// The origin must be the whole URL or be followed by a slash: a longer host name, or the
		// same host with a port added, is another origin.
		if (page.starts_with(prefix) && (page.size() == prefix.size() || page[prefix.size()] == '/'))
			return true;
	}
	VQzDatabase* database = GetDatabase();
	return database && !database->GetStructureFilePath().IsEmpty()
		&& IsFileURLInside(inPageURL.ToUTF8(), std::filesystem::path(database->GetStructureFilePath().ToUTF8()).parent_path());
}

// Runs in the form's process, from ExecuteEvent. A refusal at any step gives the same failed
// answer, and the method starts after the last check on it. kNoResult is kept for a method that
// ran and set no result.
VBridgeAnswer VFormObject_WebView::RunBridgeCall(const VWebViewEvent& inCall)
{
	const VBridgeAnswer refused = VBridgeAnswer::Failed();
	if (!fAllowMethodAccess || !inCall.fTopFrame || !fEngine || !IsBridgePageAllowed(inCall.fPageURL))
		return refused;
	// The page that called is still the one shown (a link may have left it meanwhile).
	if (fEngine->GetCurrentURL() != inCall.fPageURL)
		return refused;
	VJSONValue payload;
	if (VJSONImporter::ParseString(inCall.fPayload, payload) != VE_OK || !payload.IsObject())
		return refused;
	const VJSONObject& call = *payload.GetObject();
	const VJSONValue method = call.GetProperty(VString("method"));
	const VJSONValue parameters = call.GetProperty(VString("parameters"));
	if (!method.IsString() || !(parameters.IsArray() || parameters.IsUndefined()))
		return refused;
	_qzMethodRunner runner;
	if (!runner.SetMethodName(method.GetString()))
		return refused;
	// The cast gives null for a null pointer as well as for a method of another class, so one test
	// covers both.
	const auto* info = dynamic_cast<const VMethodInfo_resource*>(runner.GetMethod());
	if (!info || !info->IsPublishedWeb())
		return refused;
	// The parameters become values: no text is ever read as code.
	const VJSONArray* values = parameters.GetArray();
	const int32_t count = values ? int32_t(values->GetCount()) : 0;
	// Cell 0 is the result and the arguments start at 1: [5, "a"] makes three cells, with 5 in
	// cell 1 and "a" in cell 2.
	VLanguageParameterList list(count + 1, lkUndefined);
	for (int32_t i = 0; i < count; ++i)
		list.SetJSON(i + 1, values->GetNth(VSize(i)), 0);
	if (!runner.Run(list))
		return refused;
	// No result set: the result's cell is still of no value.
	const LanguageValue* cell = list.GetCell(0);
	if (!cell || cell->fKind == lkUndefined)
		return { VBridgeAnswer::kNoResult, VString() };
	VJSONValue result;
	list.GetJSON(0, result, 0);
	VString text;
	if (result.IsUndefined() || result.Stringify(text) != VE_OK)
		return refused;
	return { VBridgeAnswer::kResult, text };
}

// The engine must be loaded before the refresh, which does nothing without one; the variable's
// first URL is then opened here and need not wait for an idle pass.
void VFormObject_WebView::Activate()
{
	VFormObject_CPlugin::Activate();
	LoadEngine();
	(void)RefreshAfterChange();
}

// The refresh comes before the queue is run, so a bad URL it reports can be signalled in the same
// pass.
void VFormObject_WebView::Idle()
{
	if (!IsActivated())
		return;
	(void)RefreshAfterChange();
	ProcessPendingWebEvents(true);
	if (fDocument && fDocument->TakeDamage())
		Invalidate();
}

void VFormObject_WebView::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	if (IsHidden())
		return;
	// False from DrawPage means the engine painted nothing; the base class then draws the area, as
	// it does before LoadEngine has run.
	if (fEngine && fEngine->DrawPage(inContext, fRect.fLeft, fRect.fTop, fRect.fRight - fRect.fLeft, fRect.fBottom - fRect.fTop))
		return;
	if (fEngine || !fLoaded) {
		VFormObject_CPlugin::Draw(inContext, inFlags);
		return;
	}
	// No engine: the fixed picture over the area.
	VRefPtr<VImage> picture = GetPictureProxyByName(VString("file:Images/WebViewer/WV_Forbidden.png"));
	if (picture && picture->GetWidth() > 0)
		inContext.DrawImage(*picture, { double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) });
}

bool VFormObject_WebView::CanTakeFocus(int32_t, int32_t, const void*, bool inPageCheck) const
{
	// The page takes the keys whatever the area's kind: it is no variable's input.
	return fEngine && !IsInactive() && (!inPageCheck || fPage == 0 || !fContext || fPage == fContext->GetCurrentPage());
}

void VFormObject_WebView::OnFocusGained()
{
	if (fEngine)
		fEngine->SetFocus(true);
}

bool VFormObject_WebView::OnFocusLost()
{
	if (fEngine)
		fEngine->SetFocus(false);
	return VFormObject_CPlugin::OnFocusLost();
}

void VFormObject_WebView::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	if (!fEngine) {
		VFormObject_CPlugin::MouseDown(inX, inY, inModifiers, inClickCount);
		return;
	}
	// Focus is asked for before the click is sent. The engine gets positions relative to the area:
	// with its left edge at 100, a click at 130 arrives as 30.
	if (!HasFocus())
		(void)TakeFocus();
	fEngine->SendMouse(1, inX - fRect.fLeft, inY - fRect.fTop, inClickCount);
}

void VFormObject_WebView::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	if (fEngine)
		fEngine->SendMouse(2, inX - fRect.fLeft, inY - fRect.fTop, 1);
	else
		VFormObject_CPlugin::MouseUp(inX, inY, inModifiers);
}

void VFormObject_WebView::MouseMove(int16_t inX, int16_t inY)
{
	if (fEngine)
		fEngine->SendMouse(0, inX - fRect.fLeft, inY - fRect.fTop, 0);
	else
		VFormObject_CPlugin::MouseMove(inX, inY);
}

bool VFormObject_WebView::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	if (!fEngine)
		return false;
	// A notch scrolls the page as GTK's wheel steps do.
	const double step = inSmooth ? 1.0 / 12 : 1;
	// The method gets no pointer position, so the wheel is sent at the area's centre. Signs are
	// reversed: a delta of 1 is sent as -1, and a smooth delta of 12 also as -1.
	fEngine->SendWheel((fRect.fRight - fRect.fLeft) / 2, (fRect.fBottom - fRect.fTop) / 2, -inDeltaX * step, -inDeltaY * step);
	return true;
}

int32_t VFormObject_WebView::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	if (!fEngine)
		return VFormObject_CPlugin::KeyDown(inKey, inModifiers);
	// The keys that type no character, as X key symbols.
	static constexpr std::pair<uint32_t, uint32_t> kNamedKeys[] = {
		{ 8, 0xff08 }, { 9, 0xff09 }, { 13, 0xff0d }, { 27, 0xff1b }, { 28, 0xff51 }, { 29, 0xff53 }, { 30, 0xff52 }, { 31, 0xff54 }, { 127, 0xffff },
	};
	// The engine gets either a character or a code, the other being 0: key 65 is sent as character
	// 65, key 8 as code 0xff08. Key 0 gives neither and is left unhandled. Press and release are
	// sent together, as the form reports one key stroke here.
	uint32_t character = inKey, code = 0;
	for (const auto& [key, symbol] : kNamedKeys)
		if (key == inKey) {
			character = 0;
			code = symbol;
		}
	if (character == 0 && code == 0)
		return kKeyNotHandled;
	fEngine->SendKey(true, character, code);
	fEngine->SendKey(false, character, code);
	return kKeyHandled;
}

bool VFormObject_WebView::HandleAction(const VString& inAction)
{
	if (VFormObject_CPlugin::HandleAction(inAction))
		return true;
	const std::string action = inAction.ToUTF8();
	const bool known = action == "openBackURL" || action == "openForwardURL" || action == "stopLoadingURL" || action == "refreshCurrentURL";
	// A known action counts as handled even without an engine, where it does nothing; an unknown
	// one is left to the caller.
	if (!known || !fEngine)
		return known;
	if (action == "openBackURL")
		fEngine->GoBack();
	else if (action == "openForwardURL")
		fEngine->GoForward();
	else if (action == "stopLoadingURL")
		fEngine->StopLoading();
	else
		fEngine->Reload();
	return true;
}

void VFormObject_WebView::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	VFormObject_CPlugin::UpdateActionStates(ioCollection);
	// Without the focus the states left by the base class stand, so an area in the background does
	// not change the menus.
	if (!HasFocus())
		return;
	ioCollection.SetActionEnabled(VString("openBackURL"), fEngine && fEngine->CanGoBack());
	ioCollection.SetActionEnabled(VString("openForwardURL"), fEngine && fEngine->CanGoForward());
	ioCollection.SetActionEnabled(VString("stopLoadingURL"), fEngine && fEngine->IsLoading());
	ioCollection.ResetActionUIState(VString("refreshCurrentURL"));
}

// Describes the settings, not the running engine: "webEngine" is "system" when the bag is absent
// or its value is 0, whether or not an engine was loaded.
void VFormObject_WebView::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	VFormObject_CPlugin::GetDescriptionJSONBase(ioJSON);
	const VValueBag* settings = SettingsOf(GetRecord());
	sLONG embedded = 0;
	if (settings)
		(void)settings->GetLong("useIntegratedWebkit", embedded);
	ioJSON.SetProperty(VString("webEngine"), VJSONValue(VString(embedded != 0 ? "embedded" : "system")));
	ioJSON.SetProperty(VString("methodsAccessibility"), VJSONValue(VString(fAllowMethodAccess ? "all" : "none")));
	ioJSON.SetProperty(VString("urlSource"), VJSONValue(BagString(settings, "url")));
	ioJSON.SetProperty(VString("progressSource"), VJSONValue(BagString(settings, "progression")));
}
