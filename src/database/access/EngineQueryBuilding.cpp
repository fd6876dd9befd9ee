/*
 * Compiles query lines into an engine query, in line order. Each line's operator is mapped to an
 * engine comparison, its value is adjusted where the operator needs it, and a field or path
 * criterion is added. Dates on a path go through AddDateOnPath, which may turn one line into a
 * range of texts. An engine error abandons the whole query.
 */
#include "database/access/EngineQueryBuilding.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VQueryLines.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzQuery.h"

#include <memory>

using namespace ulmo;

namespace {

bool PathHasElement(const std::vector<VString>& inPath)
{
	for (const VString& component : inPath)
		if (component.View().find(u'[') != std::u16string_view::npos)
			return true;
	return false;
}

VString JSONOf(const VTime& inTime)
{
	VString text;
	inTime.GetJSONString(text);
	return text;
}

// Object attributes keep dates as JSON texts: a whole day becomes a range of texts.
VError AddDateOnPath(CDBQzQuery& ioQuery, CDBQzField* inField, const std::vector<VString>& inPath, sLONG inComparison, const VTime& inDate, sLONG inMode)
{
	if (inMode == kDateStorageAsDate)
		return ioQuery.AddPathCriterion(inField, inPath, inComparison, inDate);
	sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
	inDate.GetUTCTime(year, month, day, hour, minute, second, millisecond);
	bool element = PathHasElement(inPath);
	VTime time;
	// The same date parts are read as local time in local mode and as UTC otherwise; a path with
	// an element index always takes UTC.
	if (element || inMode != kDateStorageLocal)
		time.FromUTCTime(year, month, day, hour, minute, second, millisecond);
	else
		time.FromLocalTime(year, month, day, hour, minute, second, millisecond);
	bool timeOfDay = hour != 0 || minute != 0 || second != 0 || millisecond != 0;
	bool nullDate = year == 0 && month == 0 && day == 0;
	// Only a plain day widens to a range. A time of day, a 0/0/0 date or an indexed path is
	// compared as one text.
	if (timeOfDay || nullDate || element)
		return ioQuery.AddPathCriterion(inField, inPath, inComparison, JSONOf(time));
	VTime next(time);
	next.AddDays(1);
	VString from = JSONOf(time), to = JSONOf(next);
	VError err = VE_OK;
	// The first error sticks. After it, add skips its engine call, but the argument given to join
	// has already run.
	auto add = [&](sLONG inWhat, const VValueSingle& inValue) {
		if (err == VE_OK)
			err = ioQuery.AddPathCriterion(inField, inPath, inWhat, inValue);
	};
	auto join = [&](VError inErr) {
		if (err == VE_OK)
			err = inErr;
	};
	// The day is the half-open range from its start up to the next day's. For 5 March, equal means
	// from 5 March and before 6 March, greater means from 6 March on, and less or equal means
	// before 6 March. The default case needs only the start.
	switch (inComparison) {
		case DBQ_LIKE_EQUAL:
			join(ioQuery.OpenParenthesis());
			add(DBQ_GREATER_OR_EQUAL, from);
			join(ioQuery.AddConjunction(DBQ_AND));
			add(DBQ_LESS, to);
			join(ioQuery.CloseParenthesis());
			break;
		case DBQ_LIKE_NOT_EQUAL:
			join(ioQuery.OpenParenthesis());
			add(DBQ_LESS, from);
			join(ioQuery.AddConjunction(DBQ_OR));
			add(DBQ_GREATER_OR_EQUAL, to);
			join(ioQuery.AddConjunction(DBQ_OR));
			// Makes a missing date count as different from the day.
			add(DBQ_IS_NULL, VLong(0));
			join(ioQuery.CloseParenthesis());
			break;
		case DBQ_GREATER:
			add(DBQ_GREATER_OR_EQUAL, to);
			break;
		case DBQ_LESS_OR_EQUAL:
			add(DBQ_LESS, to);
			break;
		default:
			add(inComparison, from);
			break;
	}
	return err;
}

} // namespace

CDBQzQuery* BuildEngineQueryFromQueryLines(const VQueryLines& inLines, CDBQzTable* inTable, sLONG inDateStorageMode, UniChar inWildChar)
{
	if (!inTable || inLines.GetFormula())
		return nullptr;
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(inTable), false);
	bool first = true;
	for (sLONG index = 1; index <= inLines.CountLines(); ++index) {
		VDBQzTableProxy* table = nullptr;
		sWORD fieldNumber = 0;
		uBYTE op = 0, conjunction = 0;
		std::vector<VString> path;
		VValueSingle* rawValue = nullptr;
		if (!inLines.GetLine(index, &table, &fieldNumber, &op, &conjunction, &path, &rawValue))
			return nullptr;
		// Owned from here on, so each later return or continue frees the value.
		std::unique_ptr<VValueSingle> value(rawValue);
		sLONG comparison = 0;
		switch (op) {
			case kQueryGreater:
			case kQueryGreaterOrEqual:
			case kQueryLess:
			case kQueryLessOrEqual:
				// Relies on both sets of constants keeping the same order and spacing, starting
				// from "greater".
				comparison = DBQ_GREATER + (op - kQueryGreater);
				break;
			case kQueryContains:
			case kQueryNotContains:
				comparison = op == kQueryContains ? DBQ_LIKE_EQUAL : DBQ_LIKE_NOT_EQUAL;
				// With the wildcard '@', the text abc becomes @abc@, which matches anywhere in the
				// field. Values of other kinds are compared unwrapped.
				if (value->GetValueKind() == VK_STRING || value->GetValueKind() == VK_TEXT) {
					VString text;
					value->GetString(text);
					std::u16string wrapped(1, char16_t(inWildChar));
					wrapped.append(text.View());
					wrapped += char16_t(inWildChar);
					value = std::make_unique<VString>(wrapped);
				}
				break;
			case kQueryKeyword:
				comparison = DBQ_KEYWORD;
				break;
			case kQueryEqual:
			case kQueryNotEqual:
				comparison = op == kQueryEqual ? DBQ_LIKE_EQUAL : DBQ_LIKE_NOT_EQUAL;
				// Comparing with a null or empty value becomes a null test, and the number 0 is
				// passed in its place.
				if (value->IsNull() || value->GetValueKind() == VK_EMPTY) {
					comparison = op == kQueryEqual ? DBQ_IS_NULL : DBQ_IS_NOT_NULL;
					value = std::make_unique<VLong>(0);
				}
				break;
			default:
				return nullptr; // 0, 9 and unknown operators
		}
		if (conjunction > kQueryExcept || !table)
			return nullptr;
		VRefPtr<CDBQzField> field(table->RetainField(fieldNumber), false);
		// Skipping drops the line's conjunction too: A, OR a missing field, AND C gives A AND C.
		// As first stays set, a skipped opening line leaves the next one to start the query.
		if (!field)
			continue;
		VError err = VE_OK;
		// A later line without a conjunction is joined by AND; the opening line's own conjunction
		// is ignored.
		if (!first && conjunction != kQueryNone)
			err = query->AddConjunction(conjunction == kQueryAnd ? DBQ_AND
					: conjunction == kQueryOr                    ? DBQ_OR
																 : DBQ_EXCEPT);
		else if (!first)
			err = query->AddConjunction(DBQ_AND);
		first = false;
		if (err == VE_OK) {
			if (path.empty())
				err = query->AddCriterion(field.Get(), comparison, *value);
			else if (value->GetValueKind() == VK_TIME)
				err = AddDateOnPath(*query, field.Get(), path, comparison, static_cast<const VTime&>(*value), inDateStorageMode);
			else
				err = query->AddPathCriterion(field.Get(), path, comparison, *value);
		}
		if (err != VE_OK)
			return nullptr;
	}
	// The reference passes to the caller. If no line had a usable field, this is a query without
	// criteria, not null.
	return query.Forget();
}
