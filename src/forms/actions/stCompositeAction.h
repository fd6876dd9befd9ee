#pragma once

// The parsed form of an action string of the styled-document family: target prefix, side,
// attribute, value ("paragraph/inside/borderStyle?value=solid", "backgroundColor/showDialog").
// Built on the stack from the string; parsing never fails.

#include "platform/base/VString.h"

struct stCompositeAction {
	enum ETarget { eTargetSpell = 0, eTargetDoc, eTargetParagraph, eTargetImage, eTargetSection, eTargetHeader, eTargetFooter, eTargetNone };
	enum ESide { eSideNone = 0, eSideInside, eSideOutside };

	explicit stCompositeAction(const ulmo::VString& inAction);

	ulmo::sLONG fTarget = eTargetNone;
	ulmo::VString fText;
	// Set when the string has parameters after "?" or ends with the segment "showDialog".
	bool fComposite = false;
	// The last segment before the parameters, without target and side.
	ulmo::VString fAttributeName;
	// The text after the first "=" of the parameters, trimmed; "?" for a "/showDialog" form.
	ulmo::VString fValue;
	// For a string that is not composite: the whole text, or the attribute name after a target.
	ulmo::VString fPlainName;
	ulmo::sLONG fSide = eSideNone;

	// The attribute name when composite, else the plain name.
	const ulmo::VString& GetName() const { return fComposite ? fAttributeName : fPlainName; }
};
