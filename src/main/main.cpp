// Penmoor's native entry point. The application takes no command-line
// argument, environment variable or configuration file of its own.
#include "src/main/startup.hpp"

int main() { return penmoor::start(penmoor::Startup{}); }
