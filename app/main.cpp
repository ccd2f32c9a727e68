// The program entry.
#include "app/Program.h"

int main(int argc, char** argv) {
    return rm::RunRatemend(argc, argv);
}
