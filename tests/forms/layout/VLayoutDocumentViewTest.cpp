// The view a layout document is drawn in, pictures drawn through it, and pictures of stored
// forms.

#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "resources/CPseudoResContainer.h"
#include "StoredFormBytes.h"

#include <gtest/gtest.h>

#include <map>

using namespace ulmo;

namespace {

std::unique_ptr<VLayoutDocument> DocumentOf(const std::vector<MacRect>& inPage1)
{
	auto document = std::make_unique<VLayoutDocument>(nullptr, 0);
	auto pages = std::make_unique<VLayoutPageList>(2);
	for (const MacRect& rect : inPage1) {
		pages->GetPage(1).push_back(NewLayoutObjectForChunk(MakeIFFID("RECT")));
		pages->GetPage(1).back()->SetRect(rect);
	}
	LinkLayoutChain(pages->GetPage(1));
	document->SetPageList(std::move(pages));
	return document;
}

TEST(LayoutDocumentView, FramesContextsAndDisposal)
{
	auto document = DocumentOf({ MacRect{ 0, 0, 10, 10 } });
	const VRect bounds{ 5, 6, 105, 56 };
	VLayoutDocumentView view(document.get(), &bounds);
	EXPECT_EQ(view.GetDocument(), document.get());
	EXPECT_EQ(view.GetX(), 5);
	EXPECT_EQ(view.GetHeight(), 50);
	VLayoutDocumentView copy(view);
	EXPECT_EQ(copy.GetDocument(), document.get());
	EXPECT_EQ(copy.GetWidth(), 100);
	EXPECT_EQ(copy.GetY(), 6);

	// Outside a paint there is no context until one is set.
	EXPECT_EQ(view.GetGraphicContext(), nullptr);
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	view.SetGraphicContext(context.get());
	EXPECT_EQ(view.GetGraphicContext(), context.get());
	view.SetGraphicContext(nullptr);
	EXPECT_EQ(view.GetGraphicContext(), nullptr);

	// Disposal detaches the document's objects (which deselects them) and leaves it viewless.
	LayoutObject* object = document->GetPageFirstObject(1);
	object->SetSelected(true);
	document->SetView(&view);
	view.PrepareDispose();
	EXPECT_FALSE(object->IsSelected());
	EXPECT_EQ(document->GetView(), nullptr);

	// A view that outlives its document lets it go.
	document->SetView(&copy);
	document.reset();
	EXPECT_EQ(copy.GetDocument(), nullptr);
	copy.PrepareDispose();
}

TEST(LayoutDocumentView, PicturesThroughTheDocumentsView)
{
	// A document without a view draws through a view of its own for the time of the picture,
	// and keeps its selection.
	auto document = DocumentOf({ MacRect{ 10, 10, 30, 40 }, MacRect{ 50, 60, 70, 80 } });
	document->GetPageFirstObject(1)->SetSelected(true);
	VRefPtr<VImage> picture = document->RenderPicture(true, 1, true, false, nullptr, 0);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetWidth(), 30);
	EXPECT_EQ(document->GetView(), nullptr);
	EXPECT_TRUE(document->GetPageFirstObject(1)->IsSelected());
	picture = document->RenderPicture(true, 1, true, false, nullptr, 0);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetHeight(), 20);

	// A document's own view is used, its context dropped afterwards.
	VLayoutDocumentView view(document.get());
	document->SetView(&view);
	picture = document->RenderPicture(false, 1, true, true, nullptr, 0);
	ASSERT_TRUE(picture);
	EXPECT_EQ(document->GetView(), &view);
	EXPECT_EQ(view.GetGraphicContext(), nullptr);
	EXPECT_TRUE(document->GetPageFirstObject(1)->IsSelected());
}

// Stored forms by resource number.
class StoredForms : public CPseudoResContainer {
public:
	StoredForms() : CPseudoResContainer(nullptr, true, nullptr) {}
	~StoredForms() override
	{
		for (MemHandle handle : fGiven)
			DisposeMemHandle(handle);
	}
	MemHandle GetResource(ResType inType, sLONG inID, int16_t* outError) override
	{
		auto found = fForms.find(inID);
		if (inType != MakeOsType("FOQz") || found == fForms.end()) {
			*outError = -192;
			return nullptr;
		}
		*outError = 0;
		MemHandle handle = NewMemHandle(int32_t(found->second.size()));
		std::memcpy(*handle, found->second.data(), found->second.size());
		fGiven.push_back(handle);
		return handle;
	}
	std::map<sLONG, std::string> fForms;

private:
	std::vector<MemHandle> fGiven;
};

TEST(LayoutDocumentView, PicturesOfStoredForms)
{
	for (bool big : { false, true }) {
		StoredFormBytes bytes(big);
		StoredForms forms;
		forms.fForms[7] = bytes.Form({ bytes.Chunk("RECT", bytes.Word(10) + bytes.Word(20) + bytes.Word(110) + bytes.Word(220)) });
		VRefPtr<VImage> picture = MakeFormPicture(0, 3, true, &forms, 7);
		ASSERT_TRUE(picture) << big;
		EXPECT_EQ(picture->GetWidth(), 220);
		EXPECT_EQ(picture->GetHeight(), 110);
		// The rectangle's frame is drawn, the background too.
		EXPECT_EQ(picture->GetPixel(20, 10).fAlpha, 255);
		EXPECT_EQ(picture->GetPixel(5, 5).fAlpha, 255);

		// No form identifier, no container, or no such form: no picture.
		EXPECT_FALSE(MakeFormPicture(0, 0, true, &forms, 7));
		EXPECT_FALSE(MakeFormPicture(0, 3, true, nullptr, 7));
		EXPECT_FALSE(MakeFormPicture(0, 3, true, &forms, 8));
	}
}

} // namespace
