/*
 * Hands out two signals, each built at its first request and never deleted, so references to them
 * stay valid.
 */
#include "database/opening/ApplicationDatabaseSignals.h"

using namespace ulmo;

VDatabaseOpenedSignal& GetDatabaseOpenedSignal()
{
	static auto* sSignal = new VDatabaseOpenedSignal(VSignal::ESM_Asynchronous);
	return *sSignal;
}

VDatabaseClosingSignal& GetDatabaseClosingSignal()
{
	static auto* sSignal = new VDatabaseClosingSignal(VSignal::ESM_Synchronous);
	return *sSignal;
}
