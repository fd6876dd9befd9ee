// Web areas under QZ_WEBENGINE=fake: the engine that loads nothing, keeps its history and what
// it was asked, and gives the notices and bridge calls the script plays.

#include "QzForm.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject_WebView.h"
#include "forms/objects/VFormObject_WebViewEngines.h"

#include "platform/base/VJSONWriter.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

using ulmo::VString;

namespace qzform {

namespace {

// Plays a script's web steps on the fake engines of a form's web areas and reports what those
// engines recorded. InstallWebEngineForTests picks the engine; PlayWebStep then checks each step's
// JSON, finds the area by name through this function and drives its engine, and WebReports
// collects the state of the areas. Malformed steps and unknown areas throw UsageError. The
// unchecked cast to VFakeWebEngine relies on the fake being the one real engine that gets
// installed.
VFakeWebEngine& EngineOf(VFormContext& ioContext, const nlohmann::json& inName)
{
	if (!inName.is_string())
		throw UsageError("a web step names its area first");
	auto* area = dynamic_cast<VFormObject_WebView*>(ioContext.FindReferencedFormObject(VString(inName.get<std::string>().c_str())));
	if (!area || !area->GetEngine())
		throw UsageError("no web area with an engine named " + inName.get<std::string>());
	return *static_cast<VFakeWebEngine*>(area->GetEngine());
}

// Takes the page before the payload, whereas PlayBridgeCall wants the payload first; both are
// strings, so a swap would compile unnoticed.
void CallBridge(VFakeWebEngine& ioEngine, const std::string& inPage, const std::string& inPayload, bool inTopFrame)
{
	ioEngine.PlayBridgeCall(VString(inPayload.c_str()), VString(inPage.c_str()), inTopFrame);
}

// [NAME, TEXT] or [NAME, TEXT, TEXT]: the engine and the texts.
VFakeWebEngine& EngineAndTexts(VFormContext& ioContext, const std::string& inVerb, const nlohmann::json& inArgument, size_t inTexts, std::vector<VString>& outTexts)
{
	// The name takes the first place, so two texts need an array of exactly three elements.
	if (!inArgument.is_array() || inArgument.size() != inTexts + 1)
		throw UsageError(inVerb + " wants [NAME" + std::string(inTexts == 1 ? ", TEXT]" : ", TEXT, TEXT]"));
	for (size_t i = 1; i <= inTexts; ++i) {
		if (!inArgument[i].is_string())
			throw UsageError(inVerb + " wants texts after the name");
		// Texts are appended without clearing, so callers pass an empty vector and index it from
		// 0.
		outTexts.emplace_back(inArgument[i].get<std::string>().c_str());
	}
	return EngineOf(ioContext, inArgument[0]);
}

} // namespace

void InstallWebEngineForTests()
{
	// Only the fake engine: qzform shows no page.
	const char* engine = std::getenv("QZ_WEBENGINE");
	// Unset or any value but the exact text "fake" selects "none". The null test comes first
	// because a string_view can't be made from a null pointer.
	InstallWebEngine(engine && std::string_view(engine) == "fake" ? "fake" : "none", false);
}

// Returns false just for a verb it doesn't know, which lets the caller tell that from a step that
// was played.
bool PlayWebStep(VFormContext& ioContext, const std::string& inVerb, const nlohmann::json& inArgument)
{
	if (inVerb == "webLoad") {
		// Here the argument is the area's name itself, not an array.
		EngineOf(ioContext, inArgument).PlayLoading();
	} else if (inVerb == "webGo" || inVerb == "webTitle") {
		std::vector<VString> texts;
		VFakeWebEngine& engine = EngineAndTexts(ioContext, inVerb, inArgument, 1, texts);
		if (inVerb == "webGo")
			engine.FollowLink(texts[0]);
		else
			engine.SetTitle(texts[0]);
	} else if (inVerb == "webAnswer") {
		std::vector<VString> texts;
		// C++17 evaluates the object expression before the arguments, so the texts are already
		// filled in when they are indexed.
		EngineAndTexts(ioContext, inVerb, inArgument, 2, texts).SetAnswer(texts[0], texts[1]);
	} else if (inVerb == "webCall") {
		if (!inArgument.is_array() || inArgument.size() != 4 || !inArgument[1].is_string() || !inArgument[2].is_string() || !inArgument[3].is_boolean())
			throw UsageError("webCall wants [NAME, PAGE, PAYLOAD, TOP]");
		CallBridge(EngineOf(ioContext, inArgument[0]), inArgument[1].get<std::string>(), inArgument[2].get<std::string>(), inArgument[3].get<bool>());
	} else if (inVerb == "webFlood") {
		// The unsigned test rejects negative and fractional counts; a count of 0 passes and plays
		// nothing.
		if (!inArgument.is_array() || inArgument.size() != 2 || !inArgument[1].is_number_unsigned())
			throw UsageError("webFlood wants [NAME, COUNT]");
		VFakeWebEngine& engine = EngineOf(ioContext, inArgument[0]);
		const std::string payload = R"({"method": "Add", "parameters": [1, 1]})";
		// The current URL is asked for again on each round, so a call that navigates changes the
		// page the next one comes from.
		for (uint64_t i = 0; i < inArgument[1].get<uint64_t>(); ++i)
			CallBridge(engine, engine.GetCurrentURL().ToUTF8(), payload, true);
	} else {
		return false;
	}
	return true;
}

// Keyed by area name, so of two areas with the same name the later one's report remains. An area
// without an engine still appears, with "engine" false.
nlohmann::json WebReports(VFormContext& inContext)
{
	nlohmann::json reports = nlohmann::json::object();
	for (VFormObject* object : inContext.GetAllObjects()) {
		auto* area = dynamic_cast<VFormObject_WebView*>(object);
		if (!area)
			continue;
		auto* engine = static_cast<VFakeWebEngine*>(area->GetEngine());
		nlohmann::json report = { { "engine", engine != nullptr } };
		if (engine) {
			ulmo::VRefPtr<ulmo::VJSONObject> made(engine->MakeReport(), false);
			VString text;
			ulmo::VJSONWriter writer;
			// Parsing with exceptions off gives a discarded value on bad text; the report then
			// keeps just its "engine" entry.
			if (writer.StringifyObject(made.Get(), text) == ulmo::VE_OK)
				if (nlohmann::json parsed = nlohmann::json::parse(text.ToUTF8(), nullptr, false); !parsed.is_discarded())
					report.update(parsed);
		}
		reports[area->GetName().ToUTF8()] = report;
	}
	return reports;
}

} // namespace qzform
