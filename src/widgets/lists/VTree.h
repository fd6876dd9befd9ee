#pragma once

// Hierarchical list of the language. Interim form: a reference-counted list of items
// (text and reference number, each with an optional sub-list) with deep copy; the list
// subsystem replaces it with the full list and tree-view model.

#include "platform/base/VRefCountable.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"
#include "runtime/memory/IEntryControlList.h"

#include <vector>

class VTree : public IEntryControlList {
public:
	struct Item {
		ulmo::VString fText;
		int32_t fReference = 0;
		ulmo::VRefPtr<VTree> fSubList;
		bool fEditable = false; // item flag 0x0010
	};

	VTree() = default;
	// A deep copy: sub-lists are copied too, never shared.
	VTree(const VTree& inSource);
	VTree& operator=(const VTree&) = delete;
	IEntryControlList* CloneEntryControlList() const override { return new VTree(*this); }

	// Appends an item; answers its 1-based position.
	int32_t InsertNewItem(const ulmo::VString& inText, int32_t inReference);
	int32_t GetCount() const { return int32_t(fItems.size()); }
	// 1-based; null out of range.
	const Item* GetItem(int32_t inPosition) const;
	void SetSubList(int32_t inPosition, VTree* inSubList);

	// The list's own properties: a line height (0: not defined), whether the user may edit it
	// (when defined) and a custom data value.
	int32_t GetLineHeight() const { return fLineHeight; }
	bool IsEditableDefined() const { return fEditableDefined; }
	bool IsEditable() const { return fEditable; }
	int32_t GetCustomDataValue() const { return fCustomDataValue; }

	// Appends the items of a JSON description: an object with "lineHeight", "editable",
	// "customDataInteger" and "items", or an array of items. An item is an object with "text",
	// "ref", "editable" and "subTree", or any other value taken as its text (editable).
	// Values of other kinds add nothing.
	void FillFromJSON(const ulmo::VJSONValue& inValue);

private:
	std::vector<Item> fItems;
	int32_t fLineHeight = 0;
	bool fEditableDefined = false;
	bool fEditable = false;
	int32_t fCustomDataValue = 0;
};
