// Profiles: settings in a text file of "[section]" headers, "key=value" entries and comments after ';'. Sections and
// keys match without regard to case. Nothing is cached; every call reads the file anew.
#pragma once

#include <cstdint>

#include "runtime/export.h"
#include "runtime/file.h"

// Looks for a profile in the folder INIDIR and then as named; an empty name stands for the module's base name with
// ".ini". `name` has VEK_PATH_SIZE bytes. Answers 0 with the path found in `name`, or 1.
VEK_EXPORT int GetProfileDirectory(char* name, const char* module_path);

// Copies a value, or else the fallback, into the buffer, cut to fit, and answers its length. With a null key it lists
// the section's keys, each with its NUL, and a further NUL behind the last.
VEK_EXPORT int GetPrivateProfileString(const char* section, const char* key, const char* fallback, char* buffer,
                                       uint32_t size, const char* profile);

// A value's leading decimal digits, or its hexadecimal ones after "0x"; the fallback when it is missing or empty.
VEK_EXPORT int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t fallback, const char* profile);

// Sets an entry. A null value deletes the entry, a null key the section. The file is replaced in one step, so after a
// failure it is as before. Always answers 0.
VEK_EXPORT int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* profile);

// The same for the default profile, "ULO.INI".
VEK_EXPORT int GetProfileString(const char* section, const char* key, const char* fallback, char* buffer,
                                uint32_t size);
VEK_EXPORT int32_t GetProfileInt(const char* section, const char* key, int32_t fallback);
VEK_EXPORT int WriteProfileString(const char* section, const char* key, const char* value);

// Opens a profile as named, or else in the folder INIDIR. That second path replaces `name` unless `size` is 0.
VEK_EXPORT UloFile* INIopen(char* name, uint32_t size, int32_t mode);

// Closes a profile, which may be null.
VEK_EXPORT void INIclose(UloFile* file);
