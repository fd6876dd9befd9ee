#pragma once

// The filter delegate a form object gives its styled text edit view: the view's typing,
// deletions and selection moves pass through the entry filter's mask.

#include "forms/objects/text/VEntryFilterMask.h"

#include "platform/panes/ITextFilterDelegate.h"

class VQzTextFilterDelegate : public ulmo::ITextFilterDelegate {
public:
	VQzTextFilterDelegate() = default;
	~VQzTextFilterDelegate() override;
	VQzTextFilterDelegate(const VQzTextFilterDelegate&) = delete;
	VQzTextFilterDelegate& operator=(const VQzTextFilterDelegate&) = delete;

	// Replaces the mask; the template of the new filter (unchanged for an empty filter, which
	// leaves no mask).
	const ulmo::VString& SetFilter(const ulmo::VString& inFilterText, VDBLanguageContext* inContext, ulmo::sLONG inValueKind);
	// The mask with one more reference for the caller, or null.
	VEntryFilterMask* RetainMask() const;
	const ulmo::VString& GetTemplateText() const { return fTemplate; }

	ulmo::sLONG ExtractEnteredText(const ulmo::VString& inDisplayText, ulmo::VString& outText) override;
	void ApplyTypedText(ulmo::VString& ioDisplayText, ulmo::sLONG& ioSelStart, ulmo::sLONG& ioSelEnd, const ulmo::VString& inTypedText, ulmo::sLONG inMovement) override;
	bool AdjustSelection(ulmo::sLONG& ioSelStart, ulmo::sLONG& ioSelEnd, ulmo::sLONG inMovement) override;
	bool IsFilterEmpty() override;
	bool HasTemplate() override;

private:
	VEntryFilterMask* fMask = nullptr;
	ulmo::VString fTemplate;
};
