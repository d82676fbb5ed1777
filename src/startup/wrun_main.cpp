// Program entry of wrun and wrun-plain.
#include "startup/startup.h"

int main(int argc, char** argv) { return wrun_main(argc, argv); }
