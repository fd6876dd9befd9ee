// qzpanes: render, record, measure and show scenes (see QzPanes.h).

#include "QzPanes.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes to standard error, so standard output holds no help text when a caller reads a command's
// results from it.
void Usage()
{
	std::fputs("usage: qzpanes render SCENE.json OUT.png|OUT.pdf\n"
			   "       qzpanes record SCENE.json\n"
			   "       qzpanes measure FONT SIZE TEXT\n"
			   "       qzpanes show SCENE.json [--capture PATH] [--dump] [--events N] [--wait-ms MS]\n"
			   "       qzpanes tree LIST.json [--steps STEPS.json] [--capture OUT.png] [--multiple] [--draggable] [--font-size N] [--filter FILTER]\n"
			   "                 [--size WxH] [--events N] [--wait-ms MS]\n",
		stderr);
}

} // namespace

int main(int argc, char** argv)
{
	// Must come before argv[1] is compared: with no arguments it is null, which strcmp cannot
	// take.
	if (argc < 2) {
		Usage();
		return 2;
	}
	const char* command = argv[1];
	// The command gets only what follows its name: for "qzpanes render a.json b.png" argc is 4, so
	// Render gets 2 and its argv[0] is "a.json", not a program name.
	if (std::strcmp(command, "render") == 0)
		return qzpanes::Render(argc - 2, argv + 2);
	if (std::strcmp(command, "record") == 0)
		return qzpanes::Record(argc - 2, argv + 2);
	if (std::strcmp(command, "measure") == 0)
		return qzpanes::Measure(argc - 2, argv + 2);
	if (std::strcmp(command, "show") == 0)
		return qzpanes::Show(argc - 2, argv + 2);
	if (std::strcmp(command, "tree") == 0)
		return qzpanes::Tree(argc - 2, argv + 2);
	// Names match exactly and by case, so "Render" or "--help" ends here with status 2, as a
	// missing command does.
	Usage();
	return 2;
}
