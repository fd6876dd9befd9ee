#include "database/application/DatabaseLanguage.h"

#include "runtime/errors/LanguageErrors.h"

QZ_DEFINE_SERVICE_SLOT(IDatabaseLanguage, VNoDatabaseLanguage, DatabaseLanguageSlot);

int16_t VNoDatabaseLanguage::ExecuteMethod(VDBLanguageContext*, VMethodInfo_resource*, int32_t, LanguageValue**, VDBQzTableProxy*, int16_t)
{
	return kErrorUnavailable;
}

int32_t VNoDatabaseLanguage::CopyVariableValue(VDBLanguageContext*, uint8_t, const uint8_t*, LanguageValue&)
{
	return kErrorUnavailable;
}

const bool* VNoDatabaseLanguage::GetAbortFlag(VDBLanguageContext*)
{
	static const bool sNever = false;
	return &sNever;
}
