// Web areas under QZ_WEBENGINE=fake: an engine that loads nothing, keeps its history and what
// it was asked, and gives the notices and bridge calls the script plays.

#include "QzForm.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/IWebEngineArea.h"
#include "forms/objects/VFormObject_WebView.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

using json = nlohmann::json;
using ulmo::VString;

namespace qzform {

namespace {

class VFakeWebEngine final : public IWebEngineArea {
public:
	void SetCallback(IWebViewCallback* inCallback) override { fCallback = inCallback; }
	void OpenURL(const VString& inURL) override
	{
		if (!IsAllowed(inURL.ToUTF8())) {
			fLastFiltered = inURL;
			if (fCallback)
				fCallback->OnURLFiltering(inURL);
			return;
		}
		fOpened.push_back(inURL.ToUTF8());
		GoTo(inURL);
	}
	void SetURLFilters(const std::vector<VString>& inPatterns, const std::vector<bool>& inAllowed) override
	{
		fFilters.clear();
		for (size_t i = 0; i < inPatterns.size(); ++i)
			fFilters.emplace_back(inPatterns[i].ToUTF8(), i < inAllowed.size() && inAllowed[i]);
	}
	VString GetLastFilteredURL() const override { return fLastFiltered; }
	void WillOpenURL(const VString&) override { fLastFiltered.Clear(); }
	// It loads nothing, so nothing fails.
	void GetLastError(VString& outURL, VString& outText, int32_t& outCode) const override
	{
		outURL.Clear();
		outText.Clear();
		outCode = 0;
	}
	void LoadContent(const VString& inContent, const VString& inBaseURL) override
	{
		fContentURL = inBaseURL.ToUTF8();
		fContent = inContent;
		GoTo(inBaseURL);
	}
	VString GetContent() const override { return GetCurrentURL().ToUTF8() == fContentURL ? fContent : VString(); }
	VString GetCurrentURL() const override { return fIndex < fHistory.size() ? VString(fHistory[fIndex].c_str()) : VString(); }
	void GoBack() override
	{
		if (CanGoBack())
			--fIndex;
	}
	void GoForward() override
	{
		if (CanGoForward())
			++fIndex;
	}
	void Reload() override {}
	void StopLoading() override {}
	bool CanGoBack() const override { return fIndex > 0 && fIndex < fHistory.size(); }
	bool CanGoForward() const override { return fIndex + 1 < fHistory.size(); }
	bool IsLoading() const override { return false; }

	// A page shown: what was ahead of it in the history is gone.
	void GoTo(const VString& inURL)
	{
		if (!fHistory.empty())
			fHistory.resize(fIndex + 1);
		fHistory.push_back(inURL.ToUTF8());
		fIndex = fHistory.size() - 1;
	}
	// The last matching filter decides; none matching allows.
	bool IsAllowed(const std::string& inURL) const
	{
		bool allowed = true;
		for (const auto& [pattern, allows] : fFilters)
			if (Matches(pattern, inURL))
				allowed = allows;
		return allowed;
	}
	static bool Matches(std::string_view inPattern, std::string_view inText)
	{
		if (inPattern.empty())
			return inText.empty();
		if (inPattern.front() == '*')
			return Matches(inPattern.substr(1), inText) || (!inText.empty() && Matches(inPattern, inText.substr(1)));
		return !inText.empty() && inPattern.front() == inText.front() && Matches(inPattern.substr(1), inText.substr(1));
	}

	IWebViewCallback* fCallback = nullptr;
	std::vector<std::pair<std::string, bool>> fFilters;
	std::string fContentURL;
	VString fContent;
	VString fLastFiltered;
	std::vector<std::string> fOpened;
	std::vector<std::string> fHistory;
	size_t fIndex = 0;
	json fReplies = json::array();
};

VFakeWebEngine& EngineOf(VFormContext& ioContext, const json& inName)
{
	if (!inName.is_string())
		throw UsageError("a web step names its area first");
	auto* area = dynamic_cast<VFormObject_WebView*>(ioContext.FindReferencedFormObject(VString(inName.get<std::string>().c_str())));
	if (!area || !area->GetEngine())
		throw UsageError("no web area with an engine named " + inName.get<std::string>());
	return *static_cast<VFakeWebEngine*>(area->GetEngine());
}

void CallBridge(VFakeWebEngine& ioEngine, const std::string& inPage, const std::string& inPayload, bool inTopFrame)
{
	json& replies = ioEngine.fReplies;
	ioEngine.fCallback->CallBridge(VString(inPayload.c_str()), VString(inPage.c_str()), inTopFrame, [&replies](const VString& inAnswer) { replies.push_back(json::parse(inAnswer.ToUTF8(), nullptr, false)); });
}

} // namespace

void InstallWebEngineForTests()
{
	const char* engine = std::getenv("QZ_WEBENGINE");
	if (engine && std::string_view(engine) == "fake")
		SetWebEngineMaker([](const VString&) { return std::make_unique<VFakeWebEngine>(); });
}

bool PlayWebStep(VFormContext& ioContext, const std::string& inVerb, const json& inArgument)
{
	if (inVerb == "webLoad") {
		VFakeWebEngine& engine = EngineOf(ioContext, inArgument);
		engine.fCallback->OnBeginURLLoading();
		engine.fCallback->OnURLResourceLoading(0.5);
		engine.fCallback->OnURLResourceLoading(1);
		engine.fCallback->OnEndURLLoading();
	} else if (inVerb == "webGo") {
		if (!inArgument.is_array() || inArgument.size() != 2 || !inArgument[1].is_string())
			throw UsageError("webGo wants [NAME, URL]");
		EngineOf(ioContext, inArgument[0]).GoTo(VString(inArgument[1].get<std::string>().c_str()));
	} else if (inVerb == "webCall") {
		if (!inArgument.is_array() || inArgument.size() != 4 || !inArgument[1].is_string() || !inArgument[2].is_string() || !inArgument[3].is_boolean())
			throw UsageError("webCall wants [NAME, PAGE, PAYLOAD, TOP]");
		CallBridge(EngineOf(ioContext, inArgument[0]), inArgument[1].get<std::string>(), inArgument[2].get<std::string>(), inArgument[3].get<bool>());
	} else if (inVerb == "webFlood") {
		if (!inArgument.is_array() || inArgument.size() != 2 || !inArgument[1].is_number_unsigned())
			throw UsageError("webFlood wants [NAME, COUNT]");
		VFakeWebEngine& engine = EngineOf(ioContext, inArgument[0]);
		const std::string payload = R"({"method": "Add", "parameters": [1, 1]})";
		for (uint64_t i = 0; i < inArgument[1].get<uint64_t>(); ++i)
			CallBridge(engine, engine.GetCurrentURL().ToUTF8(), payload, true);
	} else {
		return false;
	}
	return true;
}

json WebReports(VFormContext& inContext)
{
	json reports = json::object();
	for (VFormObject* object : inContext.GetAllObjects()) {
		auto* area = dynamic_cast<VFormObject_WebView*>(object);
		if (!area)
			continue;
		auto* engine = static_cast<VFakeWebEngine*>(area->GetEngine());
		json report = { { "engine", engine != nullptr } };
		if (engine) {
			report["opened"] = engine->fOpened;
			report["current"] = engine->GetCurrentURL().ToUTF8();
			report["canGoBack"] = engine->CanGoBack();
			report["replies"] = engine->fReplies;
		}
		reports[area->GetName().ToUTF8()] = report;
	}
	return reports;
}

} // namespace qzform
