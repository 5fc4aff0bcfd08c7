// qor-db: creates and inspects the library's password-protected data files.
#include <iostream>

#include "CommandLine.h"

int main(int argc, char** argv) {
    return qor::dbtool::runCommandLine(argc, argv, std::cout, std::cerr);
}
