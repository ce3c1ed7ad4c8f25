// ErrorText: the words for a system error code, as the commands and the console program report it.
#pragma once
#include <windows.h>
#include <string>

// The one place a system error code becomes words: the system's own text without its line break, or ours where it
// has none (317 among them, whose text is itself a complaint about a missing text).
std::string ErrorText(DWORD code);
