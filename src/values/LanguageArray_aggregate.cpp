/*
 * Computes one statistic over elements 1 to N of an array and returns it as a new value object
 * whose class depends on the array's kind. Real, integer, long and time arrays go through
 * ComputeArrayStatisticOfValue, while dates and booleans are scanned here. The remaining kinds
 * answer operation 8 alone, with the count N. Element 0 takes no part in the scans done here.
 */
#include "values/ArrayFindHandlers.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"

using namespace ulmo;

int32_t ComputeArrayAggregate(const LanguageValue& inArray, int32_t inOperation, VCollator* inCollator, VValueSingle** outValue)
{
	*outValue = nullptr;
	if (!IsArrayKind(inArray.fKind) || !GetArrayHandle(inArray))
		return kLvWrongKind;
	const int32_t n = GetArrayCount(inArray);
	switch (inArray.fKind) {
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray: {
			double result = 0;
			ComputeArrayStatisticOfValue(inArray, inOperation, &result);
			*outValue = new VReal(result);
			return kLvOK;
		}
		case lkTimeArray: {
			double result = 0;
			ComputeArrayStatisticOfValue(inArray, inOperation, &result);
			// Operations 5, 7 and 8 give a plain number. The others give a duration, with seconds
			// turned into milliseconds: 90 becomes 90000.
			if (inOperation == 5 || inOperation == 7 || inOperation == 8)
				*outValue = new VReal(result);
			else
				*outValue = new VDuration(sLONG8(result * 1000.0));
			return kLvOK;
		}
		case lkDateArray: {
			if (inOperation == 8) {
				*outValue = new VReal(n);
				return kLvOK;
			}
			if (inOperation != 3 && inOperation != 4)
				return kLvWrongKind;
			auto* time = new VTime;
			int16_t bestDay = 0, bestMonth = 0, bestYear = 0;
			int64_t bestKey = 0;
			for (int32_t i = 1; i <= n; ++i) {
				int16_t day, month, year;
				GetDateArrayElement(inArray, i, &day, &month, &year);
				// The key makes dates compare by year, then month, then day: 5 March 2024 gives
				// 20240305.
				int64_t key = int64_t(year) * 10000 + month * 100 + day;
				if (i == 1 || (inOperation == 3 ? key > bestKey : key < bestKey)) {
					bestKey = key;
					bestDay = day;
					bestMonth = month;
					bestYear = year;
				}
			}
			// An empty array, or a best date of 0/0/0, leaves the VTime as it was constructed.
			if (n > 0 && !(bestDay == 0 && bestMonth == 0 && bestYear == 0))
				time->FromUTCTime(bestYear, bestMonth, bestDay);
			*outValue = time;
			return kLvOK;
		}
		case lkBooleanArray: {
			int32_t trues = 0;
			for (int32_t i = 1; i <= n; ++i)
				trues += GetBooleanArrayElement(inArray, i) ? 1 : 0;
			double result;
			switch (inOperation) {
				case 1: result = trues; break;
				case 3: result = trues > 0 ? 1 : 0; break;
				case 4: result = (n > 0 && trues == n) ? 1 : 0; break;
				case 8: result = n; break;
				default:
					*outValue = new VReal(0);
					return kLvWrongKind;
			}
			*outValue = new VReal(result);
			return kLvOK;
		}
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray:
			if (inOperation != 8)
				return kLvWrongKind;
			*outValue = new VReal(n);
			return kLvOK;
		default:
			if (inOperation != 8)
				return kLvWrongKind;
			*outValue = new VLong(n);
			return kLvOK;
	}
}
