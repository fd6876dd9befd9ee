// Web areas on a loaded form, over an engine of the test's: the engine's notices wait for the
// area's idle, and a notice whose handling closes the form ends the run there.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject_WebView.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

const char* const kWebForm = R"({"pages": [{"objects": {}}, {"objects": {
	"web": {"type": "webArea", "left": 10, "top": 10, "width": 200, "height": 100, "methodsAccessibility": "all"}}}]})";

// Shows one page and keeps the callback the area gives it.
class ShownPageEngine final : public IWebEngineArea {
public:
	void SetCallback(IWebViewCallback* inCallback) override { fCallback = inCallback; }
	void OpenURL(const VString& inURL) override { fURL = inURL; }
	void LoadContent(const VString&, const VString& inBaseURL) override { fURL = inBaseURL; }
	VString GetContent() const override { return VString(); }
	VString GetCurrentURL() const override { return fURL; }
	void GoBack() override {}
	void GoForward() override {}
	void Reload() override {}
	void StopLoading() override {}
	bool CanGoBack() const override { return false; }
	bool CanGoForward() const override { return false; }
	bool IsLoading() const override { return false; }
	void SetURLFilters(const std::vector<VString>&, const std::vector<bool>&) override {}
	VString GetLastFilteredURL() const override { return VString(); }
	void WillOpenURL(const VString&) override {}
	void GetLastError(VString& outURL, VString& outText, int32_t& outCode) const override
	{
		outURL.Clear();
		outText.Clear();
		outCode = 0;
	}

	IWebViewCallback* fCallback = nullptr;
	VString fURL{ "file:///nowhere/page.html" };
};

class FormObjectWebViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VI_Manager::Create();
		SetWebEngineMaker([this](const VString&) {
			auto engine = std::make_unique<ShownPageEngine>();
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
		ASSERT_TRUE(fEngine && fEngine->fCallback);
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
	ShownPageEngine* fEngine = nullptr;
};

} // namespace

TEST_F(FormObjectWebViewTest, NoticesWaitForTheIdleAndAClosedFormEndsTheRun)
{
	std::vector<VString> answers;
	IWebViewCallback* callback = fEngine->fCallback;
	// The first call's answer closes the form (as a method may); the second never runs.
	callback->CallBridge("{\"method\": \"Add\"}", fEngine->fURL, true, [&](const VString& inAnswer) {
		answers.push_back(inAnswer);
		fContext.reset();
	});
	callback->CallBridge("{\"method\": \"Add\"}", fEngine->fURL, true, [&](const VString& inAnswer) { answers.push_back(inAnswer); });
	EXPECT_TRUE(answers.empty()) << "the engine's call only queues";
	VRefPtr<VWebDocument> document(fArea->GetDocument());
	fArea->ProcessPendingWebEvents();
	ASSERT_EQ(answers.size(), 1u);
	// A page outside the application's folder (this form has none) is refused.
	EXPECT_EQ(answers[0], VString("null"));
	EXPECT_EQ(document->GetOwner(), nullptr) << "the area gone, its document has no owner";
	EXPECT_TRUE(document->TakeFirst()) << "the second call stays unrun";
}
