#include "platform/panes/VMenu.h"

namespace ulmo {

VMenuItem::VMenuItem(sLONG inStyle, const VString& inTitle)
	: fStyle(inStyle)
	, fTitle(inTitle)
{}

VMenuItem::~VMenuItem() = default;

void VMenuItem::SetSubMenu(VMenu* inMenu)
{
	if (inMenu)
		fSubMenu.reset(inMenu);
}

void VMenuItem::SetFont(const VFont* inFont)
{
	fFont = inFont ? std::make_unique<VFont>(*inFont) : nullptr;
}

bool VMenuItem::Choose() const
{
	if (fStyle != kMenuItemCommand || !fDelegate)
		return false;
	fDelegate->MenuCommandChosen(fCommandID);
	return true;
}

void VMenu::AppendItem(VMenuItem* inItem)
{
	if (inItem)
		fItems.emplace_back(inItem);
}

VMenuItem* VMenu::GetItem(sLONG inIndex) const
{
	return (inIndex >= 1 && inIndex <= CountItems()) ? fItems[size_t(inIndex - 1)].get() : nullptr;
}

VMenuItem* VMenu::FindItemByCommandID(const VString& inID) const
{
	for (const std::unique_ptr<VMenuItem>& item : fItems) {
		if (item->GetStyle() == kMenuItemCommand && item->GetCommandID().EqualToStringRaw(inID))
			return item.get();
		if (VMenu* sub = item->GetSubMenu()) {
			if (VMenuItem* found = sub->FindItemByCommandID(inID))
				return found;
		}
	}
	return nullptr;
}

} // namespace ulmo
