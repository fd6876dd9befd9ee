#include "runtime/RuntimeHooks.h"

VServiceSlot<IRuntimeLanguage>& RuntimeLanguageSlot()
{
	static VServiceSlotWith<IRuntimeLanguage, VNoLanguageContexts> slot;
	return slot;
}

VServiceSlot<IRuntimeDatabases>& RuntimeDatabasesSlot()
{
	static VServiceSlotWith<IRuntimeDatabases, VNoOpenDatabase> slot;
	return slot;
}
