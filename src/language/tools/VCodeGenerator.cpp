#include "language/tools/VCodeGenerator.h"

#include "language/registry/LanguageCatalog.h"
#include "platform/base/VTextConverters.h"

#include <cstring>
#include <string>

using namespace ulmo;

namespace {

VString FromMac(const char* inText)
{
	VString text;
	if (inText)
		VTextConverters::ConvertToString(inText, VSize(std::strlen(inText)), VTC_MacOSAnsi, text);
	return text;
}

} // namespace

VCodeGenerator::VCodeGenerator()
	: fCatalog(GetLanguageCatalogue())
{}

void VCodeGenerator::AppendMacText(const char* inText)
{
	fCode += FromMac(inText);
}

void VCodeGenerator::AppendText(const VString& inText, int32_t inWidth)
{
	if (inWidth <= 0 || inText.GetLength() <= inWidth) {
		fCode += inText;
		return;
	}
	for (VIndex start = 1; start <= inText.GetLength(); start += inWidth) {
		if (start > 1)
			fCode += VString("\"+\"");
		VString piece;
		inText.GetSubString(start, std::min<VIndex>(inWidth, inText.GetLength() - start + 1), piece);
		fCode += piece;
	}
}

void VCodeGenerator::AppendCommandName(int32_t inCommand)
{
	VString name;
	fCatalog.GetCommandName(inCommand, name);
	AppendText(name);
}

void VCodeGenerator::AppendNumber(int64_t inNumber)
{
	fCode += VString(std::string_view(std::to_string(inNumber)));
}

void VCodeGenerator::AppendNewline()
{
	fCode.AppendUniChar('\n');
}

void VCodeGenerator::AppendComment(const VString& inText)
{
	fCode += VString("// ");
	fCode += inText;
	AppendNewline();
}

void VCodeGenerator::AppendCall(int32_t inCommand, std::initializer_list<const char*> inArguments)
{
	AppendCommandName(inCommand);
	if (inArguments.size() > 0) {
		fCode.AppendUniChar('(');
		bool first = true;
		for (const char* argument : inArguments) {
			if (!first)
				fCode.AppendUniChar(';');
			first = false;
			AppendMacText(argument);
		}
		fCode.AppendUniChar(')');
	}
	AppendNewline();
}

void VCodeGenerator::AppendAssignmentCall(int32_t inCommand, const char* inVariable, std::initializer_list<const char*> inArguments)
{
	AppendMacText(inVariable);
	fCode += VString(":=");
	AppendCall(inCommand, inArguments);
}

void VCodeGenerator::AppendStringAssignment(const char* inVariable, const VString& inText)
{
	AppendMacText(inVariable);
	fCode += VString(":=\"");
	AppendText(inText, kStringLiteralWidth);
	fCode.AppendUniChar('"');
	AppendNewline();
}
