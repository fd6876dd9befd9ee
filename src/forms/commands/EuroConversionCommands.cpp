// 676: amounts converted between the euro and the former national currencies of the euro
// area, at the fixed rates.

#include "language/commands/CommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include <cmath>
#include <string_view>

using namespace ulmo;

namespace {

struct EuroCurrency {
	std::string_view fCode;
	double fRate; // units a euro
	int fDecimals;
};

constexpr EuroCurrency kEuroCurrencies[] = {
	{ "ATS", 13.7603, 2 }, { "FIM", 5.94573, 2 }, { "IEP", 0.787564, 2 }, { "NLG", 2.20371, 2 },
	{ "FRF", 6.55957, 2 }, { "DEM", 1.95583, 2 }, { "PTE", 200.482, 2 }, { "ITL", 1936.27, 0 },
	{ "ESP", 166.386, 0 }, { "LUF", 40.3399, 0 }, { "BEF", 40.3399, 0 }, { "GRD", 340.75, 2 },
};

// An unknown code has no rate and two decimals.
EuroCurrency FindCurrency(const VString& inCode)
{
	const std::string code = inCode.ToUTF8();
	for (const EuroCurrency& currency : kEuroCurrencies)
		if (currency.fCode == code)
			return currency;
	return { {}, 0, 2 };
}

// Halves away from zero, a fraction a hair below one half counting as one half.
double RoundToDecimals(double inAmount, int inDecimals)
{
	const double scale = std::pow(10.0, inDecimals);
	const double magnitude = std::fabs(inAmount * scale);
	const double whole = std::trunc(magnitude);
	const double rounded = std::trunc(magnitude + (magnitude - whole >= 0.4999999 ? 0.51 : 0.5));
	return std::copysign(rounded, inAmount) / scale;
}

double ToEuro(double inAmount, const EuroCurrency& inFrom) { return inFrom.fRate == 0 ? 0 : inAmount / inFrom.fRate; }

void EuroConvert(CommandCallBlock& ioBlock)
{
	const double amount = GetParamReal(ioBlock, 1);
	VString fromCode, toCode;
	(void)GetParamString(ioBlock, 2, fromCode);
	(void)GetParamString(ioBlock, 3, toCode);
	const bool fromEuro = fromCode.ToUTF8() == "EUR";
	const bool toEuro = toCode.ToUTF8() == "EUR";
	const EuroCurrency from = FindCurrency(fromCode);
	const EuroCurrency to = FindCurrency(toCode);
	double result = amount;
	if (fromEuro && !toEuro)
		result = RoundToDecimals(amount * to.fRate, to.fDecimals);
	else if (toEuro && !fromEuro)
		result = RoundToDecimals(ToEuro(amount, from), 2);
	else if (!fromEuro && !toEuro)
		result = RoundToDecimals(ToEuro(amount, from) * to.fRate, to.fDecimals);
	SetResultReal(ioBlock, result);
}

} // namespace

const CommandRow kEuroConversionRows[] = {
	{ 676, &EuroConvert, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(EuroConversionCommands, kEuroConversionRows);
