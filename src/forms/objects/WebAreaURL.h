#pragma once

// The texts a web area takes as URLs: a network path or a "www." or "mail." host made a URL,
// a "file:" URL's drive letter given its third slash, an existing file's path made its file
// URL, and the result checked against the URL syntax when asked.

#include "platform/base/VString.h"

// False when the text is no URL the area opens. inEncoded percent-encodes what a URL cannot
// hold (spaces, controls, characters past ASCII) in the URLs made here; inResolveFiles makes
// an existing file's path its URL and gives a URL with a host its "/"; inCheckRFC checks the
// syntax (a scheme, no blanks or controls, a host after "://").
bool NormalizeWebAreaURL(ulmo::VString& ioText, bool inEncoded, bool inResolveFiles, bool inCheckRFC);
