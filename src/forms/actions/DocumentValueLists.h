#pragma once

// The value lists of the styled-document actions (document, view and section; paragraph,
// image and box), built for rows 17 to 73 of the value-menu table: each row's number chooses
// its list. Keyed titles use the styled-document texts.

#include "forms/actions/VTEActionItem.h"

#include "platform/base/VString.h"

struct stCompositeAction;

// False when the row has no list of its own here; ioTitle is set and entries appended
// otherwise.
bool BuildDocumentValueList(int inRow, const ulmo::VString& inAction, const stCompositeAction& inParsed, bool inMenu, ulmo::VString& ioTitle, VectorOfTEActionItem& ioItems);
