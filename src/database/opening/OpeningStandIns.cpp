/*
 * Answers the primary key check with zero counts, examining no table.
 */
#include "database/opening/OpeningStandIns.h"

VPrimaryKeyCheck RunPrimaryKeyCheck()
{
	return VPrimaryKeyCheck();
}
