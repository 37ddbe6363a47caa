// The user's folders and the process environment, by each system's conventions.
#pragma once

#include <string>

// The user's home folder (%USERPROFILE% on Windows, $HOME elsewhere); "" when unknown.
std::string homeDir();
// The user's configuration folder (%APPDATA%, else the roaming known folder; $XDG_CONFIG_HOME,
// else ~/.config); "" when unknown.
std::string configDir();
// The system's folder for temporary files.
std::string tempDir();
// An environment variable's value; "" when unset.
std::string getEnv(const std::string& name);
bool hasEnv(const std::string& name);
// Sets a variable in this process's environment, inherited by every program it starts.
bool setEnv(const std::string& name, const std::string& value);
bool unsetEnv(const std::string& name);
// The path of the running executable.
std::string selfPath();
