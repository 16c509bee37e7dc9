// The classroom's configuration: INI files (read by inih) that set the same options
// as the command line, in layers. First each system folder of $XDG_CONFIG_DIRS (else
// /etc/xdg), the least wanted first, then the user's $XDG_CONFIG_HOME (else
// ~/.config), each as mesarion/mesarion.conf; then the command line over them all.
// A file that is not there is no error; an unknown key or a bad value is one line
// naming the file, the line and the key, and every other key still applies.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace mesarion::app {

// Reads an environment variable; nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// The configuration files in the order they apply (later ones win).
std::vector<std::filesystem::path> configurationFiles(const Environment& environment);

// Applies one file's keys to `options`; returns one line per problem
// ("FILE:LINE: key 'K': what is wrong"). A missing file gives none.
std::vector<std::string> applyConfigurationFile(const std::filesystem::path& file, Options& options);

// Every file in order, then `extra` (--config) when it is not empty: a named file
// that is missing is a problem, unlike the usual places.
std::vector<std::string> applyConfiguration(const std::vector<std::filesystem::path>& files,
                                            const std::filesystem::path& extra, Options& options);

// The keys a file may set, in alphabetical order.
const std::vector<std::string>& configurationKeys();

}  // namespace mesarion::app
