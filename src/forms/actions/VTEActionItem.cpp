#include "forms/actions/VTEActionItem.h"

using namespace ulmo;

void AppendActionItem(VectorOfTEActionItem& ioItems, const VString& inAction, const VString& inTitle, const VString& inIcon, bool inStyle)
{
	ioItems.emplace_back(inAction, inTitle, inIcon, inStyle);
}

void AppendActionItem(VectorOfTEActionItem& ioItems, const char* inAction, const char* inTitle, const char* inIcon, bool inStyle)
{
	ioItems.emplace_back(inAction ? VString(inAction) : VString(), inTitle ? VString(inTitle) : VString(), inIcon ? VString(inIcon) : VString(), inStyle);
}
