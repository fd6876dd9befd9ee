#pragma once

// The view a layout document is drawn in: a frame in which the objects that host views of
// their own place them, with a graphic context that can be set from outside so that what is
// drawn through the view goes there (a picture's bitmap). Pictures of a document without an
// editor make one for the time of the drawing.

#include "platform/panes/VUserFrame.h"

class VLayoutDocument;

class VLayoutDocumentView : public ulmo::VUserFrame {
public:
	// The document is borrowed: its owner keeps it alive while the view exists.
	explicit VLayoutDocumentView(VLayoutDocument* inDocument, const ulmo::VRect* inBounds = nullptr);
	// Another view's frame, over the same document.
	VLayoutDocumentView(const VLayoutDocumentView& inOther);
	VLayoutDocumentView& operator=(const VLayoutDocumentView&) = delete;
	// Detaches the document's objects first (PrepareDispose).
	~VLayoutDocumentView() override;

	VLayoutDocument* GetDocument() const { return fDocument; }
	// Not owned; null goes back to the paint in progress.
	void SetGraphicContext(ulmo::VGraphicContext* inContext) { fContext = inContext; }
	// The context set, else the paint's (null outside a paint).
	ulmo::VGraphicContext* GetGraphicContext() const;
	// The document let go without detaching its objects (a picture's view: the selection of a
	// document without an editor stays for the next picture).
	void ReleaseDocument() { fDocument = nullptr; }
	// The document's objects of every page (its inherited form's too) detached from their
	// views; once.
	void PrepareDispose();

private:
	VLayoutDocument* fDocument;
	ulmo::VGraphicContext* fContext = nullptr;
	bool fDisposing = false;
};
