/*
 * Ties a view to the document it draws: drawing goes through the context set from outside or else
 * the paint's, and disposal detaches the document's objects before the document forgets the view.
 */
#include "forms/layout/VLayoutDocumentView.h"

#include "forms/layout/VLayoutDocument.h"

using namespace ulmo;

VLayoutDocumentView::VLayoutDocumentView(VLayoutDocument* inDocument, const VRect* inBounds)
	: fDocument(inDocument)
{
	if (inBounds)
		SetCoordsBy(inBounds->fLeft, inBounds->fTop, inBounds->GetWidth(), inBounds->GetHeight());
}

VLayoutDocumentView::VLayoutDocumentView(const VLayoutDocumentView& inOther)
	: fDocument(inOther.fDocument)
{
	SetCoordsBy(inOther.GetX(), inOther.GetY(), inOther.GetWidth(), inOther.GetHeight());
}

VLayoutDocumentView::~VLayoutDocumentView()
{
	PrepareDispose();
}

VGraphicContext* VLayoutDocumentView::GetGraphicContext() const
{
	return fContext ? fContext : GetPaintContext();
}

void VLayoutDocumentView::PrepareDispose()
{
	if (fDisposing || !fDocument)
		return;
	// Set before the detaching, so the destructor's call after an explicit one returns at once.
	fDisposing = true;
	fDocument->DetachAllPages();
	// The document may have been given another view since; that one stays.
	if (fDocument->GetView() == this)
		fDocument->SetView(nullptr);
}
