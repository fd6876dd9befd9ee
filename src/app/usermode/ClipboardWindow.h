#pragma once

// The clipboard window: one per application (window kind code 'CLIP'), built from the internal
// dialog "CLIPBOARD", showing the public scrap's kinds, its text and its picture as they are
// when the window is asked for.

#include "platform/base/VTypes.h"

constexpr ulmo::OsType kClipboardKindCode = ulmo::MakeOsType("CLIP");

// Shows the window in the calling process (process 1 when the application command comes), or
// brings the one open forward, its contents read again.
void ShowClipboardWindow();
