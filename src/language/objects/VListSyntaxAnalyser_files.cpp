// Whole syntax files read line by line from a stream.

#include "language/objects/VListSyntaxAnalyser.h"

#include "platform/base/VStream.h"

#include <cstring>

VListSyntaxAnalyser::VListSyntaxAnalyser(ulmo::VStream* inStream)
	: fStream(inStream)
{
	if (fStream) {
		fStream->ResetLastError();
		(void)fStream->SetPos(0); // a stream that cannot seek is read from where it is
	}
}

void VListSyntaxAnalyser::SetLine(const ulmo::VString& inLine)
{
	SyntaxLineToPascal(inLine, fLine);
	fAtEnd = false;
}

bool VListSyntaxAnalyser::ReadLine()
{
	fLine[0] = 0;
	if (!fStream || fAtEnd)
		return false;
	bool any = false;
	while (true) {
		uBYTE c = 0;
		if (fStream->GetByte(c) != ulmo::VE_OK) {
			// Bytes read before the end still make a line, so the last one needs no line end;
			// fAtEnd makes the next call return false.
			fAtEnd = true;
			return any;
		}
		any = true;
		if (c == '\r' || c == '\n') {
			// CR LF and LF CR end one line.
			uBYTE other = c == '\r' ? '\n' : '\r';
			// Only the opposite character is swallowed: CR CR LF is two lines, the second empty.
			if (fStream->GetAvailableBytes() > 0) {
				ulmo::sLONG8 mark = fStream->GetPos();
				uBYTE next = 0;
				if (fStream->GetByte(next) != ulmo::VE_OK || next != other)
					(void)fStream->SetPos(mark); // back over a byte just read: the error is reset below
			}
			fStream->ResetLastError();
			return true;
		}
		// Byte 0 is the length and would wrap to 0 past 255.
		if (fLine[0] < 255)
			fLine[++fLine[0]] = c;
	}
}

bool VListSyntaxAnalyser::AnalyseGrammarFile(const ReplacementLines& inReplacements, VSyntaxBuffer& outBuffer)
{
	VSyntaxBuffer built;
	uBYTE header[4] = { 0, 0, 0, 0 };
	if (!built.AddData(header, 4))
		return false;
	int32_t lines = 0;
	// The header stores the count in 16 signed bits, hence the limit.
	while (lines < 32767 && ReadLine()) {
		++lines;
		// The stream's own line is still consumed, so numbers follow the stream and a replacement
		// past its last line is not used.
		auto replaced = inReplacements.find(lines);
		if (replaced != inReplacements.end())
			SyntaxLineToPascal(replaced->second, fLine);
		VSyntaxBuffer line;
		if (!AnalyseGrammarPascal(fLine, line) || !built.AddData(line.GetDataPtr(), line.GetDataSize()))
			return false;
	}
	int16_t count = int16_t(lines);
	std::memcpy(static_cast<uBYTE*>(built.GetDataPtr()) + 2, &count, 2);
	outBuffer.Swap(built);
	return true;
}

bool VListSyntaxAnalyser::AnalyseSyntaxFile(std::vector<Entry>& outEntries, const ReplacementLines& inReplacements, VSyntaxBuffer& outBuffer)
{
	std::vector<VSyntaxBuffer> buffers;
	int32_t lineNumber = 0;
	while (int32_t(outEntries.size()) < kMaxSyntaxEntries && ReadLine()) {
		++lineNumber;
		auto replaced = inReplacements.find(lineNumber);
		if (replaced != inReplacements.end())
			SyntaxLineToPascal(replaced->second, fLine);
		// Tested after the replacement, so an empty replacement drops the line.
		if (fLine[0] == 0)
			continue;
		Entry entry;
		VSyntaxBuffer buffer;
		if (!AnalyseSyntaxPascal(fLine, buffer, entry.fName, entry.fTheme))
			return false;
		// A nameless entry is kept, except when its line ran into the end of the stream without a
		// line end.
		if (!entry.fName.IsEmpty() || !fAtEnd) {
			outEntries.push_back(entry);
			buffers.push_back(std::move(buffer));
		}
	}
	VSyntaxBuffer built;
	int32_t count = int32_t(buffers.size());
	// Offsets count from the buffer's start, past the count and the table: with two entries the
	// first is 12, and if its buffer takes 28 bytes the second is 40.
	int32_t offset = 4 + 4 * count;
	bool ok = built.AddData(&count, 4);
	for (const VSyntaxBuffer& b : buffers) {
		ok = ok && built.AddData(&offset, 4);
		offset += int32_t(b.GetDataSize());
	}
	for (const VSyntaxBuffer& b : buffers)
		ok = ok && built.AddData(b.GetDataPtr(), b.GetDataSize());
	if (!ok)
		return false;
	outBuffer.Swap(built);
	return true;
}
