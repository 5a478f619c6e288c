#pragma once

// The commands of morvessa-pack:
//   pack SRC_DIR OUT_FILE [--zip ENTRY]... [--zip-list FILE]
//   list ARCHIVE
//   cat ARCHIVE ENTRY
// Entry names are the files' paths relative to SRC_DIR with "/" separators, as UTF-16.

#include <cstdio>

// Runs one command; returns the process exit code (0 success, 1 failure, 2 usage).
int RunPackTool(int argc, char** argv, FILE* out, FILE* err);
