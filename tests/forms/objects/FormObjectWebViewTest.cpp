// Web areas on a loaded form, over an engine of the test's: the engine's notices wait for the
// area's idle, and a notice whose handling closes the form ends the run there.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject_WebView.h"
#include "forms/objects/VFormObject_WebViewEngines.h"
#include "widgets/painters/VI_Manager.h"

#include "runtime/windows/WindowSeams.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

const char* const kWebForm = R"({"pages": [{"objects": {}}, {"objects": {
	"web": {"type": "webArea", "left": 10, "top": 10, "width": 200, "height": 100, "methodsAccessibility": "all"}}}]})";

const VString kPage("file:///nowhere/page.html");

class FormObjectWebViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VI_Manager::Create();
		SetWebEngineMaker([this](const VString&, const WebAreaBridgeSetup& inBridge) {
			auto engine = std::make_unique<VFakeWebEngine>(inBridge);
			fEngine = engine.get();
			return engine;
		});
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Web", nullptr, ParseObject(kWebForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		fContext = std::make_unique<VFormContext>(nullptr, nullptr, nullptr, false);
		ASSERT_TRUE(fContext->LoadForm(*fInfo, VString(), true, false, 0));
		fContext->SetCurrentPage(1);
		fArea = dynamic_cast<VFormObject_WebView*>(fContext->FindReferencedFormObject("web"));
		ASSERT_TRUE(fArea);
		fArea->Activate();
		ASSERT_TRUE(fEngine && fEngine->GetCallback());
		fEngine->FollowLink(kPage);
	}
	void TearDown() override
	{
		fContext.reset();
		SetWebEngineMaker(nullptr);
		VI_Manager::Destroy();
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fContext;
	VFormObject_WebView* fArea = nullptr;
	VFakeWebEngine* fEngine = nullptr;
};

} // namespace

TEST_F(FormObjectWebViewTest, NoticesWaitForTheIdleAndAClosedFormEndsTheRun)
{
	std::vector<VBridgeAnswer> answers;
	CWebViewCallback* callback = fEngine->GetCallback();
	// The first call's answer closes the form (as a method may); the second never runs.
	callback->CallBridge("{\"method\": \"Add\"}", kPage, true, [&](const VBridgeAnswer& inAnswer) {
		answers.push_back(inAnswer);
		fContext.reset();
	});
	callback->CallBridge("{\"method\": \"Add\"}", kPage, true, [&](const VBridgeAnswer& inAnswer) { answers.push_back(inAnswer); });
	EXPECT_TRUE(answers.empty()) << "the engine's call only queues";
	VRefPtr<VWebDocument> document(fArea->GetDocument());
	fArea->ProcessPendingWebEvents(false);
	ASSERT_EQ(answers.size(), 1u);
	// A page outside the application's folder (this form has none) is refused: a failed call,
	// which the JSON road answers null.
	EXPECT_EQ(answers[0].fKind, VBridgeAnswer::kFailed);
	EXPECT_EQ(answers[0].GetJSONReply(), VString("null"));
	EXPECT_EQ(document->GetOwner(), nullptr) << "the area gone, its document has no owner";
	EXPECT_TRUE(document->TakeFirst()) << "the second call stays unrun";
}

// Counts the wakes of processes.
class WakeCounter : public VNoProcessEvents {
public:
	void WakeProcess(sLONG) override { ++fWakes; }
	int fWakes = 0;
};

TEST_F(FormObjectWebViewTest, ABridgeCallWakesTheAreasProcessOnceUntilItsIdleRunsTheQueue)
{
	WakeCounter counter;
	StServiceInstaller<IProcessEvents> installed(ProcessEventsSlot(), &counter);
	std::vector<VBridgeAnswer> answers;
	CWebViewCallback* callback = fEngine->GetCallback();
	// A loading notice waits for the idle pass; a bridge call wakes the process, once.
	callback->OnBeginURLLoading();
	EXPECT_EQ(counter.fWakes, 0);
	for (int i = 0; i < 2; ++i)
		callback->CallBridge("{\"method\": \"Add\"}", kPage, true, [&](const VBridgeAnswer& inAnswer) { answers.push_back(inAnswer); });
	EXPECT_TRUE(answers.empty()) << "the engine's call only queues";
	EXPECT_EQ(counter.fWakes, 1);
	// The idle pass runs the notice and both calls; the next call wakes it again.
	fArea->Idle();
	EXPECT_EQ(answers.size(), 2u);
	EXPECT_FALSE(fArea->GetDocument()->TakeFirst());
	callback->CallBridge("{\"method\": \"Add\"}", kPage, true, [&](const VBridgeAnswer& inAnswer) { answers.push_back(inAnswer); });
	EXPECT_EQ(counter.fWakes, 2);
}

// The filter lists: "*" runs, the last matching pattern deciding, a pattern past the flags
// given refusing; the link list hands over only what it allows.
TEST(WebAreaFiltersTest, TheLastMatchingPatternDecides)
{
	const struct {
		const char* fPattern;
		const char* fText;
		bool fMatches;
	} matches[] = {
		{ "*", "", true },
		{ "", "", true },
		{ "", "a", false },
		{ "*evil*", "http://evil.example/", true },
		{ "*evil*", "http://good.example/", false },
		{ "http://*.example/", "http://a.b.example/", true },
		{ "http://*.example/", "http://a.example/x", false },
		{ "a*b*c", "axxbyyc", true },
		{ "a*b*c", "axxcyyb", false },
		{ "**a", "ba", true },
		{ "*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false },
	};
	for (const auto& m : matches)
		EXPECT_EQ(VWebAreaFilters::Matches(m.fPattern, m.fText), m.fMatches) << m.fPattern << " / " << m.fText;

	VWebAreaFilters filters;
	filters.Set(IWebEngineArea::kURLFilters, { VString("*"), VString("*good*"), VString("*bad*") }, { false, true });
	const struct {
		const char* fURL;
		bool fRefused;
	} decisions[] = {
		{ "http://good.example/", false },
		{ "http://bad.example/", true },
		{ "http://other.example/", true },
		{ "http://good.bad.example/", true },
	};
	for (const auto& d : decisions)
		EXPECT_EQ(filters.Refuses(VString(d.fURL)), d.fRefused) << d.fURL;
	EXPECT_FALSE(filters.IsExternal(VString("http://good.example/"))) << "the link list is a list of its own";
	std::vector<VString> patterns;
	std::vector<bool> flags;
	filters.Get(IWebEngineArea::kURLFilters, patterns, flags);
	EXPECT_EQ(patterns.size(), 3u);
	EXPECT_EQ(flags.size(), 2u) << "read back as given";
	EXPECT_FALSE(VWebAreaFilters().Refuses(VString("http://any.example/"))) << "no filter refuses nothing";
}
