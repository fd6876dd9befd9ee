#pragma once

// One entry of an action's value list: the complete action string with its value
// ("fontSize?value=12pt"), the title shown, a bold flag and the picture shown before the
// title. An entry with no action string and no title is a separator.

#include "platform/base/VString.h"

#include <vector>

class VTEActionItem {
public:
	VTEActionItem(const ulmo::VString& inAction, const ulmo::VString& inTitle, const ulmo::VString& inIcon, bool inStyle)
		: fAction(inAction)
		, fTitle(inTitle)
		, fStyle(inStyle)
		, fIcon(inIcon)
	{
	}
	VTEActionItem(const VTEActionItem&) = default;
	VTEActionItem& operator=(const VTEActionItem&) = default;
	virtual ~VTEActionItem() = default;

	const ulmo::VString& GetAction() const { return fAction; }
	const ulmo::VString& GetTitle() const { return fTitle; }
	bool GetStyle() const { return fStyle; }
	const ulmo::VString& GetIcon() const { return fIcon; }
	bool IsSeparator() const { return fAction.IsEmpty() && fTitle.IsEmpty(); }

private:
	ulmo::VString fAction;
	ulmo::VString fTitle;
	bool fStyle = false;
	ulmo::VString fIcon;
};

using VectorOfTEActionItem = std::vector<VTEActionItem>;

// Appends an entry; a null text is empty, so AppendActionItem(v, nullptr, nullptr) appends a
// separator.
void AppendActionItem(VectorOfTEActionItem& ioItems, const ulmo::VString& inAction, const ulmo::VString& inTitle, const ulmo::VString& inIcon = ulmo::VString(), bool inStyle = false);
void AppendActionItem(VectorOfTEActionItem& ioItems, const char* inAction, const char* inTitle, const char* inIcon = nullptr, bool inStyle = false);
