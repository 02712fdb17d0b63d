// The two faces of the demo: the Qt customer form and the console walk.
#pragma once

#include <string>

#include "sqldb/recordset.h"

namespace sqldb::demo {

// Opens the sample database at path, generating its million customers on
// the first run with a progress line on stderr.
ConnectionRef OpenSample(const std::string& path);

// The headless walk of a typical form, printed to stdout.
int RunConsole(const std::string& path);

// The Qt form. With screenshot not empty (or no display), it runs a
// scripted walk on the offscreen platform and saves the form to that file.
int RunQtForm(int argc, char** argv, const std::string& path, std::string screenshot);

}  // namespace sqldb::demo
