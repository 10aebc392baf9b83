/*
 * Passes the command line straight to the desktop shell's run function.
 */
#include "desktop/app/shell.h"

int main(int argc, char** argv) { return tovlane::desktop::run(argc, argv); }
