// A second process on a database file, so that the tests can show what one
// process sees of another's work. It opens the file with the library's
// password setting and runs its steps in order:
//
//   engine_peer FILE STEP...
//     exec SQL    run a statement (inside the open transaction, if any)
//     lock        take the file's exclusive lock (BEGIN EXCLUSIVE)
//     commit      end the transaction
//     say TEXT    write TEXT and a newline to standard output
//     wait        read one line from standard input
//     sleep MS    pause
//
// Exit status 0; 1 with "error NUMBER DESCRIPTION" on standard output when a
// step fails; 2 for a wrong command line.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"

int main(int argc, char** argv) {
    using namespace qor::database;
    if (argc < 2) {
        std::cerr << "usage: engine_peer FILE STEP...\n";
        return 2;
    }
    try {
        auto db = engine::openDatabase(argv[1], engine::OpenOptions{false, false, connectString()});
        for (int i = 2; i < argc; ++i) {
            const std::string step = argv[i];
            auto argument = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(step + " needs an argument");
                return argv[++i];
            };
            if (step == "exec") db->execute(argument());
            else if (step == "lock") db->execute("BEGIN EXCLUSIVE");
            else if (step == "commit") db->execute("COMMIT");
            else if (step == "say") std::cout << argument() << std::endl;
            else if (step == "wait") {
                std::string line;
                std::getline(std::cin, line);
            } else if (step == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argument())));
            else {
                std::cerr << "engine_peer: unknown step '" << step << "'\n";
                return 2;
            }
        }
    } catch (const qor::automation::Error& e) {
        std::cout << "error " << e.number() << " " << e.description() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "engine_peer: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
