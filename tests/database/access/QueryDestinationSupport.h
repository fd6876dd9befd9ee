#pragma once

// Query settings aimed at each destination the table contexts deliver to, and what that
// destination received, for the table query tests.

#include "database/access/NamedSets.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VQuerySettings.h"
#include "language/datasources/VDataSource_value.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageValue.h"
#include "platform/base/VString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace querydestination {

// The settings deliver to inDestination: a set or a named selection called inName, or the
// count into ioCount.
inline void SetDestination(VQuerySettings& ioSettings, ulmo::uBYTE inDestination, const char* inName, LanguageValue& ioCount)
{
	switch (inDestination) {
		case kQueryToSet:
			ioSettings.SetDestinationToSet(ulmo::VString(inName));
			break;
		case kQueryToNamedSelection:
			ioSettings.SetDestinationToNamedSelection(ulmo::VString(inName));
			break;
		case kQueryToVariable:
			ioSettings.SetDestinationToVariable(ulmo::VRefPtr<VDataSource>(new VDataSource_value(ioCount, true, 0), false).Get());
			break;
		default:
			ioSettings.SetDestinationToSelection();
			break;
	}
}

// What the destination of the settings received: the records of the selection, set or named
// selection (made current in inLanguage's process and read by inSelected), or the count.
inline std::vector<ulmo::sLONG> Delivered(VDBLanguageContext* inLanguage, const VQuerySettings& inSettings, const LanguageValue& inCount,
	const std::function<std::vector<ulmo::sLONG>()>& inSelected)
{
	ulmo::VString name;
	switch (inSettings.GetDestination(nullptr, &name)) {
		case kQueryToSet: {
			ulmo::sWORD table = 0;
			ulmo::sLONG position = 0;
			EXPECT_EQ(UseNamedSet(inLanguage, name, false, &table, &position), 0);
			return inSelected();
		}
		case kQueryToNamedSelection:
			EXPECT_EQ(UseNamedSelection(inLanguage, name, false), 0);
			return inSelected();
		case kQueryToVariable:
			return { inCount.fKind == lkLongInteger ? CellGet<int32_t>(&inCount, kValueOffset) : -1 };
		default:
			return inSelected();
	}
}

// A starting selection for the differential tests: about a third of records 0 to inCount - 1,
// in random order.
inline std::vector<ulmo::sLONG> RandomSelection(std::mt19937& ioRandom, ulmo::sLONG inCount)
{
	std::vector<ulmo::sLONG> numbers;
	for (ulmo::sLONG n = 0; n < inCount; ++n) {
		if (ioRandom() % 3 == 0)
			numbers.push_back(n);
	}
	std::shuffle(numbers.begin(), numbers.end(), ioRandom);
	return numbers;
}

} // namespace querydestination
