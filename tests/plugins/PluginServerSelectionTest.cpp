// The server selector's loop: choices are asked for until one answers or the user cancels;
// a server that does not answer, or an empty choice, asks again.

#include "plugins/selectors/ServerSelection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// A loopback socket bound to a free port; listening, or closed again (nothing answers there).
class LoopbackPort {
public:
	explicit LoopbackPort(bool inListen)
	{
		fSocket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof address;
		if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
			return;
		fPort = ntohs(address.sin_port);
		if (inListen)
			(void)::listen(fSocket, 4);
		else
			Close();
	}
	~LoopbackPort() { Close(); }
	LoopbackPort(const LoopbackPort&) = delete;
	LoopbackPort& operator=(const LoopbackPort&) = delete;
	std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }
	int Port() const { return fPort; }

private:
	void Close()
	{
		if (fSocket >= 0)
			::close(fSocket);
		fSocket = -1;
	}
	int fSocket = -1;
	int fPort = 0;
};

using Choice = std::optional<std::pair<std::string, std::string>>; // none: cancelled

} // namespace

TEST(PluginServerSelection, ChoicesAreAskedForUntilOneAnswersOrTheUserCancels)
{
	LoopbackPort up(true);
	LoopbackPort down(false);
	ASSERT_NE(up.Port(), 0);
	ASSERT_NE(down.Port(), 0);
	struct Case {
		const char* fName;
		std::vector<Choice> fChoices;
		bool fChosen;
		std::string fLastName;
		std::string fAddress;
	};
	const Case cases[] = {
		{ "the first answers", { Choice{ { "Shop", up.Address() } } }, true, "Shop", up.Address() },
		{ "empty and silent ones ask again", { Choice{ { "", "" } }, Choice{ { "Down", down.Address() } }, Choice{ { "Bad", "127.0.0.1:99999" } }, Choice{ { "Shop", up.Address() } } }, true, "Shop", up.Address() },
		{ "cancelled after a silent one", { Choice{ { "Down", down.Address() } }, std::nullopt }, false, "Down", "" },
		{ "cancelled at once", { std::nullopt }, false, "", "" },
	};
	for (const Case& c : cases) {
		size_t asked = 0;
		VString name, address("stale");
		const bool chosen = SelectReachableServer(
			[&](VString& outName, VString& outAddress) {
				if (asked >= c.fChoices.size())
					return false;
				const Choice& choice = c.fChoices[asked++];
				if (!choice)
					return false;
				outName = VString(choice->first.c_str());
				outAddress = VString(choice->second.c_str());
				return true;
			},
			name, address);
		EXPECT_EQ(chosen, c.fChosen) << c.fName;
		EXPECT_EQ(asked, c.fChoices.size()) << c.fName;
		EXPECT_EQ(name.ToUTF8(), c.fLastName) << c.fName;
		EXPECT_EQ(address.ToUTF8(), c.fAddress) << c.fName;
	}
	EXPECT_FALSE(IsServerReachable(VString()));
}
