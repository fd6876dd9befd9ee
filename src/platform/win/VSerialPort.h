#pragma once

// Serial ports by the language's port codes, over termios. Port n (1 to 399) is the device
// that "[Serial] n=PATH" of the settings file names, else the n-th of the machine's ports
// (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* that open or answer busy, in that order). Codes
// 101 to 499 are port code - 100; 0, 20, 30, 40 are port 1 and 1, 21, 31, 41 port 2, the tens
// choosing the flow control (none, XON/XOFF, RTS/CTS, both). The settings word is the classic
// one: speed in its low 10 bits, data bits, parity and stop bits above (docs/serial.md). A
// port never blocks its reader: reads take what waits.

#include "platform/base/VString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {

enum class VSerialFlow : uint8_t {
	kNone,
	kSoftware,
	kHardware,
	kBoth
};

struct VSerialPortCode {
	sLONG fPort = 0; // 1 to 399
	VSerialFlow fFlow = VSerialFlow::kNone;
};

// False for a code that names no serial port.
bool DecodeSerialPortCode(sLONG inCode, VSerialPortCode& outPort);

struct VSerialSettings {
	sLONG fSpeed = 9600; // bits a second
	sLONG fDataBits = 8;
	char fParity = 'N'; // 'N', 'O' or 'E'
	sLONG fStopBits = 1; // 1, 2, or 15 for one and a half
};

// False for a speed code or a bit combination the word cannot hold.
bool DecodeSerialSettings(int16_t inWord, VSerialSettings& outSettings);

struct VSerialPortEntry {
	sLONG fPort = 0;
	std::string fDevice;
};

// The ports: those of the settings file's "[Serial]" section when it has one, else the
// machine's present ones numbered from 1.
std::vector<VSerialPortEntry> ListSerialPorts(const std::string& inSettingsPath);
// Whether a device is a port there: it opens, or it is busy or refuses this user.
bool IsSerialDevicePresent(const std::string& inDevice);

class VSerialPort {
public:
	VSerialPort() = default;
	~VSerialPort() { Close(); }
	VSerialPort(const VSerialPort&) = delete;
	VSerialPort& operator=(const VSerialPort&) = delete;

	// VE_FILE_NOT_FOUND for no such device, VE_FILE_ACCESS_DENIED, VE_FILE_CANNOT_OPEN for a
	// device that is no terminal or will not take the settings.
	[[nodiscard]] VError Open(const std::string& inDevice, const VSerialSettings& inSettings, VSerialFlow inFlow);
	void Close();
	bool IsOpen() const { return fDescriptor >= 0; }
	// Bytes waiting to be read; -1 on an error.
	sLONG8 CountWaitingBytes() const;
	// What waits, up to the count; VE_FILE_CANNOT_READ on an error.
	[[nodiscard]] VError Read(void* outBytes, size_t inCount, size_t& outRead);
	// What the port takes now, up to the count (0 while its buffer is full); VE_FILE_CANNOT_WRITE
	// on an error.
	[[nodiscard]] VError Write(const void* inBytes, size_t inCount, size_t& outWritten);
	// Waits at most the milliseconds for room to write; whether there is.
	bool WaitWritable(sLONG inMilliseconds) const;

private:
	int fDescriptor = -1;
};

} // namespace ulmo
