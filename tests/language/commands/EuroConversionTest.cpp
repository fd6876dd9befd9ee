// Euro conversions as methods call them (qzlang run): through the euro without rounding the
// euro amount, rounded to the target's decimals, and 0 for a code of no currency.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

TEST(EuroConversion, RatesDecimalsAndUnknownCodes)
{
	qztest::RunMethodCases({
		{ "between two currencies the euro amount is not rounded", "$r:=euro_convert(100;\"FRF\";\"DEM\")", { "$r=29.82" } },
		{ "to a currency of no decimals", "$r:=euro_convert(1;\"EUR\";\"ITL\")\n$n:=euro_convert(-1;\"EUR\";\"ITL\")", { "$r=1936", "$n=-1936" } },
		{ "to the euro on two decimals", "$r:=euro_convert(100;\"DEM\";\"EUR\")", { "$r=51.13" } },
		{ "euro to euro is the amount", "$r:=euro_convert(1.234;\"EUR\";\"EUR\")", { "$r=1.234" } },
		{ "an unknown target or source gives 0", "$r:=euro_convert(100;\"FRF\";\"XYZ\")\n$s:=euro_convert(100;\"XYZ\";\"DEM\")\n$t:=euro_convert(100;\"XYZ\";\"EUR\")", { "$r=0", "$s=0", "$t=0" } },
		{ "a half rounds away from zero", "$r:=euro_convert(0.5;\"ESP\";\"ESP\")\n$s:=euro_convert(2.5;\"EUR\";\"LUF\")", { "$r=1", "$s=101" } },
	});
}
