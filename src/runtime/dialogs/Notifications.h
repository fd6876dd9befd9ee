#pragma once

// Messages for a user who may not be looking at the application: the desktop's notification.

#include "platform/base/VString.h"

// The text as a desktop notification with no title when asked for; nothing for an empty text.
// The program keeps no tray icon, so without the desktop's notification nothing shows.
void ShowNotification(const ulmo::VString& inText, bool inUseSystemNotification);
// String inIndex of the localized list inList so shown.
void ShowNotificationFromList(ulmo::sLONG inList, ulmo::sLONG inIndex, bool inUseSystemNotification);
// What a server error number reads as: above 1000 string (n - 1000) of list 35, above 0
// string n of list 29, below -20000 string (-n - 20000) of list 159, else the number itself.
ulmo::VString GetServerErrorText(ulmo::sLONG inError);
// The message of a server method's error: string 11 of list 100, "^0" the error's text and
// "^1" the method's name.
ulmo::VString FormatServerErrorMessage(ulmo::sLONG inError, const ulmo::VString& inMethodName);
