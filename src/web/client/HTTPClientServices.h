#pragma once

// What the language's HTTP client asks of the web server's side: the charset a body's bytes
// show, the web root folder of the web settings, and the authentication dialog.

#include "platform/base/VString.h"
#include "platform/wire/client/VAuthInfos.h"

// A byte-order mark's charset, else UTF-8 when the bytes are strict UTF-8, else ICU's
// detector's guess; VTC_UNKNOWN when nothing fits (no bytes, or no confident guess).
ulmo::CharSet DetectCharSetFromBytes(const void* inBytes, ulmo::VSize inLength);

// The root folder of the web settings (a native path; empty when none is set).
ulmo::VString GetWebRootFolder();
void SetWebRootFolder(const ulmo::VString& inFolderPath);

// The dialog the HTTP client shows for credentials after a refusal (AskHTTPCredentials). Without
// its form there is none to show: it declines and leaves the infos as they are.
bool HTTPAuthenticationDialogCallback(ulmo::VAuthInfos& ioInfos, void* inParent);
