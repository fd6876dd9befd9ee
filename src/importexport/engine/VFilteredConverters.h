#pragma once

// The converters of text files that name no character set in an application not in Unicode
// mode: the Mac character set with every byte put through a substitution table, and the
// process's two tables (import and export) those converters are made with.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTextConverters.h"
#include "runtime/text/VUniToMacConverter.h"

#include <array>

class VDBLanguageContext;

using VCharFilterTable = std::array<ulmo::uBYTE, 256>;

// Bytes read are filtered, then converted from the Mac character set.
class VFilteredToUnicodeConverter : public ulmo::VToUnicodeConverter {
public:
	// The table is copied; the converter retained. inWindows: its variant for Windows line ends.
	VFilteredToUnicodeConverter(const VCharFilterTable& inTable, VUniToMacConverter* inConverter, bool inWindows);

	bool Convert(const void* inBytes, ulmo::VSize inCount, ulmo::VString& ioText, bool inFlush = true) override;

private:
	VCharFilterTable fTable;
	ulmo::VRefPtr<VUniToMacConverter> fConverter;
	bool fWindows;
};

// Text is converted to the Mac character set, then every byte written is filtered.
class VFilteredFromUnicodeConverter : public ulmo::VFromUnicodeConverter {
public:
	VFilteredFromUnicodeConverter(const VCharFilterTable& inTable, VUniToMacConverter* inConverter, bool inWindows);

	bool ConvertRealloc(const ulmo::UniChar* inChars, ulmo::VIndex inCount, std::string& ioBytes) override;
	ulmo::VSize Convert(const ulmo::UniChar* inChars, ulmo::VIndex inCount, ulmo::VIndex* outCharsConsumed, void* outBuffer, ulmo::VSize inBufferSize) override;

private:
	VCharFilterTable fTable;
	ulmo::VRefPtr<VUniToMacConverter> fConverter;
	bool fWindows;
};

// The filter tables of the process whose language context is given (of the work done
// outside any process without one): every byte maps to itself until one is set.
VCharFilterTable GetImportFilterTable(VDBLanguageContext* inContext);
VCharFilterTable GetExportFilterTable(VDBLanguageContext* inContext);
void SetImportFilterTable(VDBLanguageContext* inContext, const VCharFilterTable& inTable);
void SetExportFilterTable(VDBLanguageContext* inContext, const VCharFilterTable& inTable);
VCharFilterTable MakeIdentityFilterTable();
