/*
 * Stands in while no language is installed: runs and variable copies fail with an error code, data
 * sources read as undefined and refuse writes, and no context ever aborts.
 */
#include "database/application/DatabaseLanguage.h"

#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

QZ_DEFINE_SERVICE_SLOT(IDatabaseLanguage, VNoDatabaseLanguage, DatabaseLanguageSlot);

int16_t VNoDatabaseLanguage::ExecuteMethod(VDBLanguageContext*, VMethodInfo_resource*, int32_t, LanguageValue**, VDBQzTableProxy*, int16_t)
{
	// The cells are left untouched, so cell 0 holds no result to read after this error.
	return kErrorUnavailable;
}

int16_t VNoDatabaseLanguage::ExecuteMethodByName(VDBLanguageContext*, const ulmo::VString&)
{
	return kErrorUnavailable;
}

int32_t VNoDatabaseLanguage::CopyVariableValue(VDBLanguageContext*, uint8_t, const uint8_t*, LanguageValue&)
{
	return kErrorUnavailable;
}

const bool* VNoDatabaseLanguage::GetAbortFlag(VDBLanguageContext*)
{
	// Static because callers receive its address and may read it after the return; it agrees with
	// IsAborting, which also answers false.
	static const bool sNever = false;
	return &sNever;
}

uint8_t VNoDatabaseLanguage::GetDataSourceKind(VDataSource*, int16_t* outLength)
{
	// The length is optional, and zeroed so that a caller never reads an unset one.
	if (outLength)
		*outLength = 0;
	return lkUndefined;
}

// Without a language a source has no value (-1) and takes none (-6).
int32_t VNoDatabaseLanguage::ReadDataSource(VDataSource*, LanguageValue&)
{
	return -1;
}

int32_t VNoDatabaseLanguage::WriteDataSource(VDataSource*, LanguageValue&)
{
	return -6;
}

int32_t VNoDatabaseLanguage::WriteDataSourceLong(VDataSource*, int32_t)
{
	// The value is dropped, and the negative result is the only sign of it.
	return -6;
}
