// The start-up benchmark's program side: the program's own start, linked as
// the program is linked (without the benchmark library, which the program
// never loads), with its folder given on the command line. It ends once the
// main window is painted, as the reference ends once its window is.
#include <QString>

#include "ShownExit.h"
#include "platform/ProgramFolder.h"
#include "shell/ProgramStart.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    fc::SetProgramFolderForTests(QString::fromLocal8Bit(argv[1]));
    fc::RunProgram(argc, argv, [](TDodedaVO& w) { fc::bench::exitWhenPainted(w); });
    // The program ended without showing its window (a second instance, or
    // a start that stopped on an error).
    return 4;
}
