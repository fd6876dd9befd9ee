#include "sql/embedded/SQLServerConnections.h"

#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <cctype>

using namespace ulmo;

SQLServerAddress ReadSQLPublicationDefaults(const VValueBag* inSettings)
{
	SQLServerAddress defaults;
	const VValueBag* publication = inSettings ? inSettings->GetUniqueElementByPath(VString("com.qz/sql/publication")) : nullptr;
	if (!publication)
		return defaults;
	sLONG port = 0;
	if (publication->GetLong("port_number", port) && port >= 1 && port <= 65535)
		defaults.fPort = uint16_t(port);
	(void)publication->GetBool("enable_ssl", defaults.fUseTLS);
	return defaults;
}

bool ParseSQLServerAddress(const VString& inText, const SQLServerAddress& inDefaults, SQLServerAddress& outAddress)
{
	const std::string text = inText.ToUTF8();
	if (text.size() < 3 || std::toupper(static_cast<unsigned char>(text[0])) != 'I' || std::toupper(static_cast<unsigned char>(text[1])) != 'P' || text[2] != ':')
		return false;
	outAddress = SQLServerAddress();
	outAddress.fPort = inDefaults.fPort;
	outAddress.fUseTLS = inDefaults.fUseTLS;
	size_t next;
	const size_t open = text.find('[', 3);
	const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
	if (close != std::string::npos) {
		outAddress.fAddress = text.substr(open + 1, close - open - 1);
		next = close + 1;
	} else {
		next = text.find(':', 3);
		outAddress.fAddress = text.substr(3, next == std::string::npos ? std::string::npos : next - 3);
	}
	if (outAddress.fAddress.empty())
		return false;
	if (next >= text.size() || text[next] != ':')
		return next >= text.size();
	const size_t third = text.find(':', next + 1);
	const std::string port = text.substr(next + 1, third == std::string::npos ? std::string::npos : third - next - 1);
	if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
		return false;
	const unsigned long number = std::stoul(port);
	if (number < 1 || number > 65535)
		return false;
	outAddress.fPort = uint16_t(number);
	if (third != std::string::npos) {
		std::string flag = text.substr(third + 1);
		for (char& c : flag)
			c = char(std::tolower(static_cast<unsigned char>(c)));
		outAddress.fUseTLS = outAddress.fUseTLS || flag == "ssl";
	}
	return true;
}

CSQLQzConnection* ConnectToSQLServer(const VString& inText, const VValueBag* inSettings, const VString& inUser, const VString& inPassword, int32_t inTimeoutMs, VError& outError,
	VString& outMessage)
{
	outError = VE_OK;
	SQLServerAddress address;
	if (!ParseSQLServerAddress(inText, ReadSQLPublicationDefaults(inSettings), address)) {
		outMessage = VString("The data source names no SQL server.");
		return nullptr;
	}
	CSQLQzConnection* connection = nullptr;
	RunBesideTask([&] { connection = SQLQzConnector().Connect(address.fAddress, address.fPort, address.fUseTLS, inUser, inPassword, inTimeoutMs, outError, outMessage); });
	return connection;
}

VError ExecuteOnSQLConnection(CSQLQzConnection& ioConnection, const std::string& inStatement, const std::vector<const VValueSingle*>& inValues, VRefPtr<VSQLQzResultSet>& outResult,
	VString& outMessage)
{
	VError err = VE_OK;
	RunBesideTask([&] { err = ioConnection.Execute(inStatement, inValues, outResult, outMessage); });
	return err;
}
