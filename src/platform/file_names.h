// Deleting and renaming files by name.
#pragma once

bool remove_file(const char* name);
// Refuses an existing target, so that a rename never destroys a file.
bool rename_file(const char* from, const char* to);
