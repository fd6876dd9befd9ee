// The engine of each file format.

#include "importexport/engine/IE_Settings.h"
#include "importexport/engine/_Qz_IE.h"
#include "importexport/formats/DBF_IE.h"
#include "importexport/formats/DIF_IE.h"
#include "importexport/formats/FxTEXT_IE.h"
#include "importexport/formats/SYLK_IE.h"
#include "importexport/formats/TEXT_IE.h"
#include "importexport/formats/XML_IE.h"

std::unique_ptr<IE> NewEngineOfFormat(ulmo::sLONG inFormat, IE_Settings& inSettings)
{
	VDBLanguageContext* context = inSettings.GetContext();
	switch (inFormat) {
		case kIEFormatText: return std::make_unique<TEXT_IE>(context, &inSettings);
		case kIEFormatFixedText: return std::make_unique<FxTEXT_IE>(context, &inSettings);
		case kIEFormatDIF: return std::make_unique<DIF_IE>(context, &inSettings);
		case kIEFormatSYLK: return std::make_unique<SYLK_IE>(context, &inSettings);
		case kIEFormatDBF: return std::make_unique<DBF_IE>(context, &inSettings);
		case kIEFormatOwnRecords: return std::make_unique<_Qz_IE>(context, &inSettings);
		case kIEFormatXML: return std::make_unique<XML_IE>(context, &inSettings);
		default: return nullptr; // ODBC, whose engine is made over its connection
	}
}
