#pragma once

// The parsed form of an action string: the document part it addresses ("spell/", "paragraph/"
// ...), an "inside" or "outside" qualifier, a name with its value ("fontSize?value=12pt") or a
// "showDialog" request (value "?"). Built on the stack from the string; parsing never fails:
// a string that fits no rule goes whole into simpleName.

#include "platform/base/VString.h"

struct stCompositeAction {
	enum EKind { eKindSpell = 0, eKindDoc, eKindParagraph, eKindImage, eKindSection, eKindHeader, eKindFooter, eKindNone };
	enum ETarget { eTargetNone = 0, eTargetInside, eTargetOutside };

	explicit stCompositeAction(const ulmo::VString& inAction);
	virtual ~stCompositeAction() = default;

	ulmo::sLONG kind = eKindNone;
	ulmo::VString text;
	// A name with a value, or a "showDialog" request, was found.
	bool hasValue = false;
	ulmo::VString name;
	// The trimmed text after the '='; "?" for a "showDialog" request.
	ulmo::VString value;
	// The action name when there is no value (may be the whole text).
	ulmo::VString simpleName;
	ulmo::sLONG target = eTargetNone;
	// Empty after parsing; the action string of the current value, written by state updates.
	ulmo::VString currentValue;

	// name with a value, else simpleName.
	const ulmo::VString& GetName() const { return hasValue ? name : simpleName; }
};
