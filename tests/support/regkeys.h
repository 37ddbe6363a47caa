// Registry keys written by the Windows tests into the real registry (Wine's, under Wine), in a
// chosen view, and removed again. Windows builds only.
#pragma once

#include <windows.h>

#include <string>

// Writes a value, making its key (and its parents); fails the test on error. view: 0 for the
// program's own view, KEY_WOW64_32KEY or KEY_WOW64_64KEY.
void setRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size,
                 REGSAM view = 0);
void setRegText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                DWORD type = REG_SZ, REGSAM view = 0);
// Removes key with everything under it, in the view; silent when it is not there.
void removeRegKey(HKEY root, const std::wstring& key, REGSAM view = 0);
// Whether key exists in the view.
bool regKeyExists(HKEY root, const std::wstring& key, REGSAM view = 0);
