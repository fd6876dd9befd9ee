#include "runtime/RuntimeHooks.h"

VServiceSlot<IRuntimeLanguage>& RuntimeLanguageSlot()
{
	static VNoLanguageContexts fallback;
	static VServiceSlot<IRuntimeLanguage> slot(fallback);
	return slot;
}

VServiceSlot<IRuntimeDatabases>& RuntimeDatabasesSlot()
{
	static VNoOpenDatabase fallback;
	static VServiceSlot<IRuntimeDatabases> slot(fallback);
	return slot;
}
