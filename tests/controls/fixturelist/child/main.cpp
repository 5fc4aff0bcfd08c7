// fixturelist_host_child APPDIR: starts a fixture list on APPDIR with the real
// platform behind it and runs updateWWW, which has the system shell open the
// configured update page. Exit status 0 once the request has been made.
#include <QApplication>

#include "controls/fixturelist/FixtureList.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    qor::controls::FixtureList list;
    list.start(argv[1]);
    list.updateWWW();
    return 0;
}
