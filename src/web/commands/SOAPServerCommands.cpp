// The language inside a method published as a web service: whether the process serves a
// SOAP request (783), the request's information (784) and the fault it answers (781). The
// request is the SOAP context the web server attached to the process's language context.

#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "web/soap/VSOAPContext.h"

#include <string>

using namespace ulmo;

namespace {

// The SOAP request the process serves, or null.
VRefPtr<VSOAPContext> CurrentSOAPRequest(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VRefPtr<VSOAPRequestContext> request(context ? context->GetSoapContext() : nullptr, false);
	auto* soap = dynamic_cast<VSOAPContext*>(request.Get());
	if (soap)
		soap->Retain();
	return VRefPtr<VSOAPContext>(soap, false);
}

// 2: the SOAPAction header, else the "action" parameter of the content type, without its
// quotes and cut before "#".
VString SOAPActionOf(const VSOAPContext& inRequest)
{
	std::string action = inRequest.GetSOAPActionHeader().ToUTF8();
	if (action.empty()) {
		const std::string type = inRequest.GetContentTypeHeader().ToUTF8();
		for (size_t at = type.find(';'); at != std::string::npos; at = type.find(';', at + 1)) {
			size_t start = type.find_first_not_of(" \t", at + 1);
			if (start == std::string::npos || type.compare(start, 7, "action=") != 0)
				continue;
			size_t end = type.find(';', start);
			action = type.substr(start + 7, end == std::string::npos ? std::string::npos : end - start - 7);
			break;
		}
	}
	if (!action.empty() && action.front() == '"')
		action.erase(0, 1);
	if (!action.empty() && action.back() == '"')
		action.pop_back();
	if (size_t hash = action.find('#'); hash != std::string::npos)
		action.resize(hash);
	VString text;
	text.FromUTF8(action);
	return text;
}

void IsSOAPRequest(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, CurrentSOAPRequest(ioBlock) != nullptr); }

void GetSOAPRequestInfo(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPContext> request = CurrentSOAPRequest(ioBlock);
	VString text;
	if (request) {
		switch (GetParamLong(ioBlock, 1)) {
			case 1: text = request->GetMethodName(); break;
			case 2: text = SOAPActionOf(*request); break;
			case 3: text = request->GetSOAPActionHeader(); break;
			default: break;
		}
	}
	SetResultString(ioBlock, text);
}

void SendSOAPFault(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPContext> request = CurrentSOAPRequest(ioBlock);
	VString description;
	GetParamString(ioBlock, 2, description);
	if (!request || description.IsEmpty())
		return;
	if (IsTextKind(GetParamKind(ioBlock, 1))) {
		VString code;
		GetParamString(ioBlock, 1, code);
		request->SetFault(code, description);
	} else {
		request->SetFaultKind(GetParamLong(ioBlock, 1), description);
	}
}

} // namespace

const CommandRow kSOAPServerRows[] = {
	{ 781, &SendSOAPFault, 0 },
	{ 783, &IsSOAPRequest, 0 },
	{ 784, &GetSOAPRequestInfo, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SOAPServerCommands, kSOAPServerRows);
