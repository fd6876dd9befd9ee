#pragma once

// Spreadsheet documents and formula blocks written field by field, in either byte order.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace plexontest {

class Bytes {
public:
	explicit Bytes(bool inBig)
		: fBig(inBig)
	{}

	bool IsBig() const { return fBig; }
	size_t Size() const { return fData.size(); }
	const std::vector<uint8_t>& Data() const { return fData; }

	Bytes& U8(uint8_t inValue)
	{
		fData.push_back(inValue);
		return *this;
	}
	Bytes& Word(uint16_t inValue) { return Put(inValue, 2); }
	Bytes& Long(uint32_t inValue) { return Put(inValue, 4); }
	Bytes& Long8(uint64_t inValue) { return Put(inValue, 8); }
	Bytes& Real(double inValue)
	{
		uint64_t bits;
		std::memcpy(&bits, &inValue, 8);
		return Put(bits, 8);
	}
	// A four-character code as a 32-bit number.
	Bytes& Code(const char* inCode)
	{
		return Long((uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]));
	}
	Bytes& Raw(const std::vector<uint8_t>& inBytes)
	{
		fData.insert(fData.end(), inBytes.begin(), inBytes.end());
		return *this;
	}
	// A text record in the Mac character set (encoding 0), or its length alone when negative.
	Bytes& Text(const std::string& inText, int32_t inLength = -2)
	{
		const int32_t length = inLength == -2 ? int32_t(inText.size()) : inLength;
		Long(uint32_t(length));
		if (length <= 0)
			return *this;
		Long(0);
		fData.insert(fData.end(), inText.begin(), inText.end());
		return U8(0);
	}
	void PatchLong(size_t inOffset, uint32_t inValue)
	{
		for (int i = 0; i < 4; ++i)
			fData[inOffset + size_t(i)] = uint8_t(inValue >> (fBig ? 8 * (3 - i) : 8 * i));
	}

private:
	Bytes& Put(uint64_t inValue, int inCount)
	{
		for (int i = 0; i < inCount; ++i)
			fData.push_back(uint8_t(inValue >> (fBig ? 8 * (inCount - 1 - i) : 8 * i)));
		return *this;
	}

	bool fBig;
	std::vector<uint8_t> fData;
};

using Writer = std::function<void(Bytes&)>;

// A style record without its version word: every field "not set".
inline void UnsetStyle(Bytes& ioBytes)
{
	for (int i = 0; i < 5; ++i)
		ioBytes.U8(2);
	ioBytes.U8(0).Word(0xFFFF).Word(0xFFFF).Long(0xFFFFFFFF).Long(0xFFFFFFFF);
	ioBytes.Word(0xFFFF).Word(255).Word(0xAAAA);
	for (int i = 0; i < 6; ++i)
		ioBytes.Long(0xFFFFFFFF);
	ioBytes.U8(255).U8(255).U8(255).U8(0xA0);
	for (int i = 0; i < 5; ++i)
		ioBytes.Word(0xFFFF);
}

// The parts of a document; each writes its fields, the defaults the smallest valid ones.
struct Document {
	int32_t fVersion = 4;
	int32_t fColumns = 100;
	int32_t fRows = 100;
	Writer fProperties = [](Bytes& b) { b.Text("T").Text("S").Text("A").Text("C").Text("N"); };
	Writer fLayout = [](Bytes& b) { b.Long(0).Long(0).Long(0).Long(0); };
	Writer fLinked = [](Bytes& b) { b.Long(0); };
	Writer fCells = [](Bytes& b) { b.Long(0); };
	Writer fEdges = [](Bytes& b) { b.Word(1).Long(0).Long(0); };
	Writer fDefaultStyle = [](Bytes& b) {
		b.Word(1);
		UnsetStyle(b);
	};
	Writer fPictures = [](Bytes& b) { b.Word(1).Long(0); };
	Writer fTags = [](Bytes& b) { b.Long(0); };

	std::vector<uint8_t> Write(bool inBig) const
	{
		Bytes b(inBig);
		b.Code("POWR").Long(uint32_t(fVersion)).Word(0);
		fProperties(b);
		b.Word(2003).Word(7).Word(9).Long(100).Word(2004).Word(8).Word(10).Long(200);
		b.Long(uint32_t(fColumns)).Long(uint32_t(fRows)).Word(20).Word(40).Long(80).Long(16).Long(1);
		fLayout(b);
		fLinked(b);
		fCells(b);
		b.Word(1).Long(0);               // cell names
		b.Word(1).Word(0).Long(0);       // custom formats
		fEdges(b);
		fDefaultStyle(b);
		b.Word(1).Long(0);               // export ranges
		b.Word(1).Word(0).Long(0);       // font names
		b.Word(1).Word(0).Long(0);       // input filters
		fPictures(b);
		b.Long(0);                       // no print record chain
		b.Word(0);                       // print settings refused
		b.Word(1).Long(0);               // style ranges
		b.Word(1).Word(0).Long(0);       // style sheets
		b.U8(1).U8(0).U8(1).U8(0).U8(3).U8(4).Long(0x00112233).Long(0x00445566);
		for (int i = 0; i < 6; ++i)
			b.U8(1);
		b.Word(1);
		UnsetStyle(b);                   // header style
		b.Long(0);                       // selected ranges
		b.Long(7).Long(9);               // current cell
		fTags(b);
		return b.Data();
	}
};

// A cell record: its length covers the header and the kind data; then the style flag (0)
// for documents of version 4 on.
inline void Cell(Bytes& ioBytes, int32_t inColumn, int32_t inRow, const char* inKind, const Writer& inData, bool inStyleFlag = true)
{
	const size_t start = ioBytes.Size();
	ioBytes.Long(0).Long(uint32_t(inColumn)).Long(uint32_t(inRow)).Code(inKind);
	inData(ioBytes);
	ioBytes.PatchLong(start, uint32_t(ioBytes.Size() - start));
	if (inStyleFlag)
		ioBytes.U8(0);
}

// A formula token block: tokens (each call answers its offset in units) and tree entries.
class Formula {
public:
	explicit Formula(bool inBig = false)
		: fTokens(inBig)
		, fBig(inBig)
	{}

	uint16_t Op(uint16_t inCode) { return Token([&] { fTokens.Word(inCode); }); }
	uint16_t Ref(int32_t inColumn, int32_t inRow, int8_t inColumnKind = 0, int8_t inRowKind = 0)
	{
		return Token([&] { fTokens.Word(1031).Long(uint32_t(inColumn)).Long(uint32_t(inRow)).U8(uint8_t(inColumnKind)).U8(uint8_t(inRowKind)); });
	}
	uint16_t Range(int32_t inC1, int32_t inR1, int32_t inC2, int32_t inR2)
	{
		return Token([&] { fTokens.Word(1032).Long(uint32_t(inC1)).Long(uint32_t(inR1)).U8(1).U8(1).Long(uint32_t(inC2)).Long(uint32_t(inR2)).U8(1).U8(1); });
	}
	uint16_t Name(uint16_t inCode, const std::u16string& inText)
	{
		return Token([&] {
			fTokens.Word(inCode).Word(uint16_t(inText.size()));
			for (char16_t c : inText)
				fTokens.Word(c);
			fTokens.Word(0);
		});
	}
	uint16_t Number(double inValue) { return Token([&] { fTokens.Word(772).Real(inValue); }); }
	uint16_t Date(int64_t inSeconds) { return Token([&] { fTokens.Word(773).Long8(uint64_t(inSeconds)); }); }
	uint16_t Time(int32_t inSeconds) { return Token([&] { fTokens.Word(774).Long(uint32_t(inSeconds)); }); }
	uint16_t Field(int16_t inTable, int16_t inField) { return Token([&] { fTokens.Word(1028).Word(uint16_t(inTable)).Word(uint16_t(inField)); }); }

	Formula& Leaf(uint16_t inOffset) { return Entry(int16_t(inOffset)); }
	Formula& Apply(uint16_t inOffset, int inOperands) { return Entry(int16_t(-(inOperands + 1))).Entry(int16_t(inOffset)); }
	Formula& Entry(int16_t inEntry)
	{
		fTree.push_back(inEntry);
		return *this;
	}
	// An "If" popping inOperands nodes, with its two branches' entries.
	Formula& If(uint16_t inOffset, int inOperands, const std::vector<int16_t>& inFirst, const std::vector<int16_t>& inSecond)
	{
		Apply(inOffset, inOperands).Entry(int16_t(inFirst.size() + 3));
		fTree.insert(fTree.end(), inFirst.begin(), inFirst.end());
		Entry(0).Entry(int16_t(inSecond.size() + 1));
		fTree.insert(fTree.end(), inSecond.begin(), inSecond.end());
		return *this;
	}

	// The block: header, tokens ended by 0, the tree entries and one unit more.
	std::vector<uint8_t> Block() const
	{
		Bytes block(fBig);
		const size_t tokenUnits = fTokens.Size() / 2 + 1;
		block.Word(uint16_t(tokenUnits)).Word(uint16_t(fTree.size() + 1)).Raw(fTokens.Data()).Word(0);
		for (int16_t entry : fTree)
			block.Word(uint16_t(entry));
		block.Word(0);
		return block.Data();
	}

private:
	template <class F>
	uint16_t Token(F&& inWrite)
	{
		const uint16_t offset = uint16_t(fTokens.Size() / 2);
		inWrite();
		return offset;
	}

	Bytes fTokens;
	bool fBig;
	std::vector<int16_t> fTree;
};

} // namespace plexontest
