/*
 * Defines both service slots, each with the fallback class that answers until an implementation is
 * installed.
 */
#include "runtime/RuntimeHooks.h"

QZ_DEFINE_SERVICE_SLOT(IRuntimeLanguage, VNoLanguageContexts, RuntimeLanguageSlot);

QZ_DEFINE_SERVICE_SLOT(IRuntimeDatabases, VNoOpenDatabase, RuntimeDatabasesSlot);
