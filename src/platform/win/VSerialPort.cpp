#include "platform/win/VSerialPort.h"

#include "platform/win/WinProfile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace ulmo {

namespace {

constexpr sLONG kFirstPortCode = 101;
constexpr sLONG kLastPortCode = 499;
constexpr sLONG kPortCodeBase = 100;

// The classic settings word: the speed code in bits 0 to 9, then data bits, parity and stop
// bits.
constexpr uint16_t kSpeedMask = 0x03FF;
constexpr uint16_t kDataMask = 0x0C00;
constexpr uint16_t kParityMask = 0x3000;
constexpr uint16_t kStopMask = 0xC000;

struct SpeedRow {
	uint16_t fCode;
	sLONG fSpeed;
	speed_t fTermios;
};
constexpr SpeedRow kSpeedRows[] = {
	{ 380, 300, B300 }, { 189, 600, B600 }, { 94, 1200, B1200 }, { 62, 1800, B1800 }, { 46, 2400, B2400 },
	{ 22, 4800, B4800 }, { 10, 9600, B9600 }, { 4, 19200, B19200 }, { 1, 38400, B38400 }, { 0, 57600, B57600 },
	{ 1021, 115200, B115200 }, { 1022, 230400, B230400 },
};

struct BitsRow {
	uint16_t fBits;
	sLONG fValue;
};
constexpr BitsRow kDataRows[] = { { 0x0000, 5 }, { 0x0800, 6 }, { 0x0400, 7 }, { 0x0C00, 8 } };
constexpr BitsRow kStopRows[] = { { 0x4000, 1 }, { 0x8000, 15 }, { 0xC000, 2 } };

speed_t TermiosSpeed(sLONG inSpeed)
{
	for (const SpeedRow& row : kSpeedRows)
		if (row.fSpeed == inSpeed)
			return row.fTermios;
	return B9600;
}

template <size_t N>
bool FindBits(const BitsRow (&inRows)[N], uint16_t inBits, sLONG& outValue)
{
	for (const BitsRow& row : inRows)
		if (row.fBits == inBits) {
			outValue = row.fValue;
			return true;
		}
	return false;
}

// The machine's candidates, each family in the order of its numbers.
std::vector<std::string> CandidateDevices()
{
	std::vector<std::string> devices;
	for (const char* family : { "ttyS", "ttyUSB", "ttyACM" }) {
		std::vector<std::pair<long, std::string>> found;
		std::error_code error;
		for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
			const std::string name = entry.path().filename().string();
			if (name.rfind(family, 0) != 0 || name.size() == std::string_view(family).size())
				continue;
			const std::string digits = name.substr(std::string_view(family).size());
			if (digits.find_first_not_of("0123456789") != std::string::npos)
				continue;
			found.emplace_back(std::stol(digits), entry.path().string());
		}
		std::sort(found.begin(), found.end());
		for (auto& [number, path] : found)
			devices.push_back(path);
	}
	return devices;
}

} // namespace

bool DecodeSerialPortCode(sLONG inCode, VSerialPortCode& outPort)
{
	if (inCode >= kFirstPortCode && inCode <= kLastPortCode) {
		outPort = { inCode - kPortCodeBase, VSerialFlow::kNone };
		return true;
	}
	static constexpr VSerialFlow kFlows[] = { VSerialFlow::kNone, VSerialFlow::kNone, VSerialFlow::kSoftware, VSerialFlow::kHardware, VSerialFlow::kBoth };
	if (inCode < 0 || inCode > 41 || inCode % 10 > 1 || inCode / 10 == 1)
		return false;
	outPort = { inCode % 10 + 1, kFlows[inCode / 10] };
	return true;
}

bool DecodeSerialSettings(int16_t inWord, VSerialSettings& outSettings)
{
	const uint16_t word = uint16_t(inWord);
	const auto speed = std::find_if(std::begin(kSpeedRows), std::end(kSpeedRows), [word](const SpeedRow& inRow) { return inRow.fCode == (word & kSpeedMask); });
	VSerialSettings settings;
	if (speed == std::end(kSpeedRows) || !FindBits(kDataRows, word & kDataMask, settings.fDataBits) || !FindBits(kStopRows, word & kStopMask, settings.fStopBits))
		return false;
	switch (word & kParityMask) {
		case 0x0000:
		case 0x2000: settings.fParity = 'N'; break;
		case 0x1000: settings.fParity = 'O'; break;
		default: settings.fParity = 'E'; break;
	}
	settings.fSpeed = speed->fSpeed;
	outSettings = settings;
	return true;
}

bool IsSerialDevicePresent(const std::string& inDevice)
{
	const int descriptor = ::open(inDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
	if (descriptor < 0)
		return errno == EBUSY || errno == EACCES || errno == EPERM;
	// A device node without a port behind it (most /dev/ttyS*) answers no line settings.
	termios attributes{};
	const bool port = ::tcgetattr(descriptor, &attributes) == 0;
	::close(descriptor);
	return port;
}

std::vector<VSerialPortEntry> ListSerialPorts(const std::string& inSettingsPath)
{
	std::vector<VSerialPortEntry> ports;
	std::string text;
	if (!inSettingsPath.empty()) {
		std::ifstream in(inSettingsPath, std::ios::binary);
		std::stringstream read;
		read << in.rdbuf();
		text = read.str();
	}
	for (sLONG port = 1; port <= kLastPortCode - kPortCodeBase && !text.empty(); ++port) {
		std::string device;
		if (FindProfileValue(text, "Serial", std::to_string(port).c_str(), device) && !device.empty())
			ports.push_back({ port, device });
	}
	if (!ports.empty())
		return ports;
	for (const std::string& device : CandidateDevices())
		if (IsSerialDevicePresent(device))
			ports.push_back({ sLONG(ports.size()) + 1, device });
	return ports;
}

VError VSerialPort::Open(const std::string& inDevice, const VSerialSettings& inSettings, VSerialFlow inFlow)
{
	Close();
	const int descriptor = ::open(inDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
	if (descriptor < 0)
		return errno == ENOENT ? VE_FILE_NOT_FOUND : errno == EACCES || errno == EPERM || errno == EBUSY ? VE_FILE_ACCESS_DENIED : VE_FILE_CANNOT_OPEN;
	termios attributes{};
	if (::tcgetattr(descriptor, &attributes) != 0) {
		::close(descriptor);
		return VE_FILE_CANNOT_OPEN;
	}
	::cfmakeraw(&attributes);
	attributes.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
	attributes.c_cflag |= CLOCAL | CREAD;
	static constexpr tcflag_t kSizes[] = { CS5, CS6, CS7, CS8 };
	attributes.c_cflag |= kSizes[std::clamp<sLONG>(inSettings.fDataBits, 5, 8) - 5];
	if (inSettings.fParity != 'N')
		attributes.c_cflag |= PARENB | (inSettings.fParity == 'O' ? PARODD : 0);
	// One and a half stop bits is two here.
	if (inSettings.fStopBits != 1)
		attributes.c_cflag |= CSTOPB;
	if (inFlow == VSerialFlow::kHardware || inFlow == VSerialFlow::kBoth)
		attributes.c_cflag |= CRTSCTS;
	attributes.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
	if (inFlow == VSerialFlow::kSoftware || inFlow == VSerialFlow::kBoth)
		attributes.c_iflag |= IXON | IXOFF;
	attributes.c_cc[VMIN] = 0;
	attributes.c_cc[VTIME] = 0;
	::cfsetispeed(&attributes, TermiosSpeed(inSettings.fSpeed));
	::cfsetospeed(&attributes, TermiosSpeed(inSettings.fSpeed));
	if (::tcsetattr(descriptor, TCSANOW, &attributes) != 0) {
		::close(descriptor);
		return VE_FILE_CANNOT_OPEN;
	}
	fDescriptor = descriptor;
	return VE_OK;
}

void VSerialPort::Close()
{
	if (fDescriptor >= 0)
		::close(fDescriptor);
	fDescriptor = -1;
}

sLONG8 VSerialPort::CountWaitingBytes() const
{
	int waiting = 0;
	if (fDescriptor < 0 || ::ioctl(fDescriptor, FIONREAD, &waiting) != 0)
		return -1;
	return waiting;
}

VError VSerialPort::Read(void* outBytes, size_t inCount, size_t& outRead)
{
	outRead = 0;
	if (fDescriptor < 0)
		return VE_FILE_CANNOT_READ;
	const ssize_t done = ::read(fDescriptor, outBytes, inCount);
	if (done < 0)
		return errno == EAGAIN || errno == EINTR ? VE_OK : VE_FILE_CANNOT_READ;
	outRead = size_t(done);
	return VE_OK;
}

VError VSerialPort::Write(const void* inBytes, size_t inCount, size_t& outWritten)
{
	outWritten = 0;
	if (fDescriptor < 0)
		return VE_FILE_CANNOT_WRITE;
	const ssize_t done = ::write(fDescriptor, inBytes, inCount);
	if (done < 0)
		return errno == EAGAIN || errno == EINTR ? VE_OK : VE_FILE_CANNOT_WRITE;
	outWritten = size_t(done);
	return VE_OK;
}

bool VSerialPort::WaitWritable(sLONG inMilliseconds) const
{
	if (fDescriptor < 0)
		return false;
	pollfd watched{ fDescriptor, POLLOUT, 0 };
	return ::poll(&watched, 1, inMilliseconds) == 1 && (watched.revents & POLLOUT) != 0;
}

} // namespace ulmo
