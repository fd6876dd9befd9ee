/*
 * Records a problem reported by a DOM parse and raises it as a language error unless it is a
 * warning; the result is true for a warning and false otherwise.
 */
#include "xml/dom/DOMQzImplErrorHandler.h"

#include "runtime/localization/VQzLocalizationManager.h"
#include "xml/dom/VXMLMgr.h"

using namespace ulmo;

bool DOMQzImplErrorHandler::HandleProblem(int32_t inSeverity, const VString& inMessage, int64_t inLine, int64_t inColumn)
{
	try {
		fMessage = inMessage;
		fLine = int32_t(inLine);
		fColumn = int32_t(inColumn);
		// The stored level is one above the incoming severity: 1 is kept as 2, a warning, and
		// returns before the raise.
		fSeverityLevel = inSeverity + 1;
		if (inSeverity == 1)
			return true;
		VString line, column;
		GetListStringOrId(440, 9, line);
		GetListStringOrId(440, 14, column);
		VString detail = inMessage + VString(" : ") + line + VString(" ") + VString::Printf("%d", fLine) + VString(",") + column + VString(" ") + VString::Printf("%d", fColumn) + VString(".");
		if (fContext)
			RaiseXmlError(fContext, 1, -9935, detail);
		return false;
	} catch (...) {
		return false;
	}
}
