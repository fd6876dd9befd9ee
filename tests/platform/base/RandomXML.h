#pragma once

// Random small XML documents mixing every construct the plain reader takes or leaves to the
// full parser (line ends, references good and bad, CDATA, comments, instructions, stray markup
// characters), for comparing the two readers.

#include <random>
#include <string>

namespace qztest {

inline std::string RandomXMLDocument(std::mt19937& ioRandom)
{
	static const char* const kPieces[] = { " ", "\n", "\r\n", "\r", "\t", "text", "&amp;", "&lt;", "&#233;", "&#x10000;", "&bad;", "<![CDATA[ c ]]>", "<!-- c -->", "<?p d?>", "]]>", "\xC3\xA9", "<e/>", "<e a='1'/>", "<e a=\"x\ny\"></e>", "<f>t</f>", "<g> </g>", "<", ">", "&", "'", "\"" };
	std::string text = ioRandom() % 3 == 0 ? "<?xml version=\"1.0\"?>" : "";
	if (ioRandom() % 4 == 0)
		text += "<!DOCTYPE r SYSTEM \"r.dtd\">";
	text += "<r";
	if (ioRandom() % 2)
		text += " a=\"" + std::string(kPieces[ioRandom() % 6]) + "\"";
	text += ">";
	int depth = 0;
	for (int count = int(ioRandom() % 12); count > 0; --count) {
		switch (ioRandom() % 6) {
			case 0:
				text += "<n>";
				++depth;
				break;
			case 1:
				if (depth > 0) {
					text += "</n>";
					--depth;
				}
				break;
			default: text += kPieces[ioRandom() % std::size(kPieces)];
		}
	}
	for (; depth > 0; --depth)
		text += "</n>";
	return text + "</r>";
}

} // namespace qztest
