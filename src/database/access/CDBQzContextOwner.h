#pragma once

// What a process keeps on its engine context: the language context that works through it.
// The engine hands it back to language expressions, which run their code only when the
// chain from the engine context leads to a language context whose database context owns
// that same engine context.

#include "platform/base/VRefCountable.h"

class CDBQzBaseContext;
class CDBQzContext;
class VDBLanguageContext;

class CDBQzContextOwner : public ulmo::IRefCountable {
public:
	// Not retained: the process clears it (Detach) before its language context goes, since
	// the language context holds the engine context that holds this object.
	explicit CDBQzContextOwner(VDBLanguageContext* inContext)
		: fLanguageContext(inContext)
	{}

	VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
	void Detach() { fLanguageContext = nullptr; }

	// The owner information of the engine context, null when none was set or it is of
	// another kind.
	static CDBQzContextOwner* Of(const CDBQzContext* inContext);
	// Sets a new owner information over the language context on the engine context.
	static void Install(CDBQzContext* inContext, VDBLanguageContext* inLanguageContext);

private:
	VDBLanguageContext* fLanguageContext;
};

// The language context of the process that owns the engine context, checked both ways: its
// database context must own that same engine context. Null when any link is missing.
VDBLanguageContext* GetEngineContextLanguage(CDBQzBaseContext* inContext);
