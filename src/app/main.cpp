#include "app/Program.h"

int main(int argc, char** argv) { return velmo_app::runVelmo(argc, argv); }
