// linecut: not built yet.
#include "toolkit.h"

int main(int argc, char** argv) {
    start_run(argc, argv);
    end_run(1);
}
