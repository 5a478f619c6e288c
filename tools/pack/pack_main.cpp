/*
 * Hands the command line to RunPackTool with the standard streams.
 */
#include <cstdio>

#include "tools/pack/pack_commands.h"

int main(int argc, char** argv) {
    return RunPackTool(argc, argv, stdout, stderr);
}
