#pragma once

// The choice-list chooser: the list shown so that the user picks a value. The built-in
// "GetEnumList" dialog form is not built: the list is shown as a pop-up menu of its items
// (submenus for sublists) and the chosen item answers.

#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class VWindow;
}
class VQzDatabase;

// The chosen item's text and reference; false (the outputs unchanged) when the database has
// no such list, the list is empty or nothing was chosen. The menu opens at the top left of the
// window's content (of the screen without a window).
bool ChooseFromChoiceList(VQzDatabase* inDatabase, ulmo::VWindow* inWindow, int32_t inListID, ulmo::VString& outText, int32_t& outReference);
